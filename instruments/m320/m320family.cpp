// The M320 row of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/m320/collectionm320.h"

DAQ_DRIVER_FAMILY(m320)
{
    return {DriverModel::of<CollectionM320>("M320")};
}
