#include "recordbytes.h"

#include <QIODevice>
#include <QTextCodec>

#include <cstring>

namespace RecordBytes {

namespace {
constexpr int BlockSize = 1 << 16;
constexpr qint64 kEncodingSample = 64 * 1024;
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
} // namespace

Encoding detectEncoding(const QByteArray &head)
{
    if (head.startsWith(kUtf8Bom))
        return Encoding::Utf8;
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(head.constData(), head.size(), &state);
    return state.invalidChars == 0 ? Encoding::Utf8 : Encoding::Gb18030;
}

Encoding detectEncoding(QIODevice &file)
{
    return detectEncoding(file.peek(kEncodingSample));
}

QString decodeLine(QByteArray line, Encoding encoding)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith(kUtf8Bom))
        line.remove(0, kUtf8Bom.size());
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(line);
    return QTextCodec::codecForName("GB18030")->toUnicode(line);
}

QByteArray encodingName(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QByteArrayLiteral("UTF-8") : QByteArrayLiteral("GB18030");
}

void LineReader::setDevice(QIODevice *device)
{
    m_device = device;
    m_buffer.clear();
    m_pos = m_end = 0;
}

bool LineReader::fill()
{
    if (!m_device || !m_device->isOpen() || m_device->atEnd())
        return false;
    if (m_pos > 0) { // keep the unread rest at the front
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_buffer.size() - m_end < BlockSize)
        m_buffer.resize(m_end + BlockSize);
    const qint64 got = m_device->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got <= 0)
        return false;
    m_end += int(got);
    return true;
}

bool LineReader::next(const char *&data, int &size)
{
    int scanned = 0; // bytes behind m_pos already searched for a line feed
    const char *lineEnd = nullptr;
    int after = 0;   // where the next line starts
    for (;;) {
        const char *base = m_buffer.constData();
        const void *lf = std::memchr(base + m_pos + scanned, '\n', size_t(m_end - m_pos - scanned));
        if (lf) {
            lineEnd = static_cast<const char *>(lf);
            after = int(lineEnd - base) + 1;
            break;
        }
        scanned = m_end - m_pos;
        if (!fill()) { // the file has ended: the rest is the last line
            if (m_pos == m_end)
                return false;
            lineEnd = m_buffer.constData() + m_end;
            after = m_end;
            break;
        }
    }
    const char *begin = m_buffer.constData() + m_pos;
    m_pos = after;
    while (lineEnd > begin && lineEnd[-1] == '\r')
        --lineEnd;
    data = begin;
    size = int(lineEnd - begin);
    return true;
}

bool LineReader::atEnd()
{
    return m_pos == m_end && !fill();
}

void Fields::split(const char *line, int size, char separator)
{
    m_line = line;
    m_starts.clear();
    m_starts.append(0);
    // Fields are short: a plain loop beats a library search per field.
    for (int i = 0; i < size; ++i)
        if (line[i] == separator)
            m_starts.append(i + 1);
    m_starts.append(size + 1);
}

QString Fields::text(int i) const
{
    if (i < 0 || i >= count())
        return QString();
    return QString::fromUtf8(data(i), size(i));
}

} // namespace RecordBytes
