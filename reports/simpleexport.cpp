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

QByteArray numberFormat(int decimals)
{
    return QByteArray("0.") + QByteArray(qBound(0, decimals, 15), '0');
}

class Writer
{
public:
    Writer(const Request &request, const char *path)
        : m_request(request)
    {
        for (int j = 0; j < request.project.channelIds.size(); ++j)
            if (request.selection.value(j))
                m_columns << j;
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // A sheet of many columns can exceed the 4 GB of a plain zip entry.
        options.use_zip64 = m_columns.size() >= 100 ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(path, &options);
        if (!m_book)
            return;
        m_centred = workbook_add_format(m_book);
        format_set_align(m_centred, LXW_ALIGN_CENTER);
        format_set_align(m_centred, LXW_ALIGN_VERTICAL_CENTER);
        m_number = workbook_add_format(m_book);
        format_set_align(m_number, LXW_ALIGN_CENTER);
        format_set_align(m_number, LXW_ALIGN_VERTICAL_CENTER);
        format_set_num_format(m_number, numberFormat(request.decimals).constData());
        m_header << QCoreApplication::translate("VerificationReport", "时间").toUtf8();
        for (const int j : qAsConst(m_columns))
            m_header << (request.project.channelIds.at(j) + QLatin1Char('(') + request.project.channelUnits.value(j) +
                         QLatin1Char(')'))
                            .toUtf8();
        m_ok = true;
        startSheet();
    }
    ~Writer()
    {
        if (m_book)
            lxw_workbook_free(m_book);
    }

    bool isOk() const { return m_ok; }

    bool add(const SampleBlock &block)
    {
        QByteArray text;
        for (int r = 0; r < block.size() && m_ok; ++r) {
            if (m_row >= lxw_row_t(SheetRows) && !startSheet())
                break;
            text = block.timeText(r);
            check(worksheet_write_string(m_sheet, m_row, 0, text.constData(), m_centred));
            lxw_col_t column = 1;
            for (const int j : qAsConst(m_columns)) {
                const double v = block.values(j).at(r);
                if (!std::isnan(v))
                    check(worksheet_write_number(m_sheet, m_row, column, v, m_number));
                else if (block.valueText(r, j, text))
                    check(worksheet_write_string(m_sheet, m_row, column, text.constData(), m_number));
                ++column;
            }
            ++m_row;
        }
        return m_ok;
    }

    // Writes the package; the workbook is gone afterwards.
    bool close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR)
            qWarning() << "简单导出：工作簿写入失败：" << lxw_strerror(error);
        return m_ok && error == LXW_NO_ERROR;
    }

private:
    void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR && m_ok) {
            qWarning() << "简单导出：单元格写入失败：" << lxw_strerror(error);
            m_ok = false;
        }
    }

    bool startSheet()
    {
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        if (!m_sheet)
            return m_ok = false;
        check(worksheet_set_column(m_sheet, 0, 0, 25, nullptr));
        const int channels = m_request.project.channelIds.size();
        if (channels > 0)
            check(worksheet_set_column(m_sheet, 1, lxw_col_t(qMin(channels, int(LXW_COL_MAX) - 1)), 12, nullptr));
        for (int c = 0; c < m_header.size(); ++c)
            check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_header.at(c).constData(), m_centred));
        m_row = 1;
        return m_ok;
    }

    const Request &m_request;
    QVector<int> m_columns;
    QList<QByteArray> m_header;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_centred = nullptr;
    lxw_format *m_number = nullptr;
    lxw_row_t m_row = 0;
    bool m_ok = false;
};

} // namespace

QString workbookPath(const QString &chosen)
{
    return withSuffix(chosen, QStringLiteral(".xlsx"));
}

Result write(const Request &request, const QString &connection, const std::function<bool()> &stopRequested)
{
    TemporaryTarget temp(request.path);
    if (!temp.isValid()) {
        qWarning() << "简单导出：目标目录不存在：" << request.path;
        return Result::WriteFailed;
    }
    CNumericLocale cLocale;
    Writer writer(request, temp.nativePath().constData());
    if (!writer.isOk())
        return Result::WriteFailed;
    bool cancelled = false;
    const bool read = readSampleBlocks(
        request.project.name, request.project.channelIds.size(),
        [&](const SampleBlock &block) {
            if (stopRequested && stopRequested()) {
                cancelled = true;
                return false;
            }
            return writer.add(block);
        },
        connection);
    if (cancelled)
        return Result::Cancelled;
    if (!writer.isOk())
        return Result::WriteFailed;
    if (!read)
        return Result::QueryFailed;
    if (!writer.close() || !temp.moveTo(request.path))
        return Result::WriteFailed;
    return Result::Written;
}

} // namespace SimpleExport
