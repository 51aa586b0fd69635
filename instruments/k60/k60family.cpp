// The K60-family rows of the driver factory's model table. Drivers of the
// family built later add their rows here.
#include "instruments/factory.h"
#include "instruments/k60/collectionk60.h"
#include "instruments/k60/collectionk60mapped.h"
#include "instruments/k60/collectionk60tc.h"
#include "instruments/k60/collectionk90.h"

DAQ_DRIVER_FAMILY(k60)
{
    return {
        DriverModel::of<CollectionK60>("K60"),
        DriverModel::of<CollectionK60>("K60-NTC"),
        DriverModel::of<CollectionK60>("K60-Plus"),
        DriverModel::of<CollectionK60>("K70"),
        DriverModel::of<CollectionQV27N>("QV27N"),
        DriverModel::of<CollectionQV27R>("QV27R"),
        DriverModel::of<CollectionK60_32_V1>("K60-32CH"),
        DriverModel::of<CollectionK60_RTD>("K60-RTD"),
        DriverModel::of<CollectionK60_36_NTC_V1>("K60-NTC-36CH"),
        DriverModel::of<CollectionK60_36_RTD_V1>("K60-RTD-36CH"),
        DriverModel::of<CollectionK70_NTC>("K70-NTC-32CH"),
        DriverModel::of<CollectionK70_RTD>("K70-RTD-32CH"),
        DriverModel::of<CollectionK60_TC>("K60-TC"),
        DriverModel::of<CollectionK90>("K90"),
    };
}
