#include "k60mapsim.h"
#include "messageseam.h"
#include "simkit.h"
#include "testregistry.h"
#include "tests/setup/devicepagelink.h"
#include "tests/setup/setuptesthelpers.h"

#include "instruments/factory.h"
#include "instruments/k60/k60registers.h"
#include "setup/acquisitiondevice.h"
#include "setup/parameterstemp.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace SetupTest;

namespace {

// Channels 101 (℃, with coefficients, both limits on) and 103 (Ω) of a
// model, with its first function and four-wire connection.
ChannelConfigRecord moduleConfig(const QString &model)
{
    std::unique_ptr<Collection> lists(createCollection(model));
    const QString type = lists->channelTypeList(101).first();
    const bool rtd = type == QStringLiteral("铂电阻");
    const QString function = lists->channelFunctionList(type).first();
    ChannelConfigRecord c = pageConfig(QStringLiteral("module"), model, {"101", "103"});
    c.type = QStringList{type, type};
    c.function = QStringList{function, function};
    c.wiring = QStringList{"四线制", "四线制"};
    c.a_c0[0] = rtd ? "0.0039083" : "1.28e-3";
    c.b_c1[0] = rtd ? "-5.775e-07" : "2.36e-4";
    c.c_c2[0] = rtd ? "-4.183e-12" : "9.31e-8";
    c.r0_c4[0] = rtd ? "100" : "0";
    c.unit[1] = QStringLiteral("Ω");
    c.lowerAlarmOn[0] = c.upperAlarmOn[0] = true;
    c.lowerAlarm[0] = QStringLiteral("21");
    return c;
}

const char *const kModels[] = {"K60-32CH", "K60-RTD", "K60-NTC-36CH", "K60-RTD-36CH", "K70-NTC-32CH", "K70-RTD-32CH"};

} // namespace

// The device page's device test of every model string with a register map of
// its own against that model's simulated module: over a pseudo-terminal
// (Modbus RTU) and loopback TCP (Modbus TCP framing, found at open).
class TstK60MappedDeviceTest : public QObject, DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<K60Sim::MappedModule> module;

    // The module of `model` and its two-channel configuration, the only one stored.
    void makeModule(const QString &model, const QString &transport)
    {
        module = K60Sim::MappedModule::of(model, 0x0A,
                                          transport == QLatin1String("tcp") ? K60Sim::Module::Framing::Tcp
                                                                            : K60Sim::Module::Framing::Rtu);
        module->setSerialNumber("K60M260042");
        module->setTemperature(0, 31.5625);
        module->setResistance(2, 2252.0);
        sim.reset(new Sim::Simulator(module));
        enableModels({model});
        QVERIFY(insertChannelConfig(moduleConfig(model)));
    }

private slots:
    void initTestCase() { Timing::setScale(0.05); }
    void init() { freshStore(); }
    void cleanup()
    {
        closeAll();
        module.reset();
    }
    void cleanupTestCase() { Timing::setScale(1.0); }

    void passedTest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("transport");
        for (const char *model : kModels)
            for (const char *transport : {"pty", "tcp"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(model), QLatin1String(transport))))
                    << model << transport;
    }
    void passedTest()
    {
        QFETCH(QString, model);
        QFETCH(QString, transport);
        makeModule(model, transport);
        QVERIFY(openPage(transport, model));
        const QStringList shown = runDeviceTest();
        QVERIFY(deviceSaved());
        QCOMPARE(shown, (QStringList{"CH101=31.56℃", "CH103=2252.00Ω"}));
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.serialNumber, QStringLiteral("K60M260042"));
        QCOMPARE(stored.model, model);
        QCOMPARE(stored.signalMode, transport == "pty" ? QStringLiteral("串口") : QStringLiteral("网络"));
        // Channel 101's coefficients went to the module: six doubles for a
        // platinum-resistance channel, four for a thermistor one.
        const K60Sim::ModelMap &map = module->map();
        if (map.platinumCoefficients)
            QCOMPARE(module->bytes(map.platinumCoefficients, 24),
                     K60::doubles({100, 0.0039083, -5.775e-07, -4.183e-12, 0, 0}));
        else
            QCOMPARE(module->bytes(map.thermistorCoefficients, 16), K60::doubles({1.28e-3, 2.36e-4, 9.31e-8, 0}));
        QCOMPARE(module->bytes(map.channelMask, map.channelMaskRegisters).left(1), QByteArray::fromHex("05"));
        QVERIFY(!page->driver()->isOpen());
    }

    // A configuration the module does not confirm: the user is told, the link
    // is closed and nothing is saved.
    void refusedConfiguration_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("pty") << "pty";
        QTest::newRow("tcp") << "tcp";
    }
    void refusedConfiguration()
    {
        QFETCH(QString, transport);
        makeModule(QStringLiteral("K70-RTD-32CH"), transport);
        QVERIFY(openPage(transport, QStringLiteral("K70-RTD-32CH")));
        module->setConfirmation(K60Sim::Module::Confirmation::StandardEcho);
        expectFailedTest(QStringLiteral("通道设置失败,请退出重试!"));
    }
};

DAQ_TEST_CLASS(TstK60MappedDeviceTest)
#include "tst_k60mappeddevicetest.moc"
