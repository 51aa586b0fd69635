#pragma once

#include "instruments/channelrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

class Collection;

// The device test of the acquisition-device page, without widgets: connect,
// read the serial number, set the clock, program the channels, measure once,
// program the scan interval, disconnect. The first step that fails ends it and
// the link is closed in every case. Runs on a worker thread.
//
// A page that sets up the channels apart from the device (the lite edition)
// runs it in two passes: the device steps (identity, clock, scan interval),
// then, once the user has edited the channels, the channel steps (program the
// channels, measure once).
//
// A pass with channels first checks the gains of a model that sends them
// (ModelDescription::checkGains): a table with a gain of 0 is refused before
// the link opens, so nothing at all reaches the instrument, and the check's
// message names the channel.
namespace DeviceTest {

// How the test ended: passed, or the step that failed.
enum class Outcome {
    Passed,
    OpenFailed,
    SerialNumberFailed,
    ClockFailed,
    NoChannelInUse,     // the configuration switches on no channel (only "空" rows)
    ChannelsRefused,    // the gain check refused the table (Result::refusal); nothing was sent
    ChannelsFailed,
    MeasurementFailed,
    ScanIntervalFailed,
};

// Which steps a pass runs; every pass connects first and disconnects last.
enum class Steps {
    All,      // serial number, clock, channels, measurement, scan interval
    Device,   // serial number, clock, scan interval
    Channels, // channels and measurement (no channels: nothing more)
};

// Everything the test needs, copied from the page before it starts.
struct Job {
    Steps steps = Steps::All;
    QString commType;           // canonical word
    QString address;            // serial port, IP address or Bluetooth device name
    QString param;              // baud rate or TCP port
    QString rate;               // canonical rate word
    double interval = 0;        // scan interval in seconds
    QList<ChannelRecord> channels; // empty: the configuration has no channels (identity and clock only)
};

struct Result {
    Outcome outcome = Outcome::OpenFailed;
    QString serialNumber;       // as the instrument reported it (set once read)
    QStringList values;         // the one measurement, one text per channel (empty before it)
    QString refusal;            // ChannelsRefused: the check's translated message, naming the channel
    bool passed() const { return outcome == Outcome::Passed; }
};

Result run(Collection &driver, const Job &job);

} // namespace DeviceTest
