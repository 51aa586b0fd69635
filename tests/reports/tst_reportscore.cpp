#include "../store/logcapture.h"
#include "reporttesthelpers.h"
#include "testregistry.h"

#include "reports/reportdata.h"
#include "reports/simpleexport.h"
#include "reports/workbooktext.h"
#include "store/database.h"
#include "store/leftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace ReportTest;

namespace {

const double NaN = std::nan("");

SampleArrays arrays(const QVector<qint64> &times, const QVector<QVector<double>> &values)
{
    SampleArrays a;
    a.times = times;
    a.values = values;
    return a;
}

QStringList names(const QList<ProjectRecord> &projects)
{
    QStringList out;
    for (const ProjectRecord &p : projects)
        out << p.name;
    return out;
}

QStringList leftovers()
{
    return QDir().entryList({"*.part"}, QDir::Files | QDir::Hidden);
}

// An export begun in a child process (export_child), waiting to be killed.
struct ExportChild {
    QProcess process;
    QString part; // its temporary file

    bool start(const QString &target)
    {
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/export_child"), {target});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000))
            return false;
        part = QString::fromLocal8Bit(process.readLine()).trimmed();
        return QFile::exists(part);
    }
    void kill()
    {
        process.kill(); // SIGKILL: nothing of the child runs any more
        process.waitForFinished(10000);
    }
};

} // namespace

class TstReportsCore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // The last stored project comes first; the filter is a value, its "%" and
    // "_" are wildcards and a quote is an ordinary character.
    void projectList_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"F_G", "D%E", "C'x", "B", "A"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("quote") << "'" << QStringList{"C'x"};
        QTest::newRow("percent") << "%" << all;
        QTest::newRow("underscore") << "_" << all;
        QTest::newRow("inner percent") << "D%E" << QStringList{"D%E"};
        QTest::newRow("statement text") << "'; delete from Parameters; --" << QStringList{};
    }
    void projectList()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        for (const char *name : {"A", "B", "C'x", "D%E", "F_G"})
            QVERIFY(store(project(name, {"1-101"}, {"℃"})));
        QList<ProjectRecord> projects;
        QVERIFY(loadProjects(projects, filter));
        QCOMPARE(names(projects), expected);
        QVERIFY(loadProjects(projects, QString()));
        QCOMPARE(projects.size(), 5);
    }

    // Start and End follow the samples when End differs from the last sample's
    // time (to the second); otherwise both stay, even a differing Start.
    void projectTimes()
    {
        const qint64 first = QDateTime(QDate(2024, 5, 1), QTime(9, 0, 1, 500)).toMSecsSinceEpoch();
        const SampleArrays s = arrays({first, first + 60000}, {{1, 2}});
        ProjectRecord p = project("P", {"1-101"}, {"℃"}, "2024-05-01 08:00:00", "2024-05-02 00:00:00");
        QVERIFY(correctProjectTimes(p, s));
        QCOMPARE(p.start, QString("2024-05-01 09:00:01"));
        QCOMPARE(p.end, QString("2024-05-01 09:01:01"));
        p.start = "2024-05-01 08:00:00";
        QVERIFY(!correctProjectTimes(p, s));
        QCOMPARE(p.start, QString("2024-05-01 08:00:00"));
        // A stored time that is no time: the chart's range falls back to the samples.
        const QDateTime fallback = QDateTime::fromMSecsSinceEpoch(first);
        QCOMPARE(projectTime("", fallback), fallback);
        QCOMPARE(projectTime("2024-05-01 08:00:00", fallback), QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
    }

    // Figures over the numbers only (a leading non-number does not seed them),
    // every sample counted; ranges from the channels that have numbers.
    void figuresAndRanges()
    {
        const SampleArrays s =
            arrays({1, 2, 3, 4}, {{NaN, 21.5, 23.0, 22.0}, {NaN, NaN, NaN, NaN}, {5, -5, 10, NaN}});
        const QVector<ChannelFigures> f = channelFigures(s);
        QCOMPARE(f.size(), 3);
        QCOMPARE(f[0].numbers, 3);
        QCOMPARE(f[0].stats.min, 21.5);
        QCOMPARE(f[0].stats.max, 23.0);
        QCOMPARE(f[0].stats.sum, 66.5);
        QCOMPARE(f[0].stats.average, 66.5 / 3);
        QCOMPARE(f[1].numbers, 0);
        QCOMPARE(f[1].stats.average, 0.0);
        QCOMPARE(f[2].stats.average, 10.0 / 3);

        const AxisRanges both = axisRanges(f, {true, true, false});
        QCOMPARE(both.leftMin, 20.5);
        QCOMPARE(both.leftMax, 24.0);
        QCOMPARE(both.rightMin, -6.0);
        QCOMPARE(both.rightMax, 11.0);
        const AxisRanges oneUnit = axisRanges(f, {true, true, true});
        QCOMPARE(oneUnit.leftMin, -6.0);
        QCOMPARE(oneUnit.rightMin, -1.0);
        QCOMPARE(oneUnit.rightMax, 1.0);
        const AxisRanges noNumbers = axisRanges(f, {false, true, false});
        QCOMPARE(noNumbers.leftMin, -1.0);
        QCOMPARE(noNumbers.leftMax, 1.0);
    }

    // Unit groups and counts come from the channels chosen for the report,
    // units compared exactly; the span falls back to the samples.
    void reportOptionsOfAView_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QList<bool>>("selection");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("temperature first") << QStringList{"mV", "℃", "mV"} << QList<bool>{true, true, true}
                                           << QStringList{"℃", "mV"} << QList<int>{1, 2};
        // "V" is in "mV", yet the groups are told apart exactly.
        QTest::newRow("mV and V") << QStringList{"mV", "V", "V"} << QList<bool>{true, true, true}
                                  << QStringList{"mV", "V"} << QList<int>{1, 2};
        QTest::newRow("Pa and KPa") << QStringList{"KPa", "Pa"} << QList<bool>{true, true}
                                    << QStringList{"KPa", "Pa"} << QList<int>{1, 1};
        // The unchecked temperature channels leave one group, of the checked unit.
        QTest::newRow("temperature unchecked") << QStringList{"℃", "℃", "mV"} << QList<bool>{false, false, true}
                                               << QStringList{"mV", ""} << QList<int>{1, 0};
        QTest::newRow("nothing checked") << QStringList{"℃"} << QList<bool>{false} << QStringList{"", ""}
                                         << QList<int>{0, 0};
    }
    void reportOptionsOfAView()
    {
        QFETCH(QStringList, units);
        QFETCH(QList<bool>, selection);
        QFETCH(QStringList, groups);
        QFETCH(QList<int>, counts);
        ReportOptions o;
        o.segmentCount = "4";
        ViewedProject v;
        QStringList ids;
        for (int k = 0; k < units.size(); ++k)
            ids << QString("1-10%1").arg(k);
        v.project = project("P", ids, units);
        v.project.interval = "0.5";
        v.selection = selection;
        prepareReportOptions(o, v);
        QCOMPARE((QStringList{o.unitGroup1, o.unitGroup2}), groups);
        QCOMPARE((QList<int>{o.unitGroup1Count, o.unitGroup2Count}), counts);
        QCOMPARE(o.scanInterval, QString("0.5"));
        QCOMPARE(o.segmentCount, QString("1"));
        QCOMPARE(o.acquisitionStart, QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
        QCOMPARE(o.acquisitionEnd, QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    }

    void workbookNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "/tmp/a" << "/tmp/a.xlsx";
        QTest::newRow("old suffix") << "/tmp/a.xls" << "/tmp/a.xls.xlsx";
        QTest::newRow("upper case") << "/tmp/a.XLSX" << "/tmp/a.XLSX";
    }
    void workbookNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(SimpleExport::workbookPath(chosen), written);
    }

    // Checked columns only, "0." followed by the accuracy's zeros, a non-number
    // as its text, a missing value as an empty cell, the stored time text.
    void simpleExport_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("format");
        QTest::newRow("0 decimals") << 0 << "0.";
        QTest::newRow("3 decimals") << 3 << "0.000";
    }
    void simpleExport()
    {
        QFETCH(int, decimals);
        QFETCH(QString, format);
        const ProjectRecord p = project("P", {"1-101", "1-102", "2-1"}, {"℃", "℃", "mV"});
        QVERIFY(store(p));
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.250", "21.5,22,1.25"},
                                {"2024-05-01 09:00:01.250", "OL,22.5,-3"},
                                {"2024-05-01 09:00:02.250", "23"}}));
        QVERIFY(storeRows("Other", {{"2024-05-01 09:00:00.000", "9,9,9"}}));
        SimpleExport::Request r{p, {true, false, true}, decimals, QDir().absoluteFilePath("out.xlsx")};
        QCOMPARE(SimpleExport::write(r), SimpleExport::Result::Written);

        const QJsonArray book = sheets(readWorkbook(r.path));
        QCOMPARE(book.size(), 1);
        const QJsonObject sheet = book.at(0).toObject();
        QCOMPARE(sheet.value("count").toInt(), 4);
        QCOMPARE(values(sheet, 0), (QVariantList{"时间", "1-101(℃)", "2-1(mV)"}));
        QCOMPARE(values(sheet, 1), (QVariantList{"2024-05-01 09:00:00.250", 21.5, 1.25}));
        QCOMPARE(values(sheet, 2), (QVariantList{"2024-05-01 09:00:01.250", "OL", -3}));
        QCOMPARE(values(sheet, 3), (QVariantList{"2024-05-01 09:00:02.250", 23, QVariant::fromValue(nullptr)}));
        const QJsonArray number = sheet.value("first").toArray().at(1).toArray();
        QCOMPARE(number.at(1).toObject().value("t").toString(), QString("n"));
        QCOMPARE(number.at(1).toObject().value("f").toString(), format);
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(sheet.value("first").toArray().at(row).toArray().at(c).toObject().value("h").toString(),
                         QString("center"));
        // Column A 25 wide, the columns of all three channels 12 (the library adds its padding).
        const QJsonArray widths = sheet.value("widths").toArray();
        QCOMPARE(widths.size(), 2);
        QCOMPARE(widths.at(0).toArray().at(0).toInt(), 1);
        QVERIFY(qAbs(widths.at(0).toArray().at(2).toDouble() - 25.71) < 0.01);
        QCOMPARE(widths.at(1).toArray().at(0).toInt(), 2);
        QCOMPARE(widths.at(1).toArray().at(1).toInt(), 4);
        QVERIFY(qAbs(widths.at(1).toArray().at(2).toDouble() - 12.71) < 0.01);
        QVERIFY(leftovers().isEmpty());
    }

    // Texts only a restored or foreign database holds: sample texts that are
    // not UTF-8, control characters in units and values, a value longer than a
    // cell holds. The workbook is well-formed and reads back: bytes that are
    // not UTF-8 read U+FFFD, control characters are gone, and the long value
    // is cut to the cell limit with a mark, which the log tells.
    void hostileTextsStillMakeAWorkbook()
    {
        const ProjectRecord p = project("P", {"1-101", "1-102"}, {"\x01℃\x1f", "mV\x0b"});
        QVERIFY(store(p));
        const QByteArray tooLong(40000, 'x');
        QVERIFY(storeRawRows("P", {{"2024-05-01 09:00:00.000", "OL\xff\xfe,1.5"},
                                   {"2024-05-01 09:00:01.000", "E\x01\x02r,2"},
                                   {"2024-05-01 09:00:02.000\x07", tooLong + ",3"}}));
        LogCapture log;
        SimpleExport::Request r{p, {true, true}, 1, QDir().absoluteFilePath("hostile.xlsx")};
        QCOMPARE(SimpleExport::write(r), SimpleExport::Result::Written);
        QCOMPARE(malformedParts(r.path), QStringList());

        const QJsonObject sheet = sheets(readWorkbook(r.path)).at(0).toObject();
        QCOMPARE(values(sheet, 0), (QVariantList{"时间", "1-101(℃)", "1-102(mV)"}));
        QCOMPARE(values(sheet, 1), (QVariantList{"2024-05-01 09:00:00.000", "OL\uFFFD\uFFFD", 1.5}));
        QCOMPARE(values(sheet, 2), (QVariantList{"2024-05-01 09:00:01.000", "Er", 2}));
        const QVariantList last = values(sheet, 3);
        QCOMPARE(last.value(0), QVariant("2024-05-01 09:00:02.000"));
        QCOMPARE(last.value(1).toString(), QString(WorkbookText::CellLimit - 1, 'x') + "\u2026");
        QCOMPARE(last.value(2), QVariant(3));
        QCOMPARE(log.lines().filter("已截断").size(), 1);
        QVERIFY(leftovers().isEmpty());
    }

    // A sheet holds 1,048,576 rows (a few here, all in the benchmark): the
    // samples go on in a second sheet with its own header row.
    void longProjectOverTwoSheets()
    {
        const int sheetRows = 1000;
        const int n = 1050;
        const ProjectRecord p = project("Long", {"1-101"}, {"℃"});
        QVERIFY(store(p));
        QVERIFY(storeCountingRows("Long", n));
        SimpleExport::Request r{p, {true}, 0, QDir().absoluteFilePath("long.xlsx"), sheetRows};
        QCOMPARE(SimpleExport::write(r), SimpleExport::Result::Written);

        const QJsonArray book = sheets(readWorkbook(r.path, true));
        QCOMPARE(book.size(), 2);
        const QJsonObject first = book.at(0).toObject(), second = book.at(1).toObject();
        QCOMPARE(first.value("count").toInt(), sheetRows);
        QCOMPARE(second.value("count").toInt(), n - (sheetRows - 1) + 1);
        for (const QJsonObject &sheet : {first, second})
            QCOMPARE(values(sheet, 0), (QVariantList{"时间", "1-101(℃)"}));
        QCOMPARE(values(first, 1), (QVariantList{"2024-01-01 00:00:00.000", 0}));
        const int lastOfFirst = sheetRows - 2;
        QCOMPARE(first.value("last").toArray().at(1).toObject().value("v").toInt(), lastOfFirst);
        QCOMPARE(values(second, 1).value(1).toInt(), lastOfFirst + 1);
        QCOMPARE(second.value("last").toArray().at(1).toObject().value("v").toInt(), n - 1);
    }

    // Rows the library could not keep for the package (a full disk) fail the
    // export: a file limit lets the sheet's temporary rows grow past it while
    // the packed workbook would still fit.
    void lostRowsFailTheExport()
    {
        const ProjectRecord p = project("Big", {"1-101"}, {"℃"});
        QVERIFY(store(p));
        QVERIFY(storeCountingRows("Big", 200000));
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
        const SimpleExport::Result result = SimpleExport::write({p, {true}, 0, path});
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &previous, nullptr);
        QCOMPARE(result, SimpleExport::Result::WriteFailed);
        QVERIFY(!QFile::exists(path));
        QVERIFY(leftovers().isEmpty());
    }

    // An export killed part-way leaves its temporary file, named with its
    // process's id. The next export into that folder removes it, and so does
    // the next start for every folder that a process that has ended exported
    // into; the temporary file of an export that still runs stays.
    void killedExportsLeaveNothingForLong()
    {
        const QString folder = QDir().absoluteFilePath("exports");
        QVERIFY(QDir().mkpath(folder));
        ExportChild killed, running;
        QVERIFY(killed.start(folder + "/a.xlsx"));
        QVERIFY(running.start(folder + "/b.pdf"));
        QVERIFY(QFileInfo(killed.part).fileName().startsWith(".a.xlsx." + QString::number(killed.process.processId()) + "-"));
        QVERIFY(QFileInfo(killed.part).fileName().endsWith(".part"));
        killed.kill();
        QVERIFY(QFile::exists(killed.part));
        // A user's file named much like one, without a process id, is none of ours.
        QFile notes(folder + "/.c.xlsx.3fa9c0d2.part");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();

        const ProjectRecord p = project("P", {"1-101"}, {"℃"});
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.000", "1"}}));
        QCOMPARE(SimpleExport::write({p, {true}, 2, folder + "/d.xlsx"}), SimpleExport::Result::Written);
        QVERIFY(!QFile::exists(killed.part));
        QVERIFY(notes.exists());
        QVERIFY(QFile::exists(running.part));

        running.kill();
        Leftovers::removeStaleExportsAtStartUp();
        QVERIFY(!QFile::exists(running.part));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{".c.xlsx.3fa9c0d2.part", "d.xlsx"}));
        // The lists of folders of the processes that ended are gone with them.
        QCOMPARE(QDir().entryList({".export-folders-*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // The clean-up removes only what an export of this program left: a file
    // named exactly as its temporary files are (hidden, the target's name, the
    // process id, 16 lower-case hexadecimal digits, ".part"), of a process that
    // has ended, in a folder that process noted in its list. Anything else
    // stays, however much it looks like one: before an export into the folder
    // and at the next start alike. %1 stands for the id of a process that has
    // ended, %2 for one that runs.
    void cleanUpRemovesOnlyOurLeftovers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("noted"); // the writer's list names the folder
        QTest::addColumn<bool>("removed");
        const QString hex = QStringLiteral("0123456789abcdef");
        QTest::newRow("notes") << ".notes.1.part" << true << false;
        QTest::newRow("thesis") << ".thesis.docx.2024.part" << true << false;
        QTest::newRow("data") << ".data.csv.cafe.part" << true << false;
        QTest::newRow("without a process id") << ".a.xlsx." + hex + ".part" << true << false;
        QTest::newRow("short random part") << ".a.xlsx.%1-3fa9c0d2.part" << true << false;
        QTest::newRow("17 digits") << ".a.xlsx.%1-" + hex + "0.part" << true << false;
        QTest::newRow("upper-case digits") << ".a.xlsx.%1-" + hex.toUpper() + ".part" << true << false;
        QTest::newRow("not hidden") << "a.xlsx.%1-" + hex + ".part" << true << false;
        QTest::newRow("no target name") << "..%1-" + hex + ".part" << true << false;
        QTest::newRow("another ending") << ".a.xlsx.%1-" + hex + ".part.bak" << true << false;
        QTest::newRow("process id with a leading zero") << ".a.xlsx.0%1-" + hex + ".part" << true << false;
        QTest::newRow("process id 0") << ".a.xlsx.0-" + hex + ".part" << true << false;
        QTest::newRow("process id not decimal") << ".a.xlsx.%1a-" + hex + ".part" << true << false;
        QTest::newRow("process that runs") << ".a.xlsx.%2-" + hex + ".part" << true << false;
        QTest::newRow("folder not noted") << ".a.xlsx.%1-" + hex + ".part" << false << false;
        QTest::newRow("left over") << ".a.xlsx.%1-" + hex + ".part" << true << true;
        QTest::newRow("left over, target with dots and spaces")
            << ".report 2024.v2.pdf.%1-" + hex + ".part" << true << true;
    }
    void cleanUpRemovesOnlyOurLeftovers()
    {
        QFETCH(QString, name);
        QFETCH(bool, noted);
        QFETCH(bool, removed);
        QProcess ended, running;
        ended.start("true", QStringList());
        QVERIFY(ended.waitForStarted());
        const qint64 endedId = ended.processId();
        QVERIFY(ended.waitForFinished());
        running.start("sleep", {"30"});
        QVERIFY(running.waitForStarted());
        const qint64 runningId = running.processId();
        const QString folder = QDir().absoluteFilePath("sweep");
        QVERIFY(QDir().mkpath(folder));
        const QString path =
            folder + '/' + QString(name).replace("%1", QString::number(endedId)).replace("%2", QString::number(runningId));
        const QString list = QFileInfo(Database::path()).absolutePath() + "/.export-folders-";
        for (const qint64 pid : {endedId, runningId}) {
            QFile f(list + QString::number(pid));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(noted ? folder.toUtf8() + '\n' : QByteArray("/elsewhere\n"));
        }

        for (const bool atStartUp : {false, true}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("kept") == 4);
            file.close();
            if (atStartUp)
                Leftovers::removeStaleExportsAtStartUp();
            else
                Leftovers::removeStaleExports(folder);
            QVERIFY2(QFile::exists(path) != removed, qPrintable(path + (atStartUp ? " at start-up" : "")));
            QFile::remove(path);
        }
        running.kill();
        running.waitForFinished();
        QFile::remove(list + QString::number(runningId));
    }

    // A failed or cancelled export leaves an existing file as it was and no
    // half-written file behind.
    void failedExportsLeaveNoFile()
    {
        const ProjectRecord p = project("P", {"1-101"}, {"℃"});
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.000", "1"}}));
        const QString path = QDir().absoluteFilePath("kept.xlsx");
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("earlier export");
        kept.close();

        QCOMPARE(SimpleExport::write({p, {true}, 2, path}, QString(), [] { return true; }),
                 SimpleExport::Result::Cancelled);
        QCOMPARE(SimpleExport::write({p, {true}, 2, QDir().absoluteFilePath("missing/x.xlsx")}),
                 SimpleExport::Result::WriteFailed);
        QSqlQuery q;
        QVERIFY(q.exec("drop table ParametersData"));
        QCOMPARE(SimpleExport::write({p, {true}, 2, path}), SimpleExport::Result::QueryFailed);

        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier export"));
        QVERIFY(leftovers().isEmpty());
    }
};

DAQ_TEST_CLASS(TstReportsCore)
#include "tst_reportscore.moc"
