// The Fluke rows of the driver factory's model table.
#include "instruments/factory.h"
#include "instruments/fluke/collection159xa.h"
#include "instruments/fluke/collection1586a.h"

DAQ_DRIVER_FAMILY(fluke)
{
    return {DriverModel::of<Collection1586A>("1586A"), DriverModel::of<Collection159XA>("159XA")};
}
