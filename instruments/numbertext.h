#pragma once

#include <QString>

// Numbers in the texts drivers take from channel tables, record files and
// instrument replies. A text that is no number is refused, never read as 0.
namespace NumberText {

// A plain decimal number: optional sign, digits with an optional fraction,
// optional exponent; blanks around it are ignored. Infinity, NaN, hexadecimal,
// thousands separators and an empty text are refused.
bool parseDecimal(const QString &text, double *value);

} // namespace NumberText
