/*
 * Runs the device page's device test for an M420 against a simulated module at address 03, once
 * for each transport in the global data rows. The transports are a pseudo-terminal, and Bluetooth
 * LE through a FakeBleBackend installed on the shared BleLink. init() builds a fresh store with
 * one two-socket channel configuration and a module with values and a socket 2 memory image;
 * cleanup() and cleanupTestCase() put the platform back-end back. The checks cover what the page
 * shows, the device record it saves, what it writes into the module, and how it reports a damaged
 * probe memory or a refused value register.
 */
#include "bleinstrument.h"
#include "fixtures.h"
#include "m420sim.h"
#include "messageseam.h"
#include "simkit.h"
#include "testregistry.h"
#include "tests/setup/devicepagelink.h"
#include "tests/setup/setuptesthelpers.h"

#include "instruments/ble/blelink.h"
#include "instruments/collection.h"
#include "setup/acquisitiondevice.h"
#include "setup/parameterstemp.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"
#include "widgets/qwaiting.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

const char *const kDeviceId = "m420-page-id";
const QString kDeviceName = QStringLiteral("M420-BT");

// Socket 1 as the probe says; socket 2 written as a type K thermocouple.
ChannelConfigRecord m420Config()
{
    ChannelConfigRecord c = SetupTest::pageConfig(QStringLiteral("m420"), QStringLiteral("M420"), {"101", "102"});
    c.label = QStringList{"探头1", "探头2"};
    c.type = QStringList{"自动", "热电偶"};
    c.function = QStringList{"自动", "K"};
    c.wiring = QStringList{"自动", "自动"};
    return c;
}

} // namespace

// The device page's device test of an M420 against the simulated module, over
// a pseudo-terminal and over Bluetooth LE (the shared link on the scripted
// back-end, the name chosen from the page's own scan).
class TstM420DeviceTest : public QObject, SetupTest::DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<M420Sim::Module> module;
    // The back-end BleLink held before the first test, kept so that it can be put back after each
    // test and at the end of the run.
    std::shared_ptr<BleBackend> platform;
    // The scripted back-end for the current test, created anew in each init().
    std::shared_ptr<FakeBleBackend> fake;

    // The page with the link of `transport`: a pseudo-terminal as for every
    // family, or Bluetooth LE with the module's name from the page's own scan.
    bool openM420Page(const QString &transport)
    {
        if (transport == QLatin1String("pty"))
            return openPage(transport, QStringLiteral("M420"));
        // The fake device answers through a responder that passes requests to the same module the
        // pseudo-terminal path uses, and the single advert is what the page's scan must list.
        fake->addDevice(kDeviceId, FakeBleBackend::serialServices());
        fake->setResponder(kDeviceId, BleSim::responder(module));
        fake->setAdverts({{kDeviceName, kDeviceId}});
        page.reset(new AcquisitionDevice(nullptr));
        page->setSettings(&settings);
        chooseBleLink();
        // QCOMPARE and QVERIFY inside chooseBleLink() return only from that helper, so the failure
        // state is read here to stop the caller.
        return !QTest::currentTestFailed();
    }
    void chooseBleLink()
    {
        QCOMPARE(w<QComboBox>("comboBox_Mode")->currentText(), QStringLiteral("M420"));
        SetupTest::chooseConfiguration(page.get());
        QVERIFY(!QTest::currentTestFailed());
        w<QComboBox>("comboBox_Communication")->setCurrentText(QStringLiteral("蓝牙"));
        // Waits until the scan's waiting widget is gone before reading the names the scan
        // produced.
        QTRY_VERIFY(!page->findChild<QWaiting *>()); // the page's name scan ran
        QComboBox *names = w<QComboBox>("comboBox_Com");
        // Only one advert was set, so exactly one name is expected.
        QCOMPARE(names->count(), 1);
        names->setCurrentText(kDeviceName);
        QCOMPARE(names->currentText(), kDeviceName);
    }

private slots:
    // Global rows: every test below runs once for pty and once for ble, and reads its row with
    // QFETCH_GLOBAL.
    void initTestCase_data() { TransportTest::addRows({"pty", "ble"}); }
    void initTestCase()
    {
        // The scale stays at 0.05 for every test in the class and returns to 1.0 only in
        // cleanupTestCase().
        Timing::setScale(0.05);
        platform = BleLink::shared().backend();
    }
    void cleanupTestCase()
    {
        BleLink::shared().setBackend(platform);
        Timing::setScale(1.0);
    }
    void init()
    {
        freshStore();
        QFile::remove(QStringLiteral("BLE.ini"));
        SetupTest::enableModels({QStringLiteral("M420")});
        QVERIFY(insertChannelConfig(m420Config()));
        module = std::make_shared<M420Sim::Module>(0x03);
        module->setValue(1, 36.625f);
        module->setValue(2, 180.5f);
        // Socket 2 starts with an image whose first two bytes are 01 and 02. passedTest() expects
        // them rewritten, and the damaged case expects them kept.
        module->setImage(2, M420Sim::Module::image(0x01, 0x02, {100.0}));
        // The pseudo-terminal simulator and the BLE responder share this one module, so both
        // transports are checked against the same state.
        sim.reset(new Sim::Simulator(module));
        fake = std::make_shared<FakeBleBackend>();
        BleLink::shared().setBackend(fake);
    }
    void cleanup()
    {
        closeAll();
        BleLink::shared().setBackend(platform);
        fake.reset();
    }

    void passedTest()
    {
        QFETCH_GLOBAL(QString, transport);
        QVERIFY(openM420Page(transport));
        const QStringList shown = runDeviceTest();
        QVERIFY(deviceSaved());
        // The values are shown with two decimals: 36.625 appears as 36.63 and 180.5 as 180.50.
        QCOMPARE(shown, (QStringList{"探头1=36.63℃", "探头2=180.50℃"}));
        const DeviceRecord stored = SetupTest::storedDevices().first();
        QCOMPARE(stored.serialNumber, QStringLiteral("M420A00001"));
        QCOMPARE(stored.model, QStringLiteral("M420"));
        QCOMPARE(stored.signalMode, transport == QLatin1String("pty") ? QStringLiteral("串口") : QStringLiteral("蓝牙"));
        // Clock set; socket 2 rewritten as a type K thermocouple, socket 1 untouched.
        QVERIFY(module->writeLog().contains(DeviceInfoSim::Set(0x0020, 3)));
        // The first two bytes are the kind and sub-kind of the written image, the same pair 03 05
        // that the protocol test's thermocouple K answer carries.
        QCOMPARE(module->imageOf(2).left(2), QByteArray::fromHex("0305"));
        // Socket 1 is configured as automatic, so no image is written to it.
        QVERIFY(module->imageOf(1).isEmpty());
        // The page closes its link once the test is over.
        QVERIFY(!page->driver()->isOpen());
    }

    void failedTest_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("probe memory damaged") << "damaged" << "通道设置失败,请退出重试!";
        QTest::newRow("values refused") << "refuse" << "获取通道数据失败,请退出重试!";
    }
    void failedTest()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // The damaged case replaces the module's answers to memory requests with a canned frame;
        // the other case makes the module refuse register 0x004B.
        if (fault == QLatin1String("damaged"))
            module->answerMemoryRequests({QByteArray::fromHex("040b0200ff")});
        else
            module->setRefuseRegister(0x004B);
        QVERIFY(openM420Page(transport));
        // Allows up to 60000 ms for the page to report the failure with the given message.
        expectFailedTest(message, 60000);
        if (fault == QLatin1String("damaged"))
            QCOMPARE(module->imageOf(2).left(2), QByteArray::fromHex("0102")); // nothing copied back
    }
};

DAQ_TEST_CLASS(TstM420DeviceTest)
#include "tst_m420devicetest.moc"
