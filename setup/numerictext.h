#pragma once

#include <QString>

// Checks of the texts typed into the numeric inputs of the channel editors.
//
// The inputs only admit '-', '.' and digits while typing, so "-", "." or "1-2"
// can be typed and would be stored as they stand and later read as 0. Before
// anything is stored the texts are checked with these functions.
namespace NumericText {

// True for a plain decimal number in C notation: an optional sign, digits with
// at most one decimal point (at least one digit) and an optional exponent
// ("2.5", "-.5", "1e-05"). Empty texts, blanks, "inf" and "nan" are no numbers.
bool isNumber(const QString &text);

// The character that separates the entries of a per-channel list column; a
// label, unit or name holding it would read back split into two entries.
inline constexpr QChar ListSeparator = QLatin1Char(',');
inline bool hasListSeparator(const QString &text) { return text.contains(ListSeparator); }

} // namespace NumericText
