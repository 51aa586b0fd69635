/*
 * Drives the device page and the hardware-settings dialog against a simulated M580 module, then
 * checks what reached the module, the store and the form. Each device-test case starts with a
 * fresh store and the M580 model enabled. One channel configuration is inserted, and a new module
 * and simulator are built, so faults set in one case never carry into the next. Every case runs
 * once per transport row from initTestCase_data. The settings test builds its own module and
 * simulator, reads the settings over TCP, changes two fields, writes them back and checks the
 * logged register writes.
 */
#include "fixtures.h"
#include "m580sim.h"
#include "messageseam.h"
#include "simkit.h"
#include "testregistry.h"
#include "tests/setup/devicepagelink.h"
#include "tests/setup/setuptesthelpers.h"

#include "instruments/collection.h"
#include "setup/acquisitiondevice.h"
#include "setup/acquisitionset.h"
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

// The reference thermometer and two thermistors, one read as a resistance;
// the first channel's limits on.
ChannelConfigRecord m580Config()
{
    // Channel 102 keeps all-zero coefficients and the kΩ unit. passedTest therefore expects
    // coefficient blocks only for 001 and 101, and a resistance reading for 102.
    ChannelConfigRecord c = SetupTest::pageConfig(QStringLiteral("m580"), QStringLiteral("M580"), {"001", "101", "102"});
    c.label[0] = QStringLiteral("参考");
    c.type = QStringList{"铂电阻", "热敏电阻", "热敏电阻"};
    c.function = QStringList{"ITS90", "R(T)", "R(T)"};
    c.wiring = QStringList{"四线制", "四线制", "四线制"};
    // Per-channel values for the first two coefficient fields. Channel 001's values reach the
    // module behind its R0 of 25.5, as the check on register 0x00C1 in passedTest shows.
    c.a_c0 = QStringList{"3.9083e-3", "1.28e-3", "0"};
    c.b_c1 = QStringList{"-5.775e-7", "2.36e-4", "0"};
    c.c_c2[1] = QStringLiteral("9.31e-8");
    c.d_c3[1] = QStringLiteral("-4.183e-12");
    c.r0_c4[0] = QStringLiteral("25.5");
    c.unit[2] = QStringLiteral("kΩ");
    c.lowerAlarmOn[0] = c.upperAlarmOn[0] = true;
    c.lowerAlarm[0] = QStringLiteral("1");
    return c;
}

} // namespace

using SetupTest::storedDevices;

// The device page's device test of an M580 against the simulated module, over
// a pseudo-terminal and over loopback TCP.
class TstM580DeviceTest : public QObject, SetupTest::DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<M580Sim::Module> module;

private slots:
    void initTestCase_data() { TransportTest::addRows(); }
    void initTestCase() { Timing::setScale(0.05); }
    void init()
    {
        // The store is reset and the model enabled before the configuration is inserted; QVERIFY
        // stops the case at once if the insert fails.
        freshStore();
        SetupTest::enableModels({QStringLiteral("M580")});
        QVERIFY(insertChannelConfig(m580Config()));
        // Rebuilt for every case, so refused writes, shortened blocks or silence injected by
        // failedTest cannot leak into a later row.
        module = std::make_shared<M580Sim::Module>(0x07);
        sim.reset(new Sim::Simulator(module));
    }
    void cleanup() { closeAll(); }

    void passedTest()
    {
        QFETCH_GLOBAL(QString, transport);
        // Readings for the three channels in table order; the third is set as a raw resistance in
        // ohms.
        module->setTemperature(0, 0.01);
        module->setTemperature(1, 25.5);
        module->setResistance(2, 12345.6789);
        QVERIFY(openPage(transport, QStringLiteral("M580")));

        // The list names channel 001 by its label 参考 and the others as CH plus their number.
        const QStringList shown = runDeviceTest();
        QVERIFY(deviceSaved());
        // Traced: 12345.6789 Ω in the kΩ unit is 12.3456789, shown with two decimals as 12.35kΩ;
        // 25.5 becomes 25.50℃.
        QCOMPARE(shown, (QStringList{"参考=0.01℃", "CH101=25.50℃", "CH102=12.35kΩ"}));
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.serialNumber, QStringLiteral("M580A00001"));
        QCOMPARE(stored.model, QStringLiteral("M580"));
        // The module got the reference and channel 101 coefficients and the mask.
        QCOMPARE(module->coefficients(0x00C1, 24), (QVector<double>{25.5, 3.9083e-3, -5.775e-7, 0, 0, 0}));
        // Four registers per double: 24 registers hold the reference's six values, and 16 hold
        // channel 101's four R(T) values.
        QCOMPARE(module->coefficients(0x00D9, 16), (QVector<double>{1.28e-3, 2.36e-4, 9.31e-8, -4.183e-12}));
        // One bit per enabled channel by index: 001, 101 and 102 are bits 0 to 2, giving 0x7.
        QCOMPARE(module->enableMask(), quint32(0x7));
        // The page must release the link once the device test ends, whether over the
        // pseudo-terminal or TCP.
        QVERIFY(!page->driver()->isOpen());
    }

    void failedTest_data()
    {
        // Each fault maps to the message the page must show: silence fails the connection probe,
        // refused writes fail channel setup, and shortened block replies fail the data read.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no answer to the probe") << "silent" << "设备连接失败！";
        QTest::newRow("coefficient writes refused") << "refuse" << "通道设置失败,请退出重试!";
        QTest::newRow("block replies of the wrong length") << "short" << "获取通道数据失败,请退出重试!";
    }
    void failedTest()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // Faults are set after init built the module and simulator and before the page opens, so
        // they hold from the first exchange.
        if (fault == QLatin1String("silent"))
            sim->setFaults(Sim::Faults::silence());
        else if (fault == QLatin1String("refuse"))
            module->setRefuseWrites(true);
        else
            module->shortenBlocks(3);
        QVERIFY(openPage(transport, QStringLiteral("M580")));
        expectFailedTest(message);
    }
};

// The hardware-settings dialog with an M580: its settings read into the form
// and written back through the device-information registers.
class TstM580HardwareSettings : public QObject
{
    Q_OBJECT

    template <class T>
    static T *w(AcquisitionSet &d, const char *name)
    {
        // findChild returns nullptr when no child has that object name.
        return d.findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase() { Timing::setScale(0.05); }
    // Puts the timing scale back to 1.0 so classes run after this one use normal timing.
    void cleanupTestCase() { Timing::setScale(1.0); }

    void readAndWrite()
    {
        SetupTest::enableModels({QStringLiteral("M580")});
        auto module = std::make_shared<M580Sim::Module>(0x07);
        Sim::Simulator sim(module);
        AcquisitionSet dialog(nullptr);
        QCOMPARE(w<QComboBox>(dialog, "comboBox_Mode")->currentText(), QStringLiteral("M580"));
        w<QLineEdit>(dialog, "lineEdit_IP")->setText(QStringLiteral("127.0.0.1"));
        w<QLineEdit>(dialog, "lineEdit_Port")->setText(QString::number(sim.startTcp()));
        QTest::mouseClick(w<QPushButton>(dialog, "pushButton_TCP"), Qt::LeftButton);
        // The TCP click starts a worker; the field checks only hold once it has finished reading
        // the device information.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.workerRunning(), 20000);
        QCOMPARE(w<QLineEdit>(dialog, "lineEdit_Serial")->text(), QStringLiteral("M580A00001"));
        QCOMPARE(w<QLineEdit>(dialog, "lineEdit_Version")->text(), QStringLiteral("0102"));
        QCOMPARE(w<QComboBox>(dialog, "comboBox_Address")->currentText(), QStringLiteral("07"));
        QCOMPARE(w<QComboBox>(dialog, "comboBox_SetBaudRate")->currentText(), QStringLiteral("9600"));
        QCOMPARE(w<QLineEdit>(dialog, "lineEdit_SetIP")->text(), QStringLiteral("192.0.2.10"));
        QCOMPARE(w<QLineEdit>(dialog, "lineEdit_SetMask")->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(w<QLineEdit>(dialog, "lineEdit_SetPort")->text(), QStringLiteral("502"));
        QCOMPARE(w<QComboBox>(dialog, "comboBox_Filtering")->currentText(), QStringLiteral("4"));

        w<QComboBox>(dialog, "comboBox_Address")->setCurrentText(QStringLiteral("09"));
        w<QLineEdit>(dialog, "lineEdit_SetPort")->setText(QStringLiteral("4196"));
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("设置成功，重启后生效。"));
            QTest::mouseClick(w<QPushButton>(dialog, "pushButton_Set"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 20000);
        }
        // Address 09 lands in register 0x0001 as bytes 09 00. Port 4196 is 0x1064, stored low byte
        // first as 64 10 in register 0x0009.
        QCOMPARE(module->written(0x0001, 1).toHex(), QByteArray("0900"));
        QCOMPARE(module->written(0x0009, 1).toHex(), QByteArray("6410"));
        // After the read and the Set click, the module has logged six writes in all.
        QCOMPARE(module->writeLog().size(), 6);
        QTest::mouseClick(w<QPushButton>(dialog, "pushButton_TCP"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.workerRunning(), 20000);
        // The second TCP click must leave the dialog's driver closed.
        QVERIFY(!dialog.driver()->isOpen());
    }
};

DAQ_TEST_CLASS(TstM580DeviceTest)
DAQ_TEST_CLASS(TstM580HardwareSettings)
#include "tst_m580devicetest.moc"
