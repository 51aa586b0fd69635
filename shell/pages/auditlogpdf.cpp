/*
 * Paints audit-log records as a three-column table into a PDF file through a QPainter on a
 * QPdfWriter, repeating the title and headings on each page. Column positions come from a 24-unit
 * split of the page width. Failures to open, paint or close the file come back through `why`.
 */
#include "auditlogpdf.h"

#include "services/reportfont.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

namespace {

QPen pen(const QColor &color, int width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Left edge x and width w of each column, in device units.
struct Columns {
    int x[3];
    int w[3];
};

// Title band from y 10 to 110, headings from 160 to 240, a rule at 260; rows start at 300.
// `headings` needs at least three entries.
void drawHeader(QPainter &painter, int width, const Columns &c, const QString &title, const QStringList &headings)
{
    painter.setFont(ReportFont::font(18));
    painter.setPen(pen(Qt::black, 8));
    painter.drawText(QRect(0, 10, width, 100), Qt::AlignCenter, title);
    painter.setFont(ReportFont::font(14));
    for (int i = 0; i < 3; ++i)
        painter.drawText(QRect(c.x[i], 160, c.w[i], 80), Qt::AlignCenter, headings.at(i));
    painter.setPen(pen(QColor(144, 166, 188), 8));
    painter.drawLine(0, 260, width, 260);
}

} // namespace

bool AuditLogPdf::write(const QString &path, const QList<AuditLogRecord> &rows, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    const QString title = tr("警告信息");
    const QStringList headings{tr("操作时间"), tr("操作类型"), tr("操作说明")};
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(30, 30, 30, 30),
                                         QPageLayout::Point));
        QPainter painter(&writer);
        if (!painter.isActive()) {
            if (why)
                *why = tr("无法生成PDF文档。");
            return false;
        }
        const int W = painter.viewport().width();
        const int H = painter.viewport().height();
        const int u = W / 24;
        // Example: W = 2400 gives u = 100 and columns spanning 0–700, 700–1200 and 1200–2400.
        const Columns c{{0, 7 * u, 12 * u}, {7 * u, 5 * u, 12 * u}};

        drawHeader(painter, W, c, title, headings);
        const QFont rowFont = ReportFont::font(12);
        int y = 300;
        for (const AuditLogRecord &row : rows) {
            // Breaks the page when this row's bottom rule would reach the page height; with no
            // rows the document is one page holding only the header.
            if (y + 120 >= H) {
                writer.newPage();
                drawHeader(painter, W, c, title, headings);
                y = 300;
            }
            painter.setFont(rowFont);
            painter.setPen(pen(Qt::black, 1));
            painter.drawText(QRect(c.x[0], y + 50, c.w[0], 50), Qt::AlignCenter, row.time);
            painter.drawText(QRect(c.x[1], y + 50, c.w[1], 50), Qt::AlignCenter, row.type);
            painter.drawText(QRect(c.x[2], y + 50, c.w[2], 50), Qt::AlignCenter, row.content);
            painter.setPen(pen(QColor(166, 188, 222), 3));
            painter.drawLine(0, y + 120, W, y + 120);
            y += 120;
        }
        painter.end();
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}
