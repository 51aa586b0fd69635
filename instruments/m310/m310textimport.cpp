#include "instruments/m310/m310textimport.h"

#include <QDebug>
#include <QSet>
#include <QIODevice>

#include <limits>

namespace M310TextImport {

namespace {

constexpr int kMinHeaderFields = 3; // "Record", "Time" and at least one more
constexpr int kCheckDigits = 2;
// How early and how late a line may be and still be the record asked for.
constexpr qint64 kEarliestMs = -999;
constexpr qint64 kLatestSeconds = 1000;
constexpr qint64 kVsLatestSeconds = 100;
constexpr qint64 kHtLatestSeconds = 1;

const QString kWithMilliseconds = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
const QString kWholeSeconds = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

void log(const QString &text)
{
    qDebug().noquote() << text;
}

// The highest number a channel title may carry: the channel it names, the
// number + 100, is an int.
constexpr qint64 kMaxTitleNumber = std::numeric_limits<int>::max() - 100;

// The number of a channel title "Ch<n>" or "Ch<n>(...)": the text after "Ch"
// up to the first "(" read as a decimal integer, with spaces around it and a
// sign allowed; 0 when it is no number. False for a number out of range
// (negative, or beyond kMaxTitleNumber), which no channel has: the header is
// malformed. The digits are read with a bound, so no number overflows.
bool titleNumber(const QString &title, qint64 &number)
{
    number = 0;
    const int paren = title.indexOf(QLatin1Char('('));
    const QString text = title.mid(2, paren < 0 ? -1 : paren - 2).trimmed();
    int i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        ++i;
    if (i == text.size())
        return true; // no number
    qint64 n = 0;
    bool beyond = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return true; // no number
        if (!beyond)
            n = n * 10 + (c - u'0');
        beyond = beyond || n > kMaxTitleNumber;
    }
    if (beyond || (negative && n != 0))
        return false;
    number = n;
    return true;
}

} // namespace

bool matchHeader(const QString &line, const QStringList &wanted, Columns &columns)
{
    columns = Columns{};
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() < kMinHeaderFields || !fields.at(0).startsWith(QLatin1String("Record"))
        || !fields.at(1).startsWith(QLatin1String("Time")))
        return false;

    // Per field, the channel of its column ("Ch3(℃)" holds 103); empty for
    // the record number, the time and other columns.
    QStringList channels{QString(), QString()};
    for (int i = kMinHeaderFields - 1; i < fields.size(); ++i) {
        const QString &title = fields.at(i);
        if (!title.startsWith(QLatin1String("Ch"))) {
            channels << QString();
            continue;
        }
        qint64 number = 0;
        if (!titleNumber(title, number))
            return false; // a channel number out of range: a malformed header
        channels << QString::number(number + 100);
    }
    for (const QString &c : qAsConst(channels))
        columns.flags << (!c.isEmpty() && wanted.contains(c));
    // Each wanted channel has exactly one column, and none is wanted twice.
    bool ok = QSet<QString>(wanted.begin(), wanted.end()).size() == wanted.size();
    for (const QString &n : wanted) {
        const int field = n.isEmpty() ? -1 : int(channels.indexOf(n));
        ok = ok && field >= 0 && channels.lastIndexOf(n) == field;
        columns.forTable << field;
    }
    return ok;
}

bool SignJudge(const QByteArray &line)
{
    const QByteArray bytes = withoutLineEnd(line);
    if (bytes.size() < kCheckDigits)
        return false;
    const int data = bytes.size() - kCheckDigits;
    quint8 x = 0;
    for (int i = 0; i < data; ++i)
        x ^= quint8(bytes.at(i));
    return bytes.mid(data) == QByteArray::number(x, 16).rightJustified(kCheckDigits, '0');
}

Match match(Reader reader, const QDateTime &requested, const QDateTime &line)
{
    const qint64 ms = requested.msecsTo(line);
    const qint64 seconds = ms / 1000; // whole seconds, truncated towards zero
    if (reader == Reader::Ht) {
        if (seconds < 0)
            return Match::Skip;
        return seconds <= kHtLatestSeconds ? Match::Use : Match::TooLate;
    }
    if (ms < kEarliestMs)
        return Match::Skip;
    return seconds <= (reader == Reader::Vs ? kVsLatestSeconds : kLatestSeconds) ? Match::Use : Match::TooLate;
}

bool readRecord(QIODevice &file, Encoding encoding, Reader reader, const Columns &columns, const QDateTime &time,
                QStringList &values, bool *lineTooLong, bool *ended)
{
    values.clear();
    const bool ht = reader == Reader::Ht;
    const QString &format = ht ? kWholeSeconds : kWithMilliseconds;
    QByteArray read;
    RecordBytes::LineRead got;
    while ((got = M310RegImport::nextLine(file, read, lineTooLong)) == RecordBytes::LineRead::Line) {
        QByteArray bytes = withoutLineEnd(read);
        if (reader == Reader::Vs) {
            if (!SignJudge(bytes)) {
                log(QStringLiteral("SignJudge失败！"));
                return false;
            }
            bytes.chop(kCheckDigits); // the check is no part of the data
        }
        const QStringList fields = RecordBytes::decodeLine(bytes, encoding).split(QLatin1Char(','));
        const QDateTime lineTime = QDateTime::fromString(fields.value(1).trimmed(), format);
        // The summary rows after the data of an M310-HT file.
        if (ht && fields.at(0) == QLatin1String("Max") && !lineTime.isValid()) {
            log(QStringLiteral("数据提前结束：") + fields.at(0));
            if (ended)
                *ended = true;
            return false;
        }
        if (fields.size() < columns.flags.size()) {
            log(ht ? QStringLiteral("通道数量异常！") : QStringLiteral("通道数量失败！"));
            return false;
        }
        if (!lineTime.isValid()) {
            log(ht ? QStringLiteral("时间格式错误：") + fields.at(1) : QStringLiteral("时间格式错误！"));
            return false;
        }
        switch (match(reader, time, lineTime)) {
        case Match::Skip:
            continue;
        case Match::TooLate:
            log(QStringLiteral("未识别到对应的时间：") + fields.at(1));
            return false;
        case Match::Use:
            for (int field : columns.forTable)
                values << fields.value(field);
            return true;
        }
    }
    if (got == RecordBytes::LineRead::End)
        log(QStringLiteral("未查到指定时间！"));
    if (ended)
        *ended = true;
    return false;
}

// --- FileReader ----------------------------------------------------------------------------

FileReader::FileReader(Reader reader)
    : m_reader(reader)
{
}

bool FileReader::headerMatches(const QString &line, const QStringList &wanted, Columns &columns) const
{
    return M310TextImport::matchHeader(line, wanted, columns);
}

bool FileReader::readRecordFrom(QIODevice &file, Encoding encoding, const Columns &columns, const QDateTime &time,
                                QStringList &values, bool *lineTooLong, bool *ended) const
{
    return M310TextImport::readRecord(file, encoding, m_reader, columns, time, values, lineTooLong, ended);
}

} // namespace M310TextImport
