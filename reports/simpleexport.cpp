/*
 * Writes one project's samples into an xlsx workbook through libxlsxwriter in its constant-memory
 * mode. write() opens a temporary target and creates the workbook and its two cell formats. It
 * then hands each block from readSampleBlocks to add(), which asks take() about each sample,
 * writes its time and value cells row by row, and starts a further sheet with writeHeading's rows
 * whenever the row limit is reached. Every library call's error passes through check(), and the
 * first failure clears m_ok and fails the whole export. The temporary file is moved onto the
 * chosen path only after close() succeeds.
 */
#include "simpleexport.h"

#include "reportfiles.h"

#include "store/samplearrays.h"

#include <QCoreApplication>
#include <QDebug>
#include <QVector>

#include <cmath>
#include <xlsxwriter.h>

namespace SimpleExport {

namespace {

// Excel number format for a given count of decimals, clamped to 0..15. For example, 3 gives
// "0.000".
QByteArray numberFormat(int decimals)
{
    return QByteArray("0.") + QByteArray(qBound(0, decimals, 15), '0');
}

} // namespace

// m_columns keeps the indexes of the checked channels. A selection shorter than channelIds leaves
// the remaining channels out, because value(j) is false past its end. Titles follow in the same
// order, so title c + 1 belongs to m_columns[c].
Workbook::Workbook(Request request)
    : m_request(std::move(request))
{
    for (int j = 0; j < m_request.project.channelIds.size(); ++j)
        if (m_request.selection.value(j))
            m_columns << j;
    m_titles << QCoreApplication::translate("VerificationReport", "时间").toUtf8();
    for (const int j : qAsConst(m_columns))
        m_titles << (m_request.project.channelIds.at(j) + QLatin1Char('(') + m_request.project.channelUnits.value(j) +
                     QLatin1Char(')'))
                        .toUtf8();
}

Workbook::~Workbook()
{
    if (m_book)
        lxw_workbook_free(m_book);
}

// Channel j goes in column j + 1, so the project's last channel sits at column channelIds.size().
// The result is capped at the sheet's last column index, because the width call in writeHeading
// cannot reach past it.
int Workbook::lastChannelColumn() const
{
    return qMin(m_request.project.channelIds.size(), int(LXW_COL_MAX) - 1);
}

// Only the first failure is logged: once m_ok is false, later errors are ignored, and the result
// stays a failure.
void Workbook::check(int error)
{
    if (error != LXW_NO_ERROR && m_ok) {
        qWarning() << "简单导出：单元格写入失败：" << lxw_strerror(lxw_error(error));
        m_ok = false;
    }
}

void Workbook::writeText(lxw_worksheet *sheet, int row, int column, const QByteArray &text, lxw_format *format)
{
    // Plain text goes straight into the cell. Any other text is first reshaped by
    // WorkbookText::cell, and a cut is recorded in m_cuts with the cell's row and column.
    if (WorkbookText::isPlain(text.constData(), text.size())) {
        check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), text.constData(), format));
        return;
    }
    int cutFrom = 0;
    const QByteArray fit = WorkbookText::cell(text.constData(), text.size(), &cutFrom);
    if (cutFrom > 0)
        m_cuts.note(row, column, cutFrom);
    check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), fit.constData(), format));
}

void Workbook::mergeText(lxw_worksheet *sheet, int row, int first, int last, const QByteArray &text,
                         lxw_format *format)
{
    int cutFrom = 0;
    const QByteArray fit = WorkbookText::cell(text.constData(), text.size(), &cutFrom);
    if (cutFrom > 0)
        m_cuts.note(row, first, cutFrom);
    check(worksheet_merge_range(sheet, lxw_row_t(row), lxw_col_t(first), lxw_row_t(row), lxw_col_t(last),
                                fit.constData(), format));
}

bool Workbook::open(const char *path)
{
    lxw_workbook_options options{};
    // Constant-memory mode flushes each row once the next one starts, so rows must be written top
    // to bottom. add() keeps this order with its single, increasing m_row.
    options.constant_memory = LXW_TRUE;
    // A sheet of many columns can exceed the 4 GB of a plain zip entry.
    options.use_zip64 = m_columns.size() >= 100 ? LXW_TRUE : LXW_FALSE;
    m_book = workbook_new_opt(path, &options);
    if (!m_book)
        return false;
    m_centred = workbook_add_format(m_book);
    format_set_align(m_centred, LXW_ALIGN_CENTER);
    format_set_align(m_centred, LXW_ALIGN_VERTICAL_CENTER);
    m_number = workbook_add_format(m_book);
    format_set_align(m_number, LXW_ALIGN_CENTER);
    format_set_align(m_number, LXW_ALIGN_VERTICAL_CENTER);
    format_set_num_format(m_number, numberFormat(m_request.decimals).constData());
    // m_ok must be true before the heading is written: check() records a failure only while m_ok
    // is still true.
    m_ok = true;
    return startSheet();
}

bool Workbook::startSheet()
{
    // A null name lets the library give each new sheet its default name.
    m_sheet = workbook_add_worksheet(m_book, nullptr);
    if (!m_sheet)
        return m_ok = false;
    m_row = writeHeading(m_sheet);
    return m_ok;
}

int Workbook::writeHeading(lxw_worksheet *sheet)
{
    // Column A holds the time text at width 25. Every channel column of the project, exported or
    // not, gets width 12, up to lastChannelColumn().
    check(worksheet_set_column(sheet, 0, 0, 25, nullptr));
    if (lastChannelColumn() > 0)
        check(worksheet_set_column(sheet, 1, lxw_col_t(lastChannelColumn()), 12, nullptr));
    for (int c = 0; c < m_titles.size(); ++c)
        writeText(sheet, 0, c, m_titles.at(c), m_centred);
    // The base heading is the single title row 0, so samples start at row 1.
    return 1;
}

Workbook::Take Workbook::take(const SampleBlock &, int) const { return Take::Write; }

bool Workbook::add(const SampleBlock &block, bool &ended)
{
    QByteArray text;
    for (int r = 0; r < block.size() && m_ok; ++r) {
        const Take t = take(block, r);
        if (t == Take::Skip)
            continue;
        if (t == Take::End) {
            ended = true;
            break;
        }
        // The sheet changes when m_row reaches the smaller of the two limits. With sheetRows =
        // 1000, a sheet holds the header at row 0 and samples at rows 1..999; the 1000th sample
        // opens a new sheet at row 1. A failed new sheet ends the block with m_ok false.
        if (m_row >= qMin(m_request.sheetRows, SheetRows) && !startSheet())
            break;
        const lxw_row_t row = lxw_row_t(m_row);
        // `text` is reused as a buffer for the time and for each value text, to avoid an
        // allocation per cell.
        text = block.timeText(r);
        writeText(m_sheet, int(row), 0, text, m_centred);
        lxw_col_t column = 1;
        for (const int j : qAsConst(m_columns)) {
            const double v = block.values(j).at(r);
            // NaN means no number. The cell then holds the sample's text if valueText supplies
            // one, and stays empty otherwise.
            if (!std::isnan(v))
                check(worksheet_write_number(m_sheet, row, column, v, m_number));
            else if (block.valueText(r, j, text))
                writeText(m_sheet, int(row), int(column), text, m_number);
            // The column advances for every exported channel, so channels left out leave no gaps.
            ++column;
        }
        ++m_row;
    }
    return m_ok;
}

// Writes the package; the workbook is gone afterwards.
bool Workbook::close()
{
    // m_book is cleared first so that the destructor does not free a workbook that has been closed
    // or freed here.
    lxw_workbook *book = m_book;
    m_book = nullptr;
    // When workbookRowsKept reports false, the workbook is freed without being closed and the
    // export fails.
    if (!workbookRowsKept(book)) {
        qWarning() << "简单导出：工作表的临时数据无法写入（磁盘已满？）";
        lxw_workbook_free(book);
        return false;
    }
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        qWarning() << "简单导出：工作簿写入失败：" << lxw_strerror(error);
    // Any earlier cell failure fails the close as well, even when the package itself was written.
    return m_ok && error == LXW_NO_ERROR;
}

Result Workbook::write(const QString &connection, const std::function<bool()> &stopRequested)
{
    Q_ASSERT(!m_book); // once
    TemporaryTarget temp(m_request.path);
    if (!temp.isValid()) {
        qWarning() << "简单导出：目标目录不存在：" << m_request.path;
        return Result::WriteFailed;
    }
    // Held until write returns, across the read and the close.
    CNumericLocale cLocale;
    if (!open(temp.nativePath().constData()))
        return Result::WriteFailed;
    bool cancelled = false;
    bool ended = false;
    // The callback's false stops the read: on a stop request, on a write failure, or when take()
    // ended the samples. `ended` tells that last case apart from a failed read.
    const bool read = readSampleBlocks(
        m_request.project.name, m_request.project.channelIds.size(),
        [&](const SampleBlock &block) {
            if (stopRequested && stopRequested()) {
                cancelled = true;
                return false;
            }
            return add(block, ended) && !ended;
        },
        connection);
    // Checked in this order: a cancel wins over any failure, a write failure over a read failure,
    // and a read that stopped only because take() ended counts as complete.
    if (cancelled)
        return Result::Cancelled;
    if (!m_ok)
        return Result::WriteFailed;
    if (!read && !ended)
        return Result::QueryFailed;
    // The file is moved onto the chosen path only after close() has written it completely.
    if (!close() || !temp.moveTo(m_request.path))
        return Result::WriteFailed;
    return Result::Written;
}

QString workbookPath(const QString &chosen)
{
    return withSuffix(chosen, QStringLiteral(".xlsx"));
}

Result write(const Request &request, const QString &connection, const std::function<bool()> &stopRequested)
{
    // A temporary writer, used for one write.
    return Workbook(request).write(connection, stopRequested);
}

} // namespace SimpleExport
