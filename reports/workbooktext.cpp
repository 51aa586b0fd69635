/*
 * Prepares text for workbook cells and sheet names: valid() drops control characters other than
 * tab, line feed and carriage return, U+FFFE, U+FFFF and unpaired surrogates. cell() cleans the
 * text, cuts anything longer than CellLimit to end in an ellipsis, returns UTF-8 and reports a cut
 * through cutFrom. sheetName() builds an allowed name that does not clash with any taken one, and
 * CutLog logs the first five cuts one by one and the total count when destroyed.
 */
#include "workbooktext.h"

#include <QDebug>

namespace WorkbookText {

namespace {

// Cuts logged one by one; the rest are counted.
constexpr int LoggedCuts = 5;

// Judges a single UTF-16 unit; surrogates are paired by isValid and valid themselves.
bool allowed(ushort u)
{
    if (u < 0x20)
        return u == '\t' || u == '\n' || u == '\r';
    return u != 0xFFFE && u != 0xFFFF;
}

// True when `text` holds nothing valid() removes.
bool isValid(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const ushort u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(u) || !allowed(u)) {
            return false;
        }
    }
    return true;
}

// At most `length` UTF-16 code units of `text`, without splitting a surrogate pair.
QString leftUnits(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    // Stepping back over a high surrogate at the cut keeps the pair whole: cutting to 5 units when
    // index 4 is a high surrogate returns 4 units.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

QString cutMark()
{
    return QStringLiteral("\u2026");
}

QString valid(const QString &text)
{
    // Text with nothing to remove is returned as it is, without building a copy.
    if (isValid(text))
        return text;
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
        } else if (!c.isLowSurrogate() && allowed(c.unicode())) {
            out += c;
        }
    }
    return out;
}

QByteArray cell(const QString &text, int *cutFrom)
{
    QString v = valid(text);
    const int length = v.size();
    // The cut keeps CellLimit minus one units and adds the one-unit mark, so the result stays
    // within CellLimit; the length tested is that of the cleaned text.
    if (length > CellLimit)
        v = leftUnits(v, CellLimit - cutMark().size()) + cutMark();
    if (cutFrom)
        *cutFrom = length > CellLimit ? length : 0;
    return v.toUtf8();
}

QByteArray cell(const char *data, int size, int *cutFrom)
{
    // Plain input is ASCII, where bytes equal UTF-16 units and need neither cleaning nor a cut, so
    // it is copied without decoding.
    if (isPlain(data, size)) {
        if (cutFrom)
            *cutFrom = 0;
        return QByteArray(data, size);
    }
    // Bytes that are not UTF-8 become U+FFFD here.
    return cell(QString::fromUtf8(data, size), cutFrom);
}

bool isPlain(const char *data, int size)
{
    // Longer input may need a cut, so it is sent down the decoding path.
    if (size > CellLimit)
        return false;
    for (int i = 0; i < size; ++i) {
        const uchar b = uchar(data[i]);
        if (b >= 0x7F || (b < 0x20 && b != '\t' && b != '\n' && b != '\r'))
            return false;
    }
    return true;
}

QString sheetName(const QString &wanted, const QStringList &taken)
{
    QString name;
    for (const QChar c : valid(wanted)) {
        if (c.unicode() < 0x20)
            continue; // no line ends or tabs in a name either
        name += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char('_') : c;
    }
    const auto withoutQuotes = [](QString n) {
        while (n.startsWith(QLatin1Char('\'')))
            n.remove(0, 1);
        while (n.endsWith(QLatin1Char('\'')))
            n.chop(1);
        return n;
    };
    name = withoutQuotes(name);
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    const auto isTaken = [&taken](const QString &n) {
        if (n.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
            return true;
        for (const QString &s : taken)
            if (s.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QString candidate = withoutQuotes(leftUnits(name, SheetNameLimit));
    // Names that match a taken name (ignoring case), or History, get a suffix from (2) upward,
    // with the name cut to leave room: "Data" with "data" taken becomes "Data(2)".
    for (int k = 2; candidate.isEmpty() || isTaken(candidate); ++k) {
        const QString suffix = QStringLiteral("(%1)").arg(k);
        candidate = leftUnits(name, SheetNameLimit - suffix.size()) + suffix;
    }
    return candidate;
}

CutLog::~CutLog()
{
    if (m_count > LoggedCuts)
        qWarning().noquote() << QStringLiteral("%1：共有%2个文本超过单元格上限，已截断").arg(QString::fromUtf8(m_writer)).arg(m_count);
}

void CutLog::note(int row, int column, int length)
{
    // Every cut is counted, but only the first five are logged, with row and column shown 1-based.
    if (++m_count > LoggedCuts)
        return;
    qWarning().noquote() << QStringLiteral("%1：第%2行第%3列的文本有%4个字符，超过单元格上限%5，已截断并以“%6”结尾")
                                .arg(QString::fromUtf8(m_writer))
                                .arg(row + 1)
                                .arg(column + 1)
                                .arg(length)
                                .arg(CellLimit)
                                .arg(cutMark());
}

} // namespace WorkbookText
