#pragma once

// Whether this computer offers Bluetooth Low Energy to the program: an adapter
// that speaks it is present (its radio may be off). Asks the shared link's back-end.
bool bluetoothAvailable();
