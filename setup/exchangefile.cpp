#include "exchangefile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace ExchangeFile {

namespace {
const char *const keys[QuantityCount] = {"A_C0", "B_C1", "C_C2", "D_C3", "R0_C4", "A4_C5", "B4_C6", "MX_B_M", "MX_B_B"};
const char *const olderKeys[QuantityCount] = {"B0", "B1", "B2", "B3", "", "", "", "", ""};
const QString group = QStringLiteral("Standardizer");
} // namespace

QString keyName(int quantity) { return QLatin1String(keys[quantity]); }
QString olderKeyName(int quantity) { return QLatin1String(olderKeys[quantity]); }

Lists listsOf(const ChannelConfigRecord &c)
{
    return Lists{c.a_c0, c.b_c1, c.c_c2, c.d_c3, c.r0_c4, c.a4_c5, c.b4_c6, c.gainM, c.offsetB};
}

namespace {

#ifdef Q_OS_WIN
const QByteArray LineEnd = "\r\n";
#else
const QByteArray LineEnd = "\n";
#endif

bool isHexDigit(ushort ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// One entry of a list as QSettings writes it into an INI file with the UTF-8
// codec ("@" forms, escapes, quotes), except that a character beyond the BMP
// is written whole: QSettings converts a text one UTF-16 unit at a time and
// loses both halves of such a character.
QByteArray iniEntry(QString text)
{
    if (text.contains(QChar(0)))
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    QByteArray out;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false; // after "\x" or "\0" a digit would join the number
    for (int i = 0; i < text.size(); ++i) {
        const ushort ch = text.at(i).unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case 0: out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || (QChar::isSurrogate(ch) && !(QChar::isHighSurrogate(ch) && i + 1 < text.size()
                                                            && text.at(i + 1).isLowSurrogate()))) {
                // Control characters, and a half of a pair alone, as a number.
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (QChar::isHighSurrogate(ch)) {
                out += text.mid(i, 2).toUtf8();
                ++i;
            } else {
                out += QString(QChar(ch)).toUtf8();
            }
        }
    }
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

// A list as QSettings writes it: the entries separated by ", ", "@Invalid()"
// for an empty list.
QByteArray iniList(const QStringList &list)
{
    if (list.isEmpty())
        return "@Invalid()";
    QByteArray out;
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += iniEntry(list.at(i));
    }
    return out;
}

// Reads the INI dialect of QSettings (which write() writes too), without
// QSettings' decoding of values that begin with "@": it would decode
// "@Variant(...)" as serialized data from the file and trust the sizes
// written in it. Lines, sections, keys, quotes, escapes and lists follow
// QSettings' rules; of the "@" forms only those the writer produces for texts
// are understood ("@@", "@String(...)" and "@Invalid()" for an empty list),
// every other value stays the text it is.
class IniReader
{
public:
    explicit IniReader(const QByteArray &data) : m_data(data) {}

    // Splits the file into sections. False when a section header is not closed.
    bool parse()
    {
        bool ok = true;
        int pos = 0;
        if (m_data.startsWith("\xEF\xBB\xBF"))
            pos = 3;
        QString section;
        int sectionStart = pos;
        int lineStart = 0, lineLength = 0, equals = 0;
        while (nextLine(pos, lineStart, lineLength, equals)) {
            if (m_data.at(lineStart) != '[')
                continue;
            addChunk(section, sectionStart, lineStart);
            section = sectionOf(m_data, lineStart, lineLength, ok);
            sectionStart = pos;
        }
        addChunk(section, sectionStart, m_data.size());
        return ok;
    }

    // `data` without the lines that set one of `keys` inside `section` (its
    // name and "/"); everything else stays byte for byte. `insertAt` receives
    // where a line goes into that section: behind its first header line and
    // that line's end; -1 when the file has no such section.
    static QByteArray withoutKeys(const QByteArray &data, const QString &section, const QStringList &keys,
                                  int &insertAt)
    {
        QByteArray out;
        insertAt = -1;
        int pos = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        int copied = 0;
        QString current;
        bool ok = true;
        int lineStart = 0, lineLength = 0, equals = 0;
        const auto lineEndAfter = [&data](int at) {
            if (at < data.size() && data.at(at) == '\r')
                ++at;
            if (at < data.size() && data.at(at) == '\n')
                ++at;
            return at;
        };
        while (nextLine(data, pos, lineStart, lineLength, equals)) {
            if (data.at(lineStart) == '[') {
                current = sectionOf(data, lineStart, lineLength, ok);
                if (current == section && insertAt < 0)
                    insertAt = out.size() + (lineEndAfter(pos) - copied);
                continue;
            }
            if (equals < 0 || current != section)
                continue;
            int keyEnd = equals;
            while (keyEnd > lineStart && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
                --keyEnd;
            if (!keys.contains(unescapeKey(data, lineStart, keyEnd)))
                continue;
            out += data.mid(copied, lineStart - copied);
            copied = pos = lineEndAfter(pos);
        }
        out += data.mid(copied);
        return out;
    }

    // The value of `key` inside `section` ("Standardizer"): false when absent.
    // The last occurrence counts.
    bool value(const QString &section, const QString &key, QStringList &out) const
    {
        const auto chunks = m_sections.constFind(section + QLatin1Char('/'));
        if (chunks == m_sections.constEnd())
            return false;
        bool found = false;
        for (const QByteArray &chunk : *chunks) {
            int pos = 0, lineStart = 0, lineLength = 0, equals = 0;
            while (nextLine(chunk, pos, lineStart, lineLength, equals)) {
                if (equals < 0)
                    continue; // a comment or a line without a value
                int keyEnd = equals;
                while (keyEnd > lineStart && (chunk.at(keyEnd - 1) == ' ' || chunk.at(keyEnd - 1) == '\t'))
                    --keyEnd;
                if (unescapeKey(chunk, lineStart, keyEnd) != key)
                    continue;
                out = listValue(chunk, equals + 1, lineStart + lineLength);
                found = true;
            }
        }
        return found;
    }

private:
    void addChunk(const QString &section, int from, int to)
    {
        if (to > from)
            m_sections[section] << m_data.mid(from, to - from);
    }

    bool nextLine(int &pos, int &lineStart, int &lineLength, int &equals) const
    {
        return nextLine(m_data, pos, lineStart, lineLength, equals);
    }

    // One logical line from `pos`: leading white space skipped, a line end
    // inside quotes or after a backslash continues it, ";" starts a comment.
    static bool nextLine(const QByteArray &data, int &pos, int &lineStart, int &lineLength, int &equals)
    {
        const int size = data.size();
        bool inQuotes = false;
        equals = -1;
        lineStart = pos;
        while (lineStart < size && isSpace(data.at(lineStart)))
            ++lineStart;
        int i = lineStart;
        while (i < size) {
            const char c = data.at(i++);
            if (c == '=') {
                if (!inQuotes && equals < 0)
                    equals = i - 1;
            } else if (c == '\n' || c == '\r') {
                if (i == lineStart + 1) {
                    ++lineStart;
                } else if (!inQuotes) {
                    --i;
                    break;
                }
            } else if (c == '\\') {
                if (i < size) {
                    const char escaped = data.at(i++);
                    if (i < size) {
                        const char next = data.at(i);
                        if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                            ++i;
                    }
                }
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == ';') {
                if (i == lineStart + 1) {
                    while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                        ++i;
                    while (i < size && isSpace(data.at(i)))
                        ++i;
                    lineStart = i;
                } else if (!inQuotes) {
                    --i;
                    break;
                }
            }
        }
        pos = i;
        lineLength = i - lineStart;
        return lineLength > 0;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The section a header line names: "" for the general one, otherwise its
    // name and "/". `ok` becomes false when the header is not closed.
    static QString sectionOf(const QByteArray &data, int lineStart, int lineLength, bool &ok)
    {
        const int close = data.indexOf(']', lineStart);
        QByteArray name;
        if (close < 0 || close >= lineStart + lineLength) {
            ok = false;
            name = data.mid(lineStart + 1, lineLength - 1);
        } else {
            name = data.mid(lineStart + 1, close - lineStart - 1);
        }
        name = name.trimmed();
        if (qstricmp(name.constData(), "general") == 0)
            return QString();
        return (qstricmp(name.constData(), "%general") == 0 ? QString::fromLatin1(name.mid(1))
                                                            : unescapeKey(name, 0, name.size()))
               + QLatin1Char('/');
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static bool isOctal(char c) { return c >= '0' && c <= '7'; }
    static int octalValue(char c) { return isOctal(c) ? c - '0' : -1; }

    // A key or section name: "\" stands for "/", "%XX" and "%UXXXX" for a character.
    static QString unescapeKey(const QByteArray &data, int from, int to)
    {
        QString out;
        int i = from;
        while (i < to) {
            const char c = data.at(i);
            if (c == '\\') {
                out += QLatin1Char('/');
                ++i;
                continue;
            }
            if (c != '%' || i == to - 1) {
                out += QLatin1Char(c);
                ++i;
                continue;
            }
            int first = i + 1;
            int digits = 2;
            if (data.at(first) == 'U') {
                ++first;
                digits = 4;
            }
            int code = 0;
            bool ok = first + digits <= to;
            for (int d = 0; ok && d < digits; ++d) {
                const int v = hexValue(data.at(first + d));
                ok = v >= 0;
                code = code * 16 + v;
            }
            if (!ok) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            out += QChar(ushort(code));
            i = first + digits;
        }
        return out;
    }

    static void chopTrailingBlanks(QString &text, int limit)
    {
        int n = text.size();
        while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
            --n;
        text.truncate(n);
    }

    // The text between "=" and the line end as a list: entries split at commas
    // outside quotes, C-style escapes, UTF-8 text.
    static QStringList listValue(const QByteArray &data, int from, int to)
    {
        struct Escape {
            char code, value;
        };
        static const Escape escapes[] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                         {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
        QStringList list;
        bool isList = false;
        bool inQuotes = false;
        bool quoted = false;
        QString text;
        int i = from;
        auto skipBlanks = [&] {
            while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
                ++i;
        };
        skipBlanks();
        int chopLimit = 0;
        bool chopAtEnd = true;
        while (i < to) {
            const char c = data.at(i);
            if (c == '\\') {
                if (++i >= to) {
                    chopAtEnd = false;
                    break;
                }
                const char e = data.at(i++);
                bool known = false;
                for (const Escape &x : escapes) {
                    if (e == x.code) {
                        text += QLatin1Char(x.value);
                        known = true;
                        break;
                    }
                }
                if (!known && (e == 'x' || isOctal(e))) {
                    // "\x" runs while hex digits follow, "\0".."\7" while octal
                    // digits do; the character is the low 16 bits of the number.
                    const bool hex = e == 'x';
                    uint code = hex ? 0 : uint(e - '0');
                    bool any = !hex;
                    for (int v; i < to && (v = hex ? hexValue(data.at(i)) : octalValue(data.at(i))) >= 0; ++i) {
                        code = (code * (hex ? 16 : 8) + uint(v)) & 0xFFFF;
                        any = true;
                    }
                    if (any)
                        text += QChar(ushort(code));
                    if (i >= to) {
                        chopAtEnd = false;
                        break;
                    }
                } else if (!known && (e == '\n' || e == '\r')) {
                    if (i < to) {
                        const char next = data.at(i);
                        if ((next == '\n' || next == '\r') && next != e)
                            ++i;
                    }
                }
                chopLimit = text.size();
            } else if (c == '"') {
                ++i;
                quoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes) {
                    skipBlanks();
                    chopLimit = text.size();
                }
            } else if (c == ',' && !inQuotes) {
                if (!quoted)
                    chopTrailingBlanks(text, chopLimit);
                isList = true;
                list << text;
                text.clear();
                quoted = false;
                ++i;
                skipBlanks();
                chopLimit = 0;
            } else {
                int j = i + 1;
                while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
                    ++j;
                text += QString::fromUtf8(data.constData() + i, j - i);
                i = j;
            }
        }
        if (chopAtEnd && !quoted)
            chopTrailingBlanks(text, chopLimit);
        if (!isList)
            return text == QLatin1String("@Invalid()") ? QStringList() : QStringList{atUnescaped(text)};
        list << text;
        for (QString &entry : list)
            entry = entry == QLatin1String("@Invalid()") ? QString() : atUnescaped(entry);
        return list;
    }

    // "@@" stands for a text beginning with "@" and "@String(...)" for a text
    // holding a NUL character; other "@" forms stay as written.
    static QString atUnescaped(const QString &text)
    {
        if (text.startsWith(QLatin1String("@String(")) && text.endsWith(QLatin1Char(')')))
            return text.mid(8, text.size() - 9);
        return text.startsWith(QLatin1String("@@")) ? text.mid(1) : text;
    }

    QByteArray m_data;
    QHash<QString, QList<QByteArray>> m_sections; // section name + "/" -> its parts, in file order
};

} // namespace

bool write(const QString &path, const ChannelConfigRecord &config)
{
    if (path.isEmpty())
        return false;
    QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return false;
    // The file is kept byte for byte but for the lines of the keys, which go
    // in afresh; QSettings would rewrite all of it and lose every character
    // beyond the BMP, in these lists and in the rest of the file.
    QByteArray content;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        content = existing.readAll();
        existing.close();
    }
    QStringList names;
    for (int q = 0; q < QuantityCount; ++q)
        names << keyName(q);
    int insertAt = -1;
    content = IniReader::withoutKeys(content, group + QLatin1Char('/'), names, insertAt);
    const Lists lists = listsOf(config);
    QByteArray keys;
    for (int q = 0; q < QuantityCount; ++q)
        keys += keyName(q).toLatin1() + '=' + iniList(lists.at(q)) + LineEnd;
    if (insertAt >= 0) {
        content.insert(insertAt, keys);
    } else {
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += LineEnd;
        if (!content.isEmpty())
            content += LineEnd;
        content += '[' + group.toLatin1() + ']' + LineEnd + keys;
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

ReadResult parse(const QByteArray &content, Lists &lists)
{
    lists = Lists(QuantityCount);
    IniReader ini(content);
    if (!ini.parse())
        return ReadResult::Unreadable;
    bool found = false;
    auto take = [&](const QString &key, QStringList &list) {
        if (ini.value(group, key, list))
            found = true;
    };
    for (int q = 0; q < QuantityCount; ++q) {
        take(keyName(q), lists[q]);
        if (lists.at(q).isEmpty() && !olderKeyName(q).isEmpty())
            take(olderKeyName(q), lists[q]);
    }
    return found ? ReadResult::Ok : ReadResult::NoKeys;
}

ReadResult read(const QString &path, Lists &lists)
{
    lists = Lists(QuantityCount);
    QFile file(path);
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    const QByteArray content = file.read(MaxFileSize + 1);
    if (content.size() > MaxFileSize)
        return ReadResult::Unreadable;
    return parse(content, lists);
}

} // namespace ExchangeFile
