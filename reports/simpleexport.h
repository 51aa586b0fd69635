#pragma once

#include "reports/workbooktext.h"
#include "store/records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

struct lxw_format;
struct lxw_workbook;
struct lxw_worksheet;
class SampleBlock;

// The simple export of the report page: every sample of one project as a
// workbook (Office Open XML), written in the library's constant-memory mode
// straight from the database, block by block, so that memory stays flat
// however long the recording is.
//
// Layout: row 1 holds "时间" and, for each checked channel, its id and unit
// ("1-101(℃)"); then one row per sample: the stored time text, and each checked
// channel's value as a number with the data accuracy's decimals (number format
// "0." followed by that many zeros). A value that is not a number is written as
// its text; a value the sample does not hold leaves its cell empty. Every text
// is made fit for a cell first (WorkbookText::cell: valid, within the cell
// limit, a cut one marked and logged). A sheet holds at most SheetRows rows
// (or the fewer Request::sheetRows asks for): the samples continue on further
// sheets, each with the header row. Column A is 25 wide, the columns of all
// the project's channels 12.
namespace SimpleExport {

// Rows of one sheet, the header row included.
constexpr int SheetRows = 1048576;

struct Request {
    ProjectRecord project;
    QList<bool> selection; // per channel id: exported when true
    int decimals = 2;
    QString path;          // the workbook's file; replaced only when it has been written completely
    int sheetRows = SheetRows; // rows of one sheet, the rows above the samples included; at most SheetRows
};

enum class Result { Written, QueryFailed, WriteFailed, Cancelled };

// The file name to write for a name the user chose: ".xlsx" appended unless it
// already ends so (in any case).
QString workbookPath(const QString &chosen);

// The writer of the simple export, and the base of exports of another layout:
// those replace the rows above the samples of each sheet (writeHeading) and
// choose the samples that go in (take). The samples, their cells, the sheet
// changes and the file handling stay the same. Made on one thread and written
// on another (a worker) if need be; texts are translated when it is made.
class Workbook
{
public:
    explicit Workbook(Request request);
    virtual ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Reads the samples on `connection` (a connection of the calling thread;
    // empty: the default connection), in stored order, and writes the workbook.
    // Asks `stopRequested` (when given) between blocks of rows; a cancelled or
    // failed export leaves no file behind and an existing file at the path as
    // it was.
    Result write(const QString &connection = QString(), const std::function<bool()> &stopRequested = {});

    const Request &request() const { return m_request; }

protected:
    // What becomes of one stored sample.
    enum class Take { Write, Skip, End /* neither it nor any later sample */ };

    // Starts a sheet: its columns and the rows above the samples. Returns the
    // sheet row (from 0) of its first sample.
    virtual int writeHeading(lxw_worksheet *sheet);
    // Every sample goes in.
    virtual Take take(const SampleBlock &block, int row) const;

    // "时间", then one title per exported channel: id and unit, "1-101(℃)".
    const QList<QByteArray> &titles() const { return m_titles; }
    // The column of the project's last channel (B for one channel), within the sheet.
    int lastChannelColumn() const;
    // Centred both ways; the same with the data accuracy's number format.
    lxw_format *centred() const { return m_centred; }
    lxw_format *number() const { return m_number; }
    // Notes a failed call of the library (lxw_error); the export then fails.
    void check(int error);
    // Writes a text cell, or a text over the merged cells [first, last] of a
    // row, made fit for a cell (WorkbookText::cell).
    void writeText(lxw_worksheet *sheet, int row, int column, const QByteArray &text, lxw_format *format);
    void mergeText(lxw_worksheet *sheet, int row, int first, int last, const QByteArray &text, lxw_format *format);

private:
    bool open(const char *path);
    bool startSheet();
    bool add(const SampleBlock &block, bool &ended);
    bool close();

    Request m_request;
    QVector<int> m_columns;
    QList<QByteArray> m_titles;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_centred = nullptr;
    lxw_format *m_number = nullptr;
    int m_row = 0;
    bool m_ok = false;
    WorkbookText::CutLog m_cuts{"简单导出"};
};

// The simple export of `request`: Workbook(request).write(...).
Result write(const Request &request, const QString &connection = QString(),
             const std::function<bool()> &stopRequested = {});

} // namespace SimpleExport
