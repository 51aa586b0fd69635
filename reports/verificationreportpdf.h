#pragma once

#include "reportwriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QPdfWriter;

// The PDF report: A4 landscape at 300 dpi, a cover with the project, its
// devices and the report's sections, the table sections page by page, and the
// chart on a last page. Every page has the same header (logo, title, product
// and version, print time) and footer ("第k页,共N页"); the page total is
// counted before the first page is drawn and equals the pages written.
//
// Positions are device units (1/300 inch) from the top-left corner of the
// printable area inside the 20 pt margins: W x H = 3342 x 2313.
//
// The sections are the flagged ones whose channels are among the report's: an
// analysis of a unit group that has no report channel is left out (of the
// cover's list and of the page total too). Each runs once per segment:
//   data table        per column group of ten channels: a start line, the
//                     segment's rows, an end line
//   horizontal table  the same lines with the figures of each row's group values
//   vertical table    the group summary, then one line per channel of the group
// A table page has a title band, a header row and 25 line slots; every fifth
// slot of a table line is shaded.
//
// Created on the report run's worker thread with its path; draws only into the
// PDF document and images there.
class VerificationReportPDF : public ReportWriter
{
    Q_DECLARE_TR_FUNCTIONS(VerificationReportPDF)

public:
    explicit VerificationReportPDF(const QString &path);
    ~VerificationReportPDF() override;
    VerificationReportPDF(const VerificationReportPDF &) = delete;
    VerificationReportPDF &operator=(const VerificationReportPDF &) = delete;

    void setData(const ReportModel &model) override;
    bool writeCover() override;
    bool writeSheets() override;
    bool writeChart() override;
    // Ends the document. True when `complete`, the document and the file were
    // written without error, and the pages written are the page total.
    bool finish(bool complete) override;

    // True from a successful open of the file until finish().
    bool isOpen() const { return m_opened; }
    int pageTotal() const { return m_pageTotal; }
    int currentPage() const { return m_currentPage; }
    // The width and height of the printable area.
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }

    // Pages of a row table over `rows` rows (start line, rows, end line) and of
    // a vertical table over `channels` channels (seven slots of summary, header
    // and start line on its first page, the channels, an end line).
    static int rowTablePages(int rows);
    static int verticalTablePages(int channels);

    // Geometry.
    static constexpr int ContentTop = 200;
    static constexpr int TableTop = 400;
    static constexpr int TimeColumnWidth = 480;
    static constexpr int SlotHeight = 70;
    static constexpr int SlotsPerPage = 25;

private:
    // The sections that will be drawn, by ReportSection.
    bool drawsSection(int section) const;
    int sectionPages(int section, int segment) const;
    void computePageTotal();

    bool newPage();
    void drawHeader();
    void drawFooter();
    int drawDeviceList();

    bool startSectionPage(const QString &title, int segment);
    // The start line (or end line) of a segment's table.
    void drawSegmentLine(int segment, int slot, bool end);
    int slotTop(int slot) const { return TableTop + SlotHeight + SlotHeight * slot; }
    void shadeSlot(int slot);
    void fillHeaderRow(int y);
    // One run of pages of a row table over the rows of `segment`: `header`
    // draws the header row of each page, `line` the table line of a row at y.
    bool writeRowTable(const QString &title, int segment, const std::function<void()> &header,
                       const std::function<void(int row, int y)> &line);

    bool writeDataTable();
    void drawDataHeader(const QVector<int> &channels);
    bool writeHorizontalTable(int group);
    void drawHorizontalHeader(const QString &quantity);
    bool writeVerticalTable(int group);
    void drawVerticalSummary(const QString &quantity, const QStringList &texts);
    void drawVerticalHeader(const QString &quantity, bool continued);

    // One line of text in `rect`; a text wider than the rectangle is drawn in
    // a smaller size (down to 6 pt) so that it stays inside.
    void drawText(const QRect &rect, int flags, const QString &text);
    void setFontSize(int pointSize);
    struct SizedFont {
        QFont font;
        QFontMetricsF metrics; // on the document
    };
    const SizedFont &sized(int pointSize);

    const ReportModel *m_model = nullptr;
    QFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    bool m_opened = false;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    QImage m_logo;
    QString m_printTime;
    int m_pageTotal = 0;
    int m_currentPage = 0;
    bool m_chartPage = false;  // the chart page is drawn (and counted)
    QStringList m_sheetList;   // the cover's list of sections
    QVector<QVector<int>> m_columnGroups; // the data table's channels, ten to a group
    std::map<int, SizedFont> m_fonts; // by point size
    int m_fontSize = 0;
};
