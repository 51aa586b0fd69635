/*
 * Drives the device page's test button end to end against simulated K90 and K60-TC modules over a
 * pseudo-terminal or loopback TCP. For each row, makeModule enables the model, stores its channel
 * configuration and starts a simulator that already holds readings. openPage then connects, and
 * runDeviceTest or a click on the test button starts the check. A passing row checks the stored
 * device, the readings shown and the bytes the module received. A refusing row switches the
 * simulator to refuse and waits for the failure message. init and cleanup reset the database,
 * config file, settings, page, timing overrides and connections around every row.
 */
#include "k90tcsim.h"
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

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace SetupTest;

namespace {

// The K90's one channel: a platinum resistance thermometer with its ITS90
// coefficients, its limits on.
ChannelConfigRecord k90Config()
{
    // Overwrites every coefficient field of the stored one-channel row, so each value the test
    // checks later is fixed here.
    ChannelConfigRecord c = storedConfig(QStringLiteral("k90"), 1, QStringLiteral("K90"));
    c.type = QStringList{"铂电阻"};
    c.function = QStringList{"ITS90"};
    c.wiring = QStringList{"四线制"};
    c.gainM = QStringList{""};
    c.offsetB = QStringList{"0"};
    // R0 comes first among the six doubles that the passing test expects the meter to receive.
    c.r0_c4 = QStringList{"100.0123"};
    c.a_c0 = QStringList{"3.9083e-3"};
    c.b_c1 = QStringList{"-5.775e-7"};
    c.c_c2 = QStringList{"-4.183e-12"};
    c.d_c3 = c.a4_c5 = c.b4_c6 = QStringList{"0"};
    return c;
}

// Three thermocouple channels of type K, the second in mV.
ChannelConfigRecord k60tcConfig()
{
    ChannelConfigRecord c = storedConfig(QStringLiteral("k60tc"), 3, QStringLiteral("K60-TC"));
    // Only the second channel is switched to mV, so its millivolt register is the one shown.
    c.unit[1] = QStringLiteral("mV");
    return c;
}

} // namespace

// The device page's device test of a K90 (over a pseudo-terminal) and of a
// K60_TC (over a pseudo-terminal and over loopback TCP) against their
// simulators: a user registers and tests either as any other model.
class TstK90TcDeviceTest : public QObject, DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<K60Sim::Module> module;

    void makeModule(const QString &model)
    {
        // The model is enabled and its configuration stored before the simulator exists; readings
        // are set before the simulator takes the module.
        enableModels({model});
        if (model == QLatin1String("K90")) {
            QVERIFY(insertChannelConfig(k90Config()));
            auto meter = K90Sim::Module::make(0x03);
            meter->setDouble(K90Sim::Temperature, 25.25);
            module = meter;
        } else {
            QVERIFY(insertChannelConfig(k60tcConfig()));
            auto tc = K60TcSim::Module::make(0x21);
            for (int i = 0; i < 3; ++i) {
                // Consecutive channels are two registers apart. Channel i reads 30.5+i ℃ and
                // 1.25+i mV, so 101, 102 in mV and 103 show 30.50, 2.25 and 32.50.
                tc->setFloat(quint16(K60TcSim::Temperatures + 2 * i), 30.5f + i);
                tc->setFloat(quint16(K60TcSim::Millivolts + 2 * i), 1.25f + i);
            }
            module = tc;
        }
        sim.reset(new Sim::Simulator(module));
    }

    static void addCases()
    {
        // Shared by both data functions, so each test runs the same three rows.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("transport");
        QTest::newRow("K90, pty") << "K90" << "pty";
        QTest::newRow("K60-TC, pty") << "K60-TC" << "pty";
        QTest::newRow("K60-TC, tcp") << "K60-TC" << "tcp";
    }

private slots:
    void initTestCase() { Timing::setScale(0.05); }
    void init()
    {
        QVERIFY(freshDatabase());
        QFile::remove(QStringLiteral("config.ini"));
        settings = SettingsRecord();
        // Two decimals give the shown texts such as "CH101=25.25℃".
        settings.dataAccuracy = 2;
    }
    void cleanup()
    {
        closePage();
        module.reset();
        Timing::resetOverrides();
        TestSupport::closeAllConnections();
    }
    void cleanupTestCase() { Timing::setScale(1.0); }

    void passedTestSavesTheDevice_data() { addCases(); }
    void passedTestSavesTheDevice()
    {
        QFETCH(QString, model);
        QFETCH(QString, transport);
        makeModule(model);
        QVERIFY(openPage(transport));
        const QStringList shown = runDeviceTest();
        QVERIFY(!page->workerRunning());
        // The save may land after the worker stops, so the count is polled.
        QTRY_COMPARE(storedDevices().size(), 1);
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.model, model);
        QCOMPARE(stored.signalMode, transport == "pty" ? QStringLiteral("串口") : QStringLiteral("网络"));
        QCOMPARE(w<QPushButton>("pushButton_Connect")->text(), QStringLiteral("已连接"));
        if (model == "K90") {
            QCOMPARE(shown, QStringList{"CH101=25.25℃"});
            // The serial number comes from the simulator, because makeModule never sets one.
            QCOMPARE(stored.serialNumber, QStringLiteral("K90A260001"));
            QCOMPARE(module->bytes(K90Sim::Coefficients, 24),
                     K60::doubles({100.0123, 3.9083e-3, -5.775e-7, -4.183e-12, 0, 0}));
        } else {
            QCOMPARE(shown, (QStringList{"CH101=30.50℃", "CH102=2.25mV", "CH103=32.50℃"}));
            QCOMPARE(stored.serialNumber, QStringLiteral("K60TC26001"));
            auto *tc = static_cast<K60TcSim::Module *>(module.get());
            // Exactly one type write is made, and its code 0300 is the code for type K.
            QCOMPARE(tc->typeWrites(), QList<QByteArray>{QByteArray::fromHex("0300")});
            // Five registers come back as ten bytes; 07 selects channels 101–103.
            QCOMPARE(module->bytes(K60TcSim::ChannelMask, 5), QByteArray::fromHex("07000000000000000000"));
        }
        QVERIFY(!page->driver()->isOpen());
    }

    // A configuration the module refuses (the K90's coefficients, the K60_TC's
    // thermocouple type) fails the test with the channel message; the device
    // is not saved and the link is closed.
    void refusedConfigurationFailsTheTest_data() { addCases(); }
    void refusedConfigurationFailsTheTest()
    {
        QFETCH(QString, model);
        QFETCH(QString, transport);
        makeModule(model);
        // The K90 refusal is switched on the shared module type, while the K60-TC refusal needs
        // its own class, hence the downcast.
        if (model == "K90")
            module->setRefuseWrites(true);
        else
            static_cast<K60TcSim::Module *>(module.get())->setRefuseType(true);
        QVERIFY(openPage(transport));
        TestSupport::MessageSeam seam;
        // The failure message must appear; the long timeout allows for the retries before the page
        // gives up.
        seam.expect(QStringLiteral("通道设置失败,请退出重试!"));
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
        QTRY_VERIFY(!page->workerRunning());
        // After the failure the button reads 未连接, while after a pass it reads 已连接.
        QCOMPARE(w<QPushButton>("pushButton_Connect")->text(), QStringLiteral("未连接"));
        QVERIFY(!page->driver()->isOpen());
        QVERIFY(storedDevices().isEmpty());
    }
};

DAQ_TEST_CLASS(TstK90TcDeviceTest)
#include "tst_k90tcdevicetest.moc"
