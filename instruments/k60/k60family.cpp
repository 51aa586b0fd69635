// The K60-family rows of the driver factory's model table. Drivers of the
// family built later add their rows here.
#include "instruments/factory.h"
#include "instruments/k60/collectionk60.h"

DAQ_DRIVER_FAMILY(k60)
{
    return {
        DriverModel::of<CollectionK60>("K60"),
        DriverModel::of<CollectionK60>("K60-NTC"),
        DriverModel::of<CollectionK60>("K60-Plus"),
        DriverModel::of<CollectionK60>("K70"),
        DriverModel::of<CollectionQV27N>("QV27N"),
        DriverModel::of<CollectionQV27R>("QV27R"),
    };
}
