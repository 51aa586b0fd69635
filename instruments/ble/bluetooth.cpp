/*
 * Answers the store's Bluetooth probe from the shared link's adapter state: an adapter must be
 * present and speak Low Energy.
 */
#include "bluetooth.h"

#include "blelink.h"
#include "store/utilities.h"

bool bleAvailable()
{
    const BleAdapterState adapter = BleLink::shared().adapterState();
    return adapter.present && adapter.lowEnergy;
}

void installBluetoothProbe()
{
    setBluetoothAvailableProbe(&bleAvailable);
}
