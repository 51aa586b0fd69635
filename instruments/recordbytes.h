#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <vector>

class QFile;

// Reading the record files instruments export (comma-separated text, one
// record a line) fast enough for files of millions of lines: the lines are
// read a block at a time and handed out as bytes, and a line's fields are
// located without copying, so a driver converts only the fields it wants.
namespace RecordBytes {

// The text encoding of a record file. Files written on Chinese Windows are
// often GB18030; the encoding is decided once, from the file's first bytes.
enum class Encoding { Utf8, Gb18030 };
// UTF-8 when `head` starts with a UTF-8 byte-order mark or is valid UTF-8 (a
// sequence cut off at its end is no fault), GB18030 otherwise.
Encoding detectEncoding(const QByteArray &head);
// The encoding of `file` from its current position: detectEncoding of up to
// its next 64 KiB, looked at without reading them.
Encoding detectEncoding(QIODevice &file);
// One line of a file as text: without a byte-order mark and line end.
QString decodeLine(QByteArray line, Encoding encoding);
// "UTF-8" or "GB18030".
QByteArray encodingName(Encoding encoding);

// Opening a record file: only a regular file (or a link to one) is a record
// file. A pipe, a device, a socket or a folder is refused by its type, looked
// at before it is opened, and the file is opened so that the open cannot wait
// (opening a pipe for reading waits for a writer): the type is checked again
// on what was opened.
enum class FileOpen {
    Opened,
    NotRegular, // no regular file: a pipe, a device, a socket, a folder
    Failed,     // no such file, no path, or it did not open
};
// Opens `file` at `path` read-only, with `extra` modes (Unbuffered) when given.
// `file` is closed first.
FileOpen openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode extra = {});

// The longest line a record file can hold, its line end included. A record
// line holds a time and one short text per channel, a few kB even for the
// instruments with the most channels; a longer line means the file is no
// record file (a wrong file chosen, a damaged one), and the readers refuse it
// instead of holding gigabytes in memory.
inline constexpr int MaxLineBytes = 1 << 20;

enum class LineRead {
    Line,    // a line was read
    End,     // nothing left
    TooLong, // the line runs on past MaxLineBytes; the bytes read of it are gone
};
// The next line of `device` from its position on, line end included (as
// QIODevice::readLine gives it), never reading more than MaxLineBytes of it.
LineRead readLine(QIODevice &device, QByteArray &line);

// Hands out the lines of a device one after another, from its current
// position on, without their line end ("\n", with any carriage returns before
// it); a last line without a line feed counts as a line. Memory stays at one
// block (or the longest line). A line longer than MaxLineBytes ends the
// reading: next() hands out nothing more and tooLong() tells why.
class LineReader {
public:
    // Reads `device` from its current position on; forgets what was buffered.
    // Null detaches.
    void setDevice(QIODevice *device);

    // The next line; `data` stays valid until the next call. False (nothing
    // handed out) once the file has ended.
    bool next(const char *&data, int &size);

    // True when no line is left.
    bool atEnd();

    // True once a line longer than MaxLineBytes was met (until setDevice).
    bool tooLong() const { return m_tooLong; }

private:
    bool fill(); // reads more behind what is buffered; false when nothing more came

    QIODevice *m_device = nullptr;
    QByteArray m_buffer;
    int m_pos = 0; // first byte not yet handed out
    int m_end = 0; // end of the buffered bytes
    bool m_tooLong = false;
};

// The fields of one line split at a separator, without quoting; empty fields
// count (",," holds three). Refers to the line's bytes: valid while they are.
class Fields {
public:
    void split(const char *line, int size, char separator = ',');

    int count() const { return m_starts.size() - 1; }
    const char *data(int i) const { return m_line + m_starts[i]; }
    int size(int i) const { return m_starts[i + 1] - m_starts[i] - 1; }
    // Field i as text (UTF-8); an empty text for a field that does not exist.
    QString text(int i) const;

private:
    const char *m_line = nullptr;
    // Start of field i, and one past the separator ending the last field.
    QVarLengthArray<int, 72> m_starts;
};

// The values of one record as UTF-8 bytes, back to back, in channel order.
// Made for reuse from record to record: clear() keeps the memory, so reading
// a long file allocates nothing per record.
class Values {
public:
    void clear()
    {
        m_used = 0;
        m_ends.clear();
    }
    void append(const char *data, int size)
    {
        if (m_used + size_t(size) > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + size_t(size)));
        if (size > 0)
            std::memcpy(m_bytes.data() + m_used, data, size_t(size));
        m_used += size_t(size);
        m_ends.push_back(int(m_used));
    }

    int count() const { return int(m_ends.size()); }
    const char *data(int i) const { return m_bytes.data() + begin(i); }
    int size(int i) const { return m_ends[size_t(i)] - begin(i); }
    QString text(int i) const { return QString::fromUtf8(data(i), size(i)); }

private:
    int begin(int i) const { return i == 0 ? 0 : m_ends[size_t(i) - 1]; }

    std::vector<char> m_bytes; // the values back to back in [0, m_used)
    size_t m_used = 0;
    std::vector<int> m_ends;   // where each value ends
};

} // namespace RecordBytes
