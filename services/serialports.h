#pragma once

#include <QStringList>

// The serial ports present, sorted by character code (COM10 before COM3). Ports
// the system does not list (pseudo-terminals, virtual ports) can be added as
// device paths under "/Serial/ExtraPorts" of "config.ini" (comma-separated);
// those that exist are listed too.
QStringList serialPortNames();
