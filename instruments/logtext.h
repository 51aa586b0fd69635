#pragma once

#include <QString>

// Texts from outside (stored tables, file names, instrument replies) in a log
// line or a problem text.
namespace LogText {

// The text with line ends and other control characters shown as escapes
// ("\\r", "\\n", "\\x1b"), so that it cannot start a line of its own.
QString printable(const QString &text);

} // namespace LogText
