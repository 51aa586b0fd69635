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
    const bool rtd = model == QLatin1String("QV27R");
    ChannelConfigRecord c;
    c.name = QStringLiteral("module");
    c.createTime = QStringLiteral("2026-12-01 08:00:00");
    c.mode = model;
    c.channelCount = 2;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.channelNo = QStringList{"101", "103"};
    c.label = QStringList{"CH101", "CH103"};
    c.type = rtd ? QStringList{"铂电阻", "铂电阻"} : QStringList{"热敏电阻", "热敏电阻"};
    c.function = rtd ? QStringList{"CVD", "CVD"} : QStringList{"R(T)", "R(T)"};
    c.wiring = QStringList{"四线制", "四线制"};
    c.gainM = QStringList{"", ""};
    c.offsetB = QStringList{"0", "0"};
    c.a_c0 = QStringList{rtd ? "0.0039083" : "1.28e-3", "0"};
    c.b_c1 = QStringList{rtd ? "-5.775e-07" : "2.36e-4", "0"};
    c.c_c2 = QStringList{rtd ? "-4.183e-12" : "9.31e-8", "0"};
    c.d_c3 = QStringList{"0", "0"};
    c.r0_c4 = QStringList{rtd ? "100" : "0", "0"};
    c.a4_c5 = c.b4_c6 = QStringList{"0", "0"};
    c.unit = QStringList{"℃", "kΩ"};
    c.lowerAlarmOn = QList<bool>{true, false};
    c.lowerAlarm = QStringList{"21", "0"};
    c.upperAlarmOn = QList<bool>{true, false};
    c.upperAlarm = QStringList{"30", "30"};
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
        module = K60Test::moduleOf(model)(0x0A, K60Test::framingOf(transport));
        module->setSerialNumber("K60B260042");
        module->setDouble(0x0019, 31.56);      // 101
        module->setDouble(0x0059 + 8, 2252.0); // 103: 2.252 kΩ
        sim.reset(new Sim::Simulator(module));
    }

private slots:
    void initTestCase() { Timing::setScale(0.05); }
    void init()
    {
        QVERIFY(SetupTest::freshDatabase());
        QFile::remove(QStringLiteral("config.ini"));
        settings = SettingsRecord();
        settings.dataAccuracy = 2;
    }
    void cleanup()
    {
        closePage();
        module.reset();
        Timing::resetOverrides();
        TestSupport::closeAllConnections();
    }

    void passedTest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("transport");
        for (const char *model : {"K60", "K60-NTC", "K60-Plus", "K70", "QV27N"})
            for (const char *transport : {"pty", "tcp"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(model), QLatin1String(transport))))
                    << model << transport;
        QTest::newRow("QV27R, pty") << "QV27R" << "pty";
    }
    void passedTest()
    {
        QFETCH(QString, model);
        QFETCH(QString, transport);
        makeModule(model, transport);
        QVERIFY(openPage(transport, model));

        const QStringList shown = runDeviceTest();
        QVERIFY(!page->workerRunning());
        QTRY_COMPARE(storedDevices().size(), 1);
        QCOMPARE(shown, (QStringList{"CH101=31.56℃", "CH103=2.25kΩ"}));
        QCOMPARE(w<QPushButton>("pushButton_Connect")->text(), QStringLiteral("已连接"));
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.serialNumber, QStringLiteral("K60B260042"));
        QCOMPARE(stored.model, model);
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
            QVERIFY(SetupTest::freshDatabase());
            makeModule(QStringLiteral("K60"), QLatin1String(transport));
            if (fault == QLatin1String("silent"))
                sim->setFaults(Sim::Faults::silence());
            QVERIFY(openPage(QLatin1String(transport), QStringLiteral("K60")));
            if (fault == QLatin1String("refuse"))
                module->setConfirmation(K60Sim::Module::Confirmation::StandardEcho);
            TestSupport::MessageSeam seam;
            seam.expect(message);
            QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
            QTRY_VERIFY(!page->workerRunning());
            QCOMPARE(w<QPushButton>("pushButton_Connect")->text(), QStringLiteral("未连接"));
            QVERIFY(!page->driver()->isOpen());
            QVERIFY(storedDevices().isEmpty());
            closePage();
        }
    }
};

DAQ_TEST_CLASS(TstK60DeviceTest)

#include "tst_k60devicetest.moc"
