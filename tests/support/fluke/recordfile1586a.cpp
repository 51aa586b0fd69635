/*
 * Writes a 1586A-style CSV record file. The constructor opens the file and buffers the header
 * line, and add(), addSeries() and addLine() append lines to an in-memory buffer. flushIfFull()
 * writes the buffer out once it holds 1 MiB, and close() writes whatever is left. m_ok stays true
 * only while the open and every write have fully succeeded, and close() reports it.
 */
#include "recordfile1586a.h"

#include "store/timetext.h"

namespace FlukeSim {

namespace {
constexpr int FlushSize = 1 << 20;
} // namespace

RecordFile1586A::RecordFile1586A(const QString &path, const QStringList &channels)
    : m_file(path)
    , m_columns(channels.size())
{
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The extra 4 KiB gives room for the line that takes the buffer past the flush size.
    m_buffer.reserve(FlushSize + 4096);
    m_buffer += "Record,Time";
    for (const QString &channel : channels)
        m_buffer += ",Ch " + channel.toUtf8() + " (C)";
    m_buffer += "\r\n";
}

RecordFile1586A::~RecordFile1586A()
{
    if (m_file.isOpen())
        close();
}

void RecordFile1586A::add(const QDateTime &time, const QList<QByteArray> &values)
{
    // writeMs fills a field of fixed length, so it is appended by that length and not as a
    // terminated string.
    char text[TimeText::MsLength];
    TimeText::writeMs(time, text);
    // The pre-increment makes the first record 1; numbering continues across add() and addSeries()
    // calls.
    m_buffer += QByteArray::number(++m_records);
    m_buffer += ',';
    m_buffer.append(text, TimeText::MsLength);
    for (const QByteArray &v : values) {
        m_buffer += ',';
        m_buffer += v;
    }
    m_buffer += "\r\n";
    flushIfFull();
}

void RecordFile1586A::addSeries(const QDateTime &start, qint64 intervalMs, qint64 count,
                                const std::function<QByteArray(qint64, int)> &value)
{
    QList<QByteArray> values;
    for (qint64 r = 0; r < count; ++r) {
        values.clear();
        for (int c = 0; c < m_columns; ++c)
            values << (value ? value(r, c) : defaultValue(r, c));
        add(start.addMSecs(r * intervalMs), values);
    }
}

void RecordFile1586A::addLine(const QByteArray &line)
{
    m_buffer += line;
    m_buffer += "\r\n";
    flushIfFull();
}

void RecordFile1586A::flushIfFull()
{
    if (m_buffer.size() < FlushSize)
        return;
    // A short or failed write clears m_ok for good, and the buffer is emptied either way.
    m_ok = m_ok && m_file.write(m_buffer) == m_buffer.size();
    m_buffer.resize(0);
}

bool RecordFile1586A::close()
{
    // Also false when the open in the constructor failed, since the file never opened.
    if (!m_file.isOpen())
        return false;
    m_ok = m_ok && m_file.write(m_buffer) == m_buffer.size();
    m_buffer.clear();
    m_file.close();
    return m_ok;
}

QByteArray RecordFile1586A::defaultValue(qint64 record, int column)
{
    // Example: record 1234, column 2 gives 22 * 1000 + 234 = 22234 thousandths, written "22.234".
    // Record 5, column 0 gives "20.005" through the zero padding.
    const qint64 thousandths = (20 + column) * 1000 + record % 1000;
    return QByteArray::number(thousandths / 1000) + '.' + QByteArray::number(thousandths % 1000).rightJustified(3, '0');
}

} // namespace FlukeSim
