/*
 * Reads scanner record files line by line and lines their rows up with the planned sample times of
 * an import. RecordFile opens the file, decides its encoding once and hands out decoded lines or
 * comma-split fields, latching a too-long line. RecordAlignment holds the search state, and
 * readAlignedRow offers it each row read until one is taken. AlignedRecordReader opens the file,
 * has the family check the header, then serves each request through readAlignedRow with the
 * family's row test and value conversion; each open restarts the search.
 */
#include "instruments/m320/recordfile.h"

RecordFile::RecordFile() = default;
RecordFile::~RecordFile() = default;

bool RecordFile::open(const QString &path)
{
    // Closing first means a failed open never leaves the previous file readable.
    close();
    m_tooLong = false;
    const RecordBytes::FileOpen opened = RecordBytes::openRegularFile(m_file, path);
    m_notRegular = opened == RecordBytes::FileOpen::NotRegular;
    if (opened != RecordBytes::FileOpen::Opened)
        return false;
    // An empty file counts as a failed open and is closed again, with notRegular() false.
    if (m_file.atEnd()) {
        m_file.close();
        return false;
    }
    // The encoding is decided once, before the first line, and used for every line until the next
    // open.
    m_encoding = RecordBytes::detectEncoding(m_file);
    return true;
}

void RecordFile::close()
{
    if (m_file.isOpen())
        m_file.close();
}

bool RecordFile::isOpen() const
{
    return m_file.isOpen();
}

bool RecordFile::atEnd() const
{
    return !m_file.isOpen() || m_file.atEnd();
}

bool RecordFile::readLine(QString &line)
{
    // After a too-long line every later call fails at once, even with bytes left, until open
    // resets the flag.
    if (m_tooLong || atEnd())
        return false;
    switch (RecordBytes::readLine(m_file, m_line)) {
    case RecordBytes::LineRead::Line:
        line = RecordBytes::decodeLine(m_line, m_encoding);
        return true;
    case RecordBytes::LineRead::TooLong:
        m_tooLong = true;
        break;
    case RecordBytes::LineRead::End:
        break;
    }
    return false;
}

bool RecordFile::readFields(QStringList &fields)
{
    QString line;
    if (!readLine(line))
        return false;
    // Splitting keeps empty fields, so "a,,b" gives three fields and an empty line gives one empty
    // field.
    fields = line.split(QLatin1Char(','));
    return true;
}

QByteArray RecordFile::encoding() const
{
    return m_file.isOpen() ? RecordBytes::encodingName(m_encoding) : QByteArray();
}

// --- alignment -----------------------------------------------------------------------

void RecordAlignment::start()
{
    // Clearing both times makes the next request() set its target to that request's own time.
    m_searching = true;
    m_target = QDateTime();
    m_lastRequest = QDateTime();
}

void RecordAlignment::stop()
{
    m_searching = false;
}

void RecordAlignment::request(const QDateTime &time)
{
    // With a target and an earlier request, the target moves by the time between planned requests:
    // requests at 10:00:00 and 10:00:05 with no row taken give target 10:00:05.
    if (!m_target.isValid() || !m_lastRequest.isValid())
        m_target = time;
    else
        m_target = m_target.addSecs(m_lastRequest.secsTo(time));
    m_lastRequest = time;
}

bool RecordAlignment::take(const QDateTime &rowTime)
{
    if (m_searching) {
        // While searching, a row more than 1000 ms from the target either way is skipped; a row
        // 900 ms after it is taken and ends the search.
        if (qAbs(rowTime.msecsTo(m_target)) > ToleranceMs)
            return false;
        m_searching = false;
    }
    // Once aligned, every row is taken whatever its time, and the target records the row last
    // taken.
    m_target = rowTime;
    return true;
}

QDateTime recordTime(const QString &field)
{
    return QDateTime::fromString(field, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool readAlignedRow(RecordFile &file, RecordAlignment &alignment, const QDateTime &time,
                    const std::function<bool(const QStringList &)> &fieldsOk, QStringList &fields)
{
    alignment.request(time);
    // Rows the search skips are used up, so the file only moves forward; a refused or unreadable
    // line ends this request and is not read again.
    for (;;) {
        QStringList line;
        if (!file.readFields(line) || !fieldsOk(line))
            return false;
        const QDateTime rowTime = recordTime(line.value(0));
        if (!rowTime.isValid())
            return false;
        if (alignment.take(rowTime)) {
            fields = line;
            return true;
        }
    }
}

// --- AlignedRecordReader --------------------------------------------------------------------

bool AlignedRecordReader::open(const QString &path, const QList<ChannelRecord> &channels)
{
    // The last file's state is cleared first, so lineTooLong and notRegular describe this open
    // only.
    close();
    m_tooLong = false;
    m_notRegular = false;
    m_ended = false;
    if (!tableFits(channels))
        return false;
    if (!m_file.open(path)) {
        m_notRegular = m_file.notRegular();
        return false;
    }
    if (!readHeader(m_file, channels)) {
        // A too-long header line is noted before the file closes, since the reader's flag outlives
        // the file.
        m_tooLong = m_file.lineTooLong();
        m_file.close();
        return false;
    }
    // The search restarts only after the header matched, so the first data request looks for its
    // own time.
    m_alignment.start();
    return true;
}

void AlignedRecordReader::close()
{
    m_file.close();
    m_alignment.stop();
}

bool AlignedRecordReader::readTexts(const QDateTime &time, QStringList &texts)
{
    // An ended file refuses reads without touching the file or the alignment until the next open.
    if (!m_file.isOpen() || m_ended)
        return false;
    QStringList fields;
    if (!readAlignedRow(m_file, m_alignment, time, [this](const QStringList &f) { return rowComplete(f); },
                        fields)) {
        m_tooLong = m_file.lineTooLong();
        // A refused field list or an unreadable time leaves the reader usable for the next line;
        // only the file's end or a too-long line ends it.
        m_ended = m_tooLong || m_file.atEnd();
        return false;
    }
    texts = rowValues(fields);
    return true;
}

// By default every table fits.
bool AlignedRecordReader::tableFits(const QList<ChannelRecord> &)
{
    return true;
}
