#pragma once

#include <QDateTime>
#include <QString>

// Local date-times with milliseconds as the program stores and exchanges them:
// "yyyy-MM-dd hh:mm:ss.zzz" (sample times, instrument record files). Reading
// and writing millions of them goes through these instead of the general
// QDateTime text conversions, which cost microseconds each.
namespace TimeText {

// Characters of a date-time in that form.
inline constexpr int MsLength = 23;

// Reads the UTF-8 bytes [text, text + size) as local time. The usual shape
// (four-digit year, two digits for every other part, three for the
// milliseconds) is read directly; anything else goes to the general parser
// with the same format, so both give what QDateTime::fromString gives.
// Invalid when the text is no such date-time.
QDateTime parseMs(const char *text, int size);
QDateTime parseMs(const QString &text);

// Writes `time` as local time in that form into `out` (MsLength characters,
// no terminator); a time that is not local is converted first. False, with
// nothing written, for an invalid time or a year outside 0 to 9999, which
// only formatMs() writes.
bool writeMs(const QDateTime &time, char *out);
// The text QDateTime::toString gives with that format (empty for an invalid time).
QString formatMs(const QDateTime &time);

} // namespace TimeText
