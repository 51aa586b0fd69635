// The M580 row of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/m320/collectionm580.h"

DAQ_DRIVER_FAMILY(m580)
{
    return {DriverModel::of<CollectionM580>("M580")};
}
