/*
 * Runs the device page's device test end to end against a simulated register module, once for each
 * transport row. init gives every test a fresh store and a new module inside a new simulator. Each
 * row then stores one two-channel thermistor configuration and opens the page for the row's
 * transport and model. Passing rows check the values shown, the saved device and what the module
 * received. Failing rows inject a fault and expect the page's message.
 */
#include "fixtures.h"
#include "m310regsim.h"
#include "messageseam.h"
#include "simkit.h"
#include "testregistry.h"
#include "tests/setup/devicepagelink.h"
#include "tests/setup/setuptesthelpers.h"

#include "instruments/collection.h"
#include "setup/acquisitiondevice.h"
#include "setup/parameterstemp.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Two thermistor channels of a module, both limits on for the first.
ChannelConfigRecord thermistorConfig(const QString &model)
{
    // pageConfig gets channels 101 and 103, so index 0 of every per-channel list is channel 101;
    // only 101 gets coefficients and the lower alarm value.
    ChannelConfigRecord c = SetupTest::pageConfig(QStringLiteral("ntc"), model, {"101", "103"});
    c.type = QStringList{"热敏电阻", "热敏电阻"};
    c.function = QStringList{"R(T)", "R(T)"};
    c.a_c0[0] = QStringLiteral("1.28e-3");
    c.b_c1[0] = QStringLiteral("2.36e-4");
    c.c_c2[0] = QStringLiteral("9.31e-8");
    c.lowerAlarmOn[0] = c.upperAlarmOn[0] = true;
    c.lowerAlarm[0] = QStringLiteral("21");
    return c;
}

} // namespace

using SetupTest::storedDevices;

// The device page's device test against the simulated module, for a model
// string as the user picks it (a bare "M310-NTC" included), over a
// pseudo-terminal and over loopback TCP.
class TstM310RegDeviceTest : public QObject, SetupTest::DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<M310RegSim::Module> module;

    // The two-channel configuration of `model`, the only one stored.
    void storeConfig(const QString &model)
    {
        SetupTest::enableModels({model});
        // A failing QVERIFY here returns from this helper only; the caller carries on with the
        // failure already recorded.
        QVERIFY(insertChannelConfig(thermistorConfig(model)));
    }

private slots:
    void initTestCase_data() { TransportTest::addRows(); }
    void initTestCase() { Timing::setScale(0.05); }
    void init()
    {
        freshStore();
        // A new module for every test, so temperatures, settings and the refuse-writes flag of one
        // row never reach the next.
        module = std::make_shared<M310RegSim::Module>(0x05);
        sim.reset(new Sim::Simulator(module));
    }
    void cleanup() { closeAll(); }

    void passedTest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("M310-NTC-V1") << "M310-NTC-V1";
        QTest::newRow("bare M310-NTC") << "M310-NTC";
        QTest::newRow("M310-PCR") << "M310-PCR";
    }
    void passedTest()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        // Index 0 shows as CH101 and index 2 as CH103 below, so module index k answers for channel
        // 101 + k.
        module->setTemperature(0, 31.5f);
        module->setTemperature(2, 22.25f);
        storeConfig(model);
        QVERIFY(openPage(transport, model));

        const QStringList shown = runDeviceTest();
        QVERIFY(deviceSaved());
        QCOMPARE(shown, (QStringList{"CH101=31.50℃", "CH103=22.25℃"}));
        QCOMPARE(storedDevices().first().serialNumber, QStringLiteral("M310260001"));
        QCOMPARE(storedDevices().first().model, model);
        // The module got the speed, the clock and channel 101's coefficients.
        QVERIFY(module->setting(0x000E) >= 1);
        QCOMPARE(module->registerSet(0x1010, 3).size(), 6);
        // 1.28e-3 is channel 101's A from thermistorConfig, and 0x0010 is where channel 101's
        // coefficient block starts in the models test's requests.
        QCOMPARE(module->floats(0x0010, 8).value(0), 1.28e-3f);
        QVERIFY(!page->driver()->isOpen());
    }

    void failedTest_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no answer to the probe") << "silent" << "设备连接失败！";
        QTest::newRow("writes refused") << "refuse" << "同步设备时间失败！";
    }
    void failedTest()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // Silence mutes the whole simulator, so the probe goes unanswered. With refused writes the
        // probe still passes, and the expected message puts the failure at the clock sync.
        if (fault == QLatin1String("silent"))
            sim->setFaults(Sim::Faults::silence());
        else
            module->setRefuseWrites(true);
        storeConfig(QStringLiteral("M310-NTC-V1"));
        QVERIFY(openPage(transport, QStringLiteral("M310-NTC-V1")));
        expectFailedTest(message);
    }
};

DAQ_TEST_CLASS(TstM310RegDeviceTest)

#include "tst_m310regdevicetest.moc"
