#include "englishtext.h"
#include "reporttesthelpers.h"
#include "testregistry.h"

#include "reports/reportrun.h"
#include "resources.h"
#include "reports/verificationreportexcel.h"
#include "reports/workbooktext.h"
#include "store/database.h"
#include "store/samplearrays.h"

#include <QDir>
#include <QFile>
#include <QRegExp>
#include <QTest>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace ReportTest;

namespace {

const double NaN = std::nan("");

QDateTime clock(int h, int m, int s) { return QDateTime(QDate(2024, 5, 1), QTime(h, m, s)); }

// The report's content: channels 1-101, 1-102 ... (or `ids`) with `units`,
// `values` one list per channel, a sample a second from 10:00:00, and the
// segments as pairs of row indices (the times of those rows).
struct Content {
    QStringList units;
    QVector<QVector<double>> values;
    QList<QPair<int, int>> segments{{0, -1}}; // -1: the last row
    QList<bool> sections{true, false, false, false, false};
    QStringList ids;
    int decimals = 2;
    QImage chart = QImage(300, 200, QImage::Format_RGB32);
};

ReportModel modelOf(const Content &c)
{
    ReportData d;
    d.decimals = c.decimals;
    d.sections = c.sections;
    QStringList ids = c.ids;
    for (int k = ids.size(); k < c.units.size(); ++k)
        ids << QString("1-%1").arg(101 + k);
    d.project = project("P", ids, c.units);
    d.samples.values = c.values;
    const int rows = c.values.value(0).size();
    for (int r = 0; r < rows; ++r)
        d.samples.times << clock(10, 0, 0).addSecs(r).toMSecsSinceEpoch();
    for (int i = 0; i < c.segments.size(); ++i) {
        const int last = c.segments.at(i).second < 0 ? rows - 1 : c.segments.at(i).second;
        d.segmentStarts << clock(10, 0, 0).addSecs(c.segments.at(i).first);
        d.segmentEnds << clock(10, 0, 0).addSecs(last);
        d.segmentRemarks << QString("R%1").arg(i + 1);
    }
    d.version = "V1.2.2";
    d.chart = c.chart;
    if (!d.chart.isNull())
        d.chart.fill(Qt::darkCyan);
    return ReportModel(d);
}

// Runs the writer's steps in the report's order; true when all returned true.
bool writeReport(const ReportModel &model, const QString &path,
                 int sheetRows = VerificationReportExcel::SheetRows)
{
    VerificationReportExcel writer(path, sheetRows);
    writer.setData(model);
    const bool ok = writer.writeCover() && writer.writeChart() && writer.writeSheets();
    return writer.finish(ok) && ok;
}

QJsonObject layoutOf(const QString &path)
{
    QProcess py;
    py.start(TestSupport::systemPython(),
             {TestSupport::sourceDir() + "/tests/reports/read_workbook.py", path, "layout"});
    if (!py.waitForFinished(120000) || py.exitCode() != 0) {
        qWarning() << py.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// A sheet of the layout read back, with helpers to look at its cells.
struct Sheet {
    QJsonObject json;
    QJsonObject cell(const QString &name) const { return json.value("cells").toObject().value(name).toObject(); }
    QVariant text(const QString &name) const { return cell(name).value("v").toVariant(); }
    bool shaded(const QString &name) const { return cell(name).value("fill").toString().endsWith("CDCDC1"); }
    QStringList merged() const { return json.value("merged").toVariant().toStringList(); }
    double width(const QString &column) const { return json.value("widths").toObject().value(column).toDouble(); }
    double height(int row) const { return json.value("heights").toObject().value(QString::number(row)).toDouble(); }
    // The texts of columns A.. of one row, as many as given.
    QStringList row(int r, int columns) const
    {
        QStringList out;
        for (int c = 0; c < columns; ++c)
            out << text(QString(QChar('A' + c)) + QString::number(r)).toString();
        return out;
    }
    int lastRow() const
    {
        int last = 0;
        for (const QString &name : json.value("cells").toObject().keys()) {
            const QJsonObject c = cell(name);
            if (!c.value("v").isNull())
                last = qMax(last, name.mid(name.indexOf(QRegExp("[0-9]"))).toInt());
        }
        return last;
    }
};

QList<Sheet> sheetsOf(const QJsonObject &book)
{
    QList<Sheet> out;
    for (const QJsonValue &s : book.value("sheets").toArray())
        out << Sheet{s.toObject()};
    return out;
}

QStringList titles(const QList<Sheet> &sheets)
{
    QStringList out;
    for (const Sheet &s : sheets)
        out << s.json.value("title").toString();
    return out;
}

// Widths as written: the width asked for, plus the padding the file format adds.
bool widthIs(double written, double asked) { return qAbs(written - asked - 0.7109375) < 0.001; }

} // namespace

class TstVerificationReportExcel : public QObject
{
    Q_OBJECT

private slots:
    // The logo comes from the program's pictures.
    void initTestCase() { daq::initResources(); }
    void init() { TestSupport::installDatabase(); }
    void cleanup() { TestSupport::closeAllConnections(); }

    // One sheet per flagged section after the cover, in flag order; the
    // cover lists them; two groups of one quantity get names of their own.
    void sheetsAndOverview_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QList<bool>>("sections");
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<QStringList>("overview");
        QTest::newRow("data only") << QStringList{"℃", "℃"} << QList<bool>{true, false, false, false, false}
                                   << QStringList{"首页", "工作数据表"} << QStringList{"1.数据表"};
        QTest::newRow("data and group 1 vertical")
            << QStringList{"℃", "℃"} << QList<bool>{true, false, true, false, false}
            << QStringList{"首页", "工作数据表", "温度竖向分析表"} << QStringList{"1.数据表", "", "2.温度竖向表"};
        QTest::newRow("every section")
            << QStringList{"℃", "mV", "℃", "mV"} << QList<bool>{true, true, true, true, true}
            << QStringList{"首页", "工作数据表", "温度横向分析表", "温度竖向分析表", "电压横向分析表", "电压竖向分析表"}
            << QStringList{"1.数据表", "", "2.温度横向表", "", "3.温度竖向表", "", "4.电压横向表", "", "5.电压竖向表"};
        QTest::newRow("a group without channels")
            << QStringList{"℃", "℃"} << QList<bool>{true, false, false, true, true}
            << QStringList{"首页", "工作数据表"} << QStringList{"1.数据表"};
        QTest::newRow("two voltage groups")
            << QStringList{"mV", "V", "mV", "V"} << QList<bool>{false, true, true, true, true}
            << QStringList{"首页", "电压(mV)横向分析表", "电压(mV)竖向分析表", "电压(V)横向分析表", "电压(V)竖向分析表"}
            << QStringList{"1.电压(mV)横向表", "", "2.电压(mV)竖向表", "", "3.电压(V)横向表", "", "4.电压(V)竖向表"};
    }
    void sheetsAndOverview()
    {
        QFETCH(QStringList, units);
        QFETCH(QList<bool>, sections);
        QFETCH(QStringList, sheets);
        QFETCH(QStringList, overview);
        Content c;
        c.units = units;
        for (int k = 0; k < units.size(); ++k)
            c.values << QVector<double>{1.0 + k, 2.0 + k};
        c.sections = sections;
        const QString path = QDir().absoluteFilePath("r.xlsx");
        QVERIFY(writeReport(modelOf(c), path));

        const QJsonObject book = layoutOf(path);
        const QList<Sheet> read = sheetsOf(book);
        QCOMPARE(titles(read), sheets);
        QCOMPARE(book.value("active").toInt(), 0);
        // With the two devices of the project the overview is row 13.
        QCOMPARE(read.first().row(13, overview.size()), overview);
        for (int m = 0; m < overview.size(); m += 2)
            QVERIFY(read.first().merged().contains(QString("%1%3:%2%3").arg(QChar('A' + m)).arg(QChar('B' + m)).arg(13)));
    }

    // Texts only a restored or foreign database holds: units with control
    // characters (two groups of one quantity name their sheets after their
    // units), a project name and a value text longer than a cell holds. The
    // report is written; every part is well-formed, the sheet names are valid
    // and the long texts are cut to the cell limit with a mark.
    void hostileTexts()
    {
        Content c;
        c.units = QStringList{"mV\x01", "V\x1f", "mV\x01", "V\x1f"};
        for (int k = 0; k < c.units.size(); ++k)
            c.values << QVector<double>{1.0 + k, 2.0 + k};
        c.sections = {true, true, true, true, true};
        c.values[0][1] = NaN;
        ReportData d = modelOf(c).data();
        d.project.name = "N\x02" + QString(40000, 'n');
        d.samples.texts.set(1, 0, QString(40000, 'x'));
        const QString path = QDir().absoluteFilePath("hostile.xlsx");
        QVERIFY(writeReport(ReportModel(d), path));
        QCOMPARE(malformedParts(path), QStringList());

        const QList<Sheet> read = sheetsOf(layoutOf(path));
        QCOMPARE(titles(read), (QStringList{"首页", "工作数据表", "其他(mV)横向分析表", "其他(mV)竖向分析表",
                                            "其他(V)横向分析表", "其他(V)竖向分析表"}));
        const QString cut = read.at(0).text("B4").toString();
        QCOMPARE(cut, "N" + QString(WorkbookText::CellLimit - 2, 'n') + "\u2026");
        QCOMPARE(read.at(1).text("B5").toString(), QString(WorkbookText::CellLimit - 1, 'x') + "\u2026");
        QCOMPARE(read.at(1).row(2, 3), (QStringList{"时间", "1-101(mV)", "1-102(V)"}));
    }

    // No flagged section: nothing to write, no file.
    void noSectionNoWorkbook()
    {
        Content c;
        c.units = QStringList{"℃"};
        c.values = {{1, 2}};
        c.sections = {false, false, false, false, false};
        const ReportModel model = modelOf(c);
        const QString path = QDir().absoluteFilePath("none.xlsx");
        VerificationReportExcel writer(path);
        writer.setData(model);
        QVERIFY(writer.writeCover());
        QVERIFY(writer.writeChart());
        QVERIFY(!writer.writeSheets());
        QVERIFY(!writer.finish(false));
        QVERIFY(!QFile::exists(path));
    }

    // The cover of a project of two devices: rows as the table gives them,
    // the logo and the chart each at its own size.
    void cover()
    {
        Content c;
        c.units = QStringList{"℃", "℃", "℃"};
        c.ids = QStringList{"1-101", "1-102", "2-101"};
        c.values = {{1}, {2}, {3}};
        const QString path = QDir().absoluteFilePath("cover.xlsx");
        QVERIFY(writeReport(modelOf(c), path));
        const Sheet cover = sheetsOf(layoutOf(path)).first();

        QCOMPARE(cover.text("F1").toString(), QString("采集报告"));
        QCOMPARE(cover.cell("F1").value("size").toDouble(), 16.0);
        QCOMPARE(cover.row(2, 1), QStringList{"Quorvex V1.2.2"});
        QCOMPARE(cover.text("H2").toString(), QString("打印时间："));
        QVERIFY(QDateTime::fromString(cover.text("I2").toString(), "yyyy-MM-dd hh:mm:ss").isValid());
        QCOMPARE(cover.row(4, 2), (QStringList{"项目名称:", "P"}));
        QCOMPARE(cover.row(5, 2), (QStringList{"项目时间:", "2024-05-01 08:55:00"}));
        QCOMPARE(cover.text("A7").toString(), QString("设备列表:"));
        QCOMPARE(cover.cell("A7").value("size").toDouble(), 14.0);
        QCOMPARE(cover.row(8, 10),
                 (QStringList{"序号", "设备型号", "", "设备序列号", "", "", "", "通道文件", "", "通道个数"}));
        // Device 1 has two of the report's channels, device 2 one.
        QCOMPARE(cover.row(9, 10), (QStringList{"1", "1586A", "", "SN-1", "", "", "", "cfgA", "", "2"}));
        QCOMPARE(cover.row(10, 10), (QStringList{"2", "M450", "", "SN-2", "", "", "", "cfgB", "", "1"}));
        QCOMPARE(cover.cell("J9").value("t").toString(), QString("s"));
        QCOMPARE(cover.cell("B9").value("h").toString(), QString("center"));
        QCOMPARE(cover.text("A12").toString(), QString("报告概述:"));
        QCOMPARE(cover.text("A13").toString(), QString("1.数据表"));
        QCOMPARE(cover.text("A15").toString(), QString("趋势图:"));
        QCOMPARE(cover.lastRow(), 15);
        for (const char *range : {"F1:J1", "A2:B2", "D2:F2", "I2:J2", "B4:D4", "B5:D5", "A7:J7", "B9:C9",
                                     "D9:G9", "H9:I9", "B10:C10", "A12:J12", "A13:B13", "A15:J15"})
            QVERIFY2(cover.merged().contains(range), range);
        for (const char *column : {"A", "E", "J"})
            QVERIFY(widthIs(cover.width(column), 12));
        QCOMPARE(cover.height(7), 20.0);
        QCOMPARE(cover.height(15), 20.0);
        QCOMPARE(cover.cell("A4").value("font").toString(), QString("宋体"));
        QVERIFY(cover.cell("A4").value("border").isNull());

        // The logo in a first row of its height, the chart one row below its
        // title; both at their own size as the anchors place them over the
        // rows' real heights.
        QCOMPARE(cover.height(1), 128.25);
        const QJsonArray pictures = cover.json.value("pictures").toArray();
        QCOMPARE(pictures.size(), 2);
        const QJsonObject logo = pictures.at(0).toObject(), chart = pictures.at(1).toObject();
        QCOMPARE(logo.value("cell").toString(), QString("A1"));
        QVERIFY2(qAbs(logo.value("width").toDouble() - 450) < 0.5, qPrintable(QString::number(logo.value("width").toDouble())));
        QVERIFY2(qAbs(logo.value("height").toDouble() - 171) < 0.5, qPrintable(QString::number(logo.value("height").toDouble())));
        QCOMPARE(chart.value("cell").toString(), QString("A17"));
        QVERIFY(qAbs(chart.value("width").toDouble() - 300) < 0.5);
        QVERIFY(qAbs(chart.value("height").toDouble() - 200) < 0.5);
    }

    // The data sheet: title over the channels (at least A:H), widths, the
    // header, segments with their head and foot rows, the values as text,
    // every fifth sheet row shaded among the value rows only.
    void dataSheet_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("titleRange");
        QTest::addColumn<QString>("lastWide");
        QTest::newRow("3 channels") << 3 << "A1:H1" << "H";
        QTest::newRow("12 channels") << 12 << "A1:M1" << "M";
    }
    void dataSheet()
    {
        QFETCH(int, channels);
        QFETCH(QString, titleRange);
        QFETCH(QString, lastWide);
        Content c;
        for (int k = 0; k < channels; ++k) {
            c.units << (k == 1 ? "mV" : "℃");
            QVector<double> v;
            for (int r = 0; r < 12; ++r)
                v << 20 + k + r / 8.0;
            c.values << v;
        }
        c.values[0][1] = NaN;
        c.decimals = 3;
        // Segment 1: rows 0..7, head on row 3, values 4..11, foot 12, a gap,
        // segment 2 from row 14 (its head, never shaded), sharing row 7.
        c.segments = {{0, 7}, {7, 11}};
        ReportModel model = modelOf(c);
        ReportData d = model.data();
        d.samples.texts.set(1, 0, "OL");
        model = ReportModel(d);
        const QString path = QDir().absoluteFilePath("data.xlsx");
        QVERIFY(writeReport(model, path));
        const Sheet data = sheetsOf(layoutOf(path)).at(1);

        QCOMPARE(data.text("A1").toString(), QString("工作数据表"));
        QVERIFY(data.merged().contains(titleRange));
        QCOMPARE(data.height(1), 28.0);
        QCOMPARE(data.cell("A1").value("size").toDouble(), 16.0);
        QVERIFY(widthIs(data.width("A"), 24));
        QVERIFY(widthIs(data.width("B"), 16));
        QVERIFY(widthIs(data.width(lastWide), 16));
        QCOMPARE(data.json.value("widths").toObject().size(), lastWide.at(0).unicode() - 'A' + 1);
        QCOMPARE(data.height(2), 20.0);
        QCOMPARE(data.row(2, 3), (QStringList{"时间", "1-101(℃)", "1-102(mV)"}));
        QCOMPARE(data.cell("B2").value("size").toDouble(), 14.0);

        QCOMPARE(data.row(3, 8), (QStringList{"R1    开始", "", "开始时间：", "2024-05-01 10:00:00", "",
                                              "结束时间：", "2024-05-01 10:00:07", ""}));
        for (const char *range : {"A3:B3", "D3:E3", "G3:H3", "A12:B12", "A14:B14", "A20:B20"})
            QVERIFY2(data.merged().contains(range), range);
        QCOMPARE(data.row(4, 3), (QStringList{"05-01 10:00:00.000", "20.000", "21.000"}));
        QCOMPARE(data.row(5, 2), (QStringList{"05-01 10:00:01.000", "OL"}));
        QCOMPARE(data.cell("C5").value("t").toString(), QString("s"));
        QCOMPARE(data.row(11, 2), (QStringList{"05-01 10:00:07.000", "20.875"}));
        QCOMPARE(data.row(12, 1), QStringList{"R1    结束"});
        QVERIFY(data.row(13, 2).join("").isEmpty());
        QCOMPARE(data.row(14, 1), QStringList{"R2    开始"});
        QCOMPARE(data.row(15, 2), (QStringList{"05-01 10:00:07.000", "20.875"}));
        QCOMPARE(data.row(20, 1), QStringList{"R2    结束"});
        QCOMPARE(data.lastRow(), 20);
        for (int r = 3; r <= 20; ++r) {
            const bool valueRow = (r >= 4 && r <= 11) || (r >= 15 && r <= 19);
            QCOMPARE(data.shaded(QString("A%1").arg(r)), valueRow && r % 5 == 4);
            QCOMPARE(data.shaded(QString("B%1").arg(r)), valueRow && r % 5 == 4);
        }
        QCOMPARE(data.cell("B4").value("border").toString(), QString("thin"));
        QCOMPARE(data.cell("B4").value("h").toString(), QString("left"));
        QCOMPARE(data.cell("B4").value("size").toDouble(), 12.0);
    }

    // Printing: a data sheet of up to ten channels prints one page wide; a
    // wider one prints at a readable scale on several pages across, each
    // repeating the time column (and, like every sheet, the title and header
    // rows). The analysis sheets keep to one page wide.
    void printing_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("oneWide");
        QTest::newRow("3 channels") << 3 << true;
        QTest::newRow("10 channels") << 10 << true;
        QTest::newRow("11 channels") << 11 << false;
        QTest::newRow("23 channels") << 23 << false;
    }
    void printing()
    {
        QFETCH(int, channels);
        QFETCH(bool, oneWide);
        Content c;
        for (int k = 0; k < channels; ++k) {
            c.units << "℃";
            c.values << QVector<double>{20.0 + k, 21.0 + k, 22.0 + k};
        }
        c.sections = {true, true, false, false, false};
        const QString path = QDir().absoluteFilePath("print.xlsx");
        QVERIFY(writeReport(modelOf(c), path));
        const QList<Sheet> sheets = sheetsOf(layoutOf(path));
        QCOMPARE(titles(sheets), (QStringList{"首页", "工作数据表", "温度横向分析表"}));
        const QJsonObject data = sheets.at(1).json.value("print").toObject();
        QCOMPARE(data.value("fit").toBool(), oneWide);
        QCOMPARE(data.value("rows").toString(), QString("$1:$2"));
        if (oneWide) {
            QCOMPARE(data.value("fitWidth").toInt(), 1);
            QCOMPARE(data.value("fitHeight").toInt(), 0);
            QVERIFY(data.value("cols").isNull());
        } else {
            QCOMPARE(data.value("scale").toInt(), 73);
            QCOMPARE(data.value("cols").toString(), QString("$A:$A"));
        }
        const QJsonObject analysis = sheets.at(2).json.value("print").toObject();
        QVERIFY(analysis.value("fit").toBool());
        QCOMPARE(analysis.value("fitWidth").toInt(), 1);
    }

    // The vertical sheet: per segment the head, the summary with each label
    // facing its figure, an empty row, the header and one row per channel.
    void verticalSheet()
    {
        Content c;
        c.units = QStringList{"℃", "℃", "℃", "℃", "℃", "mV"};
        c.values = {{1, 2, 3}, {2, 3, 4}, {0, 5, 10}, {2, 2, 2}, {3, 3, 3}, {7, 7, 7}};
        c.sections = {false, false, true, false, false};
        const QString path = QDir().absoluteFilePath("vertical.xlsx");
        QVERIFY(writeReport(modelOf(c), path));
        const Sheet v = sheetsOf(layoutOf(path)).at(1);

        QCOMPARE(v.json.value("title").toString(), QString("温度竖向分析表"));
        QCOMPARE(v.text("A1").toString(), QString("温度竖向分析表"));
        QVERIFY(v.merged().contains("A1:H1"));
        // No header row: the segment's head follows the title.
        QCOMPARE(v.row(2, 1), QStringList{"R1    开始"});
        const QList<QStringList> summary{
            {"最小平均温度及通道", "", "1-101/2.00", "", "最大的最大值与全均值之差", "", "7.00", ""},
            {"最大平均温度及通道", "", "1-103/5.00", "", "最大平均值与全均值之差", "", "2.00", ""},
            {"最大的最大值及通道", "", "1-103/10.00", "", "全均值与最小的最小值之差", "", "3.00", ""},
            {"最小的最小值及通道", "", "1-103/0.00", "", "全均值与最小平均值之差", "", "1.00", ""},
            {"全均值", "", "3.00", "", "", "", "", ""}};
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(v.row(3 + k, 8), summary.at(k));
            QCOMPARE(v.height(3 + k), 20.0);
            for (const char *pair : {"A%1:B%1", "C%1:D%1", "E%1:F%1", "G%1:H%1"})
                QVERIFY(v.merged().contains(QString(pair).arg(3 + k)));
            QCOMPARE(v.cell(QString("C%1").arg(3 + k)).value("size").toDouble(), 14.0);
        }
        QVERIFY(v.row(8, 8).join("").isEmpty());
        QCOMPARE(v.row(9, 8), (QStringList{"通道", "最大温度", "最小温度", "平均温度", "最大-平均", "平均-最小",
                                            "最大-最小", "标准偏差"}));
        QCOMPARE(v.height(9), 20.0);
        QCOMPARE(v.row(10, 8), (QStringList{"1-101", "3.00", "1.00", "2.00", "1.00", "1.00", "2.00", "0.82"}));
        QCOMPARE(v.row(13, 8), (QStringList{"1-104", "2.00", "2.00", "2.00", "0.00", "0.00", "0.00", "0.00"}));
        QCOMPARE(v.row(14, 2), (QStringList{"1-105", "3.00"}));
        // Channel rows are value rows, shaded on row 14; no other row is.
        QVERIFY(v.shaded("A14") && v.shaded("H14"));
        QVERIFY(!v.shaded("A13") && !v.shaded("A4") && !v.shaded("C9"));
        QCOMPARE(v.row(15, 1), QStringList{"R1    结束"});
        QCOMPARE(v.lastRow(), 15);
        for (const char *column : {"A", "D", "H"})
            QVERIFY(widthIs(v.width(column), 17));
    }

    // The horizontal sheet: header once, then per row the figures of the
    // group's values; a row without numbers in the group leaves them empty.
    void horizontalSheet()
    {
        Content c;
        c.units = QStringList{"℃", "℃", "mV", "℃"};
        c.values = {{1, NaN, 4}, {5, NaN, 4}, {100, 100, 100}, {3, NaN, 4}};
        c.sections = {false, true, false, false, false};
        const QString path = QDir().absoluteFilePath("horizontal.xlsx");
        QVERIFY(writeReport(modelOf(c), path));
        const Sheet h = sheetsOf(layoutOf(path)).at(1);

        QCOMPARE(h.json.value("title").toString(), QString("温度横向分析表"));
        QVERIFY(h.merged().contains("A1:J1"));
        QCOMPARE(h.row(2, 10), (QStringList{"时间", "最大温度", "最大温度通道", "最小温度", "最小温度通道", "平均温度",
                                             "最大-平均", "平均-最小", "最大-最小", "标准偏差"}));
        QVERIFY(widthIs(h.width("A"), 24));
        QVERIFY(widthIs(h.width("B"), 17));
        QVERIFY(widthIs(h.width("J"), 17));
        QCOMPARE(h.row(3, 1), QStringList{"R1    开始"});
        QCOMPARE(h.row(4, 10), (QStringList{"05-01 10:00:00.000", "5.00", "1-102", "1.00", "1-101", "3.00", "2.00",
                                             "2.00", "4.00", "1.63"}));
        QVERIFY(h.shaded("A4") && h.shaded("J4") && !h.shaded("A5"));
        QCOMPARE(h.row(5, 10), (QStringList{"05-01 10:00:01.000", "", "", "", "", "", "", "", "", ""}));
        QCOMPARE(h.row(6, 10), (QStringList{"05-01 10:00:02.000", "4.00", "1-101", "4.00", "1-101", "4.00", "0.00",
                                             "0.00", "0.00", "0.00"}));
        QCOMPARE(h.row(7, 1), QStringList{"R1    结束"});
    }

    // In English every fixed text of the workbook is English with ASCII
    // punctuation (the fixture's own texts are ASCII): sheet names, cover,
    // titles, headers, summaries and segment rows of every section of two unit
    // groups; the names are those of the pages, a quantity inside a phrase in
    // lower case.
    void englishTexts()
    {
        TestSupport::English english;
        QVERIFY(english.loaded());
        Content c;
        c.units = QStringList{"℃", "mV", "℃", "mV"};
        c.values = {{1, 2, 3}, {4, 5, 6}, {2, 3, 4}, {5, 6, 7}};
        c.sections = {true, true, true, true, true};
        c.segments = {{0, 1}, {1, -1}};
        const QString path = QDir().absoluteFilePath("english.xlsx");
        QVERIFY(writeReport(modelOf(c), path));

        const QList<Sheet> read = sheetsOf(layoutOf(path));
        QStringList texts = titles(read);
        for (const Sheet &sheet : read)
            for (const QString &name : sheet.json.value("cells").toObject().keys())
                if (sheet.cell(name).value("v").isString())
                    texts << sheet.text(name).toString();
        QCOMPARE(TestSupport::foreignTexts(texts), QStringList());
        for (const char *text : {"Acquisition Report", "Project name:", "Device model", "Configuration", "Channels",
                                 "1.Data", "2.Temperature by row", "Voltage analysis by channel",
                                 "Max temperature channel", "Lowest mean voltage, channel", "Std. deviation"})
            QVERIFY2(texts.contains(text), text);
    }

    // A report over a project without samples, and without a chart: every
    // sheet with its segment's head and foot, figures left empty.
    void reportWithoutSamples()
    {
        Content c;
        c.units = QStringList{"℃", "mV"};
        c.values = {{}, {}};
        c.sections = {true, true, true, true, true};
        c.chart = QImage();
        const QString path = QDir().absoluteFilePath("empty.xlsx");
        QVERIFY(writeReport(modelOf(c), path));
        const QList<Sheet> read = sheetsOf(layoutOf(path));
        QCOMPARE(read.size(), 6);
        QCOMPARE(read.at(0).json.value("pictures").toArray().size(), 1); // the logo
        QCOMPARE(read.at(1).row(3, 1), QStringList{"R1    开始"});
        QCOMPARE(read.at(1).row(4, 1), QStringList{"R1    结束"});
        QCOMPARE(read.at(2).row(4, 1), QStringList{"R1    结束"});
        const Sheet &vertical = read.at(3);
        QCOMPARE(vertical.row(3, 4), (QStringList{"最小平均温度及通道", "", "", ""}));
        QCOMPARE(vertical.row(10, 3), (QStringList{"1-101", "", ""}));
        QCOMPARE(vertical.row(11, 1), QStringList{"R1    结束"});
    }

    // A path that cannot be written: false, and no file; through the run
    // the chosen file is untouched and nothing is left beside it.
    void unwritablePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing folder") << "missing/r.xlsx";
        QTest::newRow("under a file") << "plain/r.xlsx";
        QTest::newRow("a folder") << "folder";
    }
    void unwritablePath()
    {
        QFETCH(QString, path);
        QFile plain("plain");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir().mkpath("folder"));
        const QStringList before = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        Content c;
        c.units = QStringList{"℃"};
        c.values = {{1, 2}};
        QVERIFY(!writeReport(modelOf(c), QDir().absoluteFilePath(path)));
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(QDir("folder").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // The report run with the program's workbook writer: the workbook in the
    // chosen file, nothing else beside it.
    void reportRun()
    {
        ProjectRecord p = project("P", {"1-101", "1-102"}, {"℃", "℃"}, "2024-05-01 09:00:00", "2024-05-01 09:00:02");
        QVERIFY(Database::openDefault());
        QVERIFY(store(p));
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.000", "1,2"},
                                {"2024-05-01 09:00:01.000", "OL,3"},
                                {"2024-05-01 09:00:02.000", "5,6"}}));
        ReportRun::Job job;
        QVERIFY(selectSampleArrays(job.viewed.samples, "P", 2));
        job.viewed.project = p;
        job.viewed.selection = {true, true};
        job.options.scanInterval = "1";
        job.options.printInterval = "1";
        job.options.format = "Excel";
        QVERIFY(QDir().mkpath("run"));
        const QDir dir("run");
        job.options.path = dir.absoluteFilePath("report.xlsx");
        job.options.segmentCount = "1";
        job.options.segmentStarts = {QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0))};
        job.options.segmentEnds = {QDateTime(QDate(2024, 5, 1), QTime(9, 0, 2))};
        job.options.segmentRemarks = QStringList{"全程"};
        job.options.sections = {true, false, true, false, false};
        job.chart = QImage(100, 60, QImage::Format_RGB32);
        job.decimals = 1;
        job.version = "V1.2.2";
        const auto written = [&] { return dir.entryList(QDir::Files | QDir::Hidden); };
        QCOMPARE(ReportRun::run(job), ReportRun::Result::Written);
        QCOMPARE(written(), QStringList{"report.xlsx"});
        const QList<Sheet> read = sheetsOf(layoutOf(job.options.path));
        QCOMPARE(titles(read), (QStringList{"首页", "工作数据表", "温度竖向分析表"}));
        QCOMPARE(read.at(1).row(5, 3), (QStringList{"05-01 09:00:01.000", "OL", "3.0"}));
        QCOMPARE(read.at(2).row(10, 2), (QStringList{"1-101", "5.0"}));

        job.options.path = dir.absoluteFilePath("missing/report.xlsx");
        QCOMPARE(ReportRun::run(job), ReportRun::Result::Failed);
        QCOMPARE(written(), QStringList{"report.xlsx"});
    }

    // A report that is to stop ends its sheet with false and leaves no file.
    void stopEndsTheReport()
    {
        Content c;
        c.units = QStringList{"℃"};
        c.values = {QVector<double>(5000, 1.0)};
        const ReportModel model = modelOf(c);
        const QString path = QDir().absoluteFilePath("stopped.xlsx");
        VerificationReportExcel writer(path);
        writer.setStopCheck([] { return true; });
        writer.setData(model);
        QVERIFY(writer.writeCover() && writer.writeChart());
        QVERIFY(!writer.writeSheets());
        QVERIFY(!writer.finish(false));
        QVERIFY(!QFile::exists(path));
    }

    // Rows that could not be stored for the package (a full disk) fail the
    // report: a file limit lets the temporary rows of the data sheet grow
    // past it while the packed workbook would still fit.
    void lostRowsFailTheReport()
    {
        Content c;
        c.units = QStringList{"℃"};
        c.values = {QVector<double>(200000, 1.0)};
        const ReportModel model = modelOf(c);
        const QString path = QDir().absoluteFilePath("limited.xlsx");
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous {};
        sigaction(SIGXFSZ, &ignore, &previous);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit saved = limit;
        limit.rlim_cur = 4 << 20;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = writeReport(model, path);
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &previous, nullptr);
        QVERIFY(!written);
        QVERIFY(!QFile::exists(path));
    }

    // Rows beyond a sheet's limit (1,048,576; a small one here, the full one
    // in the benchmark) go on in a further data sheet that starts with the
    // title and the header again.
    void rowsBeyondTheSheet()
    {
        const int sheetRows = 1500;
        const int rows = sheetRows + 1000;
        Content c;
        c.units = QStringList{"℃"};
        QVector<double> v(rows);
        for (int r = 0; r < rows; ++r)
            v[r] = r;
        c.values = {v};
        c.decimals = 0;
        const QString path = QDir().absoluteFilePath("long.xlsx");
        QVERIFY(writeReport(modelOf(c), path, sheetRows));

        const QJsonArray book = sheets(readWorkbook(path, true));
        QCOMPARE(book.size(), 3);
        const QJsonObject first = book.at(1).toObject(), second = book.at(2).toObject();
        QCOMPARE(first.value("title").toString(), QString("工作数据表"));
        QCOMPARE(second.value("title").toString(), QString("工作数据表(2)"));
        // The first sheet: title, header, segment head, then values 0 ...
        QCOMPARE(first.value("count").toInt(), sheetRows);
        QCOMPARE(values(first, 3).mid(0, 2), (QVariantList{"05-01 10:00:00.000", "0"}));
        const int onFirst = sheetRows - 3;
        QCOMPARE(first.value("last").toArray().at(1).toObject().value("v").toString(),
                 QString::number(onFirst - 1));
        QCOMPARE(values(second, 0).first().toString(), QString("工作数据表(2)"));
        QCOMPARE(values(second, 1).mid(0, 2), (QVariantList{"时间", "1-101(℃)"}));
        QCOMPARE(values(second, 2).value(1).toString(), QString::number(onFirst));
        // ... and the second the rest, then the segment's foot.
        QCOMPARE(second.value("count").toInt(), 2 + (rows - onFirst) + 1);
        QCOMPARE(second.value("last").toArray().at(0).toObject().value("v").toString(), QString("R1    结束"));
    }
};

DAQ_TEST_CLASS(TstVerificationReportExcel)
#include "tst_verificationreportexcel.moc"
