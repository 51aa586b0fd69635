#pragma once

#include <QString>

// The texts a driver hands on for numbers it read from an instrument: the
// measured values of a scan and the coefficients read back from a module.
// Every family writes them here, so a value reads the same whichever
// instrument gave it.
namespace ValueText {

// A measured value: fixed-point with `decimals` decimals (10 unless a family
// hands on fewer). A value that is no finite number (a module's overrange or
// error marker) is handed on as "NaN", never as a number.
QString reading(double value, int decimals = 10);
// A value read in ohms (or in the channel's own unit) as a channel of `unit`
// shows it: "kΩ" and "MΩ" scaled from ohms, any other unit as it is; then as
// reading() with 10 decimals.
QString reading(double value, const QString &unit);

// A coefficient read back: fixed-point with 12 decimals wherever that text
// reads back as the very same value, else the shortest text that does
// (-4.183e-12 stays "-4.183e-12" instead of -0.000000000004). The float
// overload's text need only give that float back. "NaN" for a value that is
// no finite number.
QString coefficient(double value);
QString coefficient(float value);

// The shortest text that reads back as exactly this float, in fixed or
// exponent form, whichever is shorter ("100", "0.0039083", "-4.183e-12");
// "NaN" for a value that is no finite number.
QString shortest(float value);

} // namespace ValueText
