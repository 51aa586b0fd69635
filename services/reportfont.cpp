#include "reportfont.h"

#include <QByteArray>
#include <QDebug>
#include <QFontDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QRawFont>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

const QString InstalledFamily = QStringLiteral("Noto Sans CJK SC");
// The copy's family; its PostScript name stays the installed font's, which is
// the name the documents show.
const QString CopyFamily = QStringLiteral("Noto Sans CJK SC Report");

// The tables a copy carries when the font has them (a digital signature would
// no longer match and is left out).
const char *const CopiedTables[] = {"BASE", "CFF ", "CFF2", "GDEF", "GPOS", "GSUB", "JSTF", "MATH", "OS/2", "STAT",
                                    "VORG", "avar", "cvt ", "fpgm", "fvar", "gasp", "glyf", "gvar", "hdmx", "head",
                                    "hhea", "hmtx", "kern", "loca", "maxp", "post", "prep", "vhea", "vmtx"};

// Big-endian reading with bounds: false past the end.
struct Reader {
    const QByteArray &data;
    bool u16(int at, quint16 &v) const
    {
        if (at < 0 || at + 2 > data.size())
            return false;
        v = qFromBigEndian<quint16>(data.constData() + at);
        return true;
    }
    bool u32(int at, quint32 &v) const
    {
        if (at < 0 || at + 4 > data.size())
            return false;
        v = qFromBigEndian<quint32>(data.constData() + at);
        return true;
    }
};

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

using CharMap = std::map<quint32, quint32>; // character -> glyph

// The font's full Unicode map (its segmented-coverage subtable, format 12).
bool readCharMap(const QByteArray &cmap, CharMap &map)
{
    const Reader r{cmap};
    quint16 count = 0;
    if (!r.u16(2, count))
        return false;
    for (int i = 0; i < count; ++i) {
        quint32 offset = 0;
        quint16 format = 0;
        quint32 groups = 0;
        if (!r.u32(4 + i * 8 + 4, offset) || offset > quint32(cmap.size()) || !r.u16(int(offset), format) ||
            format != 12 || !r.u32(int(offset) + 12, groups) || quint64(offset) + 16 + quint64(groups) * 12 > quint64(cmap.size()))
            continue;
        for (quint32 g = 0; g < groups; ++g) {
            const int at = int(offset + 16 + g * 12);
            quint32 first = 0, last = 0, glyph = 0;
            r.u32(at, first);
            r.u32(at + 4, last);
            r.u32(at + 8, glyph);
            if (last < first || last > 0x10FFFF)
                return false;
            for (quint32 c = first; c <= last; ++c)
                map[c] = glyph + (c - first);
        }
        return !map.empty();
    }
    return false;
}

// Characters that own a glyph they share with characters of lower codes: CJK
// symbols and punctuation (　 over the em space) and the ideographs (页 over
// the radical ⻚).
bool ownsSharedGlyph(quint32 c)
{
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
}

// Leaves out every character of a lower code than the owner of its glyph.
void leaveOutLowerSharers(CharMap &map)
{
    std::map<quint32, quint32> owner; // glyph -> lowest owning character
    for (const auto &m : map)
        if (ownsSharedGlyph(m.first))
            owner.emplace(m.second, m.first);
    for (auto it = map.begin(); it != map.end();) {
        const auto o = owner.find(it->second);
        if (o != owner.end() && o->second > it->first)
            it = map.erase(it);
        else
            ++it;
    }
}

// A character map table of one format-12 subtable, listed as Unicode (0, 4)
// and as Windows full Unicode (3, 10). The first listing keeps the font
// engine from making up a map of its own from the glyph names.
QByteArray charMapTable(const CharMap &map)
{
    std::vector<std::array<quint32, 3>> groups; // first, last, glyph
    for (const auto &m : map) {
        if (!groups.empty()) {
            auto &g = groups.back();
            if (g[1] + 1 == m.first && g[2] + (m.first - g[0]) == m.second) {
                g[1] = m.first;
                continue;
            }
        }
        groups.push_back({m.first, m.first, m.second});
    }
    QByteArray out;
    put16(out, 0); // version
    put16(out, 2); // subtables
    const quint32 subtable = 4 + 2 * 8;
    put16(out, 0);
    put16(out, 4);
    put32(out, subtable);
    put16(out, 3);
    put16(out, 10);
    put32(out, subtable);
    put16(out, 12);
    put16(out, 0);
    put32(out, quint32(16 + groups.size() * 12));
    put32(out, 0); // language
    put32(out, quint32(groups.size()));
    for (const auto &g : groups) {
        put32(out, g[0]);
        put32(out, g[1]);
        put32(out, g[2]);
    }
    return out;
}

// The PostScript name (name 6) of a name table; "" when it has none.
QString postscriptName(const QByteArray &name)
{
    const Reader r{name};
    quint16 count = 0, strings = 0;
    if (!r.u16(2, count) || !r.u16(4, strings))
        return QString();
    for (int i = 0; i < count; ++i) {
        const int at = 6 + i * 12;
        quint16 platform = 0, id = 0, length = 0, offset = 0;
        if (!r.u16(at, platform) || !r.u16(at + 6, id) || !r.u16(at + 8, length) || !r.u16(at + 10, offset))
            return QString();
        if (id != 6 || strings + offset + length > name.size())
            continue;
        const QByteArray bytes = name.mid(strings + offset, length);
        if (platform == 3 || platform == 0) {
            QString text;
            for (int k = 0; k + 1 < bytes.size(); k += 2)
                text += QChar(qFromBigEndian<quint16>(bytes.constData() + k));
            return text;
        }
        if (platform == 1)
            return QString::fromLatin1(bytes);
    }
    return QString();
}

// A name table with the family, style, full and PostScript names, in the
// Windows Unicode encoding (US English).
QByteArray nameTable(const QString &family, const QString &postscript)
{
    const std::vector<std::pair<quint16, QString>> names{
        {1, family}, {2, QStringLiteral("Regular")}, {4, family}, {6, postscript}};
    QByteArray records, strings;
    for (const auto &n : names) {
        QByteArray text;
        for (const QChar c : n.second)
            put16(text, c.unicode());
        put16(records, 3);
        put16(records, 1);
        put16(records, 0x409);
        put16(records, n.first);
        put16(records, quint16(text.size()));
        put16(records, quint16(strings.size()));
        strings += text;
    }
    QByteArray out;
    put16(out, 0);
    put16(out, quint16(names.size()));
    put16(out, quint16(6 + 12 * names.size()));
    return out + records + strings;
}

quint32 tableChecksum(const QByteArray &table)
{
    quint32 sum = 0;
    const int whole = table.size() / 4 * 4;
    for (int i = 0; i < whole; i += 4)
        sum += qFromBigEndian<quint32>(table.constData() + i);
    if (whole < table.size()) {
        char last[4] = {0, 0, 0, 0};
        std::copy(table.constData() + whole, table.constData() + table.size(), last);
        sum += qFromBigEndian<quint32>(last);
    }
    return sum;
}

// A font file of the tables (tag, data), with their checksums.
QByteArray fontFile(std::vector<std::pair<QByteArray, QByteArray>> tables)
{
    std::sort(tables.begin(), tables.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    const quint16 count = quint16(tables.size());
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    const bool outlinesCff = std::any_of(tables.begin(), tables.end(), [](const auto &t) { return t.first.startsWith("CFF"); });
    QByteArray out;
    put32(out, outlinesCff ? 0x4F54544F /* OTTO */ : 0x00010000);
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, log2);
    put16(out, quint16(count * 16 - power * 16));
    quint32 offset = quint32(12 + 16 * count);
    int headAt = -1;
    for (auto &t : tables) {
        if (t.first == "head" && t.second.size() >= 12) {
            qToBigEndian<quint32>(0, t.second.data() + 8); // checksum adjustment, set below
            headAt = int(offset);
        }
        out += t.first;
        put32(out, tableChecksum(t.second));
        put32(out, offset);
        put32(out, quint32(t.second.size()));
        offset += quint32((t.second.size() + 3) / 4 * 4);
    }
    out.reserve(int(offset));
    for (const auto &t : tables) {
        out += t.second;
        out.append((4 - t.second.size() % 4) % 4, '\0');
    }
    if (headAt >= 0)
        qToBigEndian<quint32>(0xB1B0AFBA - tableChecksum(out), out.data() + headAt + 8);
    return out;
}

// The copy of the installed font, registered; its family, or "" with `why`.
QString registerCopy(QString &why)
{
    QFont installed(InstalledFamily);
    installed.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(installed);
    if (!raw.isValid() || raw.familyName() != InstalledFamily) {
        why = QStringLiteral("字体未安装：") + InstalledFamily;
        return QString();
    }
    CharMap map;
    if (!readCharMap(raw.fontTable("cmap"), map)) {
        why = QStringLiteral("字体没有完整的字符表");
        return QString();
    }
    leaveOutLowerSharers(map);
    QString postscript = postscriptName(raw.fontTable("name"));
    if (postscript.isEmpty())
        postscript = QStringLiteral("NotoSansCJKsc-Regular");

    std::vector<std::pair<QByteArray, QByteArray>> tables;
    tables.emplace_back("cmap", charMapTable(map));
    tables.emplace_back("name", nameTable(CopyFamily, postscript));
    for (const char *tag : CopiedTables) {
        const QByteArray data = raw.fontTable(tag);
        if (!data.isEmpty())
            tables.emplace_back(QByteArray(tag), data);
    }
    const int id = QFontDatabase::addApplicationFontFromData(fontFile(std::move(tables)));
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    if (family.isEmpty())
        why = QStringLiteral("字体副本无法载入");
    return family;
}

} // namespace

namespace ReportFont {

QString family()
{
    static QMutex lock;
    static QString chosen;
    QMutexLocker locker(&lock);
    if (chosen.isEmpty()) {
        QString why;
        chosen = registerCopy(why);
        if (chosen.isEmpty()) {
            qWarning() << "报表字体：" << why << "，PDF文本层可能不完整";
            chosen = InstalledFamily;
        }
    }
    return chosen;
}

QFont font(int pointSize)
{
    QFont f(family(), pointSize);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace ReportFont
