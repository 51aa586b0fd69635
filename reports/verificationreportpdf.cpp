/*
 * Draws the report into a PDF through one QPainter on a QPdfWriter that writes into the file
 * opened by the constructor. setData must come first: it keeps a pointer to the model, splits the
 * channels into column groups, builds the cover's list of sections and counts the page total that
 * every footer prints. writeCover, writeSheets and writeChart then draw their pages, each begun by
 * newPage, which also draws the header and footer. Table pages start with startSectionPage and use
 * a slot counter that opens a new page once 25 slots are used. finish ends the painter, closes the
 * file and checks that the pages written equal the total.
 */
#include "verificationreportpdf.h"

#include "services/reportfont.h"

#include <QDateTime>
#include <QDebug>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPen>

#include <map>

namespace {

// Fill of title bands, header rows and shaded slots, and also the band pen's colour, so a band's
// outline matches its fill.
const QColor BandColor(205, 205, 193);

// Widths are in the painter's units, the 1/300 inch device units of the document.
QPen pen(const QColor &color, int width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Each pen is built once, on the first call, and returned by reference on every later call.
const QPen &framePen()
{
    static const QPen p = pen(QColor(144, 166, 188), 6);
    return p;
}

const QPen &textPen()
{
    static const QPen p = pen(Qt::black, 3);
    return p;
}

const QPen &bandPen()
{
    static const QPen p = pen(BandColor, 3);
    return p;
}

const QPen &pageNumberPen()
{
    static const QPen p = pen(Qt::black, 6);
    return p;
}

// A data table page holds a time column and up to this many channel columns; setData groups the
// channels by this count and writeDataTable divides the width by it.
constexpr int ChannelsPerColumnGroup = 10;
// Lower bound for drawText's shrinking; text still too wide at this size is drawn at this size
// anyway.
constexpr int SmallestPointSize = 6;
constexpr int CellFlags = Qt::AlignLeft | Qt::AlignVCenter;

// Ceiling division: 26 slots at 25 per page give 2 pages, and 25 slots give 1.
int pagesFor(int lines, int perPage) { return (lines + perPage - 1) / perPage; }

} // namespace

VerificationReportPDF::VerificationReportPDF(const QString &path)
    : m_file(path)
{
    // On failure m_opened stays false, so every write method and finish return false and the
    // destructor does nothing.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "PDF报表：文件无法打开：" << path << m_file.errorString();
        return;
    }
    // Taken once, so every page header shows the same print time.
    m_printTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // If loading fails, the logo stays null and drawHeader skips it.
    m_logo.load(QStringLiteral(":/KWD4100/Image/Logo.png"));
    // Members are destroyed in reverse order (painter, writer, file), so the writer never outlives
    // the file it writes into.
    m_writer = std::make_unique<QPdfWriter>(&m_file);
    m_writer->setResolution(300);
    m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(20, 20, 20, 20),
                                        QPageLayout::Point));
    // begin() already puts the painter on the first page, so newPage does not call writer->newPage
    // for page one.
    if (!m_painter.begin(m_writer.get())) {
        qWarning() << "PDF报表：文档无法开始：" << path;
        m_writer.reset();
        m_file.close();
        return;
    }
    m_opened = true;
    // The printable area inside the margins, in device units; the whole layout is placed against
    // these sizes.
    m_pageWidth = m_painter.viewport().width();
    m_pageHeight = m_painter.viewport().height();
}

VerificationReportPDF::~VerificationReportPDF()
{
    // A document that was never finished is still ended and its file closed; finish(false) returns
    // false.
    if (m_opened)
        finish(false);
}

// The start line, each row and the end line take one slot each: 23 rows fill 25 slots on one page,
// while 24 rows need 26 slots and a second page that holds only the end line.
int VerificationReportPDF::rowTablePages(int rows) { return pagesFor(qMax(0, rows) + 2, SlotsPerPage); }

// The first page spends seven slots on the summary, the header and the start line, plus one slot
// for the end line: 17 channels fit on one page, 18 push the end line onto a second.
int VerificationReportPDF::verticalTablePages(int channels) { return pagesFor(qMax(0, channels) + 8, SlotsPerPage); }

void VerificationReportPDF::setData(const ReportModel &model)
{
    // Only a pointer is kept, so the model must outlive all drawing and finish().
    m_model = &model;
    m_columnGroups.clear();
    // Channel indices go in runs of ten: 23 channels give [0..9], [10..19], [20..22]; with no
    // channel there is no group, and the data table draws no page.
    for (int k = 0; k < model.channelCount(); ++k) {
        if (k % ChannelsPerColumnGroup == 0)
            m_columnGroups.append(QVector<int>());
        m_columnGroups.last().append(k);
    }
    m_sheetList.clear();
    const QString q1 = model.groupLabel(0);
    const QString q2 = model.groupLabel(1);
    // The names are indexed by section number, so their order has to follow ReportSection's
    // values; the cover numbers only the drawn sections, in this order.
    const QStringList names{tr("数据表"), tr("%1横向表").arg(q1), tr("%1竖向表").arg(q1), tr("%1横向表").arg(q2),
                            tr("%1竖向表").arg(q2)};
    for (int section = 0; section < ReportSectionCount; ++section)
        if (drawsSection(section))
            m_sheetList << names.at(section);
    // The total has to be known before the first page, because every footer prints it.
    computePageTotal();
}

bool VerificationReportPDF::drawsSection(int section) const
{
    // Without a model no section is drawn, so the counting code never reads a null model.
    return m_model && m_model->showsSection(ReportSection(section));
}

int VerificationReportPDF::sectionPages(int section, int segment) const
{
    // The counts must mirror the drawing: row tables draw firstRow..lastRow, so rowCount() has to
    // equal that span, and vertical tables draw one line per channelStatistics entry, which is
    // counted here by the group's channels; finish() reports any mismatch.
    const int rows = m_model->segments().at(segment).rowCount();
    switch (section) {
    case DataSection:
        // Each column group repeats the whole segment: 3 groups over 40 rows (42 slots, so 2 pages
        // each) give 6 pages.
        return int(m_columnGroups.size()) * rowTablePages(rows);
    case Group1HorizontalSection:
    case Group2HorizontalSection:
        return rowTablePages(rows);
    case Group1VerticalSection:
        return verticalTablePages(int(m_model->group(0).channels.size()));
    case Group2VerticalSection:
        return verticalTablePages(int(m_model->group(1).channels.size()));
    }
    return 0;
}

void VerificationReportPDF::computePageTotal()
{
    // The cover, the sections' pages, and the chart page when it will be drawn:
    // after at least one section, with a picture to show.
    int total = 1;
    bool anySection = false;
    for (int section = 0; section < ReportSectionCount; ++section) {
        if (!drawsSection(section))
            continue;
        anySection = true;
        for (int s = 0; s < m_model->segments().size(); ++s)
            total += sectionPages(section, s);
    }
    m_chartPage = anySection && !m_model->chart().isNull();
    m_pageTotal = total + (m_chartPage ? 1 : 0);
}

// Page frame -----------------------------------------------------------------

bool VerificationReportPDF::newPage()
{
    // A closed document or a stop request ends drawing here, and every caller passes the false
    // upward.
    if (!m_opened || stopRequested())
        return false;
    if (m_currentPage == 0) {
        // The painter is on the first page already.
        m_contentWidth = m_pageWidth;
        // The content size is set only when the first page begins; writeChart reads it later.
        m_contentHeight = m_pageHeight - 290;
    } else if (!m_writer->newPage()) {
        return false;
    }
    // The page number advances before the footer is drawn, so the footer shows this page's number.
    ++m_currentPage;
    drawHeader();
    drawFooter();
    return true;
}

void VerificationReportPDF::drawHeader()
{
    const int W = m_pageWidth;
    // The logo takes the left 250 units; the title is centred between x=250 and W-250, so it stays
    // clear of the logo.
    if (!m_logo.isNull())
        m_painter.drawImage(QRect(0, 0, 250, 90), m_logo);
    setFontSize(16);
    m_painter.setPen(textPen());
    drawText(QRect(250, 0, W - 500, 90), Qt::AlignCenter, tr("采集报告"));
    setFontSize(10);
    m_painter.setPen(framePen());
    // The rule at y=100 and the text lines below it end by y=156, above ContentTop (200), where
    // section bands start.
    m_painter.drawLine(0, 100, W, 100);
    drawText(QRect(0, 106, W / 2, 50), Qt::AlignLeft | Qt::AlignTop,
             QStringLiteral("Quorvex ") + m_model->data().version);
    drawText(QRect(W / 2, 106, W / 2, 50), Qt::AlignRight | Qt::AlignTop, tr("打印时间：") + m_printTime);
}

void VerificationReportPDF::drawFooter()
{
    const int W = m_pageWidth;
    const int H = m_pageHeight;
    m_painter.setPen(framePen());
    // The footer rule lies 80 units above the bottom, with the page number in the rightmost
    // seventh below it.
    m_painter.drawLine(0, H - 80, W, H - 80);
    setFontSize(12);
    m_painter.setPen(pageNumberPen());
    drawText(QRect((W / 7) * 6, H - 70, W / 7, 70), Qt::AlignRight | Qt::AlignTop,
             tr("第%1页,共%2页").arg(m_currentPage).arg(m_pageTotal));
    m_painter.setPen(framePen());
    m_painter.drawLine(0, H, W, H);
}

// Cover ----------------------------------------------------------------------

bool VerificationReportPDF::writeCover()
{
    if (!m_opened || !m_model || !newPage())
        return false;
    const int d = m_contentWidth / 2;
    const ProjectRecord &project = m_model->project();
    setFontSize(14);
    m_painter.setPen(textPen());
    drawText(QRect(30, 190, d, 90), Qt::AlignLeft | Qt::AlignTop, tr("项目名称:") + project.name);
    drawText(QRect(30, 280, d, 90), Qt::AlignLeft | Qt::AlignTop, tr("项目时间:") + project.createTime);

    // Returns the bottom edge of the device table; the overview is placed below it, so it moves
    // down as devices are added.
    const int f = drawDeviceList();

    setFontSize(14);
    m_painter.setPen(textPen());
    drawText(QRect(30, f + 45, d, 90), Qt::AlignLeft | Qt::AlignTop, tr("报告概述:"));
    setFontSize(12);
    for (int k = 0; k < m_sheetList.size(); ++k)
        drawText(QRect(60 + 700 * (k % 5), f + 155 + 100 * (k / 5), d, 90), Qt::AlignLeft | Qt::AlignTop,
                 QString::number(k + 1) + QLatin1Char('.') + m_sheetList.at(k));
    // m_opened is still true here; only finish clears it.
    return m_opened;
}

int VerificationReportPDF::drawDeviceList()
{
    const int W = m_pageWidth;
    const ProjectRecord &project = m_model->project();
    const int n = int(project.deviceModels.size());
    setFontSize(14);
    m_painter.setPen(textPen());
    drawText(QRect(30, 400, m_contentWidth / 2, 90), Qt::AlignLeft | Qt::AlignTop, tr("设备列表:"));

    // n+2 rules, 110 units apart, bound the header row and the n device rows: with 3 devices the
    // rules run from y=500 to 830, and the table bottom is at 940.
    for (int i = 0; i <= n + 1; ++i)
        m_painter.drawLine(30, 500 + 110 * i, W - 60, 500 + 110 * i);
    for (const int x : {30, 280, 750, 2400, W - 310, W - 60})
        m_painter.drawLine(x, 500, x, 610 + 110 * n);

    // Columns: number, model, serial number, channel file, channels.
    const int left[] = {30, 280, 750, 2400, W - 310};
    // Each width is the gap to the next edge: 280-30=250, 750-280=470, 2400-750=1650,
    // (W-310)-2400, and (W-60)-(W-310)=250.
    const int width[] = {250, 470, 1650, W - 2710, 250};
    const auto row = [&](int y, const QStringList &cells) {
        for (int c = 0; c < 5; ++c)
            drawText(QRect(left[c], y, width[c], 110), Qt::AlignCenter, cells.value(c));
    };
    setFontSize(12);
    row(500, {tr("序号"), tr("设备型号"), tr("设备序列号"), tr("通道文件"), tr("通道个数")});
    // The project lists are read by value(k-1), so a shorter list leaves blank cells;
    // deviceChannelCount takes the 1-based device number.
    for (int k = 1; k <= n; ++k)
        row(610 + 110 * (k - 1), {QString::number(k), project.deviceModels.value(k - 1),
                                  project.serialNumbers.value(k - 1), project.channelConfigs.value(k - 1),
                                  QString::number(m_model->deviceChannelCount(k))});
    return 610 + 110 * n;
}

// Chart and end --------------------------------------------------------------

bool VerificationReportPDF::writeChart()
{
    if (!m_opened || !m_model)
        return false;
    // When no chart page was counted, none is drawn and the call still succeeds, so the pages
    // written still match the total.
    if (!m_chartPage)
        return m_opened;
    if (!newPage())
        return false;
    // Stretched over the content area, as the chart was shown.
    m_painter.drawImage(QRect(30, ContentTop + 30, m_contentWidth - 60, m_contentHeight - 60), m_model->chart());
    return m_opened;
}

bool VerificationReportPDF::finish(bool complete)
{
    if (!m_opened)
        return false;
    // Cleared first, so a second call, including the destructor's, returns false at once.
    m_opened = false;
    bool ok = m_painter.end();
    // The writer is destroyed before the file it writes into is closed.
    m_writer.reset();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        qWarning() << "PDF报表：文件写入失败：" << m_file.fileName() << m_file.errorString();
        ok = false;
    }
    // The page count is checked only for a complete run; an incomplete run returns false in any
    // case.
    if (ok && complete && m_currentPage != m_pageTotal) {
        qWarning() << "PDF报表：页数" << m_currentPage << "与总页数" << m_pageTotal << "不符";
        ok = false;
    }
    // finish(false) always returns false, even when the file was written without error.
    return ok && complete;
}

// Section pages --------------------------------------------------------------

bool VerificationReportPDF::writeSheets()
{
    if (!m_opened || !m_model)
        return false;
    bool result = false;
    // Sections run in the same order in which computePageTotal counts them and setData lists them;
    // the first failure stops the run. When no section is drawn, result keeps its initial false.
    for (int section = 0; section < ReportSectionCount; ++section) {
        if (!drawsSection(section))
            continue;
        switch (section) {
        case DataSection:
            result = writeDataTable();
            break;
        case Group1HorizontalSection:
            result = writeHorizontalTable(0);
            break;
        case Group1VerticalSection:
            result = writeVerticalTable(0);
            break;
        case Group2HorizontalSection:
            result = writeHorizontalTable(1);
            break;
        case Group2VerticalSection:
            result = writeVerticalTable(1);
            break;
        }
        if (!result)
            return false;
    }
    return result;
}

bool VerificationReportPDF::startSectionPage(const QString &title, int segment)
{
    if (!newPage())
        return false;
    const int W = m_pageWidth;
    const ReportSegment &s = m_model->segments().at(segment);
    m_painter.setPen(bandPen());
    // The brush is reset after the band so that later shapes are not filled.
    m_painter.setBrush(BandColor);
    m_painter.drawRoundedRect(QRect(0, ContentTop, W, 90), 5, 5);
    m_painter.setBrush(Qt::NoBrush);
    setFontSize(14);
    m_painter.setPen(textPen());
    drawText(QRect(0, ContentTop, W, 90), Qt::AlignCenter, title);
    setFontSize(12);
    // The start time is left-aligned from x=30, and the end time is right-aligned to end at W-30.
    drawText(QRect(30, ContentTop + 100, W / 2, 70), Qt::AlignLeft | Qt::AlignTop, tr("开始时间：") + s.startText);
    drawText(QRect(W / 2 - 30, ContentTop + 100, W / 2, 70), Qt::AlignRight | Qt::AlignTop,
             tr("结束时间：") + s.endText);
    return true;
}

void VerificationReportPDF::drawSegmentLine(int segment, int slot, bool end)
{
    const QString remark = m_model->segments().at(segment).remark;
    drawText(QRect(400, slotTop(slot), 1500, SlotHeight), CellFlags,
             end ? tr("%1    结束").arg(remark) : tr("%1    开始").arg(remark));
}

void VerificationReportPDF::shadeSlot(int slot)
{
    // Shading follows the slot's position on the page (slots 4, 9, 14, 19, 24), not the row
    // number; the fill is drawn before the line's text, so the text stays on top.
    if (slot % 5 == 4)
        m_painter.fillRect(QRect(0, slotTop(slot), m_pageWidth, SlotHeight), BandColor);
}

void VerificationReportPDF::fillHeaderRow(int y)
{
    m_painter.fillRect(QRect(0, y, m_pageWidth, SlotHeight), BandColor);
}

bool VerificationReportPDF::writeRowTable(const QString &title, int segment, const std::function<void()> &header,
                                          const std::function<void(int row, int y)> &line)
{
    const ReportSegment &s = m_model->segments().at(segment);
    // Every page of the table starts with a band, the segment's times and the header row.
    const auto nextPage = [&] {
        if (!startSectionPage(title, segment))
            return false;
        header();
        return true;
    };
    if (!nextPage())
        return false;
    // The start line takes slot 0 of the first page, and rows begin at slot 1; an empty segment
    // (lastRow < firstRow) draws only the start and end lines.
    drawSegmentLine(segment, 0, false);
    int counter = 1;
    for (int r = s.firstRow; r <= s.lastRow; ++r) {
        // Slot 24 spans y=2150..2220, just above the footer rule at H-80 (2233 for H=2313), so the
        // counter wraps at 25 onto a fresh page with its header.
        if (counter == SlotsPerPage) {
            counter = 0;
            if (!nextPage())
                return false;
        }
        shadeSlot(counter);
        line(r, slotTop(counter));
        ++counter;
    }
    // The end line also needs a slot; if the last row filled slot 24, the end line goes to slot 0
    // of an extra page, as rowTablePages counts.
    if (counter == SlotsPerPage) {
        counter = 0;
        if (!nextPage())
            return false;
    }
    drawSegmentLine(segment, counter, true);
    return true;
}

bool VerificationReportPDF::writeDataTable()
{
    // With W=3342 each channel column is 286 units wide; a last group with fewer than ten channels
    // leaves the right-hand columns blank.
    const int cD = (m_pageWidth - TimeColumnWidth) / ChannelsPerColumnGroup;
    // Segments form the outer loop and column groups the inner one, so each group gets its own run
    // of pages per segment, matching sectionPages.
    for (int s = 0; s < m_model->segments().size(); ++s) {
        for (const QVector<int> &channels : qAsConst(m_columnGroups)) {
            const auto header = [&] { drawDataHeader(channels); };
            const auto line = [&](int r, int y) {
                drawText(QRect(0, y, TimeColumnWidth, SlotHeight), CellFlags, m_model->timeText(r));
                for (int k = 0; k < channels.size(); ++k)
                    drawText(QRect(TimeColumnWidth + k * cD, y, cD, SlotHeight), CellFlags,
                             m_model->cellText(r, channels.at(k)));
            };
            if (!writeRowTable(tr("工作数据表"), s, header, line))
                return false;
        }
    }
    return m_opened;
}

void VerificationReportPDF::drawDataHeader(const QVector<int> &channels)
{
    const int cD = (m_pageWidth - TimeColumnWidth) / ChannelsPerColumnGroup;
    const ProjectRecord &project = m_model->project();
    fillHeaderRow(TableTop);
    drawText(QRect(0, TableTop, TimeColumnWidth, SlotHeight), CellFlags, tr("时间"));
    // Each header cell is "id(unit)"; past the end of either list, value() gives an empty part.
    for (int k = 0; k < channels.size(); ++k)
        drawText(QRect(TimeColumnWidth + k * cD, TableTop, cD, SlotHeight), CellFlags,
                 project.channelIds.value(channels.at(k)) + QLatin1Char('(') +
                     project.channelUnits.value(channels.at(k)) + QLatin1Char(')'));
}

bool VerificationReportPDF::writeHorizontalTable(int group)
{
    // The quantity, with its unit where both groups measure the same quantity
    // ("电压(mV)"), as the workbook names it; in the header it stands inside
    // the column titles.
    const QString q = m_model->groupLabelInPhrase(group);
    // Nine figure columns follow the time column; rowStatistics texts are placed by position, in
    // the header's order.
    const int cH = (m_pageWidth - TimeColumnWidth) / 9;
    for (int s = 0; s < m_model->segments().size(); ++s) {
        const auto header = [&] { drawHorizontalHeader(q); };
        const auto line = [&](int r, int y) {
            drawText(QRect(0, y, TimeColumnWidth, SlotHeight), CellFlags, m_model->timeText(r));
            const QStringList texts = m_model->rowStatistics(r, group);
            for (int k = 0; k < texts.size(); ++k)
                drawText(QRect(TimeColumnWidth + k * cH, y, cH, SlotHeight), CellFlags, texts.at(k));
        };
        if (!writeRowTable(tr("%1横向分析表").arg(m_model->groupLabel(group)), s, header, line))
            return false;
    }
    return m_opened;
}

void VerificationReportPDF::drawHorizontalHeader(const QString &q)
{
    const int cH = (m_pageWidth - TimeColumnWidth) / 9;
    fillHeaderRow(TableTop);
    drawText(QRect(0, TableTop, TimeColumnWidth, SlotHeight), CellFlags, tr("时间"));
    const QStringList cells{tr("最大%1").arg(q), tr("最大%1通道").arg(q), tr("最小%1").arg(q),
                            tr("最小%1通道").arg(q), tr("平均%1").arg(q),   tr("最大-平均"),
                            tr("平均-最小"),         tr("最大-最小"),         tr("标准偏差")};
    for (int k = 0; k < cells.size(); ++k)
        drawText(QRect(TimeColumnWidth + k * cH, TableTop, cH, SlotHeight), CellFlags, cells.at(k));
}

bool VerificationReportPDF::writeVerticalTable(int group)
{
    const ReportGroup &g = m_model->group(group);
    const QString title = tr("%1竖向分析表").arg(m_model->groupLabel(group));
    const QString q = m_model->groupLabelInPhrase(group); // as in the horizontal table
    // W/10 per column, of which the table uses eight: the channel plus seven figures.
    const int cV = m_pageWidth / 10;
    for (int s = 0; s < m_model->segments().size(); ++s) {
        // Computed once per segment and used both for the summary and for the channel lines.
        const QList<ChannelStats> stats = m_model->channelStatistics(group, s);
        if (!startSectionPage(title, s))
            return false;
        // The summary spans TableTop-5..TableTop+410, so the header lands at TableTop+420 =
        // slotTop(5), the start line at slot 6 and the channels from slot 7.
        drawVerticalSummary(q, m_model->groupSummary(group, stats));
        drawVerticalHeader(q, false);
        drawSegmentLine(s, 6, false);
        int counter = 7;
        for (int j = 0; j < stats.size(); ++j) {
            // Continued pages put the header at TableTop and the channel lines from slot 0, as row
            // tables do.
            if (counter == SlotsPerPage) {
                counter = 0;
                if (!startSectionPage(title, s))
                    return false;
                drawVerticalHeader(q, true);
            }
            shadeSlot(counter);
            const int y = slotTop(counter);
            // The channel id is taken at the same index as its statistics entry, so ids and
            // channelStatistics must share one order.
            drawText(QRect(0, y, cV, SlotHeight), CellFlags, g.ids.value(j));
            const QStringList texts = m_model->channelStatisticsTexts(stats.at(j));
            for (int k = 0; k < texts.size(); ++k)
                drawText(QRect((k + 1) * cV, y, cV, SlotHeight), CellFlags, texts.at(k));
            ++counter;
        }
        if (counter == SlotsPerPage) {
            counter = 0;
            if (!startSectionPage(title, s))
                return false;
            drawVerticalHeader(q, true);
        }
        drawSegmentLine(s, counter, true);
    }
    return m_opened;
}

void VerificationReportPDF::drawVerticalSummary(const QString &q, const QStringList &texts)
{
    // With u=W/12, the grid runs from u to 11u as label (3u), value (2u), label (3u), value (2u),
    // in five rows of 83 units.
    const int u = m_pageWidth / 12;
    const int top = TableTop - 5;
    const int h = 83;
    setFontSize(12);
    m_painter.setPen(textPen());
    for (int k = 0; k <= 5; ++k)
        m_painter.drawLine(u, top + h * k, 11 * u, top + h * k);
    for (const int x : {u, 4 * u, 6 * u, 9 * u, 11 * u})
        m_painter.drawLine(x, top, x, TableTop + 410);
    const QStringList left{tr("最小平均%1及通道").arg(q), tr("最大平均%1及通道").arg(q), tr("最大的最大值及通道"),
                           tr("最小的最小值及通道"), tr("全均值")};
    const QStringList right{tr("最大的最大值与全均值之差"), tr("最大平均值与全均值之差"),
                            tr("全均值与最小的最小值之差"), tr("全均值与最小平均值之差"), QString()};
    // texts 0..4 go beside the left labels and texts 5..9 beside the right ones.
    for (int j = 0; j < 5; ++j) {
        const int y = top + h * j;
        drawText(QRect(u, y, 3 * u, h), Qt::AlignCenter, left.at(j));
        drawText(QRect(4 * u, y, 2 * u, h), Qt::AlignCenter, texts.value(j));
        drawText(QRect(6 * u, y, 3 * u, h), Qt::AlignCenter, right.at(j));
        drawText(QRect(9 * u, y, 2 * u, h), Qt::AlignCenter, texts.value(j + 5));
    }
}

void VerificationReportPDF::drawVerticalHeader(const QString &q, bool continued)
{
    // The first page's header sits at TableTop+420, which is slotTop(5), below the summary grid.
    const int y = continued ? TableTop : TableTop + 420;
    const int cV = m_pageWidth / 10;
    setFontSize(12);
    fillHeaderRow(y);
    const QStringList cells{tr("通道"),      tr("最大%1").arg(q), tr("最小%1").arg(q), tr("平均%1").arg(q),
                            tr("最大-平均"), tr("平均-最小"),     tr("最大-最小"),     tr("标准偏差")};
    for (int k = 0; k < cells.size(); ++k)
        drawText(QRect(k * cV, y, cV, SlotHeight), CellFlags, cells.at(k));
}

// Text -----------------------------------------------------------------------

const VerificationReportPDF::SizedFont &VerificationReportPDF::sized(int pointSize)
{
    // Fonts are cached per point size; the metrics are measured on m_writer, so widths come in the
    // same device units as the rectangles, and the writer must still exist.
    auto it = m_fonts.find(pointSize);
    if (it == m_fonts.end()) {
        const QFont font = ReportFont::font(pointSize);
        // std::map does not move its elements on insert, so references handed out earlier, like
        // drawText's pointer, stay valid as other sizes are added.
        it = m_fonts.emplace(pointSize, SizedFont{font, QFontMetricsF(font, m_writer.get())}).first;
    }
    return it->second;
}

void VerificationReportPDF::setFontSize(int pointSize)
{
    // m_fontSize starts at 0, so the first call always sets a font.
    if (pointSize == m_fontSize)
        return;
    m_fontSize = pointSize;
    m_painter.setFont(sized(pointSize).font);
}

void VerificationReportPDF::drawText(const QRect &rect, int flags, const QString &text)
{
    if (text.isEmpty())
        return;
    // Placed by hand: cheaper than laying out a rectangle, and the width is
    // needed anyway to keep the text inside.
    const int size = m_fontSize;
    const SizedFont *font = &sized(size);
    qreal width = font->metrics.horizontalAdvance(text);
    if (width > rect.width()) {
        // Steps down one point at a time until the text fits or 6 pt is reached: a 12 pt text that
        // fits only at 9 pt is measured at 11, 10 and then 9.
        for (int smaller = size - 1; smaller >= SmallestPointSize && width > rect.width(); --smaller) {
            font = &sized(smaller);
            width = font->metrics.horizontalAdvance(text);
        }
        // Only the painter's font changes; m_fontSize keeps the requested size, which is restored
        // below.
        m_painter.setFont(font->font);
    }
    const QFontMetricsF &m = font->metrics;
    qreal x = rect.left();
    // Qt::AlignCenter includes both AlignHCenter and AlignVCenter, so centred text takes both
    // centring branches.
    if (flags & Qt::AlignRight)
        x = rect.left() + rect.width() - width;
    else if (flags & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    // Drawing at a point places the baseline there, so the ascent is added to put the text's top
    // at the rectangle's top.
    qreal baseline = rect.top() + m.ascent();
    if (flags & Qt::AlignVCenter)
        baseline = rect.top() + (rect.height() - m.height()) / 2 + m.ascent();
    m_painter.drawText(QPointF(x, baseline), text);
    // Restoring the requested size keeps a shrunk font from carrying over into the next call.
    if (font != &sized(size))
        m_painter.setFont(sized(size).font);
}
