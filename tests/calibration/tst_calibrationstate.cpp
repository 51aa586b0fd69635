/*
 * Checks the CalibrationState functions that keep the calibration page's state as text keys in
 * table ChannelCalibration, and the pure helpers built on that state. A state with a distinct
 * value in every key is saved, loaded and compared field by field, and the key count shows that
 * saves update keys instead of adding them. The remaining tests cover the helpers: dropping an
 * impossible list of points, building labels, reprinting saved points with a line cap, and
 * choosing between resuming, asking and starting anew from the saved and current slot devices.
 */
#include "calpagetest.h"
#include "fixtures.h"
#include "testregistry.h"

#include "calibration/calibrationstate.h"
#include "store/calibrationstore.h"

#include <QSqlQuery>
#include <QTest>

using namespace CalibrationState;

namespace {

int keyCount()
{
    QSqlQuery q("select count(*) from ChannelCalibration");
    // -1 tells a failed query apart from an empty table.
    return q.next() ? q.value(0).toInt() : -1;
}

// A state with a different value in every key.
Saved filled()
{
    Saved s;
    // Slot texts are number-configuration; the apostrophe checks quoting.
    s.collectionNames = QStringList{"1-cfg'A", "2-cfgB", "3-cfgC"};
    s.collectionState2 = true;
    s.collectionState3 = false;
    s.fieldSettings = QStringList{"干式炉", "网络", "127.0.0.1", "5980"};
    s.criteriaSettings = QStringList{"NORVALE Y56A", "蓝牙", "Y56A-0001", ""};
    // The empty second slot checks that an empty list survives the round trip.
    s.channelNumbers = {{"101", "102"}, {}, {"7"}};
    s.fieldDelay = "15";
    s.channelMax = "8";
    for (int n = 0; n < PointCount; ++n) {
        // The first five points get -50, -25, 0, 25 and 50; only the second point's liquid change
        // flag is set.
        s.pointTexts[n] = n < 5 ? QString::number(n * 25 - 50) : QString();
        s.liquidChange[n] = n == 1;
    }
    s.startTime = "2024-05-01 08:00:00";
    s.channelName = "cfg'A,cfgB,";
    s.channelMode = "热电偶";
    // Within a point, batch standards are joined by ','; the key joins points with ';'.
    s.calibrationCriteria = QStringList{"0.0012,0.0015", "100.0021,100.0019"};
    // Point 1 has two batches, "0.5,0.6" and "0.7"; the other seven points stay empty.
    s.calibrationData[0] = QStringList{"0.5,0.6", "0.7"};
    s.calibrationData[1] = QStringList{"100.2,100.3", "100.4"};
    s.slotDevices = QStringList{"1-cfg'A", "2-cfgB", ""};
    return s;
}

// A failing QCOMPARE returns only from this helper, but the test is still marked failed.
void compare(const Saved &a, const Saved &b)
{
    QCOMPARE(a.collectionNames, b.collectionNames);
    QCOMPARE(a.collectionState2, b.collectionState2);
    QCOMPARE(a.collectionState3, b.collectionState3);
    QCOMPARE(a.fieldSettings, b.fieldSettings);
    QCOMPARE(a.criteriaSettings, b.criteriaSettings);
    QCOMPARE(a.channelNumbers, b.channelNumbers);
    QCOMPARE(a.fieldDelay, b.fieldDelay);
    QCOMPARE(a.channelMax, b.channelMax);
    QCOMPARE(a.pointTexts, b.pointTexts);
    QCOMPARE(a.liquidChange, b.liquidChange);
    QCOMPARE(a.startTime, b.startTime);
    QCOMPARE(a.channelName, b.channelName);
    QCOMPARE(a.channelMode, b.channelMode);
    QCOMPARE(a.calibrationCriteria, b.calibrationCriteria);
    QCOMPARE(a.slotDevices, b.slotDevices);
    // Points that were never measured read back as one empty batch.
    for (int n = 0; n < PointCount; ++n)
        QCOMPARE(b.calibrationData.at(n), a.calibrationData.at(n).isEmpty() ? QStringList{""} : a.calibrationData.at(n));
}

} // namespace

// The calibration page's saved state in table ChannelCalibration: every key
// round trip, all-or-nothing saves, the reprint of saved points and the
// decision between resuming and starting anew.
class TstCalibrationState : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(TestSupport::openDefaultDatabase());
        // The key table is created only when it is absent.
        if (!hasChannelCalibrationTable())
            QVERIFY(createChannelCalibrationTable());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // A first load inserts every key with its default; a save and a load give
    // back every value, list and flag.
    void roundTrip()
    {
        Saved fresh;
        QVERIFY(load(fresh));
        // A first load inserts all 52 keys.
        QCOMPARE(keyCount(), 52);
        // Flags are stored as the text "false".
        QCOMPARE(CalPageTest::storedKey("CheckTemp5"), QString("false"));
        QCOMPARE(CalPageTest::storedKey("CollectionState2"), QString("false"));
        QCOMPARE(fresh.channelNumbers, (QList<QStringList>{{}, {}, {}}));
        QVERIFY(fresh.calibrationCriteria.isEmpty());

        const Saved written = filled();
        QVERIFY(save(written));
        // A channel list is joined by ','.
        QCOMPARE(CalPageTest::storedKey("ChannelNumber1"), QString("101,102"));
        QCOMPARE(CalPageTest::storedKey("CalibrationCriteria"), QString("0.0012,0.0015;100.0021,100.0019"));
        QCOMPARE(CalPageTest::storedKey("CalibrationData1"), QString("0.5,0.6;0.7"));
        Saved read;
        QVERIFY(load(read));
        compare(written, read);
        // A save updates keys; it does not add any.
        QCOMPARE(keyCount(), 52);
    }

    // A save is one transaction: when any key cannot be written (here the
    // last data key holds text SQLite would alter), no key changes.
    void failedSaveChangesNothing()
    {
        Saved before = filled();
        QVERIFY(save(before));
        Saved after = filled();
        after.startTime = "2024-06-01 09:00:00";
        after.calibrationCriteria << "200.0";
        // The new start time and the extra point come before this key in the same save, so they
        // must be rolled back too.
        after.calibrationData[8] = QStringList{QString(QChar(0xD800))};
        QVERIFY(!save(after));
        Saved read;
        QVERIFY(load(read));
        compare(before, read);
    }

    // Saves insert keys an older table does not hold yet.
    void saveInsertsMissingKeys()
    {
        QVERIFY(save(filled()));
        // No load ran first, so the save alone created every key.
        QCOMPARE(keyCount(), 52);
        QCOMPARE(CalPageTest::storedKey("ChannelSlot1"), QString("1-cfg'A"));
    }

    // Every key of a saved state holds text, also the empty texts and empty
    // lists of a fresh state or of a calibration with unmeasured points.
    void emptyValuesAreStoredAsText_data()
    {
        QTest::addColumn<bool>("freshState");
        QTest::newRow("fresh state") << true;
        QTest::newRow("points not measured") << false;
    }
    void emptyValuesAreStoredAsText()
    {
        QFETCH(bool, freshState);
        QVERIFY(save(freshState ? Saved() : filled()));
        QCOMPARE(TestSupport::nonTextCells("ChannelCalibration"), QStringList());
        // FieldIP is empty in a fresh state; in the filled state slot 2's channel list is empty.
        QCOMPARE(CalPageTest::storedKey(freshState ? "FieldIP" : "ChannelNumber2"), QString(""));
        // Point 9 is never measured in either state.
        QCOMPARE(CalPageTest::storedKey("CalibrationData9"), QString(""));
    }

    void impossiblePointsAreDropped()
    {
        Saved s;
        for (int i = 0; i < 9; ++i)
            s.calibrationCriteria << "1.0";
        // Nine points are possible: the function returns false and keeps them.
        QVERIFY(!dropImpossiblePoints(s));
        QCOMPARE(s.calibrationCriteria.size(), 9);
        s.calibrationCriteria << "1.0";
        // A tenth point makes the whole list impossible, so every point is dropped.
        QVERIFY(dropImpossiblePoints(s));
        QVERIFY(s.calibrationCriteria.isEmpty());
    }

    void labels()
    {
        // Slot numbers count from 1; an empty slot adds no label.
        QCOMPARE(channelLabels({{"101", "102"}, {}, {"7"}}), (QStringList{"1_101", "1_102", "3_7"}));
        QCOMPARE(channelLabels({}), QStringList());
    }

    void reprint_data()
    {
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<QList<QStringList>>("data");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("lines");
        const QStringList labels{"1_101", "1_102", "2_5"};
        // A heading names the point. Each batch then gives its standard line, one
        // batch_label:value line per reading and an empty line. Labels run on across batches, so
        // batch 2's reading 0.7 goes to the third label, 2_5.
        QTest::newRow("one point, two batches")
            << QStringList{"0.0012,0.0015"} << QList<QStringList>{{"0.5,0.6", "0.7"}} << labels
            << QStringList{"温度点1", "批次1标准：0.0012", "1_1_101:0.5", "1_1_102:0.6", "",
                           "批次2标准：0.0015", "2_2_5:0.7", ""};
        // An empty standard skips the point, but the heading keeps its position number.
        QTest::newRow("an empty point is skipped")
            << QStringList{"", "100.0"} << QList<QStringList>{{""}, {"1,2,3"}} << labels
            << QStringList{"温度点2", "批次1标准：100.0", "1_1_101:1", "1_1_102:2", "1_2_5:3", ""};
        // A reading beyond the last label is printed as batch_?.
        QTest::newRow("more readings than labels")
            << QStringList{"1.0"} << QList<QStringList>{{"1,2"}} << QStringList{"1_101"}
            << QStringList{"温度点1", "批次1标准：1.0", "1_1_101:1", "1_?:2", ""};
        // A batch without a standard shows "?", and its reading takes the next label, 1_102.
        QTest::newRow("more reading batches than standards")
            << QStringList{"1.0"} << QList<QStringList>{{"1", "2"}} << labels
            << QStringList{"温度点1", "批次1标准：1.0", "1_1_101:1", "", "批次2标准：?", "2_1_102:2", ""};
        QTest::newRow("standards without readings")
            << QStringList{"1.0,2.0"} << QList<QStringList>{} << labels
            << QStringList{"温度点1", "批次1标准：1.0", "", "批次2标准：2.0", ""};
    }
    void reprint()
    {
        QFETCH(QStringList, criteria);
        QFETCH(QList<QStringList>, data);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, lines);
        QCOMPARE(reprintLines(criteria, data, labels), lines);
    }

    // A damaged state of a megabyte of commas (a million standards, or a
    // million readings) reprints no more than the limit, and says so last.
    void reprintIsCapped_data()
    {
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<QList<QStringList>>("data");
        QTest::addColumn<QStringList>("first");
        // 1 << 20 = 1,048,576 commas split into 1,048,577 empty fields.
        const QString commas(1 << 20, ',');
        QTest::newRow("standards") << QStringList{commas} << QList<QStringList>{}
                                   << QStringList{"温度点1", "批次1标准：", "", "批次2标准：", ""};
        QTest::newRow("readings") << QStringList{"1.0"} << QList<QStringList>{{commas}}
                                  << QStringList{"温度点1", "批次1标准：1.0", "1_1_101:", "1_?:", "1_?:"};
    }
    void reprintIsCapped()
    {
        QFETCH(QStringList, criteria);
        QFETCH(QList<QStringList>, data);
        QFETCH(QStringList, first);
        const QStringList lines = reprintLines(criteria, data, {"1_101"});
        // The result is exactly the limit plus one closing notice.
        QCOMPARE(lines.size(), ReprintLineLimit + 1);
        QCOMPARE(lines.mid(0, first.size()), first);
        QCOMPARE(lines.last(), QString("……（已保存的校准数据过长，其余未显示）"));
    }

    void startDecision_data()
    {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<bool>("points");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<int>("decision");
        const QStringList two{"1-cfgA", "2-cfgB", ""};
        // Without points the answer is Anew, whatever devices are in the slots now.
        QTest::newRow("no points") << two << false << QStringList{"4-x", "", ""} << int(Start::Anew);
        // Only identical slot texts resume.
        QTest::newRow("same devices") << two << true << two << int(Start::Resume);
        QTest::newRow("configuration changed") << two << true << QStringList{"1-cfgA", "2-cfgC", ""} << int(Start::Ask);
        QTest::newRow("other device, same configuration")
            << two << true << QStringList{"1-cfgA", "5-cfgB", ""} << int(Start::Ask);
        QTest::newRow("slot no longer used") << two << true << QStringList{"1-cfgA", "", ""} << int(Start::Ask);
        // Any other difference asks: a changed configuration, another device, a cleared slot,
        // swapped slots, or points saved without devices.
        QTest::newRow("slots swapped") << two << true << QStringList{"2-cfgB", "1-cfgA", ""} << int(Start::Ask);
        QTest::newRow("points without devices") << QStringList{"", "", ""} << true << two << int(Start::Ask);
    }
    void startDecision()
    {
        QFETCH(QStringList, saved);
        QFETCH(bool, points);
        QFETCH(QStringList, now);
        QFETCH(int, decision);
        Saved s;
        s.slotDevices = saved;
        if (points)
            s.calibrationCriteria << "1.0";
        // Qualified, because the test slot of the same name hides the function.
        QCOMPARE(int(CalibrationState::startDecision(s, now)), decision);
    }
};

DAQ_TEST_CLASS(TstCalibrationState)

#include "tst_calibrationstate.moc"
