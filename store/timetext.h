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

// The one rule by which a local date and time becomes an instant, so that
// every reader of stored local times agrees: a time the clocks show twice
// (the hour repeated when summer time ends) is the earlier of its two
// instants, in summer time, as QDateTime::fromString takes it; a time the
// clocks skip (the hour lost when summer time begins) is none, and false is
// returned.
bool localMs(const QDate &date, const QTime &time, qint64 &msSinceEpoch);

// Reads the UTF-8 bytes [text, text + size) as local time. The usual shape
// (four-digit year, two digits for every other part, three for the
// milliseconds) is read directly; anything else goes to the general parser
// with the same format, so both give what QDateTime::fromString gives. The
// instant follows localMs() either way. Invalid when the text is no such
// date-time.
QDateTime parseMs(const char *text, int size);
QDateTime parseMs(const QString &text);

// Writes `time` as local time in that form into `out` (MsLength characters,
// no terminator); a time that is not local is converted first (as
// localClockMs() converts: a series of UTC times costs no conversion per
// time). False, with nothing written, for an invalid time or a year outside
// 0 to 9999, which only formatMs() writes.
bool writeMs(const QDateTime &time, char *out);
// The text QDateTime::toString gives with that format (empty for an invalid time).
QString formatMs(const QDateTime &time);

// Clock readings: a local date and time as a plain count of milliseconds
// (days since 1970-01-01 x 86400000 + the milliseconds of the day), with no
// time zone. Record files carry what the instrument's clock showed; two such
// readings are compared as what two clocks on the wall showed, which needs
// no zone conversion per record.
//
// The reading of a text in the form above (read as parseMs() reads it);
// false when the text holds no valid date and time.
bool readClockMs(const char *text, int size, qint64 &clockMs);
// The local date and time of `time` as a clock reading (a time that is not
// local is converted first, as localClockMs() converts); `time` must be valid.
qint64 clockMs(const QDateTime &time);

// The local date and time at an instant (milliseconds since the epoch) as a
// clock reading: what QDateTime::fromMSecsSinceEpoch(epochMs) in local time
// shows. The offset from UTC is looked up once per hour and reused while it
// holds for the whole hour; an hour in which it changes (a summer-time
// change) is converted instant by instant. So a series of times costs one
// look-up per hour instead of a conversion per time. Each thread keeps its
// own look-up; any thread may call it.
qint64 localClockMs(qint64 epochMs);

// Forget the looked-up offsets: the program's time zone was changed while it
// runs (only tests do that; the program pins its zone at start).
void zoneChanged();

// Writes a clock reading in the form above (MsLength characters, no
// terminator); false, with nothing written, for a year outside 1 to 9999.
bool writeClockMs(qint64 clockMs, char *out);

} // namespace TimeText
