#include "bluetooth.h"

#include "blelink.h"

bool bluetoothAvailable()
{
    const BleAdapterState adapter = BleLink::shared().adapterState();
    return adapter.present && adapter.lowEnergy;
}
