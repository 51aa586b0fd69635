#include "recordbytes.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RecordBytes {

namespace {
constexpr int BlockSize = 1 << 16;
constexpr qint64 kEncodingSample = 64 * 1024;
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
// What readLine() asks the device for at a time.
constexpr int LineChunk = 4096;
// The line reader's buffer holds at most the longest line and one block: its
// sizes stay far inside an int.
static_assert(qint64(MaxLineBytes) + 2 * BlockSize < qint64(std::numeric_limits<int>::max()) / 2,
              "buffer sizes must fit an int");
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

FileOpen openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode extra)
{
    file.close();
    if (path.isEmpty())
        return FileOpen::Failed;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return FileOpen::Failed;
    if (!S_ISREG(before.st_mode))
        return FileOpen::NotRegular;
    // Without waiting, also if the path was made a pipe since it was looked at.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileOpen::Failed;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return FileOpen::NotRegular;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1
        || !file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileOpen::Failed;
    }
    return FileOpen::Opened;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return FileOpen::Failed;
    if (!info.isFile())
        return FileOpen::NotRegular;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | extra) ? FileOpen::Opened : FileOpen::Failed;
#endif
}

LineRead readLine(QIODevice &device, QByteArray &line)
{
    int used = 0;
    for (;;) {
        // At most one byte past the longest line: enough to tell it is longer.
        const int room = std::min(LineChunk, MaxLineBytes + 1 - used);
        line.resize(used + room + 1); // QIODevice::readLine writes a terminating NUL
        const qint64 got = device.readLine(line.data() + used, room + 1);
        if (got <= 0)
            break;
        used += int(got);
        if (used > MaxLineBytes) {
            line.clear();
            return LineRead::TooLong;
        }
        if (line.at(used - 1) == '\n' || got < room)
            break; // the line end, or the end of the file
    }
    line.resize(used);
    return used > 0 ? LineRead::Line : LineRead::End;
}

void LineReader::setDevice(QIODevice *device)
{
    m_device = device;
    m_buffer.clear();
    m_pos = m_end = 0;
    m_tooLong = false;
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
    if (m_tooLong)
        return false;
    int scanned = 0; // bytes behind m_pos already searched for a line feed
    const char *lineEnd = nullptr;
    int after = 0;   // where the next line starts
    for (;;) {
        const char *base = m_buffer.constData();
        const int buffered = m_end - m_pos;
        // A line feed counts only within the longest line.
        const int searchable = std::min(buffered, MaxLineBytes) - scanned;
        const void *lf = searchable > 0 ? std::memchr(base + m_pos + scanned, '\n', size_t(searchable)) : nullptr;
        if (lf) {
            lineEnd = static_cast<const char *>(lf);
            after = int(lineEnd - base) + 1;
            break;
        }
        scanned += std::max(searchable, 0);
        if (buffered > MaxLineBytes) { // no line feed within the longest line a record file holds
            m_tooLong = true;
            m_buffer.clear();
            m_pos = m_end = 0;
            return false;
        }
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
    return m_tooLong || (m_pos == m_end && !fill());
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
