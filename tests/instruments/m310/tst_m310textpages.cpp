/*
 * Drives the device page and the hardware-settings dialog end to end against a simulated M310
 * text-family module, once for each transport row added by TransportTest::addRows. Each
 * device-page test first calls start(), which enables one model, stores a two-channel table and
 * builds the simulator. It then runs the page's device test and checks what was shown, what was
 * stored and the exact requests the simulator received. The dialog test connects, reads the
 * module's settings into the widgets, then writes new ones and checks their order. Timing is
 * scaled to 0.05 for each case and restored to 1.0 afterwards, so the waits stay short.
 */
#include "fixtures.h"
#include "setuptesthelpers.h"
#include "m310textpagerig.h"
#include "m310textsim.h"
#include "messageseam.h"
#include "simkit.h"
#include "testregistry.h"

#include "instruments/collection.h"
#include "setup/acquisitiondevice.h"
#include "setup/acquisitionset.h"
#include "setup/parameterstemp.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace M310TextTest;

namespace {

// Two channels per model. Any name not matched gets the HT table, with platinum on 101 and
// humidity on 116.
QList<Channel> channelsOf(const QString &model)
{
    if (model == QLatin1String("M310-NTC-V2"))
        return {{"101", "热敏电阻", "R(T)", "二线制", "℃"}, {"102", "热敏电阻", "10kΩ", "四线制", "Ω"}};
    if (model == QLatin1String("M310-RTD-V2"))
        return {{"101", "铂电阻", "ITS90", "四线制", "℃"}, {"108", "铂电阻", "PT", "二线制", "℃"}};
    if (model == QLatin1String("M310-VS"))
        return {{"101", "热电偶", "K", "二线制", "℃"}, {"169", "压力", "自动", "二线制", "KPa"}};
    return {{"101", "铂电阻", "自动", "四线制", "℃"}, {"116", "湿度", "自动", "四线制", "%RH"}};
}

// Size of the simulated module: 69 for VS, 19 for HT and 8 for any other name, the same counts the
// model-table tests expect.
int moduleChannels(const QString &model)
{
    return model == QLatin1String("M310-VS") ? 69 : model == QLatin1String("M310-HT") ? 19 : 8;
}

// The tests expect this whole string back as both the stored serial number and the dialog's serial
// field.
const QString kIdentity = QStringLiteral("M310,TEXT,SN20240501,V2.1");

} // namespace

// Every model of the family registered and tested by a user on the device
// page, over a pseudo-terminal and over loopback TCP.
class TstM310TextDevicePage : public QObject, SetupTest::DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<M310Sim::TextModule> instrument;

    // Must run before openPage. It enables only this model, stores its channel table, and replaces
    // the simulator so each row starts with a fresh module of the right size.
    void start(const QString &model)
    {
        SetupTest::enableModels({model});
        QVERIFY(insertChannelConfig(config(model, channelsOf(model))));
        instrument = std::make_shared<M310Sim::TextModule>(moduleChannels(model));
        sim.reset(new Sim::Simulator(instrument));
    }

private slots:
    void initTestCase_data() { TransportTest::addRows(); }
    void initTestCase() { Timing::setScale(0.05); }
    void init()
    {
        // Each row starts from an empty database and default settings with two decimals, which the
        // shown rows depend on: the reading 21.5 is expected as 21.50.
        QVERIFY(SetupTest::freshDatabase());
        settings = SettingsRecord();
        settings.dataAccuracy = 2;
    }
    void cleanup()
    {
        closePage();
        Timing::resetOverrides();
        TestSupport::closeAllConnections();
    }
    void cleanupTestCase() { Timing::setScale(1.0); }

    // Each shown row is CH plus the channel number, the reading to two decimals, and the unit that
    // channelsOf gives that channel.
    void everyModelPassesTheDeviceTest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("NTC") << "M310-NTC-V2" << QStringList{"CH101=21.50℃", "CH102=10012.25Ω"};
        QTest::newRow("RTD") << "M310-RTD-V2" << QStringList{"CH101=21.50℃", "CH108=10012.25℃"};
        QTest::newRow("VS") << "M310-VS" << QStringList{"CH101=21.50℃", "CH169=10012.25KPa"};
        QTest::newRow("HT") << "M310-HT" << QStringList{"CH101=21.50℃", "CH116=10012.25%RH"};
    }
    void everyModelPassesTheDeviceTest()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(QStringList, shown);
        start(model);
        // Two comma-separated values, one per configured channel, in table order.
        instrument->setReadingLine("21.5,10012.25");
        QVERIFY(openPage(transport));
        w<QComboBox>("comboBox_Mode")->setCurrentText(model);

        // The page must have stopped its worker, stored exactly one device and shown one row per
        // channel.
        const QStringList rows = runDeviceTest();
        QVERIFY(!page->workerRunning());
        QTRY_COMPARE(storedDevices().size(), 1);
        QCOMPARE(rows, shown);
        QCOMPARE(w<QPushButton>("pushButton_Connect")->text(), QStringLiteral("已连接"));
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.model, model);
        QCOMPARE(stored.serialNumber, kIdentity);

        // Locked on open, identity, clock, the table, one reading, unlocked on close.
        const QStringList requests = requestTexts(*sim);
        // Only the first four and the last two requests are pinned, so the table commands between
        // the reset and the reading may differ by model.
        QCOMPARE(requests.mid(0, 2), (QStringList{"SYST:KLOC 1", "*IDN?"}));
        QVERIFY(requests.at(2).startsWith(QStringLiteral("SYST:DATE ")));
        QCOMPARE(requests.at(3), QStringLiteral("*RST"));
        QCOMPARE(requests.mid(requests.size() - 2), (QStringList{"DATA:OFFS?", "SYST:KLOC 0"}));
        // Afterwards the module holds a set clock and two enabled channels, its keys are unlocked,
        // and the page's driver is closed.
        QVERIFY(instrument->clock().isValid());
        QCOMPARE(instrument->enabledChannels().size(), 2);
        QVERIFY(!instrument->keysLocked());
        QVERIFY(!page->driver()->isOpen());
    }

    // prefix selects the request the simulator answers with reply instead; an empty reply means no
    // answer at all. message is the exact text the page must show. Every row must still end with
    // the link closed, the keys unlocked and no device stored.
    void failedStepsUnlockAndCloseTheLink_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("lock refused") << QByteArray("SYST:KLOC 1") << QByteArray("ERR") << "设备连接失败！";
        QTest::newRow("identity silent") << QByteArray("*IDN?") << QByteArray() << "获取序列号失败！";
        QTest::newRow("clock refused") << QByteArray("SYST:DATE") << QByteArray("ERR") << "同步设备时间失败！";
        QTest::newRow("wiring refused") << QByteArray("WIRE") << QByteArray("ERR") << "通道设置失败,请退出重试!";
        // One value where two channels are configured counts as a failed read.
        QTest::newRow("reading with a value missing") << QByteArray("DATA:OFFS?") << QByteArray("21.5")
                                                      << "获取通道数据失败,请退出重试!";
    }
    void failedStepsUnlockAndCloseTheLink()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        start(QStringLiteral("M310-NTC-V2"));
        instrument->overrideReply(prefix, reply);
        QVERIFY(openPage(transport));
        TestSupport::MessageSeam seam;
        seam.expect(message);
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        // The longer limit covers the silent-identity row, where the page has to give up waiting
        // before it can report.
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
        QTRY_VERIFY(!page->workerRunning());
        QCOMPARE(w<QPushButton>("pushButton_Connect")->text(), QStringLiteral("未连接"));
        QVERIFY(!page->driver()->isOpen());
        QVERIFY(!instrument->keysLocked());
        QVERIFY(storedDevices().isEmpty());
    }
};

// The hardware-settings dialog with an M310 text-family driver against the
// simulated instrument: the settings are read on connecting and written with
// the setting of the link in use last.
class TstM310TextHardwareDialog : public QObject
{
    Q_OBJECT

    std::shared_ptr<M310Sim::TextModule> instrument;
    // Rebuilt by init with a 19-channel module for each row and dropped by cleanup.
    std::unique_ptr<Sim::Simulator> sim;

    template <class T>
    static T *w(AcquisitionSet *d, const char *name)
    {
        return d->findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase_data() { TransportTest::addRows(); }
    void initTestCase() { Timing::setScale(0.05); }
    void cleanupTestCase() { Timing::setScale(1.0); }
    void init()
    {
        instrument = std::make_shared<M310Sim::TextModule>(19);
        sim.reset(new Sim::Simulator(instrument));
    }
    void cleanup() { sim.reset(); }

    void readAndWriteTheSettings_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("NTC") << "M310-NTC-V2";
        QTest::newRow("HT") << "M310-HT";
    }
    void readAndWriteTheSettings()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        // HT has no filter setting: its filter combo is disabled, no filter command is sent, and
        // its success message differs.
        const bool filter = model != QLatin1String("M310-HT");
        SetupTest::enableModels({model});
        // Known network, baud and filter values on the module let the dialog's read-back be
        // checked field by field.
        instrument->setNetwork("10.1.2.3;255.255.0.0;6000");
        instrument->setBaudRate("19200");
        instrument->setFilterCount("7");
        QString pty;
        // Only the pseudo-terminal has to be offered to the dialog's port list; TCP uses the
        // listening port from startTcp instead.
        if (transport == QLatin1String("pty")) {
            pty = sim->startPty();
            SetupTest::offerPort(pty);
        }
        const quint16 port = transport == QLatin1String("tcp") ? sim->startTcp() : 0;

        auto dialog = std::make_unique<AcquisitionSet>(nullptr);
        AcquisitionSet *d = dialog.get();
        // The dialog opens on the single enabled model, with the address combo disabled.
        QCOMPARE(w<QComboBox>(d, "comboBox_Mode")->currentText(), model);
        QCOMPARE(w<QComboBox>(d, "comboBox_Filtering")->isEnabled(), filter);
        QVERIFY(!w<QComboBox>(d, "comboBox_Address")->isEnabled());
        QPushButton *connectButton;
        if (!pty.isEmpty()) {
            w<QComboBox>(d, "comboBox_Com")->setCurrentText(pty);
            w<QComboBox>(d, "comboBox_BaudRate")->setCurrentText(QStringLiteral("9600"));
            connectButton = w<QPushButton>(d, "pushButton_Com");
        } else {
            w<QLineEdit>(d, "lineEdit_IP")->setText(QStringLiteral("127.0.0.1"));
            w<QLineEdit>(d, "lineEdit_Port")->setText(QString::number(port));
            connectButton = w<QPushButton>(d, "pushButton_TCP");
        }
        QTest::mouseClick(connectButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d->workerRunning(), 20000);
        QCOMPARE(connectButton->text(), QStringLiteral("断开"));
        QCOMPARE(w<QLineEdit>(d, "lineEdit_Serial")->text(), kIdentity);
        // The version field is expected as V2.10, although the identity ends in V2.1.
        QCOMPARE(w<QLineEdit>(d, "lineEdit_Version")->text(), QStringLiteral("V2.10"));
        QCOMPARE(w<QComboBox>(d, "comboBox_SetBaudRate")->currentText(), QStringLiteral("19200"));
        QCOMPARE(w<QLineEdit>(d, "lineEdit_SetIP")->text(), QStringLiteral("10.1.2.3"));
        QCOMPARE(w<QLineEdit>(d, "lineEdit_SetMask")->text(), QStringLiteral("255.255.0.0"));
        QCOMPARE(w<QLineEdit>(d, "lineEdit_SetPort")->text(), QStringLiteral("6000"));
        if (filter)
            QCOMPARE(w<QComboBox>(d, "comboBox_Filtering")->currentText(), QStringLiteral("7"));
        QVERIFY(instrument->keysLocked());

        // A new address and baud rate; the one of the link in use goes last, unanswered.
        w<QLineEdit>(d, "lineEdit_SetIP")->setText(QStringLiteral("10.1.2.9"));
        w<QComboBox>(d, "comboBox_SetBaudRate")->setCurrentText(QStringLiteral("4800"));
        w<QComboBox>(d, "comboBox_Filtering")->setCurrentText(QStringLiteral("11"));
        // Clears the request log so that only the writes triggered by the Set button are compared
        // below.
        sim->clearRequests();
        {
            TestSupport::MessageSeam seam;
            seam.expect(filter ? QStringLiteral("设置成功,请断开连接重连。") : QStringLiteral("设置成功，请断开从新连接。"));
            QTest::mouseClick(w<QPushButton>(d, "pushButton_Set"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 20000);
        }
        // The filter comes first when the model has one, then the other link's setting, then the
        // current link's. Over the pseudo-terminal the network query and write come before the
        // baud change; over TCP the baud change comes first.
        QStringList expected;
        if (filter)
            expected << "SYST:FILTERING 11";
        const QStringList network{"SYST:NET:IP?", "SYST:NET:IP 10.1.2.9;255.255.0.0;6000"};
        if (transport == QLatin1String("pty"))
            expected << network << "SYST:COMM:BAND 4800";
        else
            expected << "SYST:COMM:BAND 4800" << network;
        QTRY_COMPARE(requestTexts(*sim), expected);
        // The module applied both writes, including the last one, which gets no answer.
        QCOMPARE(instrument->network(), QByteArray("10.1.2.9;255.255.0.0;6000"));
        QCOMPARE(instrument->baudRate(), QByteArray("4800"));

        // Disconnecting unlocks the keys.
        QTest::mouseClick(connectButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d->workerRunning(), 20000);
        // The button returns to its connect text once the worker has stopped.
        QCOMPARE(connectButton->text(), QStringLiteral("连接"));
        QVERIFY(!instrument->keysLocked());
    }
};

DAQ_TEST_CLASS(TstM310TextDevicePage)
DAQ_TEST_CLASS(TstM310TextHardwareDialog)
#include "tst_m310textpages.moc"
