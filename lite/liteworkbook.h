#pragma once

#include "reports/simpleexport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>

// The workbook of the lite edition's report page: the simple export's samples
// and cells under a heading that describes the project.
//
// Each sheet starts with the heading: rows 1 to 7 hold a label in column A and
// its value in columns B to D merged: the project name, the device models, the
// serial numbers (joined ";"), the connection types (as the page shows them),
// the addresses, the ports or baud rates (these joined ",") and the scan interval
// + "s"; row 8 stays empty; row 9 holds "时间" and one title per checked
// channel. The samples follow from row 10; a sheet that is full goes on in the
// next one, which repeats rows 1 to 9. Column A (25 wide) is centred, the
// columns of all the project's channels (12 wide) carry the number format as
// well.
//
// A workbook limited to a time range holds the samples from its first second
// to the end of its last second, both inclusive: a sample before the range is
// skipped, the first sample after it ends the export (the samples are read in
// stored order, the order they were recorded in).
class LiteWorkbook : public SimpleExport::Workbook
{
public:
    // Every sample of the project.
    explicit LiteWorkbook(SimpleExport::Request request);
    // The samples from `from` to `to` + 999 ms, each taken to the whole second.
    LiteWorkbook(SimpleExport::Request request, const QDateTime &from, const QDateTime &to);

    // The heading's rows 1 to 7: label and value.
    const QList<QPair<QByteArray, QByteArray>> &heading() const { return m_heading; }
    // Rows 1 to 9 of each sheet.
    static constexpr int HeadingRows = 9;

protected:
    int writeHeading(lxw_worksheet *sheet) override;
    Take take(const SampleBlock &block, int row) const override;

private:
    QList<QPair<QByteArray, QByteArray>> m_heading;
    bool m_limited = false;
    qint64 m_from = 0;
    qint64 m_to = 0;
};
