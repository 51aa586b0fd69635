/*
 * Exercises the report path from stored samples to a written file: segment row lookup, per-channel
 * and per-row figures, number and time texts, unit groups, interval thinning and ReportRun::run
 * driving a writer. The helpers in the anonymous namespace build ReportModel objects from
 * in-memory columns at fixed clock times. storeAndView and jobOf put a project into the test
 * database and wrap it in a ReportRun::Job. Each slot starts with init opening a freshly installed
 * database and ends with cleanup closing every connection, so stored rows never carry over between
 * slots. The run tests compare the steps, path and model that a StandInWriters log records.
 */
#include "reporttesthelpers.h"
#include "standinwriter.h"
#include "fixtures.h"
#include "testregistry.h"

#include "reports/reportdata.h"
#include "reports/reportmodel.h"
#include "reports/reportrun.h"
#include "store/database.h"
#include "store/samplearrays.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

using namespace ReportTest;

namespace {

// A value that is no number; the model leaves such values out of counts and figures.
const double NaN = std::nan("");

// Every fixture time falls on the same local day, so only the hour, minute, second and millisecond
// vary.
QDateTime clock(int h, int m, int s, int ms = 0) { return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms)); }
// Epoch milliseconds of that clock time, the unit of sample times; ms(10, 0, 1) is exactly 1000
// more than ms(10, 0, 0).
qint64 ms(int h, int m, int s, int milli = 0) { return clock(h, m, s, milli).toMSecsSinceEpoch(); }

// Samples at 10:00:00 + offsets (seconds).
QVector<qint64> timesAt(const QList<int> &offsets)
{
    // Offsets {0, 10, 20} give 10:00:00, 10:00:10 and 10:00:20 as epoch milliseconds.
    QVector<qint64> t;
    for (const int s : offsets)
        t << ms(10, 0, 0) + s * 1000;
    return t;
}

// A model of one segment over every row; `values` one list per channel.
ReportModel modelOf(const QStringList &units, const QVector<QVector<double>> &values, int decimals = 2)
{
    ReportData d;
    d.decimals = decimals;
    // Channel k gets id 1-(101+k), so the fourth channel is 1-104, as the summary checks expect.
    QStringList ids;
    for (int k = 0; k < units.size(); ++k)
        ids << QString("1-%1").arg(101 + k);
    d.project = project("P", ids, units);
    d.samples.values = values;
    // One row per second, sized by the first channel's column; with no channels values.value(0) is
    // empty and there are no rows.
    QList<int> offsets;
    for (int r = 0; r < values.value(0).size(); ++r)
        offsets << r;
    d.samples.times = timesAt(offsets);
    // A single segment from the first row's time to the last row's: three rows give 10:00:00 to
    // 10:00:02, covering every row.
    d.segmentStarts = {clock(10, 0, 0)};
    d.segmentEnds = {clock(10, 0, 0).addSecs(values.value(0).size() - 1)};
    d.segmentRemarks = QStringList{"R"};
    return ReportModel(d);
}

// Inclusive row span of a segment, compared with QCOMPARE.
struct Range {
    int first, last;
    bool operator==(const Range &o) const { return first == o.first && last == o.last; }
};

// Lets a failing QCOMPARE of Range print it as first..last; QTest frees the returned heap string,
// hence qstrdup.
char *toString(const Range &r) { return qstrdup(qPrintable(QString("%1..%2").arg(r.first).arg(r.last))); }

QList<Range> rangesOf(const QList<ReportSegment> &segments)
{
    QList<Range> out;
    for (const ReportSegment &s : segments)
        out << Range{s.firstRow, s.lastRow};
    return out;
}

// n null strings; QString() compares equal to "", so these stand for rows of absent figures.
QStringList blanks(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString();
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

// Registers QList<Range> so it can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Range>)

class TstReportRun : public QObject
{
    Q_OBJECT

    // Project "P" stored with four channels and these rows; the viewed samples
    // as the page reads them.
    ViewedProject storeAndView(const QList<QPair<QString, QString>> &rows, const QList<bool> &selection)
    {
        ViewedProject v;
        // Four channels, two per unit; the stored span 09:00:00 to 09:00:05 covers the rows the
        // run tests store.
        v.project = project("P", {"1-101", "1-102", "2-1", "2-2"}, {"℃", "℃", "mV", "mV"}, "2024-05-01 09:00:00",
                            "2024-05-01 09:00:05");
        // QVERIFY returns from the enclosing function on failure, so it needs a void lambda here;
        // after a failure the caller goes on with a partly filled view, but the slot is already
        // marked failed.
        [&] {
            QVERIFY(store(v.project));
            QVERIFY(storeRows("P", rows));
            // Reads the stored rows back for all four channels, the same way the page reads them.
            QVERIFY(selectSampleArrays(v.samples, "P", 4));
        }();
        v.selection = selection;
        return v;
    }

    ReportRun::Job jobOf(const ViewedProject &v, const QString &format, const QString &print = "1")
    {
        ReportRun::Job job;
        job.viewed = v;
        job.options.scanInterval = v.project.interval;
        job.options.printInterval = print;
        job.options.format = format;
        // PDF writes r.pdf and any other format writes r.xlsx, both in the working directory.
        job.options.path = QDir().absoluteFilePath(format == "PDF" ? "r.pdf" : "r.xlsx");
        // One segment over 09:00:00 to 09:00:05, the span of the stored rows.
        job.options.segmentCount = "1";
        job.options.segmentStarts = {clock(9, 0, 0)};
        job.options.segmentEnds = {clock(9, 0, 5)};
        job.options.segmentRemarks = {"全程"};
        // runDrivesTheWriter reads these flags back through hasSection.
        job.options.sections = {true, false, true, false, false};
        // A solid 40x30 image; the run must pass it to the model with its size unchanged.
        job.chart = QImage(40, 30, QImage::Format_ARGB32);
        job.chart.fill(Qt::red);
        // One decimal, so stored numbers print as, for example, "4.0".
        job.decimals = 1;
        job.version = "V1.2.2";
        return job;
    }

private slots:
    void init()
    {
        // Every slot starts from an installed database, so rows stored by one slot never reach
        // another.
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // A segment runs from the first row at or after its start to the first
    // row at or after its end (compared in milliseconds).
    void segmentRanges_data()
    {
        QTest::addColumn<QList<int>>("samples"); // seconds after 10:00:00
        QTest::addColumn<QList<int>>("bounds");  // start, end, start, end ... (ms after 10:00:00)
        QTest::addColumn<QList<Range>>("expected");
        // Start 5000 ms finds row 1 (at 10 s) and end 15000 ms finds row 2 (at 20 s), so the row
        // at or after the end is included.
        QTest::newRow("end row included") << QList<int>{0, 10, 20} << QList<int>{5000, 15000}
                                          << QList<Range>{{1, 2}};
        // The boundary 10000 ms ends the first segment and starts the second, so row 1 belongs to
        // both.
        QTest::newRow("shared boundary") << QList<int>{0, 10, 20} << QList<int>{0, 10000, 10000, 20000}
                                         << QList<Range>{{0, 1}, {1, 2}};
        // No row is at or after 25000 ms, yet the second segment becomes 2..2, the last row.
        QTest::newRow("after the last sample") << QList<int>{0, 10, 20} << QList<int>{0, 20000, 25000, 30000}
                                               << QList<Range>{{0, 2}, {2, 2}};
        // 1 ms rules out row 0; 9999 ms is 1 ms before row 1, which is still the first row at or
        // after it, so both bounds land on row 1.
        QTest::newRow("a millisecond early is not at") << QList<int>{0, 10, 20} << QList<int>{1, 9999}
                                                       << QList<Range>{{1, 1}};
        // Both bounds come before the first sample, so both land on row 0.
        QTest::newRow("end before the first sample") << QList<int>{10, 20} << QList<int>{0, 5000}
                                                     << QList<Range>{{0, 0}};
        // Without samples the span is 0..-1, whose rowCount is 0 by the last-first+1 check below.
        QTest::newRow("no samples") << QList<int>{} << QList<int>{0, 5000} << QList<Range>{{0, -1}};
    }
    void segmentRanges()
    {
        QFETCH(QList<int>, samples);
        QFETCH(QList<int>, bounds);
        QFETCH(QList<Range>, expected);
        QList<QDateTime> starts, ends;
        // Bounds are read in pairs; an odd trailing value would be ignored.
        for (int i = 0; i + 1 < bounds.size(); i += 2) {
            starts << clock(10, 0, 0).addMSecs(bounds.at(i));
            ends << clock(10, 0, 0).addMSecs(bounds.at(i + 1));
        }
        const QList<ReportSegment> segments = reportSegments(timesAt(samples), starts, ends, {"A", "B"});
        QCOMPARE(rangesOf(segments), expected);
        QCOMPARE(segments.first().remark, QString("A"));
        // startText is formatted from the requested start, not from the time of the row found.
        QCOMPARE(segments.first().startText, starts.first().toString("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(segments.first().rowCount(), expected.first().last - expected.first().first + 1);
    }

    // Per-channel figures: population standard deviation, values that are no
    // numbers left out, a channel without numbers empty; the summary names
    // the first channel on ties and averages the channel means.
    void channelFigures()
    {
        // Three ℃ channels and one mV channel, with three decimals; the ℃ channels form group 0.
        const ReportModel m = modelOf({"℃", "℃", "℃", "mV"},
                                      {{1, 2, 3}, {2, NaN, 2}, {NaN, NaN, NaN}, {5, 5, 5}}, 3);
        const QList<ChannelStats> s = m.channelStatistics(0, 0);
        QCOMPARE(s.size(), 3);
        QCOMPARE(s[0].count, 3);
        // The last text is the population deviation: mean 2, squared deviations 1+0+1 over 3 gives
        // sqrt(2/3) = 0.816, where dividing by 2 would give 1.000.
        QCOMPARE(m.channelStatisticsTexts(s[0]),
                 (QStringList{"3.000", "1.000", "2.000", "1.000", "1.000", "2.000", "0.816"}));
        QCOMPARE(s[1].count, 2); // not three with a 0 among them
        QCOMPARE(m.channelStatisticsTexts(s[1]),
                 (QStringList{"2.000", "2.000", "2.000", "0.000", "0.000", "0.000", "0.000"}));
        QCOMPARE(s[2].count, 0);
        QCOMPARE(m.channelStatisticsTexts(s[2]), blanks(7));
        // Means 2 and 2: the first channel is both the lowest and the highest mean.
        QCOMPARE(m.groupSummary(0, s), (QStringList{"1-101/2.000", "1-101/2.000", "1-101/3.000", "1-101/1.000",
                                                    "2.000", "1.000", "0.000", "1.000", "0.000", ""}));
        // Group 1 holds only the mV channel 1-104, with mean 5.
        QCOMPARE(m.groupSummary(1, m.channelStatistics(1, 0)).first(), QString("1-104/5.000"));
        // A group without channels, or without numbers, has no figures.
        const ReportModel one = modelOf({"℃"}, {{NaN, NaN}});
        // With one ℃ channel, group 1 has no channels at all.
        QVERIFY(one.channelStatistics(1, 0).isEmpty());
        QCOMPARE(one.groupSummary(1, {}), blanks(10));
        QCOMPARE(one.groupSummary(0, one.channelStatistics(0, 0)), blanks(10));
        // A segment of one row: deviation 0.
        ReportData d = m.data();
        // The segment moves past the last sample at 10:00:02, so it clamps to the last row and the
        // deviation of its single value is 0.000.
        d.segmentStarts = {clock(10, 5, 0)};
        d.segmentEnds = {clock(10, 6, 0)};
        const ReportModel late(d);
        QCOMPARE(late.channelStatisticsTexts(late.channelStatistics(0, 0).first()).last(), QString("0.000"));
    }

    // Per-row figures over the numbers of one group; the first channel wins ties.
    void rowFigures_data()
    {
        QTest::addColumn<QVector<double>>("row");
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("expected");
        // Group 0 values 1, 3, 2: max 3 at 1-102, min 1 at 1-101, mean 2, population deviation
        // 0.82; the 9 belongs to the mV group.
        QTest::newRow("spread") << QVector<double>{1, 3, 2, 9} << 0
                                << QStringList{"3.00", "1-102", "1.00", "1-101", "2.00", "1.00", "1.00", "2.00",
                                               "0.82"};
        QTest::newRow("ties") << QVector<double>{4, 4, 4, 9} << 0
                              << QStringList{"4.00", "1-101", "4.00", "1-101", "4.00", "0.00", "0.00", "0.00",
                                             "0.00"};
        // 1-101's NaN is skipped, so 5 and 1 give mean 3 and deviation 2.00, with 1-102 and 1-103
        // named.
        QTest::newRow("no number left out") << QVector<double>{NaN, 5, 1, 9} << 0
                                            << QStringList{"5.00", "1-102", "1.00", "1-103", "3.00", "2.00",
                                                           "2.00", "4.00", "2.00"};
        QTest::newRow("no number at all") << QVector<double>{NaN, NaN, NaN, 9} << 0 << blanks(9);
        // Group 1 holds only 1-104's value 9.
        QTest::newRow("one channel") << QVector<double>{1, 2, 3, 9} << 1
                                     << QStringList{"9.00", "1-104", "9.00", "1-104", "9.00", "0.00", "0.00", "0.00",
                                                    "0.00"};
    }
    void rowFigures()
    {
        QFETCH(QVector<double>, row);
        QFETCH(int, group);
        QFETCH(QStringList, expected);
        QVector<QVector<double>> values;
        // Each value becomes a one-sample channel, so row 0 carries all four.
        for (const double v : row)
            values << QVector<double>{v};
        const ReportModel m = modelOf({"℃", "℃", "℃", "mV"}, values);
        QCOMPARE(m.rowStatistics(0, group), expected);
        QCOMPARE(m.row(0).group2Values, QList<double>{9});
        // An empty group gives empty texts, never a crash.
        const ReportModel one = modelOf({"℃"}, {{1}});
        QCOMPARE(one.rowStatistics(0, 1), blanks(9));
    }

    void numberTexts_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 decimals") << 3 << 12.5 << "12.500";
        QTest::newRow("0 decimals") << 0 << 12.4 << "12";
        QTest::newRow("negative") << 2 << -0.25 << "-0.25";
        // A value that rounds to zero prints without a minus sign.
        QTest::newRow("rounds to zero") << 2 << -1e-17 << "0.00";
        QTest::newRow("rounds to zero, 0 decimals") << 0 << -0.3 << "0";
        // 0.125 is exact in binary, so this is a true tie rather than a representation error.
        QTest::newRow("a tie rounds away from zero") << 2 << 0.125 << "0.13";
        QTest::newRow("a negative tie") << 0 << -2.5 << "-3";
        // Large values print in full digits, not in exponent form.
        QTest::newRow("too large for the short way") << 2 << 1e20 << "100000000000000000000.00";
    }
    void numberTexts()
    {
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, text);
        // number and cellText must agree for the same value.
        QCOMPARE(modelOf({"℃"}, {{value}}, decimals).number(value), text);
        QCOMPARE(modelOf({"℃"}, {{value}}, decimals).cellText(0, 0), text);
    }

    // Row times are written with the zone's offset looked up once an hour:
    // the texts Qt's conversion gives, also through the end of summer time.
    void rowTimesAcrossSummerTime()
    {
        const TestSupport::LocalZone berlin("Europe/Berlin");
        ReportData d;
        d.project = project("P", {"1-101"}, {"℃"});
        // 01:30 local time on the day summer time ends in that zone; the three hours span the
        // repeated hour.
        const qint64 from = QDateTime(QDate(2024, 10, 27), QTime(1, 30)).toMSecsSinceEpoch();
        // A 61001 ms step is not a whole minute, so samples land at shifting seconds and
        // milliseconds on both sides of the change.
        for (qint64 t = from; t < from + 3 * 3600000; t += 61001)
            d.samples.times << t;
        d.samples.values = {QVector<double>(d.samples.times.size(), 1.0)};
        const ReportModel model(d);
        for (int r = 0; r < model.rowCount(); ++r)
            QCOMPARE(model.timeText(r), QDateTime::fromMSecsSinceEpoch(d.samples.times.at(r)).toString("MM-dd hh:mm:ss.zzz"));
    }

    // Texts in any order; one per cell.
    void valueTexts()
    {
        ReportTexts t;
        // Setting (5,1) twice keeps the later text, and the empty text at (7,1) still counts as an
        // entry, giving four.
        t.set(5, 1, "OL");
        t.set(2, 1, "x");
        t.set(9, 0, "OL");
        t.set(5, 1, "open");
        t.set(7, 1, "");
        QCOMPARE(t.size(), 4);
        // Cells never set, such as (3,1) and (9,3), read back empty.
        QCOMPARE((QStringList{t.at(2, 1), t.at(5, 1), t.at(9, 0), t.at(7, 1), t.at(3, 1), t.at(9, 3)}),
                 (QStringList{"x", "open", "OL", "", "", ""}));
    }

    void unitGroupsOfTheReport()
    {
        // ℃ forms group 0 even though an mV channel comes first; group 1 collects mV channels 0
        // and 2.
        const ReportModel both = modelOf({"mV", "℃", "mV"}, {{1}, {2}, {3}});
        QCOMPARE(both.group(0).unit, QString("℃"));
        QCOMPARE(both.group(0).quantity, QString("温度"));
        QCOMPARE(both.group(0).ids, QStringList{"1-102"});
        QCOMPARE(both.group(1).quantity, QString("电压"));
        QCOMPARE(both.group(1).channels, (QVector<int>{0, 2}));
        QCOMPARE(both.row(0).group1Values, QList<double>{2});
        QCOMPARE(both.row(0).group2Values, (QList<double>{1, 3}));
        // Two KPa channels fill group 0 and leave group 1 empty.
        const ReportModel one = modelOf({"KPa", "KPa"}, {{1}, {2}});
        QCOMPARE(one.group(0).quantity, QString("压力"));
        QVERIFY(one.group(1).isEmpty());
        QCOMPARE(one.group(1).quantity, QString("其他"));
        // Units as the unit list spells them.
        QCOMPARE(modelOf({"kPa"}, {{1}}).group(0).quantity, QString("其他"));
        // Device channel counts of the cover.
        ReportData d;
        // The device is the number before the dash: device 1 has two channels, 11-1 is not counted
        // under device 1, and devices 2 and 3 have one each.
        d.project = project("P", {"1-101", "1-102", "2-101", "3-105", "11-1"}, {"℃", "℃", "℃", "℃", "℃"});
        const ReportModel cover(d);
        QCOMPARE((QList<int>{cover.deviceChannelCount(1), cover.deviceChannelCount(2), cover.deviceChannelCount(3)}),
                 (QList<int>{2, 1, 1}));
    }

    // Intervals rounded to the millisecond; the print interval must be a whole
    // multiple of the scan interval.
    void intervals_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("print");
        QTest::addColumn<int>("step");
        QTest::newRow("1 over 1") << "1" << "1" << 1;
        QTest::newRow("2 over 1") << "1" << "2" << 2;
        QTest::newRow("10 over 1") << "1" << "10" << 10;
        QTest::newRow("1.5 over 1") << "1" << "1.5" << 0;
        QTest::newRow("0.5 over 1") << "1" << "0.5" << 0;
        QTest::newRow("1.5 over 0.5") << "0.5" << "1.5" << 3;
        // In doubles 0.3/0.1 is 2.9999999999999996; in milliseconds 300/100 is exactly 3.
        QTest::newRow("0.3 over 0.1") << "0.1" << "0.3" << 3;
        // 4020 ms over 2010 ms gives exactly 2.
        QTest::newRow("4.02 over 2.01") << "2.01" << "4.02" << 2;
        QTest::newRow("empty scan") << "" << "1" << 0;
        QTest::newRow("zero scan") << "0" << "1" << 0;
        QTest::newRow("print not a number") << "1" << "1.2.3" << 0;
        QTest::newRow("huge") << "1" << "1e300" << 0;
    }
    void intervals()
    {
        QFETCH(QString, scan);
        QFETCH(QString, print);
        QFETCH(int, step);
        QCOMPARE(ReportRun::thinningStep(scan, print), step);
    }

    // One sample in c kept, in one pass; unchecked channels dropped from the
    // samples and from the project.
    void thinning()
    {
        SampleArrays a;
        for (int i = 0; i < 10; ++i)
            a.times << i;
        a.values = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {NaN, 1, NaN, 3, 4, 5, 6, 7, 8, 9}};
        // Step 3 keeps rows 0, 3, 6 and 9; dropping the unchecked middle channel makes the third
        // channel index 1, and its NaN at row 0 survives.
        const ReportSamples s = ReportRun::thinSamples(a, {true, false, true}, 3);
        QCOMPARE(s.times, (QVector<qint64>{0, 3, 6, 9}));
        QCOMPARE(s.channelCount(), 2);
        QCOMPARE(s.values.at(0), (QVector<double>{0, 3, 6, 9}));
        QVERIFY(std::isnan(s.values.at(1).at(0)));
        // Every sample kept: the columns are shared, not copied.
        const ReportSamples all = ReportRun::thinSamples(a, {true, true, true}, 1);
        // Equal data pointers show the column was not copied.
        QVERIFY(all.values.at(1).constData() == a.values.at(1).constData());

        ViewedProject v;
        v.project = project("P", {"1-101", "1-102", "2-1"}, {"℃", "mV", "V"});
        v.project.interval = "0.1";
        v.selection = {true, false, true};
        v.samples = a;
        ReportRun::Job job;
        job.viewed = v;
        job.options.scanInterval = "0.1";
        job.options.printInterval = "0.3";
        // Two segments requested while three are listed, so only the first two remarks remain.
        job.options.segmentCount = "2";
        job.options.segmentStarts = {QDateTime(), QDateTime(), QDateTime()};
        job.options.segmentEnds = job.options.segmentStarts;
        job.options.segmentRemarks = {"a", "b", "c"};
        const ReportData d = ReportRun::reportData(job);
        QCOMPARE(d.project.channelIds, (QStringList{"1-101", "2-1"}));
        QCOMPARE(d.project.channelUnits, (QStringList{"℃", "V"}));
        // The report's interval becomes the print interval, and ten samples at step 3 leave four.
        QCOMPARE(d.project.interval, QString("0.3"));
        QCOMPARE(d.samples.size(), 4);
        QCOMPARE(d.segmentRemarks, (QStringList{"a", "b"}));
    }

    // The writer's steps in the order of its format, on the calling (worker)
    // thread; the file appears under the chosen name only when finished.
    void runDrivesTheWriter_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QStringList>("steps");
        // PDF writes sheets before the chart; the workbook writes the chart before the sheets.
        QTest::newRow("PDF") << "PDF" << ""
                             << QStringList{"setData", "cover", "sheets", "chart", "finish(true)"};
        QTest::newRow("workbook") << "Excel" << ""
                                  << QStringList{"setData", "cover", "chart", "sheets", "finish(true)"};
        // A failing step is followed only by finish(false).
        QTest::newRow("PDF, sections fail") << "PDF" << "sheets"
                                            << QStringList{"setData", "cover", "sheets", "finish(false)"};
        QTest::newRow("workbook, cover fails") << "Excel" << "cover"
                                               << QStringList{"setData", "cover", "finish(false)"};
    }
    void runDrivesTheWriter()
    {
        QFETCH(QString, format);
        QFETCH(QString, failAt);
        QFETCH(QStringList, steps);
        const ViewedProject v = storeAndView({{"2024-05-01 09:00:00.000", "1,2,3,4"}}, {true, true, true, true});
        const ReportRun::Job job = jobOf(v, format);
        // A file already at the target must survive a failed run and be replaced only by a
        // finished one.
        QFile earlier(job.options.path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();

        StandInWriters writers;
        writers.log->failAt = failAt;
        const ReportRun::Result result = ReportRun::run(job);
        QCOMPARE(writers.log->steps, steps);
        // The writer works on another name in the same directory, which replaces the target only
        // on success.
        QVERIFY(writers.log->path != job.options.path);
        QVERIFY(QFileInfo(writers.log->path).absolutePath() == QDir().absolutePath());
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), failAt.isEmpty() ? QByteArray("report") : QByteArray("earlier"));
        QCOMPARE(result, failAt.isEmpty() ? ReportRun::Result::Written : ReportRun::Result::Failed);
        // No temporary file is left behind.
        QCOMPARE(sorted(QDir().entryList({"*.part"}, QDir::Files | QDir::Hidden)), QStringList());
        const ReportModel &m = writers.log->model;
        QCOMPARE(m.chart().size(), QSize(40, 30));
        QCOMPARE(m.data().version, QString("V1.2.2"));
        QCOMPARE(m.decimals(), 1);
        QVERIFY(m.hasSection(Group1VerticalSection));
        QVERIFY(!m.hasSection(Group1HorizontalSection));
    }

    void runWithoutAWriterOrDirectoryFails()
    {
        const ViewedProject v = storeAndView({{"2024-05-01 09:00:00.000", "1,2,3,4"}}, {true, true, true, true});
        ReportRun::Job job = jobOf(v, "PDF");
        StandInWriters writers;
        // A factory that returns no writer makes the run fail.
        ReportRun::setWriterFactory(ReportWriter::Format::Pdf, [](const QString &) { return nullptr; });
        QCOMPARE(ReportRun::run(job), ReportRun::Result::Failed);
        // Restores a factory that writes into the same log.
        ReportRun::setWriterFactory(ReportWriter::Format::Pdf, [l = writers.log](const QString &path) {
            return std::unique_ptr<ReportWriter>(new StandInWriter(l, path));
        });
        // A target in a missing directory fails before any writer step.
        job.options.path = QDir().absoluteFilePath("missing/r.pdf");
        QCOMPARE(ReportRun::run(job), ReportRun::Result::Failed);
        QVERIFY(writers.log->steps.isEmpty());
        // A stop check that returns true ends the run as Stopped.
        QCOMPARE(ReportRun::run(job, [] { return true; }), ReportRun::Result::Stopped);
    }

    // Data cells show the stored text of a value that is no number, for the
    // kept rows and channels; a value the sample lacks stays empty, and a
    // project deleted since the view leaves the cells empty.
    void dataCellsShowStoredTexts()
    {
        // The "not a time" row is not read back, leaving five samples.
        const ViewedProject v = storeAndView({{"2024-05-01 09:00:00.000", "OL,2,x,4"},
                                              {"2024-05-01 09:00:01.000", "open,2,y,4"},
                                              {"2024-05-01 09:00:02.000", "1,OL,-,4"},
                                              {"not a time", "bad,bad,bad,bad"},
                                              {"2024-05-01 09:00:03.000", "1,2,3,4"},
                                              {"2024-05-01 09:00:04.000", "+-1,2,z"}},
                                             {true, false, true, true});
        QCOMPARE(v.samples.size(), 5);
        StandInWriters writers;
        // Print interval 2 over scan 1 keeps the samples at 09:00:00, :02 and :04.
        ReportRun::Job job = jobOf(v, "Excel", "2");
        QCOMPARE(ReportRun::run(job), ReportRun::Result::Written);
        const ReportModel &m = writers.log->model;
        QCOMPARE(m.project().channelIds, (QStringList{"1-101", "2-1", "2-2"}));
        QCOMPARE(m.project().interval, QString("2"));
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.timeText(1), QString("05-01 09:00:02.000"));
        // OL and x are the stored texts of values that are no numbers; 4 prints as 4.0 with one
        // decimal.
        QCOMPARE(m.cellTexts(0), (QStringList{"OL", "x", "4.0"}));
        QCOMPARE(m.cellTexts(1), (QStringList{"1.0", "-", "4.0"}));
        // The last stored row has three values for four channels, so 2-2 lacks one and its cell
        // stays empty.
        QCOMPARE(m.cellTexts(2), (QStringList{"+-1", "z", ""}));
        QCOMPARE(m.cellTexts(2, {1}), QStringList{"z"});
        // Five texts among the kept rows and channels: OL and x, then -, then +-1 and z; open, y
        // and 1-102's OL were thinned or unchecked away.
        QCOMPARE(m.data().samples.texts.size(), 5);
        // Statistics take the numbers only.
        QCOMPARE(m.channelStatistics(0, 0).first().count, 1);

        QSqlQuery q;
        // With the stored rows gone the run still writes, but the stored texts are missing and
        // only 4.0 is left.
        QVERIFY(q.exec("delete from ParametersData"));
        QCOMPARE(ReportRun::run(job), ReportRun::Result::Written);
        QCOMPARE(writers.log->model.cellTexts(0), (QStringList{"", "", "4.0"}));
        // Without the table the run fails.
        QVERIFY(q.exec("drop table ParametersData"));
        QCOMPARE(ReportRun::run(job), ReportRun::Result::Failed);
    }
};

DAQ_TEST_CLASS(TstReportRun)
#include "tst_reportrun.moc"
