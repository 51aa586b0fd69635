#include "englishtext.h"
#include "reporttesthelpers.h"
#include "testregistry.h"

#include "reports/reportmodel.h"
#include "reports/reportrun.h"
#include "reports/verificationreportpdf.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <thread>

using namespace ReportTest;

namespace {

// Device units of the page from PDF points: 300 per inch, from the corner of
// the printable area inside the 83-unit margins.
constexpr double Margin = 20 * 300.0 / 72.0;
double units(double points) { return points * 300.0 / 72.0 - Margin; }

const QDateTime Start(QDate(2024, 5, 1), QTime(10, 0, 0));

QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &file)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(tool(QStringLiteral("pdfinfo"), {file}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of every page, as pdftotext gives it back.
QStringList pageTexts(const QString &file)
{
    QStringList pages = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A word of a page with its box in device units.
struct Word {
    QString text;
    double left, top, right, bottom;
    double middle() const { return (top + bottom) / 2; }
    // The line slot of a table page the word stands in (-1 above slot 0).
    int slot() const { return middle() < 470 ? -1 : int((middle() - 470) / 70); }
};

QList<Word> words(const QString &file, int page)
{
    const QString html = tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                           QString::number(page), QStringLiteral("-l"),
                                                           QString::number(page), file, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out << Word{m.captured(5), units(m.captured(1).toDouble()), units(m.captured(2).toDouble()),
                    units(m.captured(3).toDouble()), units(m.captured(4).toDouble())};
    }
    return out;
}

QList<Word> find(const QList<Word> &all, const QString &text)
{
    QList<Word> out;
    for (const Word &w : all)
        if (w.text == text)
            out << w;
    return out;
}

QStringList channelIds(int n, int device = 1, int first = 101)
{
    QStringList ids;
    for (int k = 0; k < n; ++k)
        ids << QStringLiteral("%1-%2").arg(device).arg(first + k);
    return ids;
}

QStringList repeated(const QString &unit, int n)
{
    QStringList out;
    for (int k = 0; k < n; ++k)
        out << unit;
    return out;
}

// The row time as the report prints it.
QString rowTime(int r) { return Start.addSecs(r).toString(QStringLiteral("MM-dd hh:mm:ss.zzz")); }

// A report over consecutive segments of `segmentRows` rows each (one second
// apart from 10:00:00); channel k of row r reads 20 + k + r / 100.
ReportData reportData(const QStringList &ids, const QStringList &units, const QList<int> &segmentRows,
                      const QList<bool> &sections)
{
    ReportData d;
    d.decimals = 2;
    d.sections = sections;
    d.project = project(QStringLiteral("P"), ids, units);
    int rows = 0;
    for (const int n : segmentRows)
        rows += n;
    for (int r = 0; r < rows; ++r)
        d.samples.times << Start.addSecs(r).toMSecsSinceEpoch();
    for (int k = 0; k < ids.size(); ++k) {
        QVector<double> v;
        for (int r = 0; r < rows; ++r)
            v << 20 + k + r / 100.0;
        d.samples.values << v;
    }
    int first = 0;
    for (int s = 0; s < segmentRows.size(); ++s) {
        const int last = first + qMax(1, segmentRows.at(s)) - 1;
        d.segmentStarts << Start.addSecs(first);
        d.segmentEnds << Start.addSecs(last);
        d.segmentRemarks << QStringLiteral("段%1").arg(s + 1);
        first = last + 1;
    }
    d.version = QStringLiteral("V1.2.2");
    d.chart = QImage(200, 120, QImage::Format_RGB32);
    d.chart.fill(Qt::darkCyan);
    return d;
}

// The run's steps for a PDF; the writer's page total in `total`.
bool writeReport(const ReportModel &model, const QString &file, int *total = nullptr)
{
    VerificationReportPDF pdf(file);
    pdf.setData(model);
    const bool ok = pdf.writeCover() && pdf.writeSheets() && pdf.writeChart();
    if (total)
        *total = pdf.pageTotal();
    return pdf.finish(ok) && ok;
}

QString footer(int page, int total) { return QStringLiteral("第%1页,共%2页").arg(page).arg(total); }

// The colour of the page at device units (x, y) in a picture of the page at
// 72 dpi.
QColor colourAt(const QImage &page, double x, double y)
{
    return page.pixelColor(int((x + Margin) * 72.0 / 300.0), int((y + Margin) * 72.0 / 300.0));
}

bool isBand(const QColor &c)
{
    return std::abs(c.red() - 205) < 8 && std::abs(c.green() - 205) < 8 && std::abs(c.blue() - 193) < 8;
}

QImage pagePicture(const QString &file, int page)
{
    const QString stem = QDir::current().absoluteFilePath(QStringLiteral("page%1").arg(page));
    tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                      QString::number(page), QStringLiteral("-l"), QString::number(page),
                                      QStringLiteral("-singlefile"), QStringLiteral("-png"), file, stem});
    return QImage(stem + QStringLiteral(".png"));
}

const QList<bool> DataOnly{true, false, false, false, false};

} // namespace

class TstReportPdf : public QObject
{
    Q_OBJECT

private slots:
    // The report run writes on a worker thread: the first report of this
    // process is written there, typeface and all.
    void onAWorkerThread()
    {
        const ReportModel model(reportData({"1-101", "2-1"}, {"℃", "mV"}, {30}, {true, true, true, true, true}));
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        bool ok = false;
        int total = 0;
        std::thread worker([&] { ok = writeReport(model, file, &total); });
        worker.join();
        QVERIFY(ok);
        QCOMPARE(total, 1 + 2 + 2 + 1 + 2 + 1 + 1);
        QCOMPARE(pdfPages(file), total);
        const QString all = pageTexts(file).join('\f');
        QVERIFY(all.contains("M450"));
        QVERIFY(all.contains(footer(total, total)));
    }

    // The page total is counted before the first page and equals the pages
    // written; every page's footer shows its number and the total; the cover
    // lists the sections drawn. An analysis of a unit group without report
    // channels is left out.
    void pageTotal_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QList<int>>("segmentRows");
        QTest::addColumn<QList<bool>>("sections");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("overview");
        // Two column groups of 3 pages, one vertical page, cover and chart.
        QTest::newRow("12 channels, 50 rows, data and vertical")
            << channelIds(12) << repeated("℃", 12) << QList<int>{50} << QList<bool>{true, false, true, false, false}
            << 9 << QStringList{"1.数据表", "2.温度竖向表"};
        QTest::newRow("24 rows: the end line on a page of its own")
            << channelIds(5) << repeated("℃", 5) << QList<int>{24} << DataOnly << 4 << QStringList{"1.数据表"};
        QTest::newRow("23 rows") << channelIds(5) << repeated("℃", 5) << QList<int>{23} << DataOnly << 3
                                 << QStringList{"1.数据表"};
        QTest::newRow("two segments of 30 rows")
            << channelIds(10) << repeated("℃", 10) << QList<int>{30, 30} << DataOnly << 6 << QStringList{"1.数据表"};
        QTest::newRow("23 channels: three column groups")
            << channelIds(23) << repeated("℃", 23) << QList<int>{30} << DataOnly << 8 << QStringList{"1.数据表"};
        QTest::newRow("vertical over 17 channels")
            << channelIds(17) << repeated("℃", 17) << QList<int>{10} << QList<bool>{true, false, true, false, false}
            << 5 << QStringList{"1.数据表", "2.温度竖向表"};
        QTest::newRow("vertical over 18 channels")
            << channelIds(18) << repeated("℃", 18) << QList<int>{10} << QList<bool>{true, false, true, false, false}
            << 6 << QStringList{"1.数据表", "2.温度竖向表"};
        QTest::newRow("two unit groups, every section")
            << QStringList{"1-101", "1-102", "1-103", "2-1", "2-2"} << QStringList{"℃", "℃", "℃", "mV", "mV"}
            << QList<int>{30} << QList<bool>{true, true, true, true, true} << 10
            << QStringList{"1.数据表", "2.温度横向表", "3.温度竖向表", "4.电压横向表", "5.电压竖向表"};
        QTest::newRow("two groups of one quantity told apart by their units")
            << QStringList{"1-101", "1-102", "2-1", "2-2"} << QStringList{"mV", "mV", "V", "V"}
            << QList<int>{10} << QList<bool>{true, true, false, true, false} << 5
            << QStringList{"1.数据表", "2.电压(mV)横向表", "3.电压(V)横向表"};
        QTest::newRow("analysis of an empty group left out")
            << channelIds(5) << repeated("℃", 5) << QList<int>{10} << QList<bool>{true, true, true, true, true} << 5
            << QStringList{"1.数据表", "2.温度横向表", "3.温度竖向表"};
        QTest::newRow("no samples: start and end lines")
            << channelIds(5) << repeated("℃", 5) << QList<int>{0} << DataOnly << 3 << QStringList{"1.数据表"};
    }
    void pageTotal()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, units);
        QFETCH(QList<int>, segmentRows);
        QFETCH(QList<bool>, sections);
        QFETCH(int, pages);
        QFETCH(QStringList, overview);
        const ReportModel model(reportData(ids, units, segmentRows, sections));
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        int total = 0;
        QVERIFY(writeReport(model, file, &total));
        QCOMPARE(total, pages);
        QCOMPARE(pdfPages(file), pages);
        const QStringList texts = pageTexts(file);
        QCOMPARE(texts.size(), pages);
        for (int p = 0; p < pages; ++p)
            QVERIFY2(texts.at(p).contains(footer(p + 1, pages)), qPrintable(texts.at(p)));
        const QList<Word> cover = words(file, 1);
        QStringList listed;
        for (const Word &w : cover)
            if (QRegularExpression("^\\d\\.").match(w.text).hasMatch())
                listed << w.text;
        QCOMPARE(listed, overview);
    }

    // Analysis tables name their quantity in the headers and summary labels;
    // where both groups measure one quantity, its unit goes with it, as in
    // the workbook ("最大电压(mV)"), so the two groups' tables read apart.
    void analysisLabelsCarryTheUnit_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("mV and V") << QStringList{"mV", "mV", "V", "V"}
                                  << QStringList{"最大电压(mV)", "最大电压(mV)通道", "平均电压(mV)", "最小平均电压(mV)及通道",
                                                 "最大电压(V)", "最大平均电压(V)及通道"}
                                  << QStringList{"最大电压", "最大电压通道"};
        QTest::newRow("℃ and mV") << QStringList{"℃", "℃", "mV", "mV"}
                                  << QStringList{"最大温度", "最小平均温度及通道", "最大电压", "平均电压"}
                                  << QStringList{"最大温度(℃)", "最大电压(mV)"};
    }
    void analysisLabelsCarryTheUnit()
    {
        QFETCH(QStringList, units);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        const ReportModel model(
            reportData({"1-101", "1-102", "2-1", "2-2"}, units, {10}, {false, true, true, true, true}));
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        QVERIFY(writeReport(model, file));
        QStringList texts;
        for (int p = 1; p <= pdfPages(file); ++p)
            for (const Word &w : words(file, p))
                texts << w.text;
        for (const QString &label : shown)
            QVERIFY2(texts.contains(label), qPrintable(label));
        for (const QString &label : absent)
            QVERIFY2(!texts.contains(label), qPrintable(label));
    }

    // Without a chart picture there is no chart page, and none is counted.
    void noChartPicture()
    {
        ReportData d = reportData(channelIds(5), repeated("℃", 5), {10}, DataOnly);
        d.chart = QImage();
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        int total = 0;
        QVERIFY(writeReport(ReportModel(d), file, &total));
        QCOMPARE(total, 2);
        QCOMPARE(pdfPages(file), 2);
        QVERIFY(pageTexts(file).last().contains(footer(2, 2)));
    }

    // Row tables: slot 0 holds the start line, then the rows; at 25 lines the
    // table goes on on a new page under its title band and header row.
    void rowPagination()
    {
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        QVERIFY(writeReport(ReportModel(reportData(channelIds(5), repeated("℃", 5), {30}, DataOnly)), file));
        QList<Word> page = words(file, 2);
        QCOMPARE(find(page, "开始").value(0).slot(), 0);
        QCOMPARE(find(page, "工作数据表").size(), 1);
        for (int r = 0; r < 24; ++r) {
            const QList<Word> time = find(page, rowTime(r).split(' ').last());
            QCOMPARE(time.size(), 1);
            QCOMPARE(time.first().slot(), r + 1);
            // The time text stays inside its 480-unit column.
            QVERIFY2(time.first().right < 480, qPrintable(QString::number(time.first().right)));
        }
        QVERIFY(find(page, "结束").isEmpty());
        page = words(file, 3);
        QCOMPARE(find(page, "工作数据表").size(), 1);
        QCOMPARE(find(page, "时间").size(), 1);
        for (int r = 24; r < 30; ++r)
            QCOMPARE(find(page, rowTime(r).split(' ').last()).value(0).slot(), r - 24);
        QCOMPARE(find(page, "结束").value(0).slot(), 6);
        QVERIFY(find(page, "开始").isEmpty());

        // 24 rows fill slots 1 to 24: the end line goes alone to a new page.
        QVERIFY(writeReport(ReportModel(reportData(channelIds(5), repeated("℃", 5), {24}, DataOnly)), file));
        QCOMPARE(find(words(file, 2), rowTime(23).split(' ').last()).value(0).slot(), 24);
        page = words(file, 3);
        QCOMPARE(find(page, "结束").value(0).slot(), 0);
        QCOMPARE(find(page, "时间").size(), 1);
        QCOMPARE(find(page, "1-101(℃)").size(), 1);
        for (const Word &w : page)
            if (w.middle() < 2220)
                QVERIFY2(w.slot() <= 0, qPrintable(w.text));
    }

    // 23 channels: column groups of 10, 10 and 3, each on pages of its own
    // with the segment's start and end lines.
    void columnGroups()
    {
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        QVERIFY(writeReport(ReportModel(reportData(channelIds(23), repeated("℃", 23), {30}, DataOnly)), file));
        const QList<QStringList> headers{channelIds(10), channelIds(10, 1, 111), channelIds(3, 1, 121)};
        for (int g = 0; g < 3; ++g) {
            const QList<Word> first = words(file, 2 + 2 * g);
            const QList<Word> second = words(file, 3 + 2 * g);
            for (int k = 0; k < 23; ++k) {
                const QString header = channelIds(23).at(k) + "(℃)";
                const bool inGroup = headers.at(g).contains(channelIds(23).at(k));
                QCOMPARE(find(first, header).size(), inGroup ? 1 : 0);
                QCOMPARE(find(second, header).size(), inGroup ? 1 : 0);
            }
            QCOMPARE(find(first, "开始").size(), 1);
            QCOMPARE(find(second, "结束").size(), 1);
            // Row 0 of channel 10g + k reads 20 + 10g + k.
            QCOMPARE(find(first, QString::number(20 + 10 * g) + ".00").value(0).slot(), 1);
        }
    }

    // A vertical table: summary, header in slot 5, start line in slot 6, one
    // line per channel from slot 7. 17 channels end on one page with the end
    // line in slot 24; with 18 the end line goes alone to a second page, under
    // a header row at the table's top.
    void verticalTable_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("endPage");
        QTest::addColumn<int>("endSlot");
        QTest::newRow("17") << 17 << 2 << 24;
        QTest::newRow("18") << 18 << 3 << 0;
    }
    void verticalTable()
    {
        QFETCH(int, channels);
        QFETCH(int, endPage);
        QFETCH(int, endSlot);
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        QVERIFY(writeReport(ReportModel(reportData(channelIds(channels), repeated("℃", channels), {3},
                                                   {false, false, true, false, false})),
                            file));
        QCOMPARE(pdfPages(file), endPage + 1);
        const QList<Word> first = words(file, 2);
        QCOMPARE(find(first, "温度竖向分析表").size(), 1);
        QCOMPARE(find(first, "全均值").size(), 1);
        QCOMPARE(find(first, "通道").value(0).slot(), 5);
        QCOMPARE(find(first, "开始").value(0).slot(), 6);
        QCOMPARE(find(first, "1-101").value(0).slot(), 7);
        // Channel k over rows 0..2: maximum 20 + k + 0.02.
        QCOMPARE(find(first, "1-117").value(0).slot(), 23);
        QCOMPARE(find(first, "36.02").value(0).slot(), 23);
        const QList<Word> last = words(file, endPage);
        QCOMPARE(find(last, "结束").value(0).slot(), endSlot);
        if (endPage == 3) {
            QCOMPARE(find(last, "通道").value(0).slot(), -1); // the header row at the table's top
            QVERIFY(find(last, "全均值").isEmpty());
            QVERIFY(find(last, "开始").isEmpty());
        }
    }

    // Shading, read from a picture of the pages: header rows and every fifth
    // slot of a table line carry the band colour; start and end lines, other
    // lines and empty slots do not.
    void shading()
    {
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        QVERIFY(writeReport(ReportModel(reportData(channelIds(3), repeated("℃", 3), {30},
                                                   {true, false, true, false, false})),
                            file));
        // Right of every text: the data table has three of its ten columns,
        // the vertical table eight of ten.
        const double x = 3100;
        const auto slotMiddle = [](int slot) { return 470 + 70 * slot + 35; };
        QImage page = pagePicture(file, 2);
        QVERIFY(!page.isNull());
        QVERIFY(isBand(colourAt(page, x, 435)));  // header row
        QVERIFY(isBand(colourAt(page, x, 245)));  // title band
        for (int slot = 0; slot < 25; ++slot)
            QVERIFY2(isBand(colourAt(page, x, slotMiddle(slot))) == (slot % 5 == 4), qPrintable(QString::number(slot)));
        // The continued page: rows 25 to 30 in slots 0 to 5 (the 5th line
        // shaded), the end line in slot 6, the rest empty.
        page = pagePicture(file, 3);
        QVERIFY(isBand(colourAt(page, x, 435)));
        for (int slot = 0; slot < 25; ++slot)
            QVERIFY2(isBand(colourAt(page, x, slotMiddle(slot))) == (slot == 4), qPrintable(QString::number(slot)));
        // The vertical table: channel lines from slot 7; slot 9 shaded, the
        // header row in slot 5 filled, the start line in slot 6 not.
        page = pagePicture(file, 4);
        QVERIFY(isBand(colourAt(page, x, slotMiddle(5))));
        QVERIFY(!isBand(colourAt(page, x, slotMiddle(6))));
        QVERIFY(!isBand(colourAt(page, x, slotMiddle(7))));
        QVERIFY(isBand(colourAt(page, x, slotMiddle(9))));
        QVERIFY(!isBand(colourAt(page, x, slotMiddle(10))));
        QVERIFY(!isBand(colourAt(page, x, slotMiddle(14)))); // after the end line
    }

    // What a page shows comes back from its text layer: digits after Latin
    // letters, ideographs (not the radicals that share their glyphs), units;
    // the font is Noto Sans CJK SC, embedded.
    void textLayer()
    {
        ReportData d = reportData({"1-101", "1-102", "2-1"}, {"℃", "℃", "μA"}, {3},
                                  {true, true, true, false, true});
        d.samples.values[1][1] = std::nan("");
        d.samples.texts.set(1, 1, "OL");
        d.segmentRemarks = QStringList{"大页面一"};
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        QVERIFY(writeReport(ReportModel(d), file));
        const QString all = pageTexts(file).join('\f');
        const QStringList shown{"Quorvex V1.2.2", "采集报告", "打印时间：", "项目名称:P", "1586A", "M450", "SN-1", "SN-2", "cfgA",
              "设备序列号", "通道文件", "通道个数", "第1页,共6页", "第6页,共6页", "工作数据表", "1-101(℃)", "2-1(μA)",
              "05-01 10:00:01.000", "20.00", "OL", "大页面一", "开始", "温度横向分析表", "最大温度通道", "标准偏差", "电流竖向分析表",
              "最小平均温度及通道", "1-101/20.01", "最大的最大值与全均值之差"};
        for (const QString &expected : shown)
            QVERIFY2(all.contains(expected), qPrintable(expected));
        for (const QChar c : all)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QString::number(c.unicode(), 16)));

        const QStringList fonts = tool("pdffonts", {file}).split('\n').mid(2);
        QVERIFY(!fonts.join("").isEmpty());
        for (const QString &line : fonts) {
            if (line.trimmed().isEmpty())
                continue;
            QVERIFY2(line.startsWith("NotoSansCJKsc-Regular"), qPrintable(line));
            QVERIFY2(line.contains(QRegularExpression("\\byes\\s+(no|yes)\\s+yes\\b")), qPrintable(line));
        }
    }

    // In English every fixed text of the document is English with ASCII
    // punctuation (the fixture's own texts are ASCII): cover, section titles,
    // headers, summaries, segment lines and page footers of every section of
    // two unit groups; the names are those of the pages, a quantity inside a
    // phrase in lower case.
    void englishTexts()
    {
        TestSupport::English english;
        QVERIFY(english.loaded());
        ReportData d = reportData({"1-101", "1-102", "2-1", "2-2"}, {"℃", "mV", "℃", "mV"}, {3, 2},
                                  {true, true, true, true, true});
        d.segmentRemarks = QStringList{"R1", "R2"};
        const QString file = QDir::current().absoluteFilePath("english.pdf");
        QVERIFY(writeReport(ReportModel(d), file));
        const QString all = pageTexts(file).join('\f');
        QCOMPARE(TestSupport::foreignCharacters(all), QString());
        for (const char *text : {"Acquisition Report", "Printed: ", "Project name: P", "Device model", "Configuration",
                                 "Page 1 of", "1.Data", "Temperature analysis by row", "Std. deviation"})
            QVERIFY2(all.contains(text), text);
    }

    // The cover: project, the device table with each device's report
    // channels, and the overview below the table.
    void cover()
    {
        ReportData d = reportData({"1-101", "1-102", "2-101", "3-105"}, repeated("℃", 4), {5},
                                  {true, false, true, false, false});
        d.project.name = "验证项目 A-7";
        d.project.deviceModels = QStringList{"1586A", "M450", "K60"};
        d.project.serialNumbers = QStringList{"SN-1", "SN-2", "SN-3"};
        d.project.channelConfigs = QStringList{"cfgA", "cfgB", "cfgC"};
        const QString file = QDir::current().absoluteFilePath("r.pdf");
        QVERIFY(writeReport(ReportModel(d), file));
        const QList<Word> page = words(file, 1);
        QCOMPARE(find(page, "A-7").size(), 1);
        QCOMPARE(find(page, "项目时间:2024-05-01").size(), 1);
        // Rows of 110 units from y 610; the channel counts in the last column.
        const auto cellAt = [&](int device, double left, double right) {
            QStringList texts;
            for (const Word &w : page)
                if (w.middle() > 610 + 110 * (device - 1) && w.middle() < 610 + 110 * device && w.left >= left &&
                    w.right <= right)
                    texts << w.text;
            return texts.join(' ');
        };
        const int W = 3342;
        for (int k = 1; k <= 3; ++k) {
            QCOMPARE(cellAt(k, 30, 280), QString::number(k));
            QCOMPARE(cellAt(k, 280, 750), d.project.deviceModels.at(k - 1));
            QCOMPARE(cellAt(k, 750, 2400), d.project.serialNumbers.at(k - 1));
            QCOMPARE(cellAt(k, 2400, W - 310), d.project.channelConfigs.at(k - 1));
            QCOMPARE(cellAt(k, W - 310, W - 60), QString(k == 1 ? "2" : "1"));
        }
        // The table ends at y 940: the overview heading at 985, its entries
        // at 1095, 700 units apart from x 60.
        const Word heading = find(page, "报告概述:").value(0);
        QVERIFY2(std::abs(heading.top - 985) < 15, qPrintable(QString::number(heading.top)));
        const Word first = find(page, "1.数据表").value(0);
        const Word second = find(page, "2.温度竖向表").value(0);
        QVERIFY2(std::abs(first.top - 1095) < 15, qPrintable(QString::number(first.top)));
        QVERIFY2(std::abs(first.left - 60) < 5, qPrintable(QString::number(first.left)));
        QVERIFY2(std::abs(second.left - 760) < 5, qPrintable(QString::number(second.left)));
    }

    // A file that cannot be written never passes as a report: a directory
    // that does not exist fails every step and leaves nothing; a device that
    // refuses the bytes fails the end; a stop ends the sections.
    void failures()
    {
        const ReportModel model(reportData(channelIds(3), repeated("℃", 3), {30}, DataOnly));
        const QString missing = QDir::current().absoluteFilePath("no/such/dir/r.pdf");
        {
            VerificationReportPDF pdf(missing);
            QVERIFY(!pdf.isOpen());
            pdf.setData(model);
            QVERIFY(!pdf.writeCover());
            QVERIFY(!pdf.writeSheets());
            QVERIFY(!pdf.writeChart());
            QVERIFY(!pdf.finish(false));
        }
        QVERIFY(!QFile::exists(missing));

        QVERIFY(QFile::exists("/dev/full"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("文件写入失败"));
        QVERIFY(!writeReport(model, "/dev/full"));

        const QString file = QDir::current().absoluteFilePath("r.pdf");
        VerificationReportPDF pdf(file);
        // A4 landscape at 300 dpi inside margins of 20 pt.
        QCOMPARE(pdf.pageWidth(), 3342);
        QCOMPARE(pdf.pageHeight(), 2313);
        pdf.setData(model);
        QVERIFY(pdf.writeCover());
        pdf.setStopCheck([] { return true; });
        QVERIFY(!pdf.writeSheets());
        QVERIFY(!pdf.finish(false));
        QVERIFY(!pdf.writeChart()); // finished: nothing more
    }

    // The report run writes the PDF with this writer and puts it in place.
    void throughTheRun()
    {
        ReportRun::Job job;
        job.viewed.project = project("P", {"1-101", "1-102", "2-1"}, {"℃", "℃", "mV"});
        job.viewed.selection = {true, false, true};
        for (int r = 0; r < 40; ++r)
            job.viewed.samples.times << Start.addSecs(r).toMSecsSinceEpoch();
        job.viewed.samples.values = {QVector<double>(40, 21.5), QVector<double>(40, 22.5), QVector<double>(40, 3.5)};
        job.options.scanInterval = "1";
        job.options.printInterval = "2";
        job.options.format = "PDF";
        job.options.path = QDir::current().absoluteFilePath("report.pdf");
        job.options.segmentCount = "1";
        job.options.segmentStarts = {Start};
        job.options.segmentEnds = {Start.addSecs(39)};
        job.options.segmentRemarks = {"全程"};
        job.options.sections = {true, false, false, false, true};
        job.chart = QImage(40, 30, QImage::Format_ARGB32);
        job.chart.fill(Qt::red);
        job.decimals = 1;
        job.version = "V1.2.2";
        QCOMPARE(ReportRun::run(job), ReportRun::Result::Written);
        // 20 rows: one data page; the mV group's vertical table; cover, chart.
        QCOMPARE(pdfPages(job.options.path), 4);
        const QString all = pageTexts(job.options.path).join('\f');
        QVERIFY(all.contains("2-1(mV)"));
        QVERIFY(!all.contains("1-102"));
        QVERIFY(all.contains("电压竖向分析表"));
        QVERIFY(all.contains("21.5"));
        QVERIFY(all.contains("3.5"));
    }
};

DAQ_TEST_CLASS(TstReportPdf)
#include "tst_reportpdf.moc"
