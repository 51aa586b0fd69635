#pragma once

#include <QString>

// Numbers in texts: stored tables, record files, instrument replies and the
// measured values kept as the instrument's own texts. A text that is not a
// plain decimal number is never read as one: the caller decides what it stands
// for (a refused table, a reading handed on as text, a gap in a chart).
namespace DecimalText {

// A plain decimal number: optional sign, digits with an optional fraction,
// optional exponent; blanks around it are ignored. Infinity, NaN, hexadecimal,
// thousands separators, a line end inside and an empty text are refused, and
// so is a value too large for a double.
bool parse(const QString &text, double *value = nullptr);

// Room for any text writeFixed() writes.
inline constexpr int FixedCapacity = 32;

// Writes `value` with `decimals` digits after the point into `out` (at least
// FixedCapacity bytes, no terminator) and returns the length: the very text
// QString::number(value, 'f', decimals) gives ("nan" for any NaN, no sign for
// a zero, a tie rounded away from zero), made without a QString for writers
// of millions of cells. -1 with nothing written where it does not take the
// short way (decimals outside 0 to 6, a magnitude of 2^40 or more): the caller
// then asks QString::number.
int writeFixed(double value, int decimals, char *out);

} // namespace DecimalText
