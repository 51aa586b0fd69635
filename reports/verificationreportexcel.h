#pragma once

#include "reportfiles.h"
#include "reportwriter.h"
#include "workbooktext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The workbook report (Office Open XML): a cover ("首页") with the logo, the
// project, its devices, the list of the report's sections and the trend
// chart; then one sheet per section flagged in the model, in flag order: the
// data sheet, and the horizontal (per row) and vertical (per channel and
// segment) analysis sheets of each unit group.
//
// Every cell holds text: numbers are written as the report prints them
// (ReportModel::number). The workbook is written in libxlsxwriter's
// constant-memory mode: each sheet's rows go to a temporary file as they are
// written, so memory stays flat however many rows a report has; the package
// is assembled at finish(true) and written to the path given at creation.
//
// The sections written are the flagged ones that have channels: an analysis
// of a unit group without report channels is left out, from the cover's list
// too, as in the PDF report.
//
// Layout rules:
// - Row numbers below count from 1. A value row (data sheet, horizontal
//   sheet, the channel rows of a vertical sheet) is shaded when its row
//   number leaves 4 when divided by 5; no other row is.
// - Rows that do not fit on a sheet (1,048,576, or the fewer given at
//   creation) go on in a further sheet with the same title and header, named
//   after the first with "(2)", "(3)" ...
// - Sheet names are unique: two unit groups of the same quantity (mV and V,
//   both voltage) are told apart by their unit ("电压(mV)", "电压(V)"), on
//   the cover's list, the sheet names and their titles alike.
// - Pictures keep their own size: the constant-memory mode places pictures as
//   if every row had the default height, so the scale of a picture is
//   compensated for the taller rows it spans.
class VerificationReportExcel : public ReportWriter
{
    Q_DECLARE_TR_FUNCTIONS(VerificationReportExcel)

public:
    // Rows of one sheet.
    static constexpr int SheetRows = 1048576;
    // The logo at the top left of the cover, in pixels.
    static constexpr int LogoWidth = 450;
    static constexpr int LogoHeight = 171;

    // `sheetRows`: the rows of the data and horizontal sheets, at most SheetRows.
    explicit VerificationReportExcel(const QString &path, int sheetRows = SheetRows);
    ~VerificationReportExcel() override;
    VerificationReportExcel(const VerificationReportExcel &) = delete;
    VerificationReportExcel &operator=(const VerificationReportExcel &) = delete;

    void setData(const ReportModel &model) override;
    bool writeCover() override;
    bool writeSheets() override;
    bool writeChart() override;
    // Writes the package (complete) or drops it; on failure no file is left
    // at the path that was not there before.
    bool finish(bool complete) override;

    // The entries of the cover's list of sections, one per flagged section.
    QStringList sheetList() const { return m_sheetList; }

private:
    // A picture on the cover, its top-left corner in column A.
    struct Picture {
        int row = 0;       // from 0
        QByteArray png;
        double dpiX = 96;  // as libxlsxwriter reads the PNG
        double dpiY = 96;
        int imageWidth = 0;
        int imageHeight = 0;
        int width = 0;     // the size to show, in pixels
        int height = 0;
    };

    // Sheets and rows. The workbook is made with the first sheet, once the
    // model tells how large its sheets may grow.
    bool openBook();
    bool addSheet(const QString &name);
    void setRowHeight(double points);
    void setColumns(int first, int last, double width);
    // Text cells of the current row, made fit for a cell (WorkbookText::cell).
    void write(int column, const QString &text, lxw_format *format);
    void merge(int first, int last, const QString &text, lxw_format *format);
    bool check(int error, const char *what);

    // Building blocks of the sheets.
    void writeSheetTitle(const QString &text, int width);
    void writeSectionTitle(const QString &text);
    void writeSegmentHead(const ReportSegment &segment);
    void writeSegmentFoot(const ReportSegment &segment);
    void writeValueRow(const QString &label, const QStringList &texts);
    lxw_format *valueFormat() const;

    // The sheet steps.
    bool writeDataSheet();
    bool writeHorizontalSheet(int group);
    bool writeVerticalSheet(int group);
    // Long sheets (data, horizontal): one row per report row. `head` writes
    // the title and header of the sheet and of each further part.
    bool startLongSheet(const QString &name, std::function<void(const QString &title)> head);
    // Before each row of a long sheet: a full sheet goes on in a further one;
    // false when that cannot be added or the report is to stop.
    bool roomForRow();
    // Each segment of a long sheet: its head, a line per row (`writeRow`),
    // its foot.
    bool writeRowsBySegment(const std::function<void(int row)> &writeRow);
    // A line of the data sheet: the row's time and every channel's cell, the
    // numbers and times written as bytes (no text made per cell).
    void writeDataRow(int row);
    bool addLongPart(const QString &name);
    void writeDataHead(const QString &title);
    void writeHorizontalHead(const QString &title, int group);

    // The name of unit group g in sheet names and titles.
    QString groupLabel(int group) const;
    QString uniqueSheetName(const QString &wanted) const;
    // A picture on the cover with its top-left corner in column A of `row`
    // (from 0), shown at width x height pixels; placed by finish(), when the
    // heights of the rows it spans are known.
    void addPicture(int row, const QImage &image, int width, int height);
    void insertPictures();

    CNumericLocale m_cLocale; // libxlsxwriter prints row heights and widths with the C library
    QByteArray m_path;
    int m_sheetRows = SheetRows;
    QString m_printTime;
    QImage m_logo;
    bool m_showLogo = true;
    bool m_showPrintTime = true;

    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;   // the sheet being written
    lxw_worksheet *m_cover = nullptr;
    QStringList m_sheetNames;           // every sheet added
    QList<lxw_worksheet *> m_sheets;
    QMap<int, double> m_coverHeights;   // the cover's rows (from 0) of other than the default height
    QList<Picture> m_pictures;
    QString m_longName;                 // the long sheet being written, its first part's name
    int m_longPart = 1;
    std::function<void(const QString &)> m_longHead;
    int m_rowsSinceStopCheck = 0;
    int m_currentRow = 1;               // the next row of the current sheet, from 1
    bool m_ok = true;
    WorkbookText::CutLog m_cuts{"报表"};

    lxw_format *m_base = nullptr;
    lxw_format *m_shaded = nullptr;
    lxw_format *m_coverTitle = nullptr;
    lxw_format *m_coverText = nullptr;
    lxw_format *m_deviceList = nullptr;
    lxw_format *m_sectionTitle = nullptr;
    lxw_format *m_sheetTitle = nullptr;
    lxw_format *m_tableHeader = nullptr;

    const ReportModel *m_model = nullptr;
    ReportModel m_empty;
    QStringList m_sheetList;
};
