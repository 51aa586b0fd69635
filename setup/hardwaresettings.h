#pragma once

#include "instruments/hardwareparams.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class Collection;

// The exchanges of the hardware-settings dialog with one instrument, without
// widgets. Each runs on a worker thread and returns what happened as a value.
namespace HardwareSettings {

enum class Outcome {
    Done,
    OpenFailed,  // connect: the link did not open (and was told to close)
    ReadFailed,  // connect: the settings were not read (the link is closed again)
    WriteFailed, // write: the driver refused
    NoAnswer,    // baud-rate search: no rate answered
    StillOpen,   // disconnect: the link is still up
};

struct Result {
    Outcome outcome = Outcome::Done;
    bool settingsRead = false; // `settings` holds what the instrument reported
    HardwareParams settings;
    QString baudRate;          // baud-rate search: the rate that answered
    QString driverMessage;     // write: the driver's own text for the user (empty: none)
    bool ok() const { return outcome == Outcome::Done; }
};

// Opens the link and reads the settings; the link stays open on success.
Result connect(Collection &driver, const QString &commType, const QString &address, const QString &param);
// Closes the link; done when the transport reports it down.
Result disconnect(Collection &driver);
// Writes the six settings the dialog offers (the driver decides what it sends).
Result write(Collection &driver, const HardwareParams &values);
// Tries the driver's baud rates in turn on `port` until one reads the settings,
// pausing `pauseMs` after each rate that did not answer; the link is closed
// afterwards.
Result searchBaudRate(Collection &driver, const QString &port, quint32 pauseMs);

} // namespace HardwareSettings
