/*
 * Reads M310 record files forward in time order. matchHeader maps each wanted channel number to
 * one column; readRecord then consumes lines until one lies within a second of the requested time,
 * and valueText normalises the picked fields. FileReader holds the open file, its encoding, the
 * matched columns and the ended flag, so open must succeed before readTexts returns anything, and
 * each read continues where the last stopped. Two virtual hooks carry the header and record steps,
 * so another dialect reuses the file handling.
 */
#include "instruments/m310/m310regimport.h"

#include "store/decimaltext.h"

#include <QDebug>
#include <QHash>
#include <QIODevice>

namespace M310RegImport {

namespace {
constexpr int kMinHeaderFields = 9;  // the time and at least 8 channels
constexpr int kMinTitleLength = 4;
constexpr int kChannelPos = 2;       // characters 3 and 4 of a title
constexpr int kLatestSeconds = 10;
constexpr int kWindowSeconds = 1;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
} // namespace

bool matchHeader(const QString &line, const QStringList &wanted, Columns &columns)
{
    // Reset first so a failed match never keeps columns from an earlier header.
    columns = Columns{};
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() < kMinHeaderFields || !fields.at(0).startsWith(QLatin1String("Time")))
        return false;

    QHash<QString, int> columnOf; // wanted channel -> its field; -1 while not seen
    // A repeated wanted number is refused before any title is read.
    for (const QString &n : wanted) {
        if (columnOf.contains(n))
            return false; // the same channel twice in the table
        columnOf.insert(n, -1);
    }
    bool ok = true;
    // flags gets one entry per field read, starting with the time, so its size is the least field
    // count a record needs.
    columns.flags << false; // the time
    for (int i = 1; i < fields.size(); ++i) {
        const QString &title = fields.at(i);
        // Fields after the first short title are not scanned and get no flag.
        if (title.size() < kMinTitleLength)
            break;
        // Example: "CH12(℃)" gives "112".
        const QString channel = QLatin1Char('1') + title.mid(kChannelPos, 2);
        auto it = columnOf.find(channel);
        const bool isWanted = it != columnOf.end();
        columns.flags << isWanted;
        if (!isWanted)
            continue;
        if (it.value() >= 0)
            ok = false; // two columns for one channel: which one holds it?
        // The later column is stored, but ok is already false, so the match fails.
        it.value() = i;
    }
    for (const QString &n : wanted) {
        // A channel never seen keeps -1 and fails the match.
        const int field = columnOf.value(n, -1);
        if (field < 0)
            ok = false;
        columns.forTable << field;
    }
    return ok;
}

Match match(const QDateTime &requested, const QDateTime &record)
{
    // With 12:00:00 requested, 12:00:01 is used (d = 1), 11:59:57 and 12:00:05 are passed over,
    // and 12:00:11 is too late (d = 11).
    const qint64 d = requested.secsTo(record);
    if (d > kLatestSeconds)
        return Match::TooLate;
    if (d >= -kWindowSeconds && d <= kWindowSeconds)
        return Match::Use;
    return Match::PassOver;
}

bool parseRecord(const QString &line, int flagCount, QDateTime &time, QStringList &fields)
{
    fields = line.split(QLatin1Char(','));
    if (fields.size() < flagCount || fields.isEmpty())
        return false;
    time = QDateTime::fromString(fields.at(0).trimmed(), kTimeFormat);
    return time.isValid();
}

QString valueText(const QString &field)
{
    double value = 0.0;
    // Example: "23.4567891" becomes "23.4568".
    if (DecimalText::parse(field, &value))
        return QString::number(value, 'g', 6);
    return field.trimmed();
}

QStringList valuesFor(const QStringList &fields, const Columns &columns)
{
    QStringList values;
    // After a successful match every index is below flags.size(), which parseRecord makes every
    // record reach.
    for (int field : columns.forTable)
        values << valueText(fields.value(field));
    return values;
}

RecordBytes::LineRead nextLine(QIODevice &file, QByteArray &line, bool *lineTooLong)
{
    const RecordBytes::LineRead got = RecordBytes::readLine(file, line);
    if (got == RecordBytes::LineRead::TooLong) {
        qDebug().noquote() << QStringLiteral("记录行过长！");
        if (lineTooLong)
            *lineTooLong = true;
    }
    return got;
}

bool readRecord(QIODevice &file, Encoding encoding, const Columns &columns, const QDateTime &time,
                QStringList &values, bool *lineTooLong, bool *ended)
{
    values.clear();
    QByteArray read;
    // Any result other than a full line, either the end of the file or a line too long, leaves the
    // loop and marks the reader ended.
    while (nextLine(file, read, lineTooLong) == RecordBytes::LineRead::Line) {
        const QString line = RecordBytes::decodeLine(read, encoding);
        QDateTime recordTime;
        QStringList fields;
        // A line that does not parse stops the read without marking the file ended; it is already
        // consumed.
        if (!parseRecord(line, columns.flags.size(), recordTime, fields))
            return false;
        switch (match(time, recordTime)) {
        case Match::TooLate:
            qDebug().noquote() << QStringLiteral("未识别到对应的时间：") + fields.at(0);
            return false;
        case Match::Use:
            values = valuesFor(fields, columns);
            return true;
        case Match::PassOver:
            // A passed-over record, whether earlier or 2 to 10 s later, is consumed and the next
            // line is read.
            break;
        }
    }
    if (ended)
        *ended = true;
    return false;
}

// --- FileReader ----------------------------------------------------------------------------

bool FileReader::open(const QString &path, const QList<ChannelRecord> &channels)
{
    QStringList wanted;
    for (const ChannelRecord &c : channels)
        wanted << c.channelNo;
    // Closing first drops the old columns and match, so a failed open leaves the reader unusable
    // until a later open succeeds.
    close();
    m_tooLong = false;
    m_ended = false;
    // Read as bytes: a line check of the dialect covers the bytes as written.
    const RecordBytes::FileOpen opened = RecordBytes::openRegularFile(m_file, path);
    m_notRegular = opened == RecordBytes::FileOpen::NotRegular;
    // An empty file is refused along with one that cannot be opened.
    if (opened != RecordBytes::FileOpen::Opened || m_file.atEnd())
        return false;
    m_encoding = RecordBytes::detectEncoding(m_file);
    QByteArray header;
    if (RecordBytes::readLine(m_file, header) == RecordBytes::LineRead::TooLong) {
        m_tooLong = true;
        return false;
    }
    m_matched = headerMatches(RecordBytes::decodeLine(header, m_encoding), wanted, m_columns);
    return m_matched;
}

void FileReader::close()
{
    m_file.close();
    m_columns = Columns{};
    m_matched = false;
}

bool FileReader::readTexts(const QDateTime &time, QStringList &texts)
{
    if (!m_file.isOpen() || !m_matched || m_ended)
        return false;
    return readRecordFrom(m_file, m_encoding, m_columns, time, texts, &m_tooLong, &m_ended);
}

bool FileReader::headerMatches(const QString &line, const QStringList &wanted, Columns &columns) const
{
    return M310RegImport::matchHeader(line, wanted, columns);
}

bool FileReader::readRecordFrom(QIODevice &file, Encoding encoding, const Columns &columns, const QDateTime &time,
                                QStringList &values, bool *lineTooLong, bool *ended) const
{
    return M310RegImport::readRecord(file, encoding, columns, time, values, lineTooLong, ended);
}

} // namespace M310RegImport
