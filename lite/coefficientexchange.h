#pragma once

#include "instruments/channelrecord.h"

#include <QList>
#include <QString>

class Collection;

// The coefficient read and write of the lite edition's coefficient dialog,
// without widgets: each opens the instrument, reads or writes every channel in
// order and closes it again. Runs on a worker thread.
//
// Values on the instrument are never invented: a read starts every channel
// from unknown values (empty coefficient texts, gain and offset NaN), so a
// value the driver does not deliver (a query that failed, a field the model
// has not got) stays unknown instead of showing the dialog's own defaults as
// if they had been read.
namespace CoefficientExchange {

// How the dialog reaches the instrument (copied before a worker starts).
struct Link {
    QString commType; // canonical word
    QString address;  // serial port, IP address or Bluetooth device name
    QString param;    // baud rate or TCP port
};

enum class Outcome {
    Done,
    OpenFailed,    // the instrument did not open
    ChannelFailed, // the driver refused or failed a channel; the later channels were not tried
};

struct Result {
    Outcome outcome = Outcome::Done;
    int failedChannel = -1;       // index of the channel that failed
    QList<ChannelRecord> records; // read: every channel as read, in order (only when done)
    bool ok() const { return outcome == Outcome::Done; }
};

// The nine values of a channel in the dialog's column order: the seven
// coefficients A/B0, B/B1, C/B2, D/B3, R0/C4, A4/C5, B4/C6, then gain and offset.
inline constexpr int ValueCount = 9;
inline constexpr int CoefficientCount = 7;
inline constexpr int GainIndex = 7;
inline constexpr int OffsetIndex = 8;

// The coefficient text of index 0..6.
QString coefficient(const ChannelRecord &channel, int index);
void setCoefficient(ChannelRecord &channel, int index, const QString &text);

// A copy of `channel` with every value unknown.
ChannelRecord withUnknownValues(const ChannelRecord &channel);

// Value `index` (0..8) as a number: false when it is unknown (a coefficient
// text that is not a plain decimal number, a gain or offset that is NaN).
bool value(const ChannelRecord &channel, int index, double *out);

// The text a known value is shown with: fixed point with twelve decimals, or
// with as many more as the value needs to be kept exactly (a small
// coefficient such as -4.183e-12 would otherwise come back altered when it is
// written again). Gain and offset are kept as the floats they are.
QString displayText(double value, bool isFloat);

Result read(Collection &driver, const Link &link, const QList<ChannelRecord> &channels);
Result write(Collection &driver, const Link &link, const QList<ChannelRecord> &channels);

} // namespace CoefficientExchange
