#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Texts as a workbook may hold them. A workbook's parts are XML: a text that is
// not valid UTF-8, or that holds a character XML forbids (a control character
// other than tab, line feed and carriage return; U+FFFE, U+FFFF; half of a
// surrogate pair), makes a file that spreadsheet programs refuse or repair.
// Such texts only come from a restored or foreign database, but every text of
// a workbook (cells, sheet names and so the document properties that list
// them) goes through here first.
namespace WorkbookText {

// Characters a cell holds (counted as spreadsheet programs count them, in
// UTF-16 code units).
inline constexpr int CellLimit = 32767;
// Characters of a sheet name.
inline constexpr int SheetNameLimit = 31;
// What ends a text cut to the cell limit.
QString cutMark();

// The text with every character XML forbids removed.
QString valid(const QString &text);

// A cell's text as UTF-8: bytes that are not UTF-8 become U+FFFD, characters
// XML forbids are removed, and a text longer than CellLimit is cut to it, its
// last character being cutMark(). `cutFrom` (when given) receives the length
// of a text that was cut, 0 for one that was not.
QByteArray cell(const char *data, int size, int *cutFrom = nullptr);
QByteArray cell(const QString &text, int *cutFrom = nullptr);

// True when the UTF-8 bytes go into a cell as they stand: printable ASCII,
// tab and line ends only, within the limit. The common case, found without
// copying them.
bool isPlain(const char *data, int size);

// The name of a new sheet: the wanted name made valid and without control
// characters, "[", "]", ":", "*", "?", "/" and "\" replaced by "_", no
// apostrophe at either end, at most
// SheetNameLimit characters, "Sheet" for a name left empty, never "History"
// (a name spreadsheet programs keep for themselves), and different from every
// name in `taken` (compared without regard to case): "(2)", "(3)", ... takes
// the place of its end where it is not.
QString sheetName(const QString &wanted, const QStringList &taken);

// Counts the texts a writer cut to the cell limit and says so in the log: the
// first few with their cell, and when it is destroyed, how many there were in
// all when more were cut.
class CutLog
{
public:
    explicit CutLog(const char *writer) : m_writer(writer) {}
    ~CutLog();
    CutLog(const CutLog &) = delete;
    CutLog &operator=(const CutLog &) = delete;

    // A text of `length` characters was cut in the cell at `row` and `column` (from 0).
    void note(int row, int column, int length);
    int count() const { return m_count; }

private:
    const char *m_writer;
    int m_count = 0;
};

} // namespace WorkbookText
