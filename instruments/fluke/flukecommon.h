#pragma once

#include "instruments/channelrecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the Fluke drivers share. A number or channel number from a channel table
// (typed, imported or read back from a file) is never pasted into a command:
// it is parsed strictly and the command carries the parsed value, so a stray
// ";" or line end in a stored text cannot add a command.
namespace Fluke {

// A plain decimal number: optional sign, digits with an optional fraction,
// optional exponent; blanks around it are ignored. Infinity, NaN, hexadecimal,
// thousands separators and an empty text are refused.
bool parseNumber(const QString &text, double *value);

// Shortest text that reads back as exactly the same double ("1", "0.00385",
// "-5.775e-07").
QString formatNumber(double value);

// A channel number: one to `maxDigits` decimal digits and nothing else.
bool parseChannelNumber(const QString &text, int maxDigits, int *number);

// A stored text for a log line: line ends and other control characters shown
// as escapes, so the text cannot start a line of its own.
QString printable(const QString &text);

// "SYST:DATE yyyy,MM,dd" and "SYST:TIME hh,mm,ss": the instruments' clock.
QStringList clockCommands(const QDateTime &now);

// The seven coefficient texts of a channel record by position (0 = A/B0 ...
// 6 = B4/C6), so that the command tables can name them by number.
constexpr int CoefficientCount = 7;
QString coefficient(const ChannelRecord &channel, int index);
void setCoefficient(ChannelRecord &channel, int index, const QString &text);
// Column title of a coefficient as the channel editor shows it ("A/B0" ...).
QString coefficientTitle(int index);

} // namespace Fluke
