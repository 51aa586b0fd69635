// The M310 text family's rows of the driver factory's model table. The bare
// "M310-NTC" and "M310-RTD" reach these rows when "config.ini" maps them to
// their "-V2" strings or to themselves (resolveModelVersion, createCollection).
#include "instruments/factory.h"
#include "instruments/m310/m310textcollection.h"

DAQ_DRIVER_FAMILY(m310text)
{
    return {DriverModel::of<CollectionM310_NTC>("M310-NTC-V2"), DriverModel::of<CollectionM310_RTD>("M310-RTD-V2"),
            DriverModel::of<CollectionM310_VS>("M310-VS"), DriverModel::of<CollectionM310_HT>("M310-HT")};
}
