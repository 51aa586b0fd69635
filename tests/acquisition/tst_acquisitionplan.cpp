/*
 * Tests the check and copy behind the acquisition wizard's mode step against a fresh database
 * holding two channel configurations and one stored project. Before each test, init installs and
 * opens that database and stores the fixture, and cleanup closes the connections afterwards.
 * checkOrder feeds a table of choices to Acquisition::checkModeChoice. It compares the returned
 * message, checks that a rejected choice leaves the plan untouched, and checks that an accepted
 * one copies the mode, the names and one configuration per chosen box. planWrittenIntoTheRecord
 * passes an accepted plan through Acquisition::applyModePlan and checks which SettingsRecord
 * fields it overwrites.
 */
#include "fixtures.h"
#include "testregistry.h"
#include "wizardfixtures.h"

#include "acquisition/acquisitionplan.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"

#include <QSqlQuery>
#include <QTest>

using namespace WizardFixtures;

namespace {

// The fixed start time for every choice; each row's end is this plus its endAfterStart seconds.
const QDateTime Noon(QDate(2026, 3, 1), QTime(12, 0, 0));

// Offered devices, by box index: 0 and 1 with stored configurations, 2 naming no
// configuration, 3 naming one that is not stored.
QList<DeviceRecord> offeredDevices()
{
    return {device(1, "1586A", "cfgA"), device(2, "159XA", "cfgB"), device(3, "M320", ""),
            device(4, "M450", "gone")};
}

// cfgA and cfgB are the configurations that offered devices 0 and 1 name. The stored project gives
// the "stored name" row a name to collide with.
void storeFixture()
{
    store(config("cfgA", {"101", "102"}, {"℃", "℃"}));
    store(config("cfgB", {"1"}, {"V"}));
    ProjectRecord existing;
    existing.name = "已有项目";
    QVERIFY(insertProject(existing));
}

} // namespace

class TstAcquisitionPlan : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from a newly installed database, so a table that one row drops is back for
    // the next row.
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        storeFixture();
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // The checks in their order: the first failing one decides, and nothing
    // reaches the plan.
    void checkOrder_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("endAfterStart"); // seconds
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("devices");
        QTest::addColumn<QString>("breakSql"); // run before the check
        QTest::addColumn<QString>("message");  // empty: accepted
        const QString online = "在线", import = "导入";
        const QStringList one{"P1"};
        // In online mode the table accepts an end before or equal to the start, so the time check
        // only rejects in import mode.
        QTest::newRow("online") << online << 60 << one << QList<int>{0} << "" << "";
        QTest::newRow("online, end before start") << online << -3600 << one << QList<int>{0} << "" << "";
        QTest::newRow("online, start equals end") << online << 0 << one << QList<int>{0} << "" << "";
        QTest::newRow("import") << import << 1 << one << QList<int>{0} << "" << "";
        // Import mode needs the end strictly after the start: 0 and -1 seconds are refused, 1
        // second passes.
        QTest::newRow("import, start equals end")
            << import << 0 << one << QList<int>{0} << "" << "开始采集时间大于结束采集时间！";
        QTest::newRow("import, end before start")
            << import << -1 << one << QList<int>{0} << "" << "开始采集时间大于结束采集时间！";
        // An empty name and an empty box both go unreported here, because the time check fails
        // first.
        QTest::newRow("times before devices")
            << import << 0 << QStringList{""} << QList<int>{-1} << "" << "开始采集时间大于结束采集时间！";
        // -1 marks a box with no device chosen.
        QTest::newRow("no device") << online << 60 << one << QList<int>{-1} << "" << "未选择采集设备！";
        QTest::newRow("same device twice")
            << online << 60 << one << QList<int>{1, 1} << "" << "采集设备不能相同！";
        QTest::newRow("two empty boxes") << online << 60 << one << QList<int>{-1, -1} << "" << "未选择采集设备！";
        // Box 1 and box 2 are equal, yet the empty third box is reported, so empty boxes are
        // checked across all boxes before duplicates.
        QTest::newRow("boxes 1 and 2 equal, box 3 empty")
            << online << 60 << one << QList<int>{0, 0, -1} << "" << "未选择采集设备！";
        QTest::newRow("box 3 like box 1") << online << 60 << one << QList<int>{0, 1, 0} << "" << "采集设备不能相同！";
        QTest::newRow("devices before names")
            << online << 60 << QStringList{""} << QList<int>{1, 1} << "" << "采集设备不能相同！";
        QTest::newRow("empty name") << online << 60 << QStringList{""} << QList<int>{0} << "" << "项目信息未设置！";
        QTest::newRow("second name empty")
            << online << 60 << QStringList{"P1", ""} << QList<int>{0} << "" << "项目信息未设置！";
        QTest::newRow("third like first")
            << online << 60 << QStringList{"P1", "P2", "P1"} << QList<int>{0} << "" << "项目名称相同！";
        QTest::newRow("stored name")
            << online << 60 << QStringList{"P1", "已有项目"} << QList<int>{0} << "" << "项目名称已存在！";
        // The name is not trimmed before the lookup, so "已有项目 " does not match the stored "已有项目".
        QTest::newRow("stored name with a trailing blank")
            << online << 60 << QStringList{"已有项目 "} << QList<int>{0} << "" << "";
        // Names with single quotes pass, so the stored-name lookup treats them as plain text.
        QTest::newRow("names with quotes")
            << online << 60 << QStringList{"O'Brien", "x' or '1'='1"} << QList<int>{0} << "" << "";
        // Dropping Parameters makes the stored-name lookup fail, which the check reports as a
        // database fault.
        QTest::newRow("project query fails")
            << online << 60 << one << QList<int>{0} << "drop table Parameters" << "数据库连接失败！";
        // The message numbers the box by its position in the choice (2) and then shows the device
        // as number_model (3_M320).
        QTest::newRow("device without a configuration name")
            << online << 60 << one << QList<int>{0, 2} << "" << "采集器2（3_M320）的通道配置“”不存在！";
        QTest::newRow("device with a configuration not stored")
            << online << 60 << one << QList<int>{3} << "" << "采集器1（4_M450）的通道配置“gone”不存在！";
        QTest::newRow("names before configurations")
            << online << 60 << QStringList{""} << QList<int>{3} << "" << "项目信息未设置！";
        // Parameters is still present, so the name checks pass and only the configuration lookup
        // fails.
        QTest::newRow("configuration query fails")
            << online << 60 << one << QList<int>{0} << "drop table ChannelConfig" << "数据库连接失败！";
    }
    void checkOrder()
    {
        QFETCH(QString, mode);
        QFETCH(int, endAfterStart);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, devices);
        QFETCH(QString, breakSql);
        QFETCH(QString, message);
        // The break runs after init stored the fixture and before the check reads the database.
        if (!breakSql.isEmpty())
            QVERIFY(QSqlQuery().exec(breakSql));

        Acquisition::ModeChoice choice;
        choice.mode = mode;
        choice.start = Noon;
        choice.end = Noon.addSecs(endAfterStart);
        choice.names = names;
        choice.offered = offeredDevices();
        choice.devices = devices;
        Acquisition::ModePlan plan;
        // A marker value: any write into the plan by a rejected check would replace it.
        plan.mode = "untouched";
        QString said;
        const bool ok = Acquisition::checkModeChoice(choice, plan, said);
        QCOMPARE(said, message);
        QCOMPARE(ok, message.isEmpty());
        if (!ok) {
            QCOMPARE(plan.mode, QString("untouched"));
            QVERIFY(plan.devices.isEmpty() && plan.configs.isEmpty() && plan.projectNames.isEmpty());
            return;
        }
        QCOMPARE(plan.mode, mode);
        QCOMPARE(plan.projectNames, names);
        QCOMPARE(plan.devices.size(), devices.size());
        QCOMPARE(plan.configs.size(), devices.size()); // one configuration per device
        for (int i = 0; i < devices.size(); ++i) {
            // Plan devices follow the order of the boxes, each taken from the offered list at that
            // box's index.
            QCOMPARE(plan.devices.at(i).model, offeredDevices().at(devices.at(i)).model);
            QCOMPARE(plan.configs.at(i).name, plan.devices.at(i).channelConfig);
        }
    }

    // A passed check writes the plan's fields, and only those.
    void planWrittenIntoTheRecord()
    {
        Acquisition::ModeChoice choice;
        choice.mode = "导入";
        // The 999 ms are dropped, because the record holds times to the second, "12:00:00".
        choice.start = Noon.addMSecs(999); // stored to the second
        choice.end = Noon.addSecs(600);
        choice.names = QStringList{"A", "B"};
        choice.offered = offeredDevices();
        // The boxes hold devices 1 then 0, so the record lists device numbers 2, 1 and
        // configurations cfgB, cfgA in that order.
        choice.devices = {1, 0};
        Acquisition::ModePlan plan;
        QString said;
        QVERIFY(Acquisition::checkModeChoice(choice, plan, said));

        SettingsRecord s;
        // Old values in every plan field show that applyModePlan replaces them rather than
        // appending.
        s.projectNames = QStringList{"old1", "old2", "old3"};
        s.selectedDevices = {device(9, "old", "old")};
        s.projectChannels = {ProjectChannel{}};
        Acquisition::applyModePlan(plan, s);
        QCOMPARE(s.acquisitionMode, QString("导入"));
        QCOMPARE(s.startTime, QString("2026-03-01 12:00:00"));
        QCOMPARE(s.endTime, QString("2026-03-01 12:10:00"));
        QCOMPARE(s.projectNames, (QStringList{"A", "B"}));
        QCOMPARE(s.selectedDevices.size(), 2);
        QCOMPARE(s.selectedDevices.at(0).number, 2);
        QCOMPARE(s.selectedDevices.at(1).number, 1);
        QCOMPARE(s.selectedConfigs.size(), 2);
        QCOMPARE(s.selectedConfigs.at(0).name, QString("cfgB"));
        QCOMPARE(s.selectedConfigs.at(0).channelNo, QStringList{"1"});
        QCOMPARE(s.selectedConfigs.at(1).name, QString("cfgA"));
        QCOMPARE(s.projectChannels.size(), 1); // the second step's field stays for it
    }
};

DAQ_TEST_CLASS(TstAcquisitionPlan)
#include "tst_acquisitionplan.moc"
