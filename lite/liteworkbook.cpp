/*
 * Builds the lite report page's workbook on top of the simple export. The constructor turns the
 * project record into seven label and value pairs, writeHeading lays them and the channel titles
 * out at the top of every sheet, and take tells the base writer, sample by sample, whether to
 * write, skip or stop. The ranged constructor delegates to the plain one and then only sets the
 * limit fields, so both constructors give the same heading.
 */
#include "liteworkbook.h"

#include "store/samplearrays.h"
#include "store/utilities.h"

#include <QCoreApplication>
#include <QStringList>

#include <xlsxwriter.h>

namespace {

// The heading is the report page's: its labels are translated in the page's
// context. A label fills a cell of its own, without the blank that follows it
// in the page's lines.
QByteArray label(const char *text) { return QCoreApplication::translate("VerificationReport", text).trimmed().toUtf8(); }

// Floors milliseconds to the start of their second, also before the epoch, where % gives a
// negative remainder: -1500 gives -500, then (500 + 1000) % 1000 = 500, and the result is -2000;
// 2750 gives 750 and 2000.
qint64 wholeSecond(const QDateTime &t)
{
    const qint64 ms = t.toMSecsSinceEpoch();
    return ms - ((ms % 1000) + 1000) % 1000;
}

} // namespace

LiteWorkbook::LiteWorkbook(SimpleExport::Request request)
    : SimpleExport::Workbook(std::move(request))
{
    const ProjectRecord &p = this->request().project;
    const QString comma = QStringLiteral(",");
    m_heading = {
        {label(QT_TRANSLATE_NOOP("VerificationReport", "项目名称:")), p.name.toUtf8()},
        {label(QT_TRANSLATE_NOOP("VerificationReport", "设备型号：")), p.deviceModels.join(comma).toUtf8()},
        {label(QT_TRANSLATE_NOOP("VerificationReport", "设备序列号：")), p.serialNumbers.join(QStringLiteral(";")).toUtf8()},
        {label(QT_TRANSLATE_NOOP("VerificationReport", "通讯方式：")), toDisplayList(p.signalModes).join(comma).toUtf8()},
        {label(QT_TRANSLATE_NOOP("VerificationReport", "IP/COM：")), p.ipComs.join(comma).toUtf8()},
        {label(QT_TRANSLATE_NOOP("VerificationReport", "Port/BaudRate：")), p.portBaudRates.join(comma).toUtf8()},
        {label(QT_TRANSLATE_NOOP("VerificationReport", "扫描间隔：")), (p.interval + QStringLiteral("s")).toUtf8()},
    };
}

LiteWorkbook::LiteWorkbook(SimpleExport::Request request, const QDateTime &from, const QDateTime &to)
    : LiteWorkbook(std::move(request))
{
    m_limited = true;
    m_from = wholeSecond(from);
    // The end is stretched to the last millisecond of its second: a `to` of 12:00:05.300 admits
    // samples up to 12:00:05.999.
    m_to = wholeSecond(to) + 999;
}

int LiteWorkbook::writeHeading(lxw_worksheet *sheet)
{
    check(worksheet_set_column(sheet, 0, 0, 25, centred()));
    // Without any channel column this second call is skipped, so column A's format is not
    // overwritten.
    if (lastChannelColumn() > 0)
        check(worksheet_set_column(sheet, 1, lxw_col_t(lastChannelColumn()), 12, number()));
    for (int r = 0; r < m_heading.size(); ++r) {
        writeText(sheet, r, 0, m_heading.at(r).first, nullptr);
        // The value spans the merged columns 1 to 3, shown as B to D.
        mergeText(sheet, r, 1, 3, m_heading.at(r).second, centred());
    }
    for (int c = 0; c < titles().size(); ++c)
        writeText(sheet, HeadingRows - 1, c, titles().at(c), nullptr);
    // The returned row count is where the base writer puts the first sample.
    return HeadingRows;
}

LiteWorkbook::Take LiteWorkbook::take(const SampleBlock &block, int row) const
{
    if (!m_limited)
        return Take::Write;
    const qint64 t = block.times().at(row);
    // End, not Skip, for a late sample: samples are in recorded order, so nothing after it can
    // fall back into the range.
    return t < m_from ? Take::Skip : t > m_to ? Take::End : Take::Write;
}
