/*
 * Runs the acquisition-device page's device test end to end against the simulated M320 module,
 * once for each transport row added by TransportTest::addRows. init gives every test a fresh
 * database holding a two-channel M320 configuration and a new module whose channels 0 and 1 read
 * 21.5 and 250.25, wrapped in a new simulator. cleanup closes the page, resets timing overrides
 * and closes all connections. One test checks that a passing test stores the device and leaves the
 * expected register writes and a single scan on the module. The other injects a fault and checks
 * that the page shows its message, closes the link, stops its worker and stores nothing.
 */
#include "messageseam.h"
#include "testregistry.h"

#include "tests/setup/devicepagelink.h"
#include "tests/setup/setuptesthelpers.h"
#include "m320sim.h"
#include "setup/acquisitiondevice.h"
#include "setup/parameterstemp.h"
#include "simkit.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace SetupTest;

// The device test of the acquisition-device page against the simulated M320,
// over a pseudo-terminal and over loopback TCP: a user registers and tests an
// M320 as any other model.
class TstDeviceTestM320 : public QObject, DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<M320Sim::Module> module;

private slots:
    void initTestCase_data() { TransportTest::addRows(); }
    void initTestCase()
    {
        // All timing is scaled to 0.05 so retries and waits stay short; cleanupTestCase puts the
        // scale back to 1.0.
        Timing::setScale(0.05);
        enableModels({QStringLiteral("M320")});
    }
    void init()
    {
        QVERIFY(freshDatabase());
        QVERIFY(insertChannelConfig(storedConfig(QStringLiteral("m320"), 2, QStringLiteral("M320"))));
        settings = SettingsRecord();
        settings.dataAccuracy = 2;
        module = std::make_shared<M320Sim::Module>(0x01);
        module->setValue(0, 21.5f);
        module->setValue(1, 250.25f);
        // A new module and simulator for each test mean the writes and scan count inspected below
        // belong to that test alone.
        sim.reset(new Sim::Simulator(module));
    }
    void cleanup()
    {
        closePage();
        Timing::resetOverrides();
        TestSupport::closeAllConnections();
    }
    void cleanupTestCase() { Timing::setScale(1.0); }

    void passedTestSavesTheDevice()
    {
        QFETCH_GLOBAL(QString, transport);
        QVERIFY(openPage(transport));
        const QStringList shown = runDeviceTest();
        QVERIFY(!page->workerRunning());
        // QTRY_COMPARE polls, which allows the device to reach the store after runDeviceTest has
        // returned.
        QTRY_COMPARE(storedDevices().size(), 1);

        // The two decimals follow from the dataAccuracy of 2 set in init.
        QCOMPARE(shown, (QStringList{"CH101=21.50℃", "CH102=250.25℃"}));
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.model, QStringLiteral("M320"));
        QCOMPARE(stored.serialNumber, QStringLiteral("M320A00001"));
        QCOMPARE(w<QLineEdit>("lineEdit_SerialNumber")->text(), QStringLiteral("M320A00001"));
        // The module was set: clock, channels with their gains, the mask and the interval.
        QVERIFY(module->hasWrite(0x1010, 3));
        QCOMPARE(module->configWord(0), 0xa700);
        QCOMPARE(module->floats(0x0012, 4), (QVector<float>{1.01f, -0.1f}));
        // Mask 3 sets bits 0 and 1, one for each of the two stored channels.
        QCOMPARE(module->enableMask(), quint64(3));
        QCOMPARE(module->written(0x1019, 2), QByteArray::fromHex("00000a00"));
        QCOMPARE(module->scans(), 1);
        // The driver must be closed again once the test has passed.
        QVERIFY(!page->driver()->isOpen());
    }

    void failedStepsCloseTheLink_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("link lost while configuring") << "drop-config" << "通道设置失败,请退出重试!";
        QTest::newRow("no reading") << "silent-read" << "获取通道数据失败,请退出重试!";
    }
    void failedStepsCloseTheLink()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        if (fault == QLatin1String("drop-config")) {
            sim->setFaults(Sim::Faults::dropOn(5)); // probe, serial number, clock, scan control, then the speed
        } else {
            module->answerScansWithCount(0, 2); // two scans without values
        }
        QVERIFY(openPage(transport));
        TestSupport::MessageSeam seam;
        seam.expect(message);
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        // The long timeout leaves room for the tries of each exchange before the failure message
        // appears.
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 60000);
        QVERIFY(!page->driver()->isOpen());
        QVERIFY(!page->workerRunning());
        QVERIFY(storedDevices().isEmpty());
    }
};

DAQ_TEST_CLASS(TstDeviceTestM320)
#include "tst_devicetestm320.moc"
