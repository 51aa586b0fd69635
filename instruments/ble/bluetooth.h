#pragma once

// Whether this computer offers Bluetooth Low Energy to the program: an adapter
// that speaks it is present (its radio may be off). Asks the shared link's back-end.
bool bleAvailable();

// Makes the store's Bluetooth question (store/utilities.h) answer with
// bleAvailable(). Called once by the program at start-up.
void installBluetoothProbe();
