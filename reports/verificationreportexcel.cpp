#include "verificationreportexcel.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

// The height of a row nobody set, in points, and as libxlsxwriter's pictures
// see every row in constant-memory mode, in pixels.
constexpr double DefaultRowPoints = 15.0;
constexpr int DefaultRowPixels = 20;
// Rows between two questions whether the report is to stop.
constexpr int RowsPerStopCheck = 1024;
// A plain zip entry holds up to 4 GiB: a data sheet of more cells than this
// (about 60 bytes of XML each, more for long texts) needs the zip64 extensions.
constexpr double PlainZipCells = 50e6;
// The cover's title starts in the column where the logo (450 pixels over
// columns 89 pixels wide) ends.
constexpr int TitleColumnBesideLogo = 5;
// A data sheet of up to this many channels prints one page wide. A wider one
// prints at the scale that width gives, on several pages side by side, each
// starting with the time column: shrinking every channel onto one page would
// make its figures too small to read. At 73 % the time column and ten
// channel columns fill an A4 page across.
constexpr int OnePageChannels = 10;
constexpr uint16_t WideSheetScale = 73;

// A row's height in pixels as a picture placed over it sees it.
int rowPixels(double points) { return int(4.0 / 3.0 * points); }

} // namespace

VerificationReportExcel::VerificationReportExcel(const QString &path, int sheetRows)
    : m_path(QFile::encodeName(path))
    , m_sheetRows(qBound(1, sheetRows, int(SheetRows)))
    , m_printTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
{
    const QImage logo(QStringLiteral(":/KWD4100/Image/Logo.png"));
    if (!logo.isNull())
        m_logo = logo.scaled(LogoWidth, LogoHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    else
        qWarning() << "报表：找不到标志图片";
    m_model = &m_empty;
}

VerificationReportExcel::~VerificationReportExcel()
{
    if (m_book)
        lxw_workbook_free(m_book);
}

void VerificationReportExcel::setData(const ReportModel &model)
{
    m_model = &model;
    const QStringList names{tr("数据表"), tr("%1横向表").arg(groupLabel(0)), tr("%1竖向表").arg(groupLabel(0)),
                            tr("%1横向表").arg(groupLabel(1)), tr("%1竖向表").arg(groupLabel(1))};
    m_sheetList.clear();
    for (int s = 0; s < ReportSectionCount; ++s)
        if (m_model->showsSection(ReportSection(s)))
            m_sheetList << names.at(s);
}

bool VerificationReportExcel::check(int error, const char *what)
{
    if (error != LXW_NO_ERROR && m_ok) {
        qWarning() << "报表：工作簿写入失败：" << what << lxw_strerror(lxw_error(error));
        m_ok = false;
    }
    return error == LXW_NO_ERROR;
}

// ---------------------------------------------------------------- sheets --

bool VerificationReportExcel::openBook()
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const int rowsPerSheet = qMin(m_model->rowCount() + 64, m_sheetRows);
    const double cells = double(rowsPerSheet) * (m_model->project().channelIds.size() + 1);
    options.use_zip64 = cells > PlainZipCells ? LXW_TRUE : LXW_FALSE;
    m_book = workbook_new_opt(m_path.constData(), &options);
    if (!m_book) {
        qWarning() << "报表：无法建立工作簿";
        return m_ok = false;
    }
    const auto format = [this](double size, bool border, int align) {
        lxw_format *f = workbook_add_format(m_book);
        format_set_font_name(f, "宋体");
        format_set_font_size(f, size);
        format_set_align(f, uint8_t(align));
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (border)
            format_set_border(f, LXW_BORDER_THIN);
        return f;
    };
    m_base = format(12, true, LXW_ALIGN_LEFT);
    m_shaded = format(12, true, LXW_ALIGN_LEFT);
    format_set_pattern(m_shaded, LXW_PATTERN_SOLID);
    format_set_bg_color(m_shaded, 0xCDCDC1);
    m_coverTitle = format(16, false, LXW_ALIGN_CENTER);
    m_coverText = format(12, false, LXW_ALIGN_LEFT);
    m_deviceList = format(12, false, LXW_ALIGN_CENTER);
    m_sectionTitle = format(14, false, LXW_ALIGN_LEFT);
    m_sheetTitle = format(16, true, LXW_ALIGN_CENTER);
    m_tableHeader = format(14, true, LXW_ALIGN_CENTER);
    // Headers and labels are made to fit their fixed widths, also where a
    // translation is longer than the Chinese text.
    format_set_shrink(m_tableHeader);
    return true;
}

bool VerificationReportExcel::addSheet(const QString &name)
{
    if (!m_book && !openBook())
        return false;
    const QString unique = uniqueSheetName(name);
    m_sheet = workbook_add_worksheet(m_book, unique.toUtf8().constData());
    if (!m_sheet) {
        qWarning() << "报表：无法添加工作表：" << unique;
        return m_ok = false;
    }
    m_sheetNames << unique;
    m_sheets << m_sheet;
    m_currentRow = 1;
    // Printed as a report: A4 across, as wide as the page.
    worksheet_set_paper(m_sheet, 9);
    worksheet_set_landscape(m_sheet);
    worksheet_center_horizontally(m_sheet);
    worksheet_fit_to_pages(m_sheet, 1, 0);
    return m_ok;
}

QString VerificationReportExcel::uniqueSheetName(const QString &wanted) const
{
    return WorkbookText::sheetName(wanted, m_sheetNames);
}

void VerificationReportExcel::setRowHeight(double points)
{
    const int row = m_currentRow - 1;
    check(worksheet_set_row(m_sheet, lxw_row_t(row), points, nullptr), "row height");
    if (m_sheet == m_cover)
        m_coverHeights[row] = points;
}

void VerificationReportExcel::setColumns(int first, int last, double width)
{
    check(worksheet_set_column(m_sheet, lxw_col_t(first), lxw_col_t(last), width, nullptr), "column width");
}

void VerificationReportExcel::write(int column, const QString &text, lxw_format *format)
{
    int cutFrom = 0;
    const QByteArray fit = WorkbookText::cell(text, &cutFrom);
    if (cutFrom > 0)
        m_cuts.note(m_currentRow - 1, column, cutFrom);
    check(worksheet_write_string(m_sheet, lxw_row_t(m_currentRow - 1), lxw_col_t(column), fit.constData(), format),
          "cell");
}

void VerificationReportExcel::merge(int first, int last, const QString &text, lxw_format *format)
{
    const lxw_row_t row = lxw_row_t(m_currentRow - 1);
    int cutFrom = 0;
    const QByteArray fit = WorkbookText::cell(text, &cutFrom);
    if (cutFrom > 0)
        m_cuts.note(m_currentRow - 1, first, cutFrom);
    check(worksheet_merge_range(m_sheet, row, lxw_col_t(first), row, lxw_col_t(last), fit.constData(), format),
          "merged cells");
}

QString VerificationReportExcel::groupLabel(int group) const
{
    return m_model->groupLabel(group);
}

// ------------------------------------------------------- building blocks --

void VerificationReportExcel::writeSheetTitle(const QString &text, int width)
{
    setRowHeight(28);
    merge(0, qMax(width, 8) - 1, text, m_sheetTitle);
    ++m_currentRow;
}

void VerificationReportExcel::writeSectionTitle(const QString &text)
{
    setRowHeight(20);
    merge(0, 9, text, m_sectionTitle);
    ++m_currentRow;
}

void VerificationReportExcel::writeSegmentHead(const ReportSegment &segment)
{
    merge(0, 1, tr("%1    开始").arg(segment.remark), m_base);
    write(2, tr("开始时间："), m_base);
    merge(3, 4, segment.startText, m_base);
    write(5, tr("结束时间："), m_base);
    merge(6, 7, segment.endText, m_base);
    ++m_currentRow;
}

void VerificationReportExcel::writeSegmentFoot(const ReportSegment &segment)
{
    merge(0, 1, tr("%1    结束").arg(segment.remark), m_base);
    m_currentRow += 2;
}

lxw_format *VerificationReportExcel::valueFormat() const { return m_currentRow % 5 == 4 ? m_shaded : m_base; }

void VerificationReportExcel::writeValueRow(const QString &label, const QStringList &texts)
{
    lxw_format *format = valueFormat();
    write(0, label, format);
    for (int i = 0; i < texts.size(); ++i)
        write(i + 1, texts.at(i), format);
    ++m_currentRow;
}

// ----------------------------------------------------------------- cover --

bool VerificationReportExcel::writeCover()
{
    if (!addSheet(tr("首页")))
        return false;
    m_cover = m_sheet;
    worksheet_activate(m_cover);
    worksheet_fit_to_pages(m_cover, 1, 1);
    const ProjectRecord &project = m_model->project();
    setColumns(0, 9, 12);

    // The logo at A1 at its own size, in a first row as tall as the logo, and
    // the title beside it: laid over the rows below, the logo would hide the
    // version, the project's name and time and the device list's heading.
    const bool logo = m_showLogo && !m_logo.isNull();
    setRowHeight(logo ? LogoHeight * 0.75 : 28);
    merge(logo ? TitleColumnBesideLogo : 0, 9, tr("采集报告"), m_coverTitle);
    if (logo)
        addPicture(0, m_logo, LogoWidth, LogoHeight);
    ++m_currentRow;

    merge(0, 1, QStringLiteral("Quorvex ") + m_model->data().version, m_coverText);
    merge(3, 5, QString(), m_coverText);
    if (m_showPrintTime) {
        write(7, tr("打印时间："), m_coverText);
        merge(8, 9, m_printTime, m_coverText);
    }
    m_currentRow += 2;

    write(0, tr("项目名称:"), m_coverText);
    merge(1, 3, project.name, m_coverText);
    ++m_currentRow;
    write(0, tr("项目时间:"), m_coverText);
    merge(1, 3, project.createTime, m_coverText);
    m_currentRow += 2;

    writeSectionTitle(tr("设备列表:"));
    write(0, tr("序号"), m_deviceList);
    merge(1, 2, tr("设备型号"), m_deviceList);
    merge(3, 6, tr("设备序列号"), m_deviceList);
    merge(7, 8, tr("通道文件"), m_deviceList);
    write(9, tr("通道个数"), m_deviceList);
    ++m_currentRow;
    for (int k = 1; k <= project.deviceModels.size(); ++k) {
        write(0, QString::number(k), m_deviceList);
        merge(1, 2, project.deviceModels.value(k - 1), m_deviceList);
        merge(3, 6, project.serialNumbers.value(k - 1), m_deviceList);
        merge(7, 8, project.channelConfigs.value(k - 1), m_deviceList);
        write(9, QString::number(m_model->deviceChannelCount(k)), m_deviceList);
        ++m_currentRow;
    }
    ++m_currentRow;

    writeSectionTitle(tr("报告概述:"));
    for (int m = 1; m <= qMin(5, int(m_sheetList.size())); ++m)
        merge(2 * m - 2, 2 * m - 1, QString::number(m) + QLatin1Char('.') + m_sheetList.at(m - 1), m_coverText);
    m_currentRow += 2;
    return m_ok;
}

bool VerificationReportExcel::writeChart()
{
    if (!m_cover)
        return false;
    m_sheet = m_cover;
    writeSectionTitle(tr("趋势图:"));
    // The picture one row below the title.
    const QImage &chart = m_model->chart();
    if (!chart.isNull()) {
        const qreal ratio = qMax<qreal>(1, chart.devicePixelRatio());
        // m_currentRow counts from 1: as a row index from 0 it is the row below.
        addPicture(m_currentRow, chart, qRound(chart.width() / ratio), qRound(chart.height() / ratio));
    }
    m_currentRow += 23;
    return m_ok;
}

void VerificationReportExcel::addPicture(int row, const QImage &image, int width, int height)
{
    Picture p;
    p.row = row;
    QBuffer buffer(&p.png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || width <= 0 || height <= 0 || !image.save(&buffer, "PNG")) {
        qWarning() << "报表：图片无法转换：" << image.size();
        return;
    }
    // The library reads the resolution from the file and sizes the picture by it.
    p.dpiX = image.dotsPerMeterX() * 0.0254;
    p.dpiY = image.dotsPerMeterY() * 0.0254;
    p.imageWidth = image.width();
    p.imageHeight = image.height();
    p.width = width;
    p.height = height;
    m_pictures << p;
}

void VerificationReportExcel::insertPictures()
{
    for (const Picture &p : qAsConst(m_pictures)) {
        // Where the picture's bottom falls with the rows' real heights; the
        // library counts every row of the default height, so the height it
        // is given ends in the same row at the same offset. An offset that
        // lies beyond the default height within a taller row is the one
        // place where it cannot, and ends at that height.
        double left = p.height;
        int row = p.row;
        const auto pixels = [&](int r) { return rowPixels(m_coverHeights.value(r, DefaultRowPoints)); };
        while (row < SheetRows && left >= pixels(row)) {
            left -= pixels(row);
            ++row;
        }
        const double placed = (row - p.row) * DefaultRowPixels + qMin(left, DefaultRowPixels - 0.01);
        const double dpiX = p.dpiX > 0 ? p.dpiX : 96;
        const double dpiY = p.dpiY > 0 ? p.dpiY : 96;
        lxw_image_options options{};
        options.x_scale = p.width / (p.imageWidth * 96.0 / dpiX);
        options.y_scale = placed / (p.imageHeight * 96.0 / dpiY);
        check(worksheet_insert_image_buffer_opt(m_cover, lxw_row_t(p.row), 0,
                                                reinterpret_cast<const unsigned char *>(p.png.constData()),
                                                size_t(p.png.size()), &options),
              "picture");
    }
}

// ------------------------------------------------------------ the sheets --

bool VerificationReportExcel::writeSheets()
{
    bool any = false;
    for (int s = 0; s < ReportSectionCount; ++s) {
        if (!m_model->showsSection(ReportSection(s)))
            continue;
        any = true;
        bool ok = false;
        switch (ReportSection(s)) {
        case DataSection: ok = writeDataSheet(); break;
        case Group1HorizontalSection: ok = writeHorizontalSheet(0); break;
        case Group1VerticalSection: ok = writeVerticalSheet(0); break;
        case Group2HorizontalSection: ok = writeHorizontalSheet(1); break;
        case Group2VerticalSection: ok = writeVerticalSheet(1); break;
        case ReportSectionCount: break;
        }
        // Every step counts: a sheet that failed fails the report.
        if (!ok)
            return false;
    }
    return any && m_ok;
}

bool VerificationReportExcel::startLongSheet(const QString &name, std::function<void(const QString &)> head)
{
    m_longName = name;
    m_longPart = 1;
    m_longHead = std::move(head);
    return addLongPart(name);
}

bool VerificationReportExcel::roomForRow()
{
    if (++m_rowsSinceStopCheck >= RowsPerStopCheck) {
        m_rowsSinceStopCheck = 0;
        if (stopRequested())
            return false;
    }
    if (m_currentRow <= m_sheetRows)
        return m_ok;
    return addLongPart(m_longName + QStringLiteral("(%1)").arg(++m_longPart));
}

bool VerificationReportExcel::addLongPart(const QString &name)
{
    if (!addSheet(name))
        return false;
    m_longHead(name);
    // Each printed page repeats the title and the header.
    check(worksheet_repeat_rows(m_sheet, 0, lxw_row_t(m_currentRow - 2)), "printed rows");
    return m_ok;
}

void VerificationReportExcel::writeDataHead(const QString &title)
{
    const ProjectRecord &project = m_model->project();
    const int n = project.channelIds.size();
    writeSheetTitle(title, n + 1);
    setColumns(0, 0, 24);
    setColumns(1, qMax(n, 7), 16);
    if (n > OnePageChannels) {
        worksheet_set_print_scale(m_sheet, WideSheetScale); // in place of one page wide
        check(worksheet_repeat_columns(m_sheet, 0, 0), "printed columns");
    }
    setRowHeight(20);
    write(0, tr("时间"), m_tableHeader);
    for (int j = 0; j < n; ++j)
        write(j + 1, project.channelIds.at(j) + QLatin1Char('(') + project.channelUnits.value(j) + QLatin1Char(')'),
              m_tableHeader);
    ++m_currentRow;
}

bool VerificationReportExcel::writeDataSheet()
{
    return startLongSheet(tr("工作数据表"), [this](const QString &title) { writeDataHead(title); }) &&
           writeRowsBySegment([this](int r) { writeDataRow(r); });
}

void VerificationReportExcel::writeDataRow(int r)
{
    lxw_format *format = valueFormat();
    const lxw_row_t row = lxw_row_t(m_currentRow - 1);
    char text[ReportModel::CellCapacity + 1];
    int n = m_model->timeBytes(r, text);
    if (n >= 0) {
        text[n] = '\0';
        check(worksheet_write_string(m_sheet, row, 0, text, format), "cell");
    } else {
        write(0, m_model->timeText(r), format);
    }
    const int channels = m_model->channelCount();
    for (int k = 0; k < channels; ++k) {
        const double v = m_model->value(r, k);
        if (std::isfinite(v) && (n = m_model->numberBytes(v, text)) >= 0) {
            text[n] = '\0';
            check(worksheet_write_string(m_sheet, row, lxw_col_t(k + 1), text, format), "cell");
        } else {
            write(k + 1, m_model->cellText(r, k), format); // a stored text, or a number the short way does not write
        }
    }
    ++m_currentRow;
}

bool VerificationReportExcel::writeRowsBySegment(const std::function<void(int row)> &writeRow)
{
    for (const ReportSegment &segment : m_model->segments()) {
        if (!roomForRow())
            return false;
        writeSegmentHead(segment);
        for (int r = segment.firstRow; r <= segment.lastRow; ++r) {
            if (!roomForRow())
                return false;
            writeRow(r);
        }
        if (!roomForRow())
            return false;
        writeSegmentFoot(segment);
    }
    return m_ok;
}

void VerificationReportExcel::writeHorizontalHead(const QString &title, int group)
{
    const QString q = m_model->groupLabelInPhrase(group);
    writeSheetTitle(title, 10);
    setRowHeight(20);
    setColumns(0, 0, 24);
    setColumns(1, 9, 17);
    const QStringList header{tr("时间"),      tr("最大%1").arg(q), tr("最大%1通道").arg(q), tr("最小%1").arg(q),
                             tr("最小%1通道").arg(q), tr("平均%1").arg(q), tr("最大-平均"),  tr("平均-最小"),
                             tr("最大-最小"), tr("标准偏差")};
    for (int c = 0; c < header.size(); ++c)
        write(c, header.at(c), m_tableHeader);
    ++m_currentRow;
}

bool VerificationReportExcel::writeHorizontalSheet(int group)
{
    return startLongSheet(tr("%1横向分析表").arg(groupLabel(group)),
                          [this, group](const QString &title) { writeHorizontalHead(title, group); }) &&
           writeRowsBySegment([this, group](int r) { writeValueRow(m_model->timeText(r), m_model->rowStatistics(r, group)); });
}

bool VerificationReportExcel::writeVerticalSheet(int group)
{
    const QString name = tr("%1竖向分析表").arg(groupLabel(group));
    const QString q = m_model->groupLabelInPhrase(group);
    if (!addSheet(name))
        return false;
    writeSheetTitle(name, 8);
    const QStringList left{tr("最小平均%1及通道").arg(q), tr("最大平均%1及通道").arg(q), tr("最大的最大值及通道"),
                           tr("最小的最小值及通道"), tr("全均值")};
    const QStringList right{tr("最大的最大值与全均值之差"), tr("最大平均值与全均值之差"),
                            tr("全均值与最小的最小值之差"), tr("全均值与最小平均值之差"), QString()};
    const QStringList header{tr("通道"),      tr("最大%1").arg(q), tr("最小%1").arg(q), tr("平均%1").arg(q),
                             tr("最大-平均"), tr("平均-最小"),     tr("最大-最小"),     tr("标准偏差")};
    const QStringList &ids = m_model->group(group).ids;
    if (!m_model->segments().isEmpty())
        setColumns(0, 7, 17);
    for (int s = 0; s < m_model->segments().size(); ++s) {
        if (stopRequested())
            return false;
        const ReportSegment &segment = m_model->segments().at(s);
        const QList<ChannelStats> stats = m_model->channelStatistics(group, s);
        const QStringList summary = m_model->groupSummary(group, stats);
        writeSegmentHead(segment);
        for (int k = 0; k < 5; ++k) {
            setRowHeight(20);
            merge(0, 1, left.at(k), m_tableHeader);
            merge(2, 3, summary.value(k), m_tableHeader);
            merge(4, 5, right.at(k), m_tableHeader);
            merge(6, 7, summary.value(k + 5), m_tableHeader);
            ++m_currentRow;
        }
        ++m_currentRow;
        setRowHeight(20);
        for (int c = 0; c < header.size(); ++c)
            write(c, header.at(c), m_tableHeader);
        ++m_currentRow;
        for (int j = 0; j < stats.size(); ++j)
            writeValueRow(ids.value(j), m_model->channelStatisticsTexts(stats.at(j)));
        writeSegmentFoot(segment);
    }
    return m_ok;
}

// ---------------------------------------------------------------- finish --

bool VerificationReportExcel::finish(bool complete)
{
    if (!m_book)
        return false;
    if (complete && m_ok)
        insertPictures();
    if (!complete || !m_ok) {
        lxw_workbook_free(m_book);
        m_book = nullptr;
        return false;
    }
    if (!workbookRowsKept(m_book)) {
        qWarning() << "报表：工作表的临时数据无法写入（磁盘已满？）";
        lxw_workbook_free(m_book);
        m_book = nullptr;
        return false;
    }
    const QString path = QFile::decodeName(m_path);
    const bool existed = QFile::exists(path);
    const lxw_error error = workbook_close(m_book);
    m_book = nullptr;
    if (error != LXW_NO_ERROR) {
        qWarning() << "报表：工作簿无法保存：" << path << lxw_strerror(error);
        // Whatever the library began to write is no workbook.
        if (!existed)
            QFile::remove(path);
        return false;
    }
    return true;
}
