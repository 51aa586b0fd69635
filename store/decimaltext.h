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

} // namespace DecimalText
