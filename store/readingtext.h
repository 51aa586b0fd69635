#pragma once

#include <QString>

// Measured values travel and are stored as the instrument's own texts. A value
// counts as a number only when its whole text (blanks around it aside) is a
// finite decimal number; an overload text, an empty field or line noise is not,
// and is never read as 0.
namespace ReadingText {

// True, with the value, when `text` is a finite number.
bool toNumber(const QString &text, double *value = nullptr);

} // namespace ReadingText
