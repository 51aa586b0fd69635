// The M450's row of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/m310/m450collection.h"

DAQ_DRIVER_FAMILY(m450)
{
    return {DriverModel::of<CollectionM450>("M450")};
}
