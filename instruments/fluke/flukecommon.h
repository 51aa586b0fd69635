#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the Fluke drivers share. A number or channel number from a channel table
// (typed, imported or read back from a file) is never pasted into a command:
// it is parsed strictly (DecimalText::parse, parseChannelNumber) and the
// command carries the parsed value, so a stray ";" or line end in a stored
// text cannot add a command.
namespace Fluke {

// Shortest text that reads back as exactly the same double ("1", "0.00385",
// "-5.775e-07").
QString formatNumber(double value);

// "SYST:DATE yyyy,MM,dd" and "SYST:TIME hh,mm,ss": the instruments' clock.
QStringList clockCommands(const QDateTime &now);

} // namespace Fluke
