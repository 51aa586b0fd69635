/*
 * Runs the device page's device test for each K60-family model string against a simulated module,
 * over a pseudo-terminal and over loopback TCP. makeModule stores the two-channel configuration,
 * builds the module with readings and a serial number, and starts the simulator. The page is then
 * opened and the test run. Checks cover the readings shown, the stored device record, the
 * coefficients found in the module's registers, and the driver being closed afterwards. init gives
 * each test a fresh store, and cleanup closes everything and drops the module.
 */
#include "fixtures.h"
#include "k60sim.h"
#include "k60test.h"
#include "messageseam.h"
#include "simkit.h"
#include "testregistry.h"
#include "tests/setup/devicepagelink.h"
#include "tests/setup/setuptesthelpers.h"

#include "instruments/collection.h"
#include "instruments/k60/k60registers.h"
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

// Two channels of a module: 101 in ℃ with coefficients and both limits on,
// 103 in kΩ.
ChannelConfigRecord moduleConfig(const QString &model)
{
    // Only QV27R is treated as the RTD case; every other model gets the thermistor type, R(T)
    // coefficients and an r0 of "0".
    const bool rtd = model == QLatin1String("QV27R");
    ChannelConfigRecord c = SetupTest::pageConfig(QStringLiteral("module"), model, {"101", "103"});
    c.type = rtd ? QStringList{"铂电阻", "铂电阻"} : QStringList{"热敏电阻", "热敏电阻"};
    c.function = rtd ? QStringList{"CVD", "CVD"} : QStringList{"R(T)", "R(T)"};
    c.wiring = QStringList{"四线制", "四线制"};
    // Only channel 101 (index 0) gets coefficients; passedTest expects them at 0x0099 as r0, a, b,
    // c for QV27R and as a, b, c, 0 otherwise.
    c.a_c0[0] = rtd ? "0.0039083" : "1.28e-3";
    c.b_c1[0] = rtd ? "-5.775e-07" : "2.36e-4";
    c.c_c2[0] = rtd ? "-4.183e-12" : "9.31e-8";
    c.r0_c4[0] = rtd ? "100" : "0";
    // Channel 103's unit is kΩ, so the 2252.0 stored for it in makeModule is expected on the page
    // as 2.25kΩ.
    c.unit[1] = QStringLiteral("kΩ");
    c.lowerAlarmOn[0] = c.upperAlarmOn[0] = true;
    c.lowerAlarm[0] = QStringLiteral("21");
    return c;
}

} // namespace

using SetupTest::storedDevices;

// The device page's device test of each K60-family model string against the
// simulated module: over a pseudo-terminal (Modbus RTU) and over loopback TCP
// (Modbus TCP framing, found by the driver at open).
class TstK60DeviceTest : public QObject, SetupTest::DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<K60Sim::Module> module;

    // The module of `model` and its two-channel configuration, the only one stored.
    void makeModule(const QString &model, const QString &transport)
    {
        SetupTest::enableModels({model});
        QVERIFY(insertChannelConfig(moduleConfig(model)));
        // moduleOf picks the simulated module for the model; it answers at address 0x0A in the
        // framing chosen for the transport.
        module = K60Test::moduleOf(model)(0x0A, K60Test::framingOf(transport));
        module->setSerialNumber("K60B260042");
        module->setDouble(0x0019, 31.56);      // 101
        module->setDouble(0x0059 + 8, 2252.0); // 103: 2.252 kΩ
        sim.reset(new Sim::Simulator(module));
    }

private slots:
    // Scales the shared timing waits down to 5% for every test here.
    void initTestCase() { Timing::setScale(0.05); }
    void init() { freshStore(); }
    void cleanup()
    {
        closeAll();
        module.reset();
    }

    void passedTest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("transport");
        for (const char *model : {"K60", "K60-NTC", "K60-Plus", "K70", "QV27N"})
            for (const char *transport : {"pty", "tcp"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(model), QLatin1String(transport))))
                    << model << transport;
        // QV27R runs over the pty only.
        QTest::newRow("QV27R, pty") << "QV27R" << "pty";
    }
    void passedTest()
    {
        QFETCH(QString, model);
        QFETCH(QString, transport);
        makeModule(model, transport);
        QVERIFY(openPage(transport, model));

        const QStringList shown = runDeviceTest();
        QVERIFY(deviceSaved());
        QCOMPARE(shown, (QStringList{"CH101=31.56℃", "CH103=2.25kΩ"}));
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.serialNumber, QStringLiteral("K60B260042"));
        QCOMPARE(stored.model, model);
        // The stored signal mode follows the transport: one string for pty, another for tcp.
        QCOMPARE(stored.signalMode, transport == "pty" ? QStringLiteral("串口") : QStringLiteral("网络"));
        // Channel 101's coefficients went to the module.
        if (model == "QV27R")
            QCOMPARE(module->bytes(0x0099, 16), K60::doubles({100, 0.0039083, -5.775e-07, -4.183e-12}));
        else
            QCOMPARE(module->bytes(0x0099, 16), K60::doubles({1.28e-3, 2.36e-4, 9.31e-8, 0}));
        QVERIFY(!page->driver()->isOpen());
    }

    void failedTest_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no answer to either probe") << "silent" << "设备连接失败！";
        QTest::newRow("configuration refused") << "refuse" << "通道设置失败,请退出重试!";
    }
    void failedTest()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        for (const char *transport : {"pty", "tcp"}) {
            // Each transport pass starts from a fresh database, since makeModule inserts the
            // configuration again.
            QVERIFY(SetupTest::freshDatabase());
            makeModule(QStringLiteral("K60"), QLatin1String(transport));
            if (fault == QLatin1String("silent"))
                sim->setFaults(Sim::Faults::silence());
            QVERIFY(openPage(QLatin1String(transport), QStringLiteral("K60")));
            if (fault == QLatin1String("refuse"))
                module->setConfirmation(K60Sim::Module::Confirmation::StandardEcho);
            expectFailedTest(message);
            // Stops at the first failed pass so the tcp pass does not run over a page left by a
            // failed pty pass.
            if (QTest::currentTestFailed())
                return;
            closePage();
        }
    }
};

DAQ_TEST_CLASS(TstK60DeviceTest)

#include "tst_k60devicetest.moc"
