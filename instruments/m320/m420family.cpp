// The M420 row of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/m320/collectionm420.h"

DAQ_DRIVER_FAMILY(m420)
{
    return {DriverModel::of<CollectionM420>("M420")};
}
