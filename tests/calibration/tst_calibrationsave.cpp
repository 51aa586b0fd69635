/*
 * Exercises saveCalibration, sharedEntryConflict and writeBackCoefficients against a store that
 * init rebuilds for every test with two channel configurations: cfg'A with channels 101 to 104,
 * and cfgB with channels 1 and 2. A thermocouple run is built from the stored channel records, and
 * each test changes one input and compares configuration rows, single channel entries or the
 * history table before and after the call. The checks cover the gain and offset texts a fit writes
 * and each refusal's result and message. They also cover a history insert that fails, a platinum
 * fit spread over two configurations, the refusal of two slots writing one entry, and the
 * all-or-nothing write-back.
 */
#include "fixtures.h"
#include "testregistry.h"

#include "calibration/calibrationsave.h"
#include "calibration/its90.h"
#include "calibration/coefficientwriteback.h"
#include "store/calibrationstore.h"
#include "store/database.h"
#include "store/devicestore.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace CalibrationFit;

namespace {

const QString NameA = "cfg'A"; // an apostrophe in a name must not disturb a statement
const QString NameB = "cfgB";

// Gives every channel the same texts, so after a save only the entries the write-back touched
// differ from their neighbours; each per-channel list runs parallel to channelNo, one entry per
// channel.
ChannelConfigRecord config(const QString &name, const QStringList &channels)
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = "2024-05-01 08:00:00";
    c.mode = "1586A";
    // The count follows the list, so every per-channel list has exactly channelNo's length.
    c.channelCount = channels.size();
    c.channelNo = channels;
    for (const QString &ch : channels) {
        c.label << "CH" + ch;
        c.type << "热电偶";
        c.function << "K";
        c.wiring << "二线制";
        c.gainM << "0.99999993"; // more digits than a write-back keeps: shows an entry left alone
        // The offset also has more digits than the %.6g texts of a rewritten entry, so an
        // untouched channel keeps 0.0001234567 while a rewritten one reads 0.000123457.
        c.offsetB << "0.0001234567";
        c.a_c0 << "1.1";
        c.b_c1 << "2.2";
        c.c_c2 << "3.3";
        c.d_c3 << "4.4";
        c.r0_c4 << "100";
        c.a4_c5 << "6.6";
        c.b4_c6 << "7.7";
        c.unit << "℃";
        c.lowerAlarmOn << false;
        c.lowerAlarm << "0";
        c.upperAlarmOn << true;
        c.upperAlarm << "30";
    }
    c.compensation = "内部补偿";
    c.coldJunction = "0";
    return c;
}

DeviceRecord device(int number, const QString &configName)
{
    DeviceRecord d;
    d.number = number;
    d.model = "1586A";
    // Slot 1 gets serial 1001, slot 2 gets 1002, and so on.
    d.serialNumber = QString::number(1000 + number);
    d.channelConfig = configName;
    return d;
}

// The records of the named channels of a stored configuration, in its order.
QList<ChannelRecord> records(const QString &name, const QStringList &channels)
{
    QList<ChannelConfigRecord> found;
    selectChannelConfigs(found, name);
    QList<ChannelRecord> all, chosen;
    // When no configuration has that name, found.value(0) gives a default record, so the result is
    // empty instead of an out-of-range access.
    buildChannelRecords(found.value(0), all);
    // The chosen records keep the configuration's order, not the order of `channels`.
    for (const ChannelRecord &r : all)
        if (channels.contains(r.channelNo))
            chosen << r;
    return chosen;
}

// Every stored channel configuration, column by column.
QList<QStringList> storedConfigs()
{
    QList<QStringList> rows;
    // Rows come in rowid order, so cfg'A is row 0 and cfgB row 1; thermocoupleSaved relies on
    // this.
    QSqlQuery q("select * from ChannelConfig order by rowid");
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return rows;
}

QStringList storedEntry(const QString &name, const QString &channel)
{
    QList<ChannelConfigRecord> found;
    selectChannelConfigs(found, name);
    const ChannelConfigRecord c = found.value(0);
    // An unknown channel gives -1, and value(-1) then returns nine empty texts.
    const int at = c.channelNo.indexOf(channel);
    // Order: gain, offset, then a_c0 through b4_c6, the nine coefficients of one channel.
    return {c.gainM.value(at), c.offsetB.value(at), c.a_c0.value(at), c.b_c1.value(at), c.c_c2.value(at),
            c.d_c3.value(at),  c.r0_c4.value(at),   c.a4_c5.value(at), c.b4_c6.value(at)};
}

int historyRows()
{
    QSqlQuery q("select count(*) from ChannelCalibrationData");
    // -1 tells a failed count apart from an empty history table.
    return q.next() ? q.value(0).toInt() : -1;
}

QList<QStringList> nineData(const QList<QStringList> &points)
{
    // Pads to nine points with empty lists, so a test can name only the points it measured.
    QList<QStringList> data = points;
    while (data.size() < 9)
        data << QStringList();
    return data;
}

// A thermocouple calibration of channels 101 and 103 of configuration A on
// device slot 1; slots 2 and 3 select other devices but take no part.
CalibrationInputs thermocoupleRun()
{
    CalibrationInputs in;
    in.startTime = "2024-06-03 09:15:00";
    // The trailing comma is kept verbatim and appears as "cfg'A," in the history row.
    in.channelName = NameA + ",";
    in.channelMode = "热电偶";
    in.collectionNames = QStringList{"1-" + NameA, "2-" + NameB, "3-" + NameB};
    // Labels are slot_channel; the readings of every batch follow them left to right.
    in.channelLabels = QStringList{"1_101", "1_103"};
    in.calibrationCriteria = QStringList{"0.0000", "100.0000"};
    // One batch per point: channel 101 read 0.5 at standard 0 and 100.2 at 100, and channel 103
    // read 0.3 and 99.9.
    in.calibrationData = nineData({{"0.5,0.3"}, {"100.2,99.9"}});
    // Only slot 1 carries records; they are read from the store so they match what the write-back
    // looks up.
    in.channelRecords = {records(NameA, {"101", "103"}), {}, {}};
    in.calibrationDevices = {device(1, NameA), device(2, NameB), device(3, NameB)};
    return in;
}

} // namespace

// Registers the type so refusals_data can use QList<QStringList> as a data column.
Q_DECLARE_METATYPE(QList<QStringList>)

class TstCalibrationSave : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every test: installs and opens the database, creates the history table and
        // inserts both configurations; any failing step stops the test there.
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        QVERIFY(createChannelCalibrationDataTable());
        QVERIFY(insertChannelConfig(config(NameA, {"101", "102", "103", "104"})));
        QVERIFY(insertChannelConfig(config(NameB, {"1", "2"})));
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void thermocoupleSaved()
    {
        const QList<QStringList> before = storedConfigs();
        const SaveOutcome o = saveCalibration(thermocoupleRun());
        QCOMPARE(int(o.result), int(SaveResult::Saved));
        QCOMPARE(o.message, QString("校准数据保存成功！"));
        QVERIFY(o.pointsConsumed);

        // The line through (0.5, 0) and (100.2, 100) has gain 100/99.7 = 1.003009 and offset 0 −
        // 1.003009 × 0.5 = −0.501505, both printed with %.6g; the seven other coefficients keep
        // their stored texts.
        QCOMPARE(storedEntry(NameA, "101"),
                 QStringList({"1.00301", "-0.501505", "1.1", "2.2", "3.3", "4.4", "100", "6.6", "7.7"}));
        // Channel 103's expected texts are computed here in float and printed with %.6g: gain
        // 100/99.6, offset −0.3 × 100/99.6.
        const float m = float(100.0 / 99.6), b = float(0.0 - 100.0 / 99.6 * 0.3);
        QCOMPARE(storedEntry(NameA, "103").mid(0, 2),
                 QStringList({QString::asprintf("%.6g", double(m)), QString::asprintf("%.6g", double(b))}));
        // Only the entries of the calibrated channels changed.
        QList<QStringList> after = storedConfigs();
        // Columns 10 and 11 are the two comma lists the fit changes. Entries 1 and 3 (channels 102
        // and 104) must be unchanged, and once the old texts are copied back the whole table must
        // equal its earlier state.
        for (const int column : {10, 11}) {
            QStringList a = after[0][column].split(','), was = before[0][column].split(',');
            QCOMPARE(a[1], was[1]);
            QCOMPARE(a[3], was[3]);
            after[0][column] = before[0][column];
        }
        QCOMPARE(after, before);

        // The history row keeps the run's inputs as text: criteria joined by ';', collection names
        // and labels by ',', then one column per point; only the first eight columns are checked.
        QSqlQuery q("select * from ChannelCalibrationData");
        QVERIFY(q.next());
        QStringList row;
        for (int i = 0; i < 8; ++i)
            row << q.value(i).toString();
        QCOMPARE(row, QStringList({"2024-06-03 09:15:00", "cfg'A,", "热电偶", "1-cfg'A,2-cfgB,3-cfgB", "1_101,1_103",
                                   "0.0000;100.0000", "0.5,0.3", "100.2,99.9"}));
    }

    // Every refusal: its message, whether the run is in the history, and no
    // configuration touched.
    void refusals_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<QList<QStringList>>("data");
        QTest::addColumn<int>("recordCount");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        const QStringList two{"0.0000", "100.0000"};
        const QList<QStringList> data{{"0.5,0.3"}, {"100.2,99.9"}};
        const QString badFit = "参数错误，计算失败！";
        auto row = [&](const char *name, QString mode, QStringList criteria, QList<QStringList> d, int records,
                       SaveResult result, QString message) {
            QTest::newRow(name) << mode << criteria << d << records << int(result) << message;
        };
        // Without criteria there is no point to save, and refusals expects no history row for this
        // case.
        row("no points", "热电偶", {}, {}, 2, SaveResult::NoData, "未检测到校准数据，保存失败！");
        // The first standard text holds two batches while its readings hold one, so the batch
        // counts differ.
        row("batches differ", "热电偶", {"0.0000,0.1000", "100.0000"}, data, 2, SaveResult::BatchMismatch,
            "分批数不匹配，计算失败！");
        // Two standards but readings for only the first point.
        row("readings missing for a point", "热电偶", two, {data[0]}, 2, SaveResult::BatchMismatch,
            "分批数不匹配，计算失败！");
        // Channel counts are compared per batch: one reading for two labels is refused, and so is
        // a third reading.
        row("fewer readings than channels", "热电偶", two, {data[0], {"100.2"}}, 2, SaveResult::ChannelMismatch,
            "通道数不匹配，计算失败！");
        row("more readings than channels", "热电偶", two, {{"0.5,0.3,0.1"}, data[1]}, 2, SaveResult::ChannelMismatch,
            "通道数不匹配，计算失败！");
        // The message names the point, counting from 1, and quotes the rejected text.
        row("reading no number", "热电偶", two, {data[0], {"100.2,abc"}}, 2, SaveResult::InvalidNumber,
            "温度点2的数据“abc”不是有效的数字，计算失败！");
        // A trailing comma leaves an empty reading, which is rejected like any other non-number.
        row("empty reading", "热电偶", two, {{"0.5,"}, data[1]}, 2, SaveResult::InvalidNumber,
            "温度点1的数据“”不是有效的数字，计算失败！");
        // "nan" parses as a number but is still refused.
        row("reading nan", "热电偶", two, {data[0], {"nan,99.9"}}, 2, SaveResult::InvalidNumber,
            "温度点2的数据“nan”不是有效的数字，计算失败！");
        // Standards are checked as strictly as readings.
        row("standard no number", "热电偶", {"-", "100.0000"}, data, 2, SaveResult::InvalidNumber,
            "温度点1的数据“-”不是有效的数字，计算失败！");
        // A mode that is not one of the three sensor types cannot be fitted.
        row("other sensor type", "电压", two, data, 2, SaveResult::FitFailed, badFit);
        // A thermocouple fit takes exactly two points; three are refused.
        row("thermocouple, three points", "热电偶", {"0.0000", "50.0000", "100.0000"},
            {data[0], {"50.1,50.2"}, data[1]}, 2, SaveResult::FitFailed, badFit);
        // Channel 101 reads 0.5 at both points, so the line has no slope to fit.
        row("thermocouple, equal readings", "热电偶", two, {data[0], {"0.5,99.9"}}, 2, SaveResult::FitFailed, badFit);
        // Platinum and thermistor fits are refused with only two points.
        row("platinum, two points", "铂电阻", two, data, 2, SaveResult::FitFailed, badFit);
        row("thermistor, two points", "热敏电阻", two, data, 2, SaveResult::FitFailed, badFit);
        // With one record for two reading columns, slot 1 cannot hold the results.
        row("fewer records than readings", "热电偶", two, data, 1, SaveResult::FitFailed, badFit);
    }
    void refusals()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, criteria);
        QFETCH(QList<QStringList>, data);
        QFETCH(int, recordCount);
        QFETCH(int, result);
        QFETCH(QString, message);
        CalibrationInputs in = thermocoupleRun();
        in.channelMode = mode;
        in.calibrationCriteria = criteria;
        in.calibrationData = nineData(data);
        // mid(0, n) trims slot 1's records to recordCount; 2 keeps both of them.
        in.channelRecords[0] = in.channelRecords[0].mid(0, recordCount);
        const QList<QStringList> before = storedConfigs();
        const SaveOutcome o = saveCalibration(in);
        QCOMPARE(int(o.result), result);
        QCOMPARE(o.message, message);
        // A refusal still consumes the points, unlike the history failure below.
        QVERIFY(o.pointsConsumed);
        // A refusal is still written to the history unless no criteria were given, and no refusal
        // changes a configuration.
        QCOMPARE(historyRows(), criteria.isEmpty() ? 0 : 1);
        QCOMPARE(storedConfigs(), before);
    }

    // A history row that cannot be stored keeps the points with the page and
    // changes nothing else.
    void historyFailureKeepsThePoints()
    {
        CalibrationRecord earlier;
        earlier.startTime = thermocoupleRun().startTime;
        // A history row with the run's start time already stored makes the save's own history
        // insert fail.
        QVERIFY(insertCalibrationRecord(earlier));
        const QList<QStringList> before = storedConfigs();
        const SaveOutcome o = saveCalibration(thermocoupleRun());
        QCOMPARE(int(o.result), int(SaveResult::HistoryFailed));
        QCOMPARE(o.message, QString("校准记录保存失败，校准数据已保留！"));
        // pointsConsumed false tells the caller to keep its points.
        QVERIFY(!o.pointsConsumed);
        QCOMPARE(storedConfigs(), before);
    }

    // A platinum calibration over two devices: fitted coefficients as 8-decimal
    // texts; a gain that was never set stays as stored.
    void platinumIntoTwoConfigurations()
    {
        QSqlQuery q;
        // One comma leaves two empty gain entries in cfgB, so channel 2's gain stays an empty text
        // after the save.
        QVERIFY(q.exec("update ChannelConfig set [MX+B_M] = ',' where Name = 'cfgB'"));
        CalibrationInputs in = thermocoupleRun();
        in.channelMode = "铂电阻";
        in.channelLabels = QStringList{"1_102", "2_2"};
        in.channelRecords = {records(NameA, {"102"}), records(NameB, {"2"}), {}};
        in.calibrationDevices = {device(1, NameA), device(2, NameB), device(3, NameB)};
        in.calibrationCriteria.clear();
        QList<QStringList> data;
        for (const double t : {-80.0, -40.0, 0.01, 100.0, 200.0}) {
            in.calibrationCriteria << QString::number(t, 'f', 4);
            // Readings are Its90::reference(t) scaled by 100 for channel 102 and by 25 for channel
            // 2, so the fit must return R0 100 and 25 with the other terms zero.
            const double w = Its90::reference(t);
            data << QStringList{QString::number(100.0 * w, 'f', 9) + "," + QString::number(25.0 * w, 'f', 9)};
        }
        in.calibrationData = nineData(data);
        const SaveOutcome o = saveCalibration(in);
        QCOMPARE(int(o.result), int(SaveResult::Saved));
        // Gain and offset are rewritten from the record's float values with %.6g: 0.99999993
        // becomes "1", and the offset becomes 0.000123457. The fitted terms are written with 8
        // decimals, except c and d, which read "0".
        QCOMPARE(storedEntry(NameA, "102"), QStringList({"1", "0.000123457", "0.00000000", "0.00000000", "0",
                                                          "0", "100.00000000", "0.00000000", "0.00000000"}));
        QCOMPARE(storedEntry(NameB, "2"), QStringList({"", "0.000123457", "0.00000000", "0.00000000", "0", "0",
                                                        "25.00000000", "0.00000000", "0.00000000"}));
        // Channel 1 of cfgB was not calibrated, so all but its blanked gain keep their exact
        // stored texts.
        QCOMPARE(storedEntry(NameB, "1").mid(1), QStringList({"0.0001234567", "1.1", "2.2", "3.3", "4.4", "100", "6.6", "7.7"}));
    }

    // Two devices sharing one configuration, calibrating different channels:
    // both results land in it.
    void slotsSharingAConfiguration()
    {
        CalibrationInputs in = thermocoupleRun();
        in.channelLabels = QStringList{"1_101", "2_104"};
        in.channelRecords = {records(NameA, {"101"}), records(NameA, {"104"}), {}};
        in.calibrationDevices = {device(1, NameA), device(2, NameA), device(3, NameB)};
        // Slots 1 and 2 share cfg'A but calibrate different entries (101 and 104), so the conflict
        // text is empty and both results are written.
        QCOMPARE(sharedEntryConflict(in.calibrationDevices, {{"101"}, {"104"}, {}}, {true, true, false}), QString());
        QCOMPARE(int(saveCalibration(in).result), int(SaveResult::Saved));
        QCOMPARE(storedEntry(NameA, "101").mid(0, 2), QStringList({"1.00301", "-0.501505"}));
        QCOMPARE(storedEntry(NameA, "104").mid(0, 2),
                 QStringList({QString::asprintf("%.6g", double(float(100.0 / 99.6))),
                              QString::asprintf("%.6g", double(float(0.0 - 100.0 / 99.6 * 0.3)))}));
    }

    // One entry cannot hold the coefficients of two devices' channels.
    void sameEntryTwiceIsRefused()
    {
        const QList<DeviceRecord> devices{device(1, NameA), device(2, NameA), device(3, NameB)};
        // Channel 103 in slots 1 and 2 of one configuration is a conflict; the message names both
        // devices, the configuration and the channel.
        QCOMPARE(sharedEntryConflict(devices, {{"101", "103"}, {"102", "103"}, {}}, {true, true, false}),
                 QString("采集设备1和采集设备2使用同一通道配置“cfg'A”，不能同时校准通道103！"));
        // Slot 3 also lists 101, but it is on cfgB and marked unused.
        QCOMPARE(sharedEntryConflict(devices, {{"101"}, {"102"}, {"101"}}, {true, true, false}), QString());
        // Slot 2 is marked unused, so only slots 1 and 3 clash, over channel 1.
        QCOMPARE(sharedEntryConflict({device(1, NameB), device(2, NameB), device(3, NameB)}, {{"1"}, {"1"}, {"2", "1"}},
                                     {true, false, true}),
                 QString("采集设备1和采集设备3使用同一通道配置“cfgB”，不能同时校准通道1！"));

        const QList<QStringList> before = storedConfigs();
        const SlotRecords twice{records(NameA, {"103"}), records(NameA, {"103"}), {}};
        // The write-back refuses the same duplicate on its own and writes nothing.
        QVERIFY(!writeBackCoefficients(devices, twice));
        QCOMPARE(storedConfigs(), before);
    }

    // The write-back is one transaction: a failure anywhere leaves every
    // configuration as it was.
    void writeBackAllOrNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("channel missing from its configuration") << "missing channel";
        QTest::newRow("update of the second configuration refused") << "trigger";
        QTest::newRow("configuration of an unused slot missing") << "missing configuration";
    }
    void writeBackAllOrNothing()
    {
        QFETCH(QString, failure);
        QList<DeviceRecord> devices{device(1, NameA), device(2, NameB), device(3, NameB)};
        // Slot 1 writes two channels of cfg'A and slot 2 one channel of cfgB, so a failure in cfgB
        // must undo cfg'A's changes too.
        SlotRecords fitted{records(NameA, {"101", "102"}), records(NameB, {"1"}), {}};
        for (QList<ChannelRecord> &slot : fitted)
            for (ChannelRecord &r : slot)
                r.gain = 2.0f;
        if (failure == "missing channel")
            fitted[1][0].channelNo = "9";
        if (failure == "missing configuration")
            devices[2] = device(3, "gone");
        if (failure == "trigger") {
            QSqlQuery q;
            // The trigger aborts any update of cfgB's row only, so cfg'A's update within the same
            // call must be rolled back.
            QVERIFY(q.exec("create trigger keep before update on ChannelConfig when old.Name = 'cfgB' "
                           "begin select raise(abort, 'kept'); end"));
        }
        const QList<QStringList> before = storedConfigs();
        QVERIFY(!writeBackCoefficients(devices, fitted));
        QCOMPARE(storedConfigs(), before);
        // Two devices for three record slots are refused outright.
        QVERIFY(!writeBackCoefficients(devices.mid(0, 2), fitted)); // slot counts differ

        // Mended, it goes through.
        if (failure == "missing channel")
            fitted[1][0].channelNo = "1";
        if (failure == "missing configuration")
            devices[2] = device(3, NameB);
        if (failure == "trigger") {
            QSqlQuery q;
            QVERIFY(q.exec("drop trigger keep"));
        }
        // With the inputs mended, the same call writes gain "2" into both configurations.
        QVERIFY(writeBackCoefficients(devices, fitted));
        QCOMPARE(storedEntry(NameA, "102").first(), QString("2"));
        QCOMPARE(storedEntry(NameB, "1").first(), QString("2"));
    }
};

DAQ_TEST_CLASS(TstCalibrationSave)
#include "tst_calibrationsave.moc"
