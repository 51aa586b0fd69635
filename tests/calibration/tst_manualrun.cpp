#include "calpagefixture.h"
#include "calpagetest.h"
#include "calrunbench.h"
#include "caltest.h"
#include "fixtures.h"
#include "margins.h"
#include "messageseam.h"
#include "testregistry.h"
#include "y56sim.h"

#include "calibration/calibrationstate.h"
#include "calibration/caltiming.h"
#include "calibration/channelbatch.h"
#include "calibration/channelcalibration.h"
#include "calibration/channelset.h"
#include "calibration/criterianorvaley56.h"
#include "instruments/ble/blelink.h"
#include "store/calibrationstore.h"
#include "store/decimaltext.h"
#include "store/devicestore.h"
#include "store/utilities.h"

#include <QInputDialog>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace CalPageTest;
using namespace CalRunTest;
using CalPageFixture::Page;
using CalPageFixture::tickAndAccept;
using CalTest::waitUntil;
using CalibrationState::Saved;

namespace {

const QString Reminder = QStringLiteral("热电偶校准只需要2个温度点");
const QStringList AllThermocouples{"cfgTC:101", "cfgTC:102", "cfgTC:103", "cfgTC:104"};

// A manual calibration of device 1 with `batchSize` channels per batch; the
// operator types the standard.
Saved manualSetup(int batchSize)
{
    Saved s;
    s.collectionNames = QStringList{"1-cfgTC", QString(), QString()};
    s.fieldSettings = QStringList{"手动", "", "", ""};
    s.criteriaSettings = QStringList{"手动", "", "", ""};
    s.channelMax = QString::number(batchSize);
    return s;
}

// The thermocouples in the dry well, which the operator sets by hand.
void placeSensors(Bench &bench)
{
    bench.setSensors({{101, thermocouple(1.002, 0.35)},
                      {102, thermocouple(0.997, -0.2)},
                      {103, thermocouple(1.0, 0.5)},
                      {104, thermocouple(1.004, -0.45)}});
}

bool bringTo(Bench &bench, double t)
{
    bench.well->model().setSetpoint(t);
    return waitUntil([&] { return bench.well->model().trueTemperature() == t; });
}

void typeStandard(double value)
{
    TestSupport::serveDialog<QInputDialog>([value](QInputDialog *d) {
        QCOMPARE(d->windowTitle(), QString("标准"));
        QCOMPARE(d->labelText(), QString("请输入标准温度："));
        d->setDoubleValue(value);
        d->accept();
    });
}

void cancelStandard()
{
    TestSupport::serveDialog<QInputDialog>([](QInputDialog *d) { d->reject(); });
}

int reads(const Bench &bench)
{
    return bench.scannerSim.requests().count("READ?\r\n");
}

// Clicks start: the reminder of the sensor type, the channel selection for a
// new calibration, the batch plan.
void clickStart(Page &p, TestSupport::MessageSeam &seam, bool newCalibration)
{
    seam.expect(Reminder);
    if (newCalibration)
        TestSupport::serveDialog<ChannelSet>([](ChannelSet *d) { tickAndAccept(d, "热电偶", AllThermocouples); });
    TestSupport::serveDialog<ChannelBatch>([](ChannelBatch *d) { d->findChild<QPushButton *>("pushButton_OK")->click(); });
    p.start()->click();
}

// Starts the manual run and waits until the instruments are connected.
bool startManual(Page &p, TestSupport::MessageSeam &seam, bool newCalibration)
{
    clickStart(p, seam, newCalibration);
    return waitUntil([&] { return p.start()->text() == "暂停" && p.page->isIdle() == false && p.start()->isEnabled(); },
                     10000);
}

// A page for a manual run of device 1, the sensors in the dry well.
struct ManualRun {
    Bench bench;
    TestSupport::MessageSeam seam;
    std::unique_ptr<Page> page;

    explicit ManualRun(const Saved &setup)
    {
        placeSensors(bench);
        if (CalibrationState::save(setup))
            page = std::make_unique<Page>(QList<DeviceRecord>{bench.device(1, "cfgTC")});
    }
    bool start(bool newCalibration = true) { return page && startManual(*page, seam, newCalibration); }
};

// The texts of the nine point buttons, and which are enabled ("+" enabled).
QStringList buttons(const Page &p)
{
    QStringList out;
    for (int n = 1; n <= 9; ++n)
        out << (p.pointButton(n)->isEnabled() ? "+" : "") + p.pointButton(n)->text();
    return out;
}

} // namespace

// The manual calibration run on the page: the operator brings the sensors to
// each temperature, clicks the point's button once per batch and types the
// standard; the 1586A driver reads its simulator's thermocouples.
class TstManualRun : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(prepareRunTest()); }
    void cleanup() { QVERIFY(finishRunTest()); }

    // Two points in two batches: "温度点1" becomes "批次2" after the first
    // batch and "重采" after the second; the end button fits the points.
    void pointsWithTypedStandards()
    {
        ManualRun run(manualSetup(2));
        QVERIFY(run.start());
        Page &p = *run.page;
        Bench &bench = run.bench;
        TestSupport::MessageSeam &seam = run.seam;
        QVERIFY(seam.allSeen());
        QCOMPARE(buttons(p).mid(0, 3), (QStringList{"+温度点1", "温度点2", "温度点3"}));
        QCOMPARE(p.page->state().calibrationCriteria, QStringList());

        // Cancelling the standard starts nothing.
        QVERIFY(bringTo(bench, 0.0));
        cancelStandard();
        p.pointButton(1)->click();
        QTest::qWait(30);
        QCOMPARE(DeviceWork::runningWorkers(), 0);
        QCOMPARE(reads(bench), 0);
        QCOMPARE(p.pointButton(1)->text(), QString("温度点1"));

        typeStandard(0.0);
        p.pointButton(1)->click();
        QVERIFY(waitUntil([&] { return p.pointButton(1)->text() == "批次2"; }));
        QCOMPARE(reads(bench), 1);
        QVERIFY(!p.start()->isEnabled() && !p.end()->isEnabled());
        QCOMPARE(buttons(p).mid(0, 2), (QStringList{"+批次2", "温度点2"}));

        // A cancelled dialog leaves the waiting worker waiting.
        cancelStandard();
        p.pointButton(1)->click();
        QTest::qWait(50);
        QCOMPARE(reads(bench), 1);
        QCOMPARE(p.pointButton(1)->text(), QString("批次2"));

        typeStandard(0.0);
        p.pointButton(1)->click();
        QVERIFY(waitUntil([&] { return p.pointButton(1)->text() == "重采" && p.start()->isEnabled(); }));
        QCOMPARE(buttons(p).mid(0, 3), (QStringList{"+重采", "+温度点2", "温度点3"}));
        QVERIFY(p.end()->isEnabled());
        QCOMPARE(p.page->state().calibrationCriteria, QStringList{"0.0000,0.0000"});
        QCOMPARE(p.page->state().calibrationData.at(0).size(), 2);
        QCOMPARE(storedKey("CalibrationCriteria"), QString("0.0000,0.0000"));
        QCOMPARE(storedKey("CalibrationData1").split(';').at(1).split(',').size(), 2);

        QVERIFY(bringTo(bench, 100.0));
        for (int batch = 0; batch < 2; ++batch) {
            typeStandard(100.0);
            p.pointButton(2)->click();
            QVERIFY(waitUntil([&] { return p.pointButton(2)->text() == (batch == 0 ? "批次2" : "重采"); }));
        }
        QVERIFY(waitUntil([&] { return p.start()->isEnabled(); }));
        QCOMPARE(storedKey("CalibrationCriteria"), QString("0.0000,0.0000;100.0000,100.0000"));

        p.end()->click();
        QVERIFY(waitUntil([&] { return p.page->isIdle() && !p.page->isRunning(); }));
        QCOMPARE(p.start()->text(), QString("开始"));
        QCOMPARE(buttons(p), (QStringList{"温度点1", "温度点2", "温度点3", "温度点4", "温度点5", "温度点6", "温度点7",
                                          "温度点8", "温度点9"}));
        QVERIFY(p.log().contains("校准数据保存成功！"));
        QVERIFY(p.log().contains("采集设备1断开连接。"));
        QCOMPARE(historyRows(), 1);

        // Typed standards at the sensors' temperatures: the fit undoes the curves.
        QList<ChannelConfigRecord> found;
        QVERIFY(selectChannelConfigs(found, "cfgTC"));
        const QList<QPair<double, double>> curves{{1.002, 0.35}, {0.997, -0.2}, {1.0, 0.5}, {1.004, -0.45}};
        for (int i = 0; i < 4; ++i) {
            double m = 0, b = 0;
            QVERIFY(DecimalText::parse(found.first().gainM.at(i), &m));
            QVERIFY(DecimalText::parse(found.first().offsetB.at(i), &b));
            QVERIFY2(std::fabs(m - 1.0 / curves.at(i).first) < 1e-5, qPrintable(found.first().gainM.at(i)));
            QVERIFY2(std::fabs(b + curves.at(i).second / curves.at(i).first) < 1e-5,
                     qPrintable(found.first().offsetB.at(i)));
        }
    }

    // With the Bluetooth standard thermometer each batch takes its reading:
    // no standard is typed.
    void pointWithTheBluetoothStandard()
    {
        Timing::override(Timing::Y56OpenPause, 10);
        Timing::override(Timing::Y56Scan, 10);
        Timing::override(Timing::Y56Poll, 2);
        Timing::override(Timing::Y56CommandPause, 5);
        Timing::override(Timing::Y56ClosePoll, 2);
        auto fake = std::make_shared<FakeBleBackend>();
        CriteriaNorvaleY56::bleLink().setBackend(fake);
        {
            CalSim::Y56Thermometer thermometer(fake, "y56-1");
            fake->setAdverts({{"Y56A-0001", "y56-1"}});
            setBluetoothAvailableProbe([] { return true; });
            Saved s = manualSetup(2);
            s.criteriaSettings = QStringList{"NORVALE Y56A", "蓝牙", "Y56A-0001", ""};
            ManualRun run(s);
            QVERIFY(run.start());
            Page &p = *run.page;
            QVERIFY(bringTo(run.bench, 50.0));
            thermometer.setReading(50.0125);
            p.pointButton(1)->click();
            QVERIFY(waitUntil([&] { return p.pointButton(1)->text() == "批次2"; }));
            thermometer.setReading(50.0250);
            p.pointButton(1)->click();
            QVERIFY(waitUntil([&] { return p.pointButton(1)->text() == "重采" && p.start()->isEnabled(); }));
            QCOMPARE(p.page->state().calibrationCriteria, QStringList{"50.0125,50.0250"});
            QVERIFY(p.log().contains("标准器连接成功！"));
            p.start()->click(); // stop: the thermometer is closed
            QVERIFY(waitUntil([&] { return p.page->isIdle() && !p.page->isRunning(); }));
            QVERIFY(p.log().contains("温度标准断开连接。"));
            QVERIFY(!fake->isConnected("y56-1"));
        }
        CriteriaNorvaleY56::bleLink().setBackend(nullptr);
    }

    // A read that fails ends the point with its message: a point measured
    // again keeps its earlier data, a new point stays unmeasured.
    void failedReadKeepsThePoints()
    {
        ManualRun run(manualSetup(4));
        QVERIFY(run.start());
        Page &p = *run.page;
        Bench &bench = run.bench;
        TestSupport::MessageSeam &seam = run.seam;
        typeStandard(20.0);
        p.pointButton(1)->click();
        QVERIFY(waitUntil([&] { return p.pointButton(1)->text() == "重采" && p.start()->isEnabled(); }));
        const QString stored = storedKey("CalibrationData1");

        bench.scanner->setQueryReply("READ?", "20.1,OVLD,20.3,20.4");
        seam.expect("采集器数据获取失败!");
        typeStandard(50.0);
        p.pointButton(1)->click();
        QVERIFY(waitUntil([&] { return seam.allSeen() && p.start()->isEnabled(); }));
        QCOMPARE(buttons(p).mid(0, 3), (QStringList{"+重采", "+温度点2", "温度点3"}));
        QCOMPARE(p.page->state().calibrationCriteria, QStringList{"20.0000"});
        QCOMPARE(storedKey("CalibrationCriteria"), QString("20.0000"));
        QCOMPARE(storedKey("CalibrationData1"), stored);

        seam.expect("采集器数据获取失败!");
        typeStandard(50.0);
        p.pointButton(2)->click();
        QVERIFY(waitUntil([&] { return seam.allSeen() && p.start()->isEnabled(); }));
        QCOMPARE(buttons(p).mid(0, 3), (QStringList{"+重采", "+温度点2", "温度点3"}));
        QCOMPARE(p.page->state().calibrationCriteria.size(), 1);
        QCOMPARE(storedKey("CalibrationData2"), QString());
    }

    // After a restart the stored points come back: buttons 1 to 3 measure
    // again, button 4 the next point. A stop closes the instruments and keeps them.
    void resumeWithThreeStoredPoints()
    {
        Saved s = manualSetup(4);
        s.slotDevices = QStringList{"1-cfgTC", "", ""};
        s.channelName = "cfgTC,";
        s.channelMode = "热电偶";
        s.channelNumbers = {{"101", "102", "103", "104"}, {}, {}};
        s.startTime = "2024-05-01 08:00:00";
        s.calibrationCriteria = QStringList{"0.0000", "50.0000", "100.0000"};
        for (int k = 0; k < 3; ++k)
            s.calibrationData[k] = QStringList{"1,2,3,4"};
        ManualRun run(s);
        QVERIFY(run.page);
        Page &p = *run.page;
        QCOMPARE(p.start()->text(), QString("继续"));
        QVERIFY(run.start(false));
        QCOMPARE(buttons(p), (QStringList{"+重采", "+重采", "+重采", "+温度点4", "温度点5", "温度点6", "温度点7",
                                          "温度点8", "温度点9"}));
        QCOMPARE(p.page->state().startTime, s.startTime);

        p.start()->click(); // stop
        QVERIFY(waitUntil([&] { return p.page->isIdle() && !p.page->isRunning() && p.start()->isEnabled(); }));
        QCOMPARE(p.start()->text(), QString("继续"));
        QCOMPARE(buttons(p).mid(0, 4), (QStringList{"温度点1", "温度点2", "温度点3", "温度点4"}));
        QVERIFY(p.log().contains("采集设备1断开连接。"));
        QCOMPARE(p.page->state().calibrationCriteria.size(), 3);
        QCOMPARE(historyRows(), 0);
    }

    // A click on the point's button while its worker reads starts no second
    // worker (and asks for no standard).
    void aClickWhileReadingStartsNothing()
    {
        ManualRun run(manualSetup(4));
        QVERIFY(run.start());
        Page &p = *run.page;
        Bench &bench = run.bench;
        bench.scannerSim.setFaults(Sim::Faults::late(3000)); // the reading takes half its wait
        typeStandard(20.0);
        p.pointButton(1)->click();
        QVERIFY(!p.page->isIdle());
        QTest::qWait(50);
        p.pointButton(1)->click(); // no dialog, no worker
        p.page->Temp_Clicked(0);
        // The reading alone takes 3 s.
        QVERIFY(waitUntil([&] { return p.pointButton(1)->text() == "重采" && p.start()->isEnabled(); },
                          3000 + TestSupport::AtOnceMs));
        QTest::qWait(50);
        QCOMPARE(reads(bench), 1);
        QCOMPARE(p.log().count("温度点1"), 1);
        QCOMPARE(p.page->state().calibrationCriteria, QStringList{"20.0000"});
    }

    // With a source the point buttons belong to no run.
    void pointButtonsOfAnAutomaticRun()
    {
        Bench bench;
        QVERIFY(CalibrationState::save(automaticSetup(bench, "cfgTC", {"0", "100"}, 0, 4)));
        Page p({bench.device(1, "cfgTC")});
        QVERIFY(p.page->buildDevices());
        TestSupport::MessageSeam seam;
        seam.expect("当前为自动模式，此按钮不可用!");
        p.page->Temp_Clicked(0);
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), 1);
    }

    // The page goes while a point waits for its next batch: the worker ends
    // within a wait step and the instruments go with it.
    void pageGoesWhileAPointWaits()
    {
        ManualRun run(manualSetup(2));
        QVERIFY(run.start());
        Page &p = *run.page;
        Bench &bench = run.bench;
        typeStandard(20.0);
        p.pointButton(1)->click();
        QVERIFY(waitUntil([&] { return p.pointButton(1)->text() == "批次2"; }));
        p.page.reset();
        QVERIFY(waitUntil([] { return DeviceWork::runningWorkers() == 0; }));
        QVERIFY(waitUntil([&] { return !bench.scannerSim.clientConnected(); }));
    }

    // A manual start that cannot connect tells so and leaves the page as it was.
    void connectionFails()
    {
        ManualRun run(manualSetup(4));
        run.bench.scannerSim.stopListening();
        Page &p = *run.page;
        TestSupport::MessageSeam &seam = run.seam;
        seam.expect("设备连接失败!");
        clickStart(p, seam, true);
        QVERIFY(!p.start()->isEnabled());
        QVERIFY(waitUntil([&] { return seam.allSeen() && p.page->isIdle(); }, 10000));
        QVERIFY(p.start()->isEnabled());
        QCOMPARE(p.start()->text(), QString("开始"));
        QVERIFY(!p.page->isRunning());
        QVERIFY(!p.pointButton(1)->isEnabled());
    }
};

DAQ_TEST_CLASS(TstManualRun)

#include "tst_manualrun.moc"
