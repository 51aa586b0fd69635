#include "timetext.h"

#include <algorithm>

namespace TimeText {

namespace {

const QString Format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
constexpr qint64 MsPerDay = 86400000;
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

} // namespace

QDateTime parseMs(const char *s, int size)
{
    if (hasUsualShape(s, size)) {
        const QDate date(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2));
        const QTime time(number(s, 11, 2), number(s, 14, 2), number(s, 17, 2), number(s, 20, 3));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::LocalTime);
        return QDateTime(); // a month 13 or an hour 25 fails in the general parser too
    }
    return QDateTime::fromString(QString::fromUtf8(s, size), Format);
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

qint64 clockMs(const QDateTime &time)
{
    const QDateTime local = time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
    return clockOf(local.date(), local.time().msecsSinceStartOfDay());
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
