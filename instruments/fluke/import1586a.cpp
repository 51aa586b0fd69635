/*
 * Reads 1586A record files. matchHeader maps the wanted channel numbers to header fields, and
 * FileReader keeps those columns with the open line reader. readValues then scans forward for the
 * first record within kToleranceMs of the requested time and appends only the mapped fields, in
 * table order. open resets the per-file state, so the expected order is open, then reads at
 * non-decreasing times, then close.
 */
#include "instruments/fluke/import1586a.h"

#include "store/timetext.h"

#include <QHash>

namespace Fluke1586Import {

namespace {
constexpr int kMinHeaderFields = 5;   // record number, time, at least three channels
constexpr int kMinTitleLength = 10;
constexpr int kChannelPos = 3;        // characters 4 to 6 of a title
constexpr int kChannelLen = 3;
constexpr qint64 kToleranceMs = 1000;
} // namespace

QString stripLineEnd(QString line)
{
    // The loop removes "\r\n" and any repeated line ends.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

bool matchHeader(const QString &line, const QStringList &channelNumbers, Columns &columns)
{
    columns = Columns{};
    const QStringList fields = stripLineEnd(line).split(QLatin1Char(','));
    if (fields.size() < kMinHeaderFields)
        return false;
    if (!fields.at(0).startsWith(QLatin1String("Record")) || !fields.at(1).startsWith(QLatin1String("Time")))
        return false;

    QHash<QString, int> columnOf; // wanted channel -> its field, -1 while not seen
    for (const QString &n : channelNumbers)
        columnOf.insert(n, -1);

    // The two leading entries stand for Record and Time, so wanted has one entry per header field.
    QList<bool> wanted{false, false};
    for (int i = 2; i < fields.size(); ++i) {
        const QString &title = fields.at(i);
        // A short title fails the whole header, even for a channel that is not wanted. For
        // example, "Ch 101 (C)" gives mid(3, 3) = "101".
        if (title.size() < kMinTitleLength)
            return false;
        const QString channel = title.mid(kChannelPos, kChannelLen);
        auto it = columnOf.find(channel);
        if (it == columnOf.end()) {
            wanted << false;
            continue;
        }
        if (it.value() >= 0)
            return false; // the same wanted channel twice: which column is it?
        it.value() = i;
        wanted << true;
    }
    // The columns come out in table order, not file order. For a table 102, 101 and a header
    // Record, Time, Ch 101..., Ch 102..., forTable is [3, 2].
    QList<int> forTable;
    for (const QString &n : channelNumbers) {
        const int column = columnOf.value(n, -1);
        if (column < 0)
            return false;
        forTable << column;
    }
    columns.wanted = wanted;
    columns.forTable = forTable;
    return true;
}

bool recordTime(const RecordBytes::Fields &fields, int headerFields, qint64 &clockMs)
{
    // headerFields is the header's field count, so a record shorter than the header fails; the
    // second test keeps the read of field 1 in range.
    if (fields.count() < headerFields || fields.count() < 2)
        return false;
    return TimeText::readClockMs(fields.data(1), fields.size(1), clockMs);
}

bool timeMatches(qint64 recordMs, qint64 requestedMs)
{
    // The match is inclusive: 1000 ms off still matches, 1001 ms off does not.
    return qAbs(recordMs - requestedMs) <= kToleranceMs;
}

void valuesFor(const RecordBytes::Fields &fields, const Columns &columns, RecordBytes::Values &values)
{
    for (int column : columns.forTable)
        values.append(fields.data(column), fields.size(column));
}

// --- FileReader ------------------------------------------------------------------------

bool FileReader::open(const QString &path, const QList<ChannelRecord> &channels)
{
    QStringList wanted;
    for (const ChannelRecord &c : channels)
        wanted << c.channelNo;
    // The flags and columns are reset before any check, so even a refused open leaves nothing of
    // an earlier file.
    m_tooLong = false;
    m_notRegular = false;
    m_ended = false;
    m_columns = Columns{};
    if (m_file.isOpen())
        return false; // the previous file is closed first
    if (path.isEmpty())
        return false; // no file chosen
    // Unbuffered: the line reader reads whole blocks itself.
    const RecordBytes::FileOpen opened = RecordBytes::openRegularFile(m_file, path, QIODevice::Unbuffered);
    m_notRegular = opened == RecordBytes::FileOpen::NotRegular;
    if (opened != RecordBytes::FileOpen::Opened)
        return false;
    m_lines.setDevice(&m_file);
    const char *line = nullptr;
    int size = 0;
    // The first line must be the header; a file with no line, or whose first line is too long,
    // fails the open.
    if (!m_lines.next(line, size)) {
        m_tooLong = m_lines.tooLong();
        return false; // empty, or no record file
    }
    Columns columns;
    if (!matchHeader(QString::fromUtf8(line, size), wanted, columns))
        return false;
    m_columns = columns;
    return true;
}

bool FileReader::readValues(const QDateTime &time, RecordBytes::Values &values)
{
    values.clear();
    // m_columns.wanted stays empty unless the last open matched a header, so a read after a failed
    // open fails.
    if (!m_file.isOpen() || m_columns.wanted.isEmpty() || !time.isValid() || m_ended)
        return false;
    const qint64 requested = TimeText::clockMs(time);
    const char *line = nullptr;
    int size = 0;
    while (m_lines.next(line, size)) {
        m_fields.split(line, size);
        qint64 recordMs = 0;
        // A record with a bad time stamp or too few fields fails this read without ending the
        // file; the next call continues after that line.
        if (!recordTime(m_fields, m_columns.wanted.size(), recordMs))
            return false;
        // Lines passed before the match are gone: a later request for an earlier time will not
        // find them.
        if (timeMatches(recordMs, requested)) {
            valuesFor(m_fields, m_columns, values);
            return true;
        }
    }
    // The end of the file, or a line too long, fails every later read until the next open.
    m_tooLong = m_lines.tooLong();
    m_ended = true;
    return false;
}

void FileReader::close()
{
    m_file.close();
    m_lines.setDevice(nullptr);
    // With the columns cleared, a read after close fails.
    m_columns = Columns{};
}

} // namespace Fluke1586Import
