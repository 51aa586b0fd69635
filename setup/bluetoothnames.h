#pragma once

#include <QStringList>

class QWidget;

// The Bluetooth device names the device page offers: one advertisement scan of
// the shared Bluetooth link, then the name last used when it was not heard.
// The scan runs on a thread of its own while a busy box over `parent` holds
// the user off, so the window keeps painting. Empty when no scan was possible
// (no adapter, radio off).
QStringList bluetoothDeviceNames(QWidget *parent);
