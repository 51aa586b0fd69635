#pragma once

#include "store/records.h"

#include <QList>
#include <QString>

#include <functional>

// The simple export of the report page: every sample of one project as a
// workbook (Office Open XML), written in the library's constant-memory mode
// straight from the database, block by block, so that memory stays flat
// however long the recording is.
//
// Layout: row 1 holds "时间" and, for each checked channel, its id and unit
// ("1-101(℃)"); then one row per sample: the stored time text, and each checked
// channel's value as a number with the data accuracy's decimals (number format
// "0." followed by that many zeros). A value that is not a number is written as
// its text; a value the sample does not hold leaves its cell empty. A sheet
// holds at most SheetRows rows: the samples continue on further sheets, each
// with the header row. Column A is 25 wide, the columns of all the project's
// channels 12.
namespace SimpleExport {

// Rows of one sheet, the header row included.
constexpr int SheetRows = 1048576;

struct Request {
    ProjectRecord project;
    QList<bool> selection; // per channel id: exported when true
    int decimals = 2;
    QString path;          // the workbook's file; replaced only when it has been written completely
};

enum class Result { Written, QueryFailed, WriteFailed, Cancelled };

// The file name to write for a name the user chose: ".xlsx" appended unless it
// already ends so (in any case).
QString workbookPath(const QString &chosen);

// Reads the samples on `connection` (a connection of the calling thread; empty:
// the default connection) and writes the workbook. Asks `stopRequested` (when
// given) between blocks of rows; a cancelled or failed export leaves no file
// behind and an existing file at the path as it was.
Result write(const Request &request, const QString &connection = QString(),
             const std::function<bool()> &stopRequested = {});

} // namespace SimpleExport
