/*
 * Covers the calibration page from its stored state through the checks made before a run starts.
 * Each test stores a calibration state in a fresh database and builds the page on it. It then
 * drives the page in order: buildDevices for the slots, source and standard, checkSetPoints,
 * checkChannels, planBatches, and finally saving the fit. Modal dialogs are answered by
 * serveDialog and message boxes by a MessageSeam that expects exact texts and answers. Workers run
 * on other threads and are awaited with waitUntil. The last tests check the stop handling and the
 * main window refusing to leave a busy page.
 */
#include "calpagefixture.h"
#include "calpagetest.h"
#include "caltest.h"
#include "fixtures.h"
#include "messageseam.h"
#include "testregistry.h"

#include "calibration/calibrationstate.h"
#include "calibration/channelbatch.h"
#include "calibration/channelcalibration.h"
#include "calibration/channelscan.h"
#include "calibration/channelset.h"
#include "calibration/coefficientwriteback.h"
#include "calibration/criteria.h"
#include "calibration/fielddry.h"
#include "instruments/collection.h"
#include "widgets/checkboxcells.h"
#include "shell/app/daqstationpages.h"
#include "shell/kwd4100.h"
#include "store/calibrationstore.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"
#include "store/utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <memory>

using namespace CalPageTest;
using CalPageFixture::tickAndAccept;
using CalTest::waitUntil;
using CalibrationState::Saved;

namespace {

// Devices 1 and 3 share configuration cfgA (three thermocouples 101..103),
// device 2 has cfgB (two thermocouples 1, 2).
QList<DeviceRecord> testedDevices()
{
    // Index 0 and index 2 share cfgA, so the device index, not the configuration, tells two slots
    // apart.
    return {device(1, "cfgA"), device(2, "cfgB"), device(3, "cfgA")};
}

struct Page : CalPageFixture::Page {
    // By default the page lists the three devices above. Passing a list tests other device sets.
    explicit Page(const QList<DeviceRecord> &devices = testedDevices())
        : CalPageFixture::Page(devices)
    {
    }
};

// A saved calibration of two thermocouple points on devices 1 and 2.
Saved savedTwoPoints()
{
    // This is a resumable state. The batch size is 2, so channels 101 and 102 of slot 1 form batch
    // 1 and channel 1 of slot 2 forms batch 2. Each criteria entry holds one standard per batch
    // for one point. Each data entry holds the readings per batch, comma-separated in channel
    // order.
    Saved s;
    s.collectionNames = QStringList{"1-cfgA", "2-cfgB", "3-cfgA"};
    s.collectionState2 = true;
    s.fieldSettings = QStringList{"手动", "", "", ""};
    s.criteriaSettings = QStringList{"手动", "", "", ""};
    s.channelNumbers = {{"101", "102"}, {"1"}, {}};
    s.fieldDelay = "5";
    s.channelMax = "2";
    s.pointTexts[0] = "0";
    s.pointTexts[1] = "100";
    s.startTime = "2024-05-01 08:00:00";
    s.channelName = "cfgA,cfgB,";
    s.channelMode = "热电偶";
    s.calibrationCriteria = QStringList{"0.0000,0.0000", "100.0000,100.0000"};
    s.calibrationData[0] = QStringList{"0.5,0.4", "0.3"};
    s.calibrationData[1] = QStringList{"100.2,100.1", "99.9"};
    s.slotDevices = QStringList{"1-cfgA", "2-cfgB", ""};
    return s;
}

} // namespace

// The calibration page: its saved state, the selections and their rules, the
// building of source, standard and devices with the choice between resuming
// and starting anew, the checks of a start with their dialogs, the fit of the
// saved points, the link set-up and its place in the main window.
class TstChannelCalibration : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test starts from a freshly installed database with both configurations and the
        // state table present.
        TestSupport::installDatabase();
        QVERIFY(TestSupport::openDefaultDatabase());
        QVERIFY(insertChannelConfig(config("cfgA", thermocouples(3))));
        QVERIFY(insertChannelConfig(config("cfgB", thermocouples(2, 1))));
        if (!hasChannelCalibrationTable())
            QVERIFY(createChannelCalibrationTable());
        // The probe answers false unless a test sets it, so nothing depends on the host's radio.
        setBluetoothAvailableProbe([] { return false; });
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void createsItsTables()
    {
        // Both tables are dropped so that only the page's constructor can bring them back.
        QSqlQuery("drop table if exists ChannelCalibration");
        QSqlQuery("drop table if exists ChannelCalibrationData");
        Page p;
        QVERIFY(hasChannelCalibrationTable());
        QVERIFY(hasChannelCalibrationDataTable());
    }

    void noTestedDevices()
    {
        // With no devices the slot lists are empty and start is disabled, yet the page is idle.
        Page p{QList<DeviceRecord>()};
        QVERIFY(!p.start()->isEnabled());
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(p.slot(n)->count(), 0);
        QCOMPARE(p.start()->text(), QString("开始"));
        QVERIFY(p.page->isIdle());
    }

    // The saved selections and points come back on a new page; the page's
    // destruction stores what it shows.
    void savedStateComesBack()
    {
        Saved s = savedTwoPoints();
        s.fieldSettings = QStringList{"干式炉-R", "网络", "127.0.0.1", "4001"};
        s.criteriaSettings = QStringList{"干式炉-R", "", "", ""};
        s.liquidChange[0] = true;
        QVERIFY(CalibrationState::save(s));
        {
            Page p;
            QCOMPARE(p.field()->currentText(), QString("干式炉-R"));
            QCOMPARE(p.criteria()->currentText(), QString("干式炉-R"));
            QCOMPARE(p.slot(1)->currentText(), QString("1-cfgA"));
            QCOMPARE(p.slot(2)->currentText(), QString("2-cfgB"));
            QCOMPARE(p.slot(3)->currentText(), QString("3-cfgA"));
            QVERIFY(p.used(2)->isChecked() && p.slot(2)->isEnabled());
            QVERIFY(!p.used(3)->isChecked() && !p.slot(3)->isEnabled());
            QCOMPARE(p.find<QLineEdit>("lineEdit_Delay")->text(), QString("5"));
            QCOMPARE(p.find<QLineEdit>("lineEdit_Max")->text(), QString("2"));
            QCOMPARE(p.point(2)->text(), QString("100"));
            QVERIFY(p.find<QCheckBox>("checkBox_Temp1")->isChecked());
            QCOMPARE(p.start()->text(), QString("继续"));
            // Labels are slot_channel. Log lines under each point are batch_slot_channel:reading.
            // Batch 1 holds 101 and 102 from slot 1 and batch 2 holds channel 1 from slot 2, each
            // batch followed by an empty line.
            QCOMPARE(p.page->labels(), (QStringList{"1_101", "1_102", "2_1"}));
            QCOMPARE(p.log().mid(0, 8), (QStringList{"温度点1", "批次1标准：0.0000", "1_1_101:0.5", "1_1_102:0.4", "",
                                                    "批次2标准：0.0000", "2_2_1:0.3", ""}));
            QCOMPARE(p.log().at(8), QString("温度点2"));
            // These edits are made inside the scope so that the destructor has changed values to
            // store. The load below shows that the destructor wrote them.
            p.point(3)->setText("200");
            p.used(3)->setChecked(true);
            p.slot(3)->setCurrentIndex(0);
        }
        Saved read;
        QVERIFY(CalibrationState::load(read));
        QCOMPARE(read.pointTexts.at(2), QString("200"));
        QVERIFY(read.collectionState3);
        QCOMPARE(read.collectionNames.at(2), QString("1-cfgA"));
        QCOMPARE(read.calibrationCriteria, s.calibrationCriteria);
        QCOMPARE(read.fieldSettings, s.fieldSettings);
    }

    void impossiblePointsAreDiscarded()
    {
        Saved s = savedTwoPoints();
        // Ten single-value criteria cannot pair with the saved batches. The page drops the stored
        // points and shows the fresh-start label and an empty log.
        s.calibrationCriteria.clear();
        for (int i = 0; i < 10; ++i)
            s.calibrationCriteria << "1.0";
        QVERIFY(CalibrationState::save(s));
        Page p;
        QCOMPARE(p.start()->text(), QString("开始"));
        QCOMPARE(p.log(), QStringList{""});
        QVERIFY(p.page->state().calibrationCriteria.isEmpty());
    }

    void selectionRules()
    {
        setBluetoothAvailableProbe([] { return true; });
        Page p;
        auto *fieldButton = p.find<QPushButton>("pushButton_Field");
        auto *criteriaButton = p.find<QPushButton>("pushButton_Criteria");
        auto *liquid = p.find<QCheckBox>("checkBox_Temp3");

        // The manual source disables its link button, the set points and the liquid check box,
        // since there is no instrument to drive.
        p.field()->setCurrentText("手动");
        QVERIFY(!fieldButton->isEnabled());
        QVERIFY(!p.point(1)->isEnabled() && !liquid->isEnabled());
        p.field()->setCurrentText("干式炉-R");
        QVERIFY(fieldButton->isEnabled() && p.point(1)->isEnabled() && liquid->isEnabled());
        QStringList standards;
        for (int i = 0; i < p.criteria()->count(); ++i)
            standards << p.criteria()->itemText(i);
        // With the probe answering true, the standards are listed in this exact order.
        QCOMPARE(standards, (QStringList{"干式炉-R", "NORVALE Y56A", "手动"}));
        QVERIFY(!criteriaButton->isEnabled());
        p.criteria()->setCurrentText("NORVALE Y56A");
        QVERIFY(criteriaButton->isEnabled());

        p.used(2)->setChecked(true);
        QVERIFY(p.slot(2)->isEnabled());
        p.used(2)->setChecked(false);
        QVERIFY(!p.slot(2)->isEnabled());

        // A run locks the selections of the source, standard, points, delay and batch size.
        p.page->setRunning(true);
        QVERIFY(p.page->isRunning());
        for (QWidget *w : QList<QWidget *>{fieldButton, criteriaButton, p.point(1), liquid, p.field(), p.criteria(),
                                           p.find<QLineEdit>("lineEdit_Delay"), p.find<QLineEdit>("lineEdit_Max")})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(p.slot(1)->isEnabled());
        p.page->setRunning(false);
        QVERIFY(fieldButton->isEnabled() && criteriaButton->isEnabled() && p.point(1)->isEnabled());
    }

    // Digits only, no leading zero; a single digit stays.
    void numberEdits()
    {
        Page p;
        auto *delay = p.find<QLineEdit>("lineEdit_Delay");
        delay->clear();
        // Non-digits are dropped and so is the leading zero: "05a1" becomes "51". A lone "7" is
        // kept.
        QTest::keyClicks(delay, "05a1");
        QCOMPARE(delay->text(), QString("51"));
        delay->clear();
        QTest::keyClicks(delay, "7");
        QCOMPARE(delay->text(), QString("7"));
        p.point(1)->clear();
        // Set-point edits also accept a sign and a decimal point, so "-1x2.5" becomes "-12.5".
        QTest::keyClicks(p.point(1), "-1x2.5");
        QCOMPARE(p.point(1)->text(), QString("-12.5"));
    }

    void buildDevices_data()
    {
        // chosen holds indices into the tested devices per slot, and -1 leaves that slot unused.
        // savedSlots replaces the stored slot devices. question and yes give the resume prompt and
        // its answer, and message gives a refusal. built and pointsKept are the expected outcomes.
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QStringList>("savedSlots"); // empty: no saved points
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("built");
        QTest::addColumn<bool>("pointsKept");
        const QStringList twoSlots{"1-cfgA", "2-cfgB", ""};
        const QString changed = "通道配置信息改变，是否开始新的校准?";
        QTest::newRow("new calibration") << QList<int>{0, 1, -1} << "手动" << "手动" << QStringList() << "" << false
                                         << "" << true << false;
        QTest::newRow("same device twice") << QList<int>{0, 0, -1} << "手动" << "手动" << QStringList() << "" << false
                                           << "采集设备不能相同!" << false << false;
        QTest::newRow("an unused slot may repeat a used one")
            << QList<int>{0, -1, -1} << "手动" << "手动" << QStringList() << "" << false << "" << true << false;
        QTest::newRow("source without standard") << QList<int>{0, -1, -1} << "干式炉" << "手动" << QStringList() << ""
                                                 << false << "自动模式下标准探头不允许手动!" << false << false;
        QTest::newRow("resume on the same devices") << QList<int>{0, 1, -1} << "手动" << "手动" << twoSlots << ""
                                                    << false << "" << true << true;
        QTest::newRow("other configuration, start anew")
            << QList<int>{0, 1, -1} << "手动" << "手动" << QStringList{"1-cfgA", "2-cfgX", ""} << changed << true << ""
            << true << false;
        QTest::newRow("other configuration, refused")
            << QList<int>{0, 1, -1} << "手动" << "手动" << QStringList{"1-cfgA", "2-cfgX", ""} << changed << false << ""
            << false << true;
        // Device 3 has cfgA like the stored slot 1, but its device text differs, so the page still
        // asks. The answer no keeps the points and builds nothing.
        QTest::newRow("same configuration on another device")
            << QList<int>{2, 1, -1} << "手动" << "手动" << twoSlots << changed << false << "" << false << true;
        QTest::newRow("a slot left out") << QList<int>{0, -1, -1} << "手动" << "手动" << twoSlots << changed << false
                                         << "" << false << true;
    }
    void buildDevices()
    {
        QFETCH(QList<int>, chosen);
        QFETCH(QString, source);
        QFETCH(QString, standard);
        QFETCH(QStringList, savedSlots);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(QString, message);
        QFETCH(bool, built);
        QFETCH(bool, pointsKept);
        Saved s = savedTwoPoints();
        // An empty saved-slot list clears the criteria, so no points remain to resume and no
        // question can arise.
        if (savedSlots.isEmpty())
            s.calibrationCriteria.clear();
        else
            s.slotDevices = savedSlots;
        QVERIFY(CalibrationState::save(s));

        Page p;
        p.choose(chosen[0], chosen[1], chosen[2]);
        p.field()->setCurrentText(source);
        p.criteria()->setCurrentText(standard);
        TestSupport::MessageSeam seam;
        if (!question.isEmpty())
            seam.expect(question, yes ? 0 : 1);
        if (!message.isEmpty())
            seam.expect(message);
        QCOMPARE(p.page->buildDevices(), built);
        QVERIFY(seam.allSeen());
        // Exactly the expected boxes appear, no more.
        QCOMPARE(seam.shown().size(), int(!question.isEmpty()) + int(!message.isEmpty()));
        for (const auto &box : seam.shown())
            QCOMPARE(box.title, QString("提示"));
        // A refusal and a resume both leave the stored points in place. A new start clears them
        // and takes a new start time.
        QCOMPARE(p.page->state().calibrationCriteria.isEmpty(), !pointsKept);
        if (pointsKept)
            QCOMPARE(p.page->state().startTime, s.startTime);
        if (!built)
            return;
        // Only slots with a device record their text. The unused third slot stays empty, while
        // selectedDevices still has one entry per slot.
        const QStringList now{CalibrationState::deviceText(testedDevices().at(chosen[0])),
                              chosen[1] >= 0 ? CalibrationState::deviceText(testedDevices().at(chosen[1])) : QString(),
                              QString()};
        QCOMPARE(p.page->state().slotDevices, now);
        QCOMPARE(p.page->selectedDevices().size(), 3);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(p.page->slotDevice(i) != nullptr, chosen[i] >= 0);
        QVERIFY(!p.page->slotDevice(2));
        if (!pointsKept) {
            QVERIFY(p.page->state().startTime != s.startTime);
            // The channel name lists the configuration of each used slot, each followed by a
            // comma.
            QCOMPARE(p.page->state().channelName, chosen[1] >= 0 ? QString("cfgA,cfgB,") : QString("cfgA,"));
        }
    }

    void noDeviceChosen()
    {
        Page p;
        // Clearing slot 1 leaves no device at all, which gives its own refusal.
        p.slot(1)->setCurrentIndex(-1);
        TestSupport::MessageSeam seam;
        seam.expect("未选择采集设备!");
        QVERIFY(!p.page->buildDevices());
        QVERIFY(seam.allSeen());
    }

    void sourceAndStandard_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<bool>("hasSource");
        QTest::addColumn<bool>("hasStandard");
        QTest::newRow("dry well with its reference") << "干式炉-R" << "干式炉-R" << true << true;
        QTest::newRow("bath with the thermometer") << "油槽" << "NORVALE Y56A" << true << true;
        QTest::newRow("manual, typed standard") << "手动" << "手动" << false << false;
        QTest::newRow("manual with the thermometer") << "手动" << "NORVALE Y56A" << false << true;
    }
    void sourceAndStandard()
    {
        QFETCH(QString, source);
        QFETCH(QString, standard);
        QFETCH(bool, hasSource);
        QFETCH(bool, hasStandard);
        setBluetoothAvailableProbe([] { return true; });
        Page p;
        p.field()->setCurrentText(source);
        p.criteria()->setCurrentText(standard);
        // The manual source needs no instrument, so only the standard's choice decides whether a
        // thermometer object exists.
        QVERIFY(p.page->buildDevices());
        QCOMPARE(p.page->temperatureSource() != nullptr, hasSource);
        QCOMPARE(p.page->standardThermometer() != nullptr, hasStandard);
        if (source == "干式炉-R")
            QVERIFY(dynamic_cast<FieldDryR *>(p.page->temperatureSource()));
        QCOMPARE(p.page->state().fieldSettings.at(0), source);
        QCOMPARE(p.page->state().criteriaSettings.at(0), standard);
        // Building again replaces the objects; closing logs every one.
        QSignalSpy logged(p.page.get(), &ChannelCalibration::PlainTextEdit_signals);
        QVERIFY(p.page->buildDevices());
        QStringList log;
        for (const auto &args : logged)
            log << args.at(0).toString();
        QVERIFY(log.contains("采集设备1断开连接。"));
        QCOMPARE(log.contains("温度标准断开连接。"), hasStandard);
        QCOMPARE(log.contains("温场设备断开连接。"), hasSource);
    }

    void setPoints()
    {
        Page p;
        p.find<QLineEdit>("lineEdit_Delay")->setText("7");
        // A blank point ends the list, so "100" after the blank is never planned.
        p.setPoints({"-40", "", "100"});
        QVERIFY(p.page->checkSetPoints());
        QCOMPARE(p.page->plannedSetPoints(), QList<double>{-40.0});
        QCOMPARE(p.page->plannedDelayMinutes(), 7);
        // After the delay is cleared, the delay is still read as 0 minutes even though the check
        // fails on "1.2.3".
        p.find<QLineEdit>("lineEdit_Delay")->clear();
        p.setPoints({"0", "1.2.3"});
        TestSupport::MessageSeam seam;
        seam.expect("温度点2的设定值“1.2.3”不是有效的数字！");
        QVERIFY(!p.page->checkSetPoints());
        QVERIFY(seam.allSeen());
        QCOMPARE(p.page->plannedDelayMinutes(), 0);
    }

    // An automatic run with no more set points than saved points asks first.
    void fewerSetPointsThanSaved()
    {
        QVERIFY(CalibrationState::save(savedTwoPoints()));
        Page p;
        p.choose(0, 1, -1);
        p.field()->setCurrentText("干式炉-R");
        p.criteria()->setCurrentText("干式炉-R");
        QVERIFY(p.page->buildDevices());
        p.setPoints({"0", "100"});
        TestSupport::MessageSeam seam;
        const QString question = "设置的温度点少于保存的数据，是否开始新的校准?";
        // Answering no keeps both stored points and fails the check. Answering yes clears them and
        // lets it pass.
        seam.expect(question, 1);
        QVERIFY(!p.page->checkSetPoints());
        QCOMPARE(p.page->state().calibrationCriteria.size(), 2);
        seam.expect(question, 0);
        QVERIFY(p.page->checkSetPoints());
        QVERIFY(p.page->state().calibrationCriteria.isEmpty());
        QVERIFY(seam.allSeen());
        // Three points exceed the two stored, so the check passes without a question.
        p.setPoints({"0", "100", "200"}); // more points than saved: no question
        QVERIFY(p.page->checkSetPoints());
    }

    // A new calibration chooses its channels in the selection dialog; the
    // chosen records and labels follow the configuration's order.
    void channelsOfANewCalibration()
    {
        Page p;
        p.choose(0, 1, -1);
        p.field()->setCurrentText("干式炉-R");
        p.criteria()->setCurrentText("干式炉-R");
        QVERIFY(p.page->buildDevices());
        p.setPoints({"0", "100"});
        QVERIFY(p.page->checkSetPoints());
        TestSupport::serveDialog<ChannelSet>([](ChannelSet *d) {
            // The dialog lists every channel of the used slots: three from cfgA plus two from
            // cfgB, which makes 5 rows.
            QCOMPARE(d->findChild<QTableWidget *>("tableWidget_List")->rowCount(), 5);
            // The channels are ticked out of order on purpose. The page stores them in
            // configuration order, with 101 before 103.
            tickAndAccept(d, "热电偶", {"cfgA:103", "cfgA:101", "cfgB:2"});
        });
        QVERIFY(p.page->checkChannels());
        QCOMPARE(p.page->state().channelMode, QString("热电偶"));
        QCOMPARE(p.page->state().channelNumbers, (QList<QStringList>{{"101", "103"}, {"2"}, {}}));
        QCOMPARE(p.page->labels(), (QStringList{"1_101", "1_103", "2_2"}));
        const auto records = p.page->chosenRecords();
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).size(), 2);
        QCOMPARE(records.at(0).at(1).channelNo, QString("103"));
        QCOMPARE(records.at(1).at(0).channelNo, QString("2"));
        QVERIFY(records.at(2).isEmpty());

        // Cancelled: no start.
        TestSupport::serveDialog<ChannelSet>([](ChannelSet *d) { d->reject(); });
        QVERIFY(!p.page->checkChannels());
    }

    // The set-point count must suit the sensor type: an automatic run is
    // refused, a manual one only reminded.
    void pointCountPerSensorType_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("told");
        QTest::newRow("automatic, two points") << "干式炉-R" << QStringList{"0", "100"} << true << false;
        // An automatic thermocouple run with three points is refused. A manual run gets the same
        // reminder but passes.
        QTest::newRow("automatic, three points") << "干式炉-R" << QStringList{"0", "50", "100"} << false << true;
        QTest::newRow("manual, three points") << "手动" << QStringList{"0", "50", "100"} << true << true;
    }
    void pointCountPerSensorType()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, points);
        QFETCH(bool, passes);
        QFETCH(bool, told);
        Page p;
        p.choose(0, -1, -1);
        p.field()->setCurrentText(source);
        p.criteria()->setCurrentText(source == "手动" ? "手动" : source);
        QVERIFY(p.page->buildDevices());
        p.setPoints(points);
        QVERIFY(p.page->checkSetPoints());
        TestSupport::serveDialog<ChannelSet>([](ChannelSet *d) { tickAndAccept(d, "热电偶", {"cfgA:101"}); });
        TestSupport::MessageSeam seam;
        if (told)
            seam.expect("热电偶校准只需要2个温度点，温度点不匹配会造成校准失败!");
        QCOMPARE(p.page->checkChannels(), passes);
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), int(told));
    }

    void unreadableConfigurationNamesItself()
    {
        Page p({device(1, "cfgA"), device(2, "gone")});
        p.field()->setCurrentText("手动");
        p.choose(0, -1, -1);
        // Slot 2 stays unchecked, yet its missing configuration is still read and names itself in
        // the refusal.
        p.slot(2)->setCurrentIndex(1); // not used, but its configuration is read
        QVERIFY(p.page->buildDevices());
        TestSupport::MessageSeam seam;
        seam.expect("无法读取通道配置“gone”，请检查该配置！");
        QVERIFY(!p.page->checkChannels());
        QVERIFY(seam.allSeen());
    }

    // A resumed calibration keeps its saved type and channels (no dialog).
    void resumedChannels()
    {
        Saved s = savedTwoPoints();
        QVERIFY(CalibrationState::save(s));
        Page p;
        p.choose(0, 1, -1);
        QVERIFY(p.page->buildDevices());
        QCOMPARE(p.page->state().calibrationCriteria.size(), 2);
        TestSupport::MessageSeam seam;
        // The resumed run opens no channel dialog. The stored type and channels are used directly,
        // and the reminder box still appears.
        seam.expect("热电偶校准只需要2个温度点");
        QVERIFY(p.page->checkChannels());
        QCOMPARE(p.page->labels(), (QStringList{"1_101", "1_102", "2_1"}));

        // A saved type without a fit is refused.
        s.channelMode = "空";
        QVERIFY(CalibrationState::save(s));
        Page other;
        other.choose(0, 1, -1);
        QVERIFY(other.page->buildDevices());
        seam.expect("当前类型暂不支持校准!");
        QVERIFY(!other.page->checkChannels());

        // Saved channels the configuration no longer has.
        s.channelMode = "热电偶";
        // Channel 109 is not among cfgA's three, so the stored channels no longer fit.
        s.channelNumbers = {{"101", "109"}, {"1"}, {}};
        QVERIFY(CalibrationState::save(s));
        Page third;
        third.choose(0, 1, -1);
        QVERIFY(third.page->buildDevices());
        seam.expect("通道信息异常，设置失败!");
        QVERIFY(!third.page->checkChannels());
        QVERIFY(seam.allSeen());
    }

    // Two slots of one configuration cannot calibrate the same channel.
    void sharedConfigurationEntry()
    {
        Page p;
        p.field()->setCurrentText("手动");
        // Slots 1 and 3 both hold cfgA. Row 0 is channel 101 of slot 1 and row 3 is channel 101 of
        // slot 3.
        p.choose(0, 2, -1);
        QVERIFY(p.page->buildDevices());
        TestSupport::serveDialog<ChannelSet>([](ChannelSet *d) {
            auto *table = d->findChild<QTableWidget *>("tableWidget_List");
            CheckBoxCells::checkBoxOf(table->cellWidget(0, 0))->setChecked(true); // slot 1, 101
            CheckBoxCells::checkBoxOf(table->cellWidget(3, 0))->setChecked(true); // slot 2, 101
            d->findChild<QPushButton *>("pushButton_OK")->click();
        });
        // The expected text is built with the same selection the dialog makes, so the test does
        // not depend on its wording.
        const QString conflict = CalibrationFit::sharedEntryConflict(p.page->selectedDevices(), {{"101"}, {"101"}, {}},
                                                                     {true, true, false});
        QVERIFY(!conflict.isEmpty());
        TestSupport::MessageSeam seam;
        seam.expect(conflict);
        QVERIFY(!p.page->checkChannels());
        QVERIFY(seam.allSeen());
    }

    void batches()
    {
        QVERIFY(CalibrationState::save(savedTwoPoints()));
        Page p;
        p.choose(0, 1, -1);
        QVERIFY(p.page->buildDevices());
        // An empty batch-size field is refused before the dialog opens.
        p.find<QLineEdit>("lineEdit_Max")->clear();
        TestSupport::MessageSeam seam;
        seam.expect("最大分批数不能小于0!");
        QVERIFY(!p.page->planBatches());
        QVERIFY(seam.allSeen());

        p.find<QLineEdit>("lineEdit_Max")->setText("2");
        TestSupport::serveDialog<ChannelBatch>([](ChannelBatch *d) {
            // The dialog shows the three stored channels. With batch size 2 they form 2 batches.
            QCOMPARE(d->findChild<QTableWidget *>("tableWidget_List")->rowCount(), 3);
            d->findChild<QPushButton *>("pushButton_OK")->click();
        });
        QVERIFY(p.page->planBatches());
        QCOMPARE(p.page->plannedBatchSize(), 2);
        QCOMPARE(p.page->plannedBatchCount(), 2);
        TestSupport::serveDialog<ChannelBatch>([](ChannelBatch *d) { d->reject(); });
        QVERIFY(!p.page->planBatches());
    }

    // The saved points are fitted and written back; they are consumed and the
    // state saying so is stored at once.
    void fitOfSavedPoints()
    {
        QVERIFY(CalibrationState::save(savedTwoPoints()));
        Page p;
        TestSupport::MessageSeam seam;
        p.choose(0, 1, -1);
        QVERIFY(p.page->buildDevices());
        p.setPoints({"0", "100"});
        QVERIFY(p.page->checkSetPoints());
        seam.expect("热电偶校准只需要2个温度点");
        QVERIFY(p.page->checkChannels());
        emit p.page->Save_signals();
        QVERIFY(seam.allSeen());
        QCOMPARE(p.log().last(), QString("校准数据保存成功！"));
        // Channel 101 of cfgA read 0.5 at 0 and 100.2 at 100. The reading span of 99.7 against the
        // standard span of 100 gives the stored gain. Channel 103 was not chosen and keeps a gain
        // of 1.
        QCOMPARE(historyRows(), 1);
        QVERIFY(p.page->state().calibrationCriteria.isEmpty());
        QCOMPARE(storedKey("CalibrationCriteria"), QString());
        QList<ChannelConfigRecord> found;
        QVERIFY(selectChannelConfigs(found, "cfgA"));
        QCOMPARE(found.first().gainM.at(0), QString("1.00301")); // 100 / 99.7
        QCOMPARE(found.first().gainM.at(2), QString("1")); // not calibrated

        // The first save consumed the points, so a second save finds nothing, reports it and adds
        // no history row.
        seam.expect("未检测到校准数据，保存失败！");
        p.page->Save_slots();
        QVERIFY(seam.allSeen());
        QCOMPARE(historyRows(), 1);
    }

    void failedSaveIsLogged()
    {
        Page p;
        // With the state table gone, the write fails and the failure is logged. The table is
        // recreated afterwards because the page's destruction stores the state again.
        QSqlQuery("drop table ChannelCalibration");
        emit p.page->WriteConfig_signals();
        QCOMPARE(p.log().last(), QString("校准状态保存失败！"));
        QSqlQuery("CREATE TABLE ChannelCalibration(Name TEXT PRIMARY KEY UNIQUE NOT NULL, Data TEXT);");
    }

    void workerMessagesReachThePage()
    {
        Page p;
        TestSupport::MessageSeam seam;
        seam.expect("请更换通道后点击确定按钮！");
        std::atomic<bool> done{false};
        // The work runs on another thread. Its log and message signals have to reach the page's
        // log and a message box, which the two waits confirm.
        p.page->startRunWorker(
            [page = p.page.get()] {
                emit page->PlainTextEdit_signals("设备连接中...");
                emit page->MessageBox_signals("提示", "请更换通道后点击确定按钮！");
                return true;
            },
            [&done](bool) { done = true; });
        QVERIFY(waitUntil([&] { return done.load(); }));
        QVERIFY(waitUntil([&] { return seam.allSeen(); }));
        QVERIFY(p.log().contains("设备连接中..."));
    }

    // The link set-up: the page's instruments go first; the dialog edits the
    // source's settings, which are stored at once.
    void linkSetUp()
    {
        Page p;
        p.field()->setCurrentText("干式炉-R");
        p.criteria()->setCurrentText("干式炉-R");
        QVERIFY(p.page->buildDevices());
        QVERIFY(p.page->temperatureSource());
        TestSupport::serveDialog<ChannelScan>([](ChannelScan *d) {
            // Only the mode and the address are edited, so the port keeps its default of 5980 in
            // the stored settings.
            d->findChild<QComboBox *>("comboBox_Communication")->setCurrentText("网络");
            d->findChild<QLineEdit *>("lineEdit_Com")->setText("127.0.0.1");
            d->findChild<QPushButton *>("pushButton_OK")->click();
        });
        // Opening the link set-up first closes the page's instruments, so the source and the first
        // slot device are gone afterwards.
        p.find<QPushButton>("pushButton_Field")->click();
        QVERIFY(!p.page->temperatureSource());
        QVERIFY(!p.page->slotDevice(0));
        QCOMPARE(p.page->state().fieldSettings, (QStringList{"干式炉-R", "网络", "127.0.0.1", "5980"}));
        QCOMPARE(storedKey("FieldMode"), QString("网络"));
        QCOMPARE(storedKey("FieldIP"), QString("127.0.0.1"));
    }

    // While a worker of the page runs, the page is not idle; a stopped run
    // keeps start and end disabled until its worker has ended.
    void stopWaitsForTheWorker()
    {
        Page p;
        p.field()->setCurrentText("干式炉-R");
        p.criteria()->setCurrentText("干式炉-R");
        QVERIFY(p.page->buildDevices());
        p.page->setRunning(true);
        p.start()->setText("暂停");
        std::atomic<bool> release{false};
        bool ended = false;
        p.page->startRunWorker(
            [&release, page = p.page.get()] {
                // The worker keeps running until it is released, even after the run flag drops.
                // This holds the page busy after stop.
                while (page->isRunning() || !release.load())
                    QThread::msleep(2);
                return 0;
            },
            [&](int) {
                ended = true;
                p.page->setRunning(false);
                p.start()->setText("继续");
            });
        QVERIFY(!p.page->isIdle());
        // Stop clears the run flag, but start and end stay disabled while the worker lives. They
        // come back only in the finish callback.
        p.start()->click(); // stop
        QVERIFY(!p.page->isRunning());
        QVERIFY(!p.start()->isEnabled());
        QVERIFY(!p.end()->isEnabled());
        QTest::qWait(30);
        QVERIFY(!p.page->isIdle());
        release = true;
        QVERIFY(waitUntil([&] { return ended; }));
        QVERIFY(p.page->isIdle());
        QVERIFY(p.start()->isEnabled());
        QVERIFY(p.end()->isEnabled());
    }

    // In the main window: the page is daqstation's calibration page, and
    // while it is not idle every switch is refused with "正在校准中！".
    void mainWindowKeepsABusyPage()
    {
        // The time scale is shortened only while the window is built, then set back so that later
        // waits run at normal speed.
        Timing::setScale(0.001);
        KWD4100 window;
        Timing::setScale(1.0);
        registerDaqstationPages(window);
        auto *button = window.findChild<QToolButton *>("toolButton_ChannelCalibration");
        QVERIFY(button->isEnabled());
        button->click();
        auto *page = qobject_cast<ChannelCalibration *>(window.currentPage());
        QVERIFY(page);
        std::atomic<bool> release{false};
        page->startRunWorker(
            [&release] {
                while (!release.load())
                    QThread::msleep(2);
                return 0;
            },
            [](int) {});
        TestSupport::MessageSeam seam;
        seam.expect("正在校准中！");
        // While the worker runs, switching pages is refused with the message and the calibration
        // page stays current. Once the worker ends, the same switch succeeds.
        window.showPage(KWD4100::ViewLogPage);
        QVERIFY(seam.allSeen());
        QCOMPARE(window.currentPage(), page);
        release = true;
        QVERIFY(waitUntil([&] { return page->isIdle(); }));
        window.showPage(KWD4100::ViewLogPage);
        QCOMPARE(window.pageId(), int(KWD4100::ViewLogPage));
    }
};

DAQ_TEST_CLASS(TstChannelCalibration)

#include "tst_channelcalibration.moc"
