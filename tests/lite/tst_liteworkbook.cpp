#include "englishtext.h"
#include "testregistry.h"
#include "tests/reports/reporttesthelpers.h"

#include "lite/liteworkbook.h"
#include "reports/workbooktext.h"
#include "store/database.h"

#include <QDir>
#include <QTest>

using namespace ReportTest;

namespace {

QDateTime at(const QString &text) { return QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss.zzz"); }

// The time texts of the data rows (row 10 on) of a sheet read with enough first rows.
QStringList dataTimes(const QJsonObject &sheet)
{
    QStringList out;
    const QJsonArray rows = sheet.value("first").toArray();
    for (int r = LiteWorkbook::HeadingRows; r < rows.size(); ++r)
        out << rows.at(r).toArray().at(0).toObject().value("v").toString();
    return out;
}

// Project "P": three devices, five channels in two units.
ProjectRecord projectP()
{
    ProjectRecord p = project("P", {"1-101", "1-102", "1-103", "2-1", "3-1"}, {"℃", "℃", "℃", "mV", "%RH"});
    p.deviceNumbers = QStringList{"1", "2", "3"};
    p.deviceModels = QStringList{"1586A", "M450", "K60"};
    p.serialNumbers = QStringList{"SN-1", "SN-2", "SN-3"};
    p.signalModes = QStringList{"网络", "串口", "蓝牙"};
    p.ipComs = QStringList{"127.0.0.1", "/dev/ttyUSB0", "BLE-1"};
    p.portBaudRates = QStringList{"3490", "9600", "0"};
    p.channelConfigs = QStringList{"", "", ""};
    p.interval = "2.5";
    return p;
}

} // namespace

class TstLiteWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // The heading with its merges, the titles of the checked channels in row 9,
    // the samples from row 10 by value position, the column widths and formats.
    void layout_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("format");
        QTest::newRow("2 decimals") << 2 << "0.00";
        QTest::newRow("0 decimals") << 0 << "0.";
    }
    void layout()
    {
        QFETCH(int, decimals);
        QFETCH(QString, format);
        const ProjectRecord p = projectP();
        QVERIFY(store(p));
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.250", "21.5,22,23.25,1.5,40"},
                                {"2024-05-01 09:00:01.250", "OL,22.5,23,-3,41"},
                                {"2024-05-01 09:00:02.250", "24,25"}}));
        QVERIFY(storeRows("Other", {{"2024-05-01 09:00:00.000", "9,9,9,9,9"}}));
        const QString path = QDir().absoluteFilePath("p.xlsx");
        LiteWorkbook book({p, {true, false, true, false, true}, decimals, path});
        QCOMPARE(book.write(), SimpleExport::Result::Written);

        const QJsonArray read = sheets(readWorkbook(path, false, 12));
        QCOMPARE(read.size(), 1);
        const QJsonObject sheet = read.at(0).toObject();
        QCOMPARE(sheet.value("count").toInt(), 12);
        const QList<QVariantList> heading = {
            {"项目名称:", "P"},
            {"设备型号：", "1586A,M450,K60"},
            {"设备序列号：", "SN-1;SN-2;SN-3"},
            {"通讯方式：", "网络,串口,蓝牙"},
            {"IP/COM：", "127.0.0.1,/dev/ttyUSB0,BLE-1"},
            {"Port/BaudRate：", "3490,9600,0"},
            {"扫描间隔：", "2.5s"},
        };
        for (int r = 0; r < heading.size(); ++r)
            QCOMPARE(rowCells(sheet, r), heading.at(r));
        QVERIFY(rowCells(sheet, 7).isEmpty());
        QCOMPARE(rowCells(sheet, 8), (QVariantList{"时间", "1-101(℃)", "1-103(℃)", "3-1(%RH)"}));
        QCOMPARE(rowCells(sheet, 9), (QVariantList{"2024-05-01 09:00:00.250", 21.5, 23.25, 40}));
        QCOMPARE(rowCells(sheet, 10), (QVariantList{"2024-05-01 09:00:01.250", "OL", 23, 41}));
        // A short sample fills the columns of the checked channels it has values for.
        QCOMPARE(rowCells(sheet, 11), (QVariantList{"2024-05-01 09:00:02.250", 24}));

        QStringList merged;
        for (int r = 1; r <= 7; ++r)
            merged << QString("B%1:D%1").arg(r);
        QCOMPARE(sheet.value("merged").toVariant().toStringList(), merged);
        const QJsonArray rows = sheet.value("first").toArray();
        const QJsonObject number = rows.at(9).toArray().at(1).toObject();
        QCOMPARE(number.value("t").toString(), QString("n"));
        QCOMPARE(number.value("f").toString(), format);
        QCOMPARE(number.value("h").toString(), QString("center"));
        QCOMPARE(rows.at(9).toArray().at(0).toObject().value("h").toString(), QString("center"));
        QCOMPARE(rows.at(0).toArray().at(1).toObject().value("h").toString(), QString("center"));

        // Column A 25 wide and centred; the columns of all five channels 12 wide
        // with the number format (the library adds its padding to the widths).
        const QJsonArray widths = sheet.value("widths").toArray();
        QCOMPARE(widths.size(), 2);
        const QJsonArray a = widths.at(0).toArray(), channels = widths.at(1).toArray();
        QCOMPARE(a.at(0).toInt(), 1);
        QVERIFY(qAbs(a.at(2).toDouble() - 25.71) < 0.01);
        QCOMPARE(a.at(4).toString(), QString("center"));
        QCOMPARE(channels.at(0).toInt(), 2);
        QCOMPARE(channels.at(1).toInt(), 6);
        QVERIFY(qAbs(channels.at(2).toDouble() - 12.71) < 0.01);
        QCOMPARE(channels.at(3).toString(), format);
        QCOMPARE(channels.at(4).toString(), QString("center"));
    }

    // In English the heading and the titles are English with ASCII
    // punctuation: the labels as the report page writes them, the connection
    // types as the device page shows them.
    void english()
    {
        TestSupport::English english;
        QVERIFY(english.loaded());
        const ProjectRecord p = projectP();
        QVERIFY(store(p));
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.250", "21.5,22,23.25,1.5,40"}}));
        const QString path = QDir().absoluteFilePath("p.xlsx");
        QCOMPARE(LiteWorkbook({p, {true, true, true, true, true}, 2, path}).write(), SimpleExport::Result::Written);

        const QJsonObject sheet = sheets(readWorkbook(path, false, 12)).at(0).toObject();
        const QList<QVariantList> heading = {
            {"Project name:", "P"},
            {"Device model:", "1586A,M450,K60"},
            {"Serial number:", "SN-1;SN-2;SN-3"},
            {"Connection:", "Network,Serial port,Bluetooth"},
            {"IP/COM:", "127.0.0.1,/dev/ttyUSB0,BLE-1"},
            {"Port/Baud rate:", "3490,9600,0"},
            {"Scan interval:", "2.5s"},
        };
        QStringList texts;
        for (int r = 0; r < heading.size(); ++r) {
            QCOMPARE(rowCells(sheet, r), heading.at(r));
            texts << rowCells(sheet, r).value(0).toString() << rowCells(sheet, r).value(1).toString();
        }
        QCOMPARE(rowCells(sheet, 8).value(0).toString(), QString("Time"));
        for (const QVariant &title : rowCells(sheet, 8))
            texts << title.toString();
        QCOMPARE(TestSupport::foreignTexts(texts), QStringList());
    }

    // A range ends at the end of its last second; a sample before it is
    // skipped, the first one after it ends the export; its first sample is in
    // row 10.
    void range_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("times");
        const QString day = "2024-05-01 ";
        QTest::newRow("first to last second") << "09:00:00.000" << "09:00:03.000"
                                              << QStringList{"00.000", "00.500", "01.250", "01.999", "02.000", "03.000"};
        QTest::newRow("one second") << "09:00:01.000" << "09:00:01.000" << QStringList{"01.250", "01.999"};
        QTest::newRow("milliseconds of the edits ignored")
            << "09:00:01.700" << "09:00:02.300" << QStringList{"01.250", "01.999", "02.000"};
        QTest::newRow("inside") << "09:00:01.000" << "09:00:02.000" << QStringList{"01.250", "01.999", "02.000"};
        QTest::newRow("before every sample") << "08:00:00.000" << "08:59:59.000" << QStringList{};
        QTest::newRow("after every sample") << "09:00:05.000" << "09:00:09.000" << QStringList{};
    }
    void range()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, times);
        const ProjectRecord p = project("R", {"1-101"}, {"℃"});
        QVERIFY(store(p));
        // In stored order: a time that cannot be read, six samples, then one
        // back inside the range after a later one (not exported).
        QVERIFY(storeRows("R", {{"not a time", "0"},
                                {"2024-05-01 09:00:00.000", "1"},
                                {"2024-05-01 09:00:00.500", "2"},
                                {"2024-05-01 09:00:01.250", "3"},
                                {"2024-05-01 09:00:01.999", "4"},
                                {"2024-05-01 09:00:02.000", "5"},
                                {"2024-05-01 09:00:03.000", "6"},
                                {"2024-05-01 09:00:04.000", "7"},
                                {"2024-05-01 09:00:01.500", "8"}}));
        const QString path = QDir().absoluteFilePath("r.xlsx");
        LiteWorkbook book({p, {true}, 2, path}, at("2024-05-01 " + from), at("2024-05-01 " + to));
        QCOMPARE(book.write(), SimpleExport::Result::Written);
        const QJsonObject sheet = sheets(readWorkbook(path, false, 20)).at(0).toObject();
        QStringList expected;
        for (const QString &t : times)
            expected << "2024-05-01 09:00:" + t;
        QCOMPARE(dataTimes(sheet), expected);
        QCOMPARE(rowCells(sheet, 8), (QVariantList{"时间", "1-101(℃)"}));
    }

    // Without a range every stored sample goes in, in stored order; a file
    // already there is replaced.
    void everySample()
    {
        const ProjectRecord p = project("A", {"1-101"}, {"℃"});
        QVERIFY(store(p));
        QVERIFY(storeRows("A", {{"2024-05-01 09:00:02.000", "1"}, {"not a time", "2"}, {"2024-05-01 09:00:01.000", "3"}}));
        const QString path = QDir().absoluteFilePath("a.xlsx");
        QCOMPARE(LiteWorkbook({p, {true}, 2, path}).write(), SimpleExport::Result::Written);
        QCOMPARE(dataTimes(sheets(readWorkbook(path, false, 20)).at(0).toObject()),
                 (QStringList{"2024-05-01 09:00:02.000", "not a time", "2024-05-01 09:00:01.000"}));

        // A project without samples: the heading and the titles only.
        const ProjectRecord empty = project("E", {"1-101"}, {"℃"});
        QVERIFY(store(empty));
        QCOMPARE(LiteWorkbook({empty, {true}, 2, path}).write(), SimpleExport::Result::Written);
        const QJsonObject sheet = sheets(readWorkbook(path, false, 20)).at(0).toObject();
        QCOMPARE(sheet.value("count").toInt(), LiteWorkbook::HeadingRows);
        QCOMPARE(rowCells(sheet, 8), (QVariantList{"时间", "1-101(℃)"}));
    }

    // Texts only a restored or foreign database holds: a project name longer
    // than a cell holds fills its cell cut to the limit with a mark (never an
    // empty cell); control characters in the heading and titles are dropped and
    // sample texts that are not UTF-8 read U+FFFD; every part is well-formed.
    void hostileTexts()
    {
        ProjectRecord p = projectP();
        p.name = "N\x02" + QString(40000, 'n');
        p.deviceModels[0] = "1586A\x1b";
        p.channelUnits[0] = "℃\x01";
        QVERIFY(store(p));
        QVERIFY(storeRawRows(p.name, {{"2024-05-01 09:00:00.250", "\xc3(,22,23,1.5,40"}}));
        const QString path = QDir().absoluteFilePath("hostile.xlsx");
        QCOMPARE(LiteWorkbook({p, {true, false, false, false, true}, 2, path}).write(), SimpleExport::Result::Written);
        QCOMPARE(malformedParts(path), QStringList());

        const QJsonObject sheet = sheets(readWorkbook(path, false, 10)).at(0).toObject();
        const QString name = rowCells(sheet, 0).value(1).toString();
        QCOMPARE(name.size(), WorkbookText::CellLimit);
        QCOMPARE(name, "N" + QString(WorkbookText::CellLimit - 2, 'n') + "\u2026");
        QCOMPARE(rowCells(sheet, 1), (QVariantList{"设备型号：", "1586A,M450,K60"}));
        QCOMPARE(rowCells(sheet, 8), (QVariantList{"时间", "1-101(℃)", "3-1(%RH)"}));
        QCOMPARE(rowCells(sheet, 9), (QVariantList{"2024-05-01 09:00:00.250", "\uFFFD(", 40}));
    }

    // A full sheet goes on in the next one, which repeats rows 1 to 9 (a sheet
    // of 1,048,576 rows in the program, of a few here, a full one in the benchmark).
    void furtherSheetsRepeatTheHeading()
    {
        const int sheetRows = 200;
        const int perSheet = sheetRows - LiteWorkbook::HeadingRows;
        const int n = perSheet + 2;
        const ProjectRecord p = project("Long", {"1-101"}, {"℃"});
        QVERIFY(store(p));
        QVERIFY(storeCountingRows("Long", n));
        const QString path = QDir().absoluteFilePath("long.xlsx");
        QCOMPARE(LiteWorkbook({p, {true}, 0, path, sheetRows}).write(), SimpleExport::Result::Written);

        const QJsonArray book = sheets(readWorkbook(path, true, 11));
        QCOMPARE(book.size(), 2);
        const QJsonObject first = book.at(0).toObject(), second = book.at(1).toObject();
        QCOMPARE(first.value("count").toInt(), sheetRows);
        QCOMPARE(second.value("count").toInt(), LiteWorkbook::HeadingRows + 2);
        for (const QJsonObject &sheet : {first, second}) {
            QCOMPARE(rowCells(sheet, 0), (QVariantList{"项目名称:", "Long"}));
            QCOMPARE(rowCells(sheet, 6), (QVariantList{"扫描间隔：", "1s"}));
            QCOMPARE(rowCells(sheet, 8), (QVariantList{"时间", "1-101(℃)"}));
        }
        QCOMPARE(rowCells(first, 9), (QVariantList{"2024-01-01 00:00:00.000", 0}));
        QCOMPARE(first.value("last").toArray().at(1).toObject().value("v").toInt(), perSheet - 1);
        QCOMPARE(values(second, 9).value(1).toInt(), perSheet);
        QCOMPARE(values(second, 10).value(1).toInt(), perSheet + 1);
    }
};

DAQ_TEST_CLASS(TstLiteWorkbook)
#include "tst_liteworkbook.moc"
