#pragma once

#include "store/timing.h"

// The waits of the Bluetooth LE layer, with their production values in ms:
// keys of the timing policy (store/timing.h).
namespace Timing {
DAQ_TIMING(BleScan, 1500)             // advertisement scan length in the transport
DAQ_TIMING(BleConnectWait, 10000)     // connecting to a device and reading its services
DAQ_TIMING(BleDiscoveryWait, 10000)   // reading the characteristics of one service
DAQ_TIMING(BleRequestWait, 5000)      // one short request of the Bluetooth back-end (subscribe, write, close)
} // namespace Timing
