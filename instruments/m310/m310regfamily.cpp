// The M310 register-family rows of the driver factory's model table. A bare
// "M310-NTC" or "M310-RTD" reaches these as "-V1" through resolveModelVersion.
#include "instruments/factory.h"
#include "instruments/m310/m310regcollection.h"

DAQ_DRIVER_FAMILY(m310reg)
{
    return {DriverModel::of<CollectionM310_TC_1>("M310-TC"), DriverModel::of<CollectionM310_PCR_1>("M310-PCR"),
            DriverModel::of<CollectionM310_NTC_1>("M310-NTC-V1"),
            DriverModel::of<CollectionM310_NTC_1_1>("M310-NTC-V1.1"),
            DriverModel::of<CollectionM310_RTD_1>("M310-RTD-V1")};
}
