#include "timetext.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <string>

namespace TimeText {

namespace {

const QString Format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
constexpr qint64 MsPerDay = 86400000;
constexpr qint64 MsPerHour = 3600000;
const qint64 EpochDay = QDate(1970, 1, 1).toJulianDay();

// The usual shape, "dddd-dd-dd dd:dd:dd.ddd".
bool hasUsualShape(const char *s, int size)
{
    if (size != MsLength)
        return false;
    static const char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
    for (int i = 0; i < MsLength; ++i)
        if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i])
            return false;
    return true;
}

qint64 clockOf(const QDate &date, int msOfDay)
{
    return (date.toJulianDay() - EpochDay) * MsPerDay + msOfDay;
}

int number(const char *s, int at, int n)
{
    int v = 0;
    for (int i = at; i < at + n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

void put(char *out, int at, int n, int value)
{
    for (int i = at + n - 1; i >= at; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

// The offset from UTC in effect at an instant, in ms. Asked of the zone data
// by instant, which has one answer (unlike a local time during a change).
qint64 offsetAt(qint64 msSinceEpoch)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime).offsetFromUtc()) * 1000;
}

// localMs() for a local time given as a clock reading: the instants it can
// be are those that the offsets in effect a day before and a day after give;
// one is when the zone's offset at it gives back the reading. The larger
// offset gives the earlier instant, so it is tried first.
bool instantOf(qint64 clock, qint64 &ms)
{
    const qint64 before = offsetAt(clock - MsPerDay);
    const qint64 after = offsetAt(clock + MsPerDay);
    const qint64 offsets[] = {qMax(before, after), qMin(before, after)};
    for (const qint64 offset : offsets) {
        if (offsetAt(clock - offset) == offset) {
            ms = clock - offset;
            return true;
        }
        if (before == after)
            break;
    }
    return false;
}

// Whether the clock hour last read is settled, per thread: the zone's offset
// a day before it is the one a day after it, so each of its times is one
// instant and QDateTime finds it by itself. Kept with the zone it holds for.
struct ClockHour {
    qint64 hour = std::numeric_limits<qint64>::min(); // clock reading of its start / MsPerHour
    std::string zone;                                 // TZ when it was looked at
    bool settled = false;
};

// A valid date and time as localMs() reads it.
QDateTime localTime(const QDate &date, const QTime &time)
{
    const qint64 clock = clockOf(date, time.msecsSinceStartOfDay());
    const qint64 hour = clock / MsPerHour - (clock % MsPerHour < 0 ? 1 : 0);
    const char *zone = std::getenv("TZ");
    thread_local ClockHour kept;
    if (kept.hour != hour || kept.zone != (zone ? zone : "")) {
        kept.hour = hour;
        kept.zone = zone ? zone : "";
        kept.settled = offsetAt(hour * MsPerHour - MsPerDay) == offsetAt(hour * MsPerHour + MsPerHour + MsPerDay);
    }
    if (kept.settled)
        return QDateTime(date, time, Qt::LocalTime);
    qint64 ms = 0;
    if (!instantOf(clock, ms))
        return QDateTime(date, time, Qt::LocalTime); // invalid: the clocks skip this time
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

} // namespace

bool localMs(const QDate &date, const QTime &time, qint64 &msSinceEpoch)
{
    if (!date.isValid() || !time.isValid())
        return false;
    return instantOf(clockOf(date, time.msecsSinceStartOfDay()), msSinceEpoch);
}

QDateTime parseMs(const char *s, int size)
{
    if (hasUsualShape(s, size)) {
        const QDate date(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2));
        const QTime time(number(s, 11, 2), number(s, 14, 2), number(s, 17, 2), number(s, 20, 3));
        if (date.isValid() && time.isValid())
            return localTime(date, time);
        return QDateTime(); // a month 13 or an hour 25 fails in the general parser too
    }
    const QDateTime general = QDateTime::fromString(QString::fromUtf8(s, size), Format);
    return general.isValid() ? localTime(general.date(), general.time()) : general;
}

bool readClockMs(const char *s, int size, qint64 &clock)
{
    if (hasUsualShape(s, size)) {
        const int year = number(s, 0, 4);
        const int month = number(s, 5, 2);
        const int day = number(s, 8, 2);
        const int hour = number(s, 11, 2);
        const int minute = number(s, 14, 2);
        const int second = number(s, 17, 2);
        if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, 0))
            return false;
        clock = clockOf(QDate(year, month, day), ((hour * 60 + minute) * 60 + second) * 1000 + number(s, 20, 3));
        return true;
    }
    const QDateTime time = parseMs(s, size);
    if (!time.isValid())
        return false;
    clock = clockMs(time);
    return true;
}

namespace {

// The clock reading of a local date-time.
qint64 clockOfLocal(const QDateTime &local)
{
    return clockOf(local.date(), local.time().msecsSinceStartOfDay());
}

// Bumped when the time zone was changed under the program (tests do).
std::atomic<quint64> zoneGeneration{0};

} // namespace

qint64 clockMs(const QDateTime &time)
{
    if (time.timeSpec() == Qt::LocalTime)
        return clockOfLocal(time);
    return localClockMs(time.toMSecsSinceEpoch());
}

qint64 localClockMs(qint64 epochMs)
{
    // Instants the calendar writes with four-digit years: outside them Qt's
    // own conversion decides, one by one.
    constexpr qint64 Farthest = 253402300799999LL; // 9999-12-31 23:59:59.999 UTC
    if (epochMs < -Farthest || epochMs > Farthest)
        return clockOfLocal(QDateTime::fromMSecsSinceEpoch(epochMs));
    struct Hour {
        quint64 generation = 0;
        qint64 start = std::numeric_limits<qint64>::min();
        qint64 offset = 0;    // clock reading minus instant, for the whole hour
        bool uniform = false; // the offset is the same at the hour's first and last millisecond
    };
    thread_local Hour hour;
    const qint64 start = epochMs - ((epochMs % MsPerHour) + MsPerHour) % MsPerHour;
    const quint64 generation = zoneGeneration.load(std::memory_order_relaxed);
    if (start != hour.start || generation != hour.generation) {
        const qint64 first = clockOfLocal(QDateTime::fromMSecsSinceEpoch(start)) - start;
        const qint64 last = clockOfLocal(QDateTime::fromMSecsSinceEpoch(start + MsPerHour - 1)) - (start + MsPerHour - 1);
        hour.generation = generation;
        hour.start = start;
        hour.offset = first;
        hour.uniform = first == last;
    }
    if (hour.uniform)
        return epochMs + hour.offset;
    return clockOfLocal(QDateTime::fromMSecsSinceEpoch(epochMs));
}

void zoneChanged()
{
    zoneGeneration.fetch_add(1);
}

bool writeClockMs(qint64 clock, char *out)
{
    // Days since 1970-01-01 to the civil date (proleptic Gregorian, as QDate
    // counts; years from 1 on, where both number the years alike).
    const qint64 days = clock >= 0 ? clock / MsPerDay : -((-clock + MsPerDay - 1) / MsPerDay);
    const qint64 msOfDay = clock - days * MsPerDay;
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999)
        return false;
    std::copy("0000-00-00 00:00:00.000", "0000-00-00 00:00:00.000" + MsLength, out);
    const int ms = int(msOfDay);
    put(out, 0, 4, int(year));
    put(out, 5, 2, month);
    put(out, 8, 2, day);
    put(out, 11, 2, ms / 3600000);
    put(out, 14, 2, ms / 60000 % 60);
    put(out, 17, 2, ms / 1000 % 60);
    put(out, 20, 3, ms % 1000);
    return true;
}

QDateTime parseMs(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return parseMs(bytes.constData(), bytes.size());
}

bool writeMs(const QDateTime &time, char *out)
{
    if (!time.isValid())
        return false;
    if (time.timeSpec() != Qt::LocalTime)
        return writeClockMs(localClockMs(time.toMSecsSinceEpoch()), out);
    const QDateTime local = time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    if (!d.isValid() || !t.isValid() || d.year() < 0 || d.year() > 9999)
        return false;
    std::copy("0000-00-00 00:00:00.000", "0000-00-00 00:00:00.000" + MsLength, out);
    put(out, 0, 4, d.year());
    put(out, 5, 2, d.month());
    put(out, 8, 2, d.day());
    put(out, 11, 2, t.hour());
    put(out, 14, 2, t.minute());
    put(out, 17, 2, t.second());
    put(out, 20, 3, t.msec());
    return true;
}

QString formatMs(const QDateTime &time)
{
    char text[MsLength];
    if (writeMs(time, text))
        return QString::fromLatin1(text, MsLength);
    return (time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime()).toString(Format);
}

} // namespace TimeText
