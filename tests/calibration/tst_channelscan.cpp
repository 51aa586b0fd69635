/*
 * Drives the communication set-up dialog without a user. Each test builds the dialog around a
 * four-entry link list (device name, communication type, address or serial port, baud rate or TCP
 * port), finds its widgets by object name, and checks what is offered, what is shown and what OK
 * writes back. Link tests run against two simulations: a dry well reached over a pseudo-terminal
 * or TCP, and a Bluetooth thermometer on a fake backend. A message seam records the dialog's
 * message boxes, so a test can wait until the expected report has appeared and the worker has
 * stopped. Before each test, init shortens the timings and installs the fake backend; cleanup
 * removes them again in reverse order.
 */
#include "calpagetest.h"
#include "caltest.h"
#include "messageseam.h"
#include "testregistry.h"
#include "y56sim.h"

#include "calibration/caltiming.h"
#include "calibration/channelscan.h"
#include "calibration/criterianorvaley56.h"
#include "calibration/field.h"
#include "instruments/ble/blelink.h"
#include "services/serialports.h"
#include "store/configfile.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using CalTest::waitUntil;

namespace {

// Writes the given paths to the setting that the serial-port list also reads, so plain files or a
// pseudo-terminal appear as selectable ports in the dialog.
void listExtraPorts(const QStringList &ports)
{
    ConfigFile ini;
    ini.setValue(QStringLiteral("/Serial/ExtraPorts"), ports);
}

// Returns the item texts in display order, so a whole combo can be compared with one expected
// list.
QStringList items(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Members are built in declaration order: link first, because the dialog is pointed at it, then
// the dialog, then the widget pointers, which are looked up inside the finished dialog.
struct Dialog {
    // The dialog reads the stored values from this list and writes the shown values back into it
    // on OK or after a link test.
    QStringList link;
    ChannelScan dialog;
    QComboBox *type = dialog.findChild<QComboBox *>("comboBox_Communication");
    QComboBox *port = dialog.findChild<QComboBox *>("comboBox_Com");
    QComboBox *baud = dialog.findChild<QComboBox *>("comboBox_BaudRate");
    QLineEdit *address = dialog.findChild<QLineEdit *>("lineEdit_Com");
    // For the network type the baud-rate row is relabelled, and this edit holds the TCP port.
    QLineEdit *tcpPort = dialog.findChild<QLineEdit *>("lineEdit_BaudRate");
    QPushButton *test = dialog.findChild<QPushButton *>("pushButton_Scan");
    QPushButton *ok = dialog.findChild<QPushButton *>("pushButton_OK");

    explicit Dialog(const QStringList &texts)
        : link(texts)
    {
        // Because link is declared before dialog, it is destroyed after dialog and stays valid for
        // as long as the dialog holds its address.
        dialog.setLink(&link);
    }
    // Test, and wait for its report.
    bool runTest(TestSupport::MessageSeam &seam, const QString &expected, int ms = 8000)
    {
        // The expectation is registered before the click because some reports appear within
        // click() itself, as the manual type shows.
        seam.expect(expected);
        test->click();
        // Waiting for both the message and the worker's end stops the next step from racing the
        // background test; false after ms milliseconds.
        return waitUntil([&] { return seam.allSeen() && !dialog.workerRunning(); }, ms);
    }
};

} // namespace

// The communication set-up of a source or standard: the types offered, the
// fields shown and stored, and the link test against the simulated dry well
// and bath and the simulated Bluetooth thermometer.
class TstChannelScan : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeBleBackend> fake;
    std::shared_ptr<CalSim::SlowConnectBackend> counting; // counts the connects
    std::unique_ptr<CalSim::Y56Thermometer> thermometer;

private slots:
    // Shortens the source and thermometer timings so that polls and retries fit inside the tests'
    // waits. It routes the shared thermometer link through the counting backend, has one simulated
    // thermometer advertise, and deletes the settings file so that stored ports and values cannot
    // carry over.
    void init()
    {
        CalTest::shortSourceTiming();
        Timing::override(Timing::Y56OpenPause, 20);
        Timing::override(Timing::Y56Scan, 20);
        Timing::override(Timing::Y56ConnectWait, 1000);
        Timing::override(Timing::Y56Poll, 5);
        Timing::override(Timing::Y56CommandPause, 5);
        Timing::override(Timing::Y56CloseWait, 1000);
        Timing::override(Timing::Y56ClosePoll, 2);
        Timing::override(Timing::LinkTestRetryPause, 20);
        // A 30 s ceiling that is meant not to cut short the eleven attempts of the bluetooth test,
        // which are 20 ms apart.
        Timing::override(Timing::LinkTestBluetoothLimit, 30000);
        fake = std::make_shared<FakeBleBackend>();
        counting = std::make_shared<CalSim::SlowConnectBackend>(fake, 0);
        // The link is one shared object, so its backend must be set before any dialog exists and
        // detached again in cleanup.
        CriteriaNorvaleY56::bleLink().setBackend(counting);
        thermometer = std::make_unique<CalSim::Y56Thermometer>(fake, "y56-1");
        fake->setAdverts({{"Y56A-0001", "y56-1"}});
        QFile::remove(ConfigFile::fileName());
    }
    // Runs init in reverse: the simulated thermometer goes before the backend is detached, and the
    // timing overrides are reset last.
    void cleanup()
    {
        thermometer.reset();
        CriteriaNorvaleY56::bleLink().setBackend(nullptr);
        counting.reset();
        fake.reset();
        Timing::resetOverrides();
    }

    // Each device name, the types its dialog offers, and whether the dialog creates a Field to
    // test against; the manual entry creates none.
    void offeredTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("testObject");
        QTest::newRow("bath") << "油槽" << QStringList{"串口"} << true;
        QTest::newRow("bath reference") << "油槽-R" << QStringList{"串口"} << true;
        QTest::newRow("dry well") << "干式炉" << QStringList{"串口", "网络"} << true;
        QTest::newRow("dry well reference") << "干式炉-R" << QStringList{"串口", "网络"} << true;
        QTest::newRow("manual") << "手动" << QStringList{"手动"} << false;
    }
    void offeredTypes()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, types);
        QFETCH(bool, testObject);
        // An empty type, address and port make a first use, so the first offered type must be the
        // current one.
        Dialog d({name, "", "", ""});
        QCOMPARE(items(d.type), types);
        QCOMPARE(d.type->currentIndex(), 0);
        QCOMPARE(d.dialog.testObject() != nullptr, testObject);
        if (testObject)
            QVERIFY(qobject_cast<Field *>(d.dialog.testObject()));
    }

    // A first use shows the first type; the network type shows its defaults,
    // and OK stores what is shown.
    void networkDefaults()
    {
        Dialog d({"干式炉", "", "", ""});
        QCOMPARE(d.type->currentText(), QString("串口"));
        // The address edit belongs to the network type; the serial type shows the port combo in
        // its place.
        QVERIFY(d.address->isHidden());
        d.type->setCurrentText("网络");
        QVERIFY(!d.address->isHidden());
        QVERIFY(d.port->isHidden());
        QCOMPARE(d.dialog.findChild<QLabel *>("label_Com")->text(), QString("IP地址："));
        QCOMPARE(d.dialog.findChild<QLabel *>("label_BaudRate")->text(), QString("端口号："));
        d.ok->click();
        QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(d.link, (QStringList{"干式炉", "网络", "192.168.1.1", "5980"}));
    }

    void storedNetworkValuesShown()
    {
        Dialog d({"干式炉-R", "网络", "127.0.0.1", "4001"});
        QCOMPARE(d.type->currentText(), QString("网络"));
        QCOMPARE(d.address->text(), QString("127.0.0.1"));
        QCOMPARE(d.tcpPort->text(), QString("4001"));
    }

    // A stored port that is gone leaves the first listed one selected, and OK
    // stores that one.
    void storedSerialPortGone()
    {
        // Two empty files in the working directory are offered as ports, listed as B then A; the
        // combo must still equal serialPortNames() exactly.
        QFile a("port-a"), b("port-b");
        QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        const QString pathA = QDir::current().absoluteFilePath("port-a");
        const QString pathB = QDir::current().absoluteFilePath("port-b");
        listExtraPorts({pathB, pathA});
        // The stored port does not exist, so nothing matches it and the combo falls back to index
        // 0.
        Dialog d({"油槽", "串口", "/dev/no-such-port", "19200"});
        QCOMPARE(items(d.port), serialPortNames());
        QVERIFY(items(d.port).contains(pathA));
        QCOMPARE(d.port->currentIndex(), 0);
        // The stored baud rate is kept even though the stored port was not found.
        QCOMPARE(d.baud->currentText(), QString("19200"));
        QCOMPARE(items(d.baud), (QStringList{"4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200"}));

        // A second dialog whose stored port does exist shows that port selected, so the fallback
        // applies only to a missing port.
        Dialog known({"油槽", "串口", pathB, "4800"});
        QCOMPARE(known.port->currentText(), pathB);
        d.ok->click();
        // OK writes the fallback port, the first name in the port list, together with the stored
        // baud rate.
        QCOMPARE(d.link, (QStringList{"油槽", "串口", serialPortNames().first(), "19200"}));
    }

    void manualNeedsNoTest()
    {
        // The manual type keeps the port row visible; its test button only shows a message, within
        // click(), and starts no worker.
        Dialog d({"手动", "串口", "COM3", "9600"});
        QVERIFY(!d.port->isHidden());
        TestSupport::MessageSeam seam;
        seam.expect("当前模式无需测试！");
        d.test->click();
        QVERIFY(seam.allSeen());
        QVERIFY(!d.dialog.workerRunning());
        d.ok->click();
        // OK stores the manual type in place of the stored serial type, but keeps the stored port
        // and baud rate.
        QCOMPARE(d.link, (QStringList{"手动", "手动", "COM3", "9600"}));
    }

    // The test opens, reads the identification and closes; a failed open is
    // closed as well. The values the test used stay stored.
    void linkTest_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("pty passes") << "pty" << "" << "测试成功！";
        QTest::newRow("tcp passes") << "tcp" << "" << "测试成功！";
        QTest::newRow("pty foreign identity") << "pty" << "identity" << "获取序列号失败！";
        QTest::newRow("tcp silent") << "tcp" << "silent" << "获取序列号失败！";
        QTest::newRow("tcp nobody listening") << "tcp" << "closed" << "设备连接失败！";
    }
    void linkTest()
    {
        QFETCH(QString, transport);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // One simulated dry well serves both transports; the fault column changes its identity,
        // silences it or stops its listener before the dialog is built.
        auto well = std::make_shared<CalSim::DryWell>();
        Sim::Simulator sim(well);
        QStringList link{"干式炉", "", "", ""};
        if (transport == "pty") {
            const QString pty = sim.startPty();
            listExtraPorts({pty});
            // The pty must be listed as an extra port, or the dialog would not offer it and would
            // select the first listed port instead.
            link = QStringList{"干式炉", "串口", pty, "9600"};
        } else {
            link = QStringList{"干式炉", "网络", "127.0.0.1", QString::number(sim.startTcp())};
        }
        if (fault == "identity")
            well->setIdentity("OTHER,1234,5678");
        else if (fault == "silent") {
            sim.setFaults(Sim::Faults::silence());
            Timing::override(Timing::FieldReplyWait, 300); // each try runs out
        } else if (fault == "closed")
            sim.stopListening();

        Dialog d(link);
        TestSupport::MessageSeam seam;
        QVERIFY(d.runTest(seam, message));
        QCOMPARE(seam.shown().last().title, QString("提示"));
        QCOMPARE(seam.shown().last().text, message);
        // Whatever the outcome, the test object is closed again, the button is enabled again and
        // the link list holds the values the test used.
        QVERIFY(!d.dialog.testObject()->isOpen());
        QVERIFY(d.test->isEnabled());
        QCOMPARE(d.link, link);
        if (fault.isEmpty())
            QCOMPARE(sim.requests().first(), QByteArray("*IDN?\r\n"));
    }

    // While a test runs the dialog stays: Escape, the close button and OK are
    // refused; afterwards it closes.
    void staysOpenWhileTesting()
    {
        auto well = std::make_shared<CalSim::DryWell>();
        Sim::Simulator sim(well);
        // A silent well keeps the worker busy through its reply waits, which leaves time to try
        // closing the dialog.
        sim.setFaults(Sim::Faults::silence());
        Timing::override(Timing::FieldReplyWait, 300); // each try runs out
        Dialog d({"干式炉", "网络", "127.0.0.1", QString::number(sim.startTcp())});
        d.dialog.show();
        TestSupport::MessageSeam seam;
        d.test->click();
        // The worker starts within click() and disables both Test and OK at once.
        QVERIFY(d.dialog.workerRunning());
        QVERIFY(!d.test->isEnabled());
        QVERIFY(!d.ok->isEnabled());
        seam.expect("设备测试中，请稍候！");
        // reject() during a test only shows the busy message; the dialog stays visible.
        d.dialog.reject();
        QVERIFY(seam.allSeen());
        QVERIFY(d.dialog.isVisible());
        seam.expect("设备测试中，请稍候！");
        QCloseEvent close;
        QApplication::sendEvent(&d.dialog, &close);
        // The close event is ignored as well, so the window manager's close button cannot end the
        // test.
        QVERIFY(!close.isAccepted());
        QVERIFY(d.dialog.isVisible());
        seam.expect("获取序列号失败！");
        // The failure report comes once the silent well's tries are used up; only then does
        // reject() close the dialog.
        QVERIFY(waitUntil([&] { return !d.dialog.workerRunning(); }));
        QVERIFY(seam.allSeen());
        d.dialog.reject();
        QVERIFY(!d.dialog.isVisible());
    }

    // The thermometer: its names come from a scan, the stored one selected; a
    // thermometer that answers passes, one that is off fails after its attempts.
    void bluetooth()
    {
        // Two thermometers advertise, and the stored one is the second, so its selection must come
        // from its name, not its position.
        fake->setAdverts({{"Y56A-0002", "y56-2"}, {"Y56A-0001", "y56-1"}});
        Dialog d({"NORVALE Y56A", "蓝牙", "Y56A-0001", ""});
        QCOMPARE(items(d.type), QStringList{"蓝牙"});
        QVERIFY(d.address->isHidden());
        QVERIFY(d.baud->isHidden());
        // Building the dialog starts a scan in the worker; the port combo is filled only when the
        // scan has ended.
        QVERIFY(waitUntil([&] { return !d.dialog.workerRunning(); }));
        QCOMPARE(items(d.port).size(), 2);
        QCOMPARE(d.port->currentText(), QString("Y56A-0001"));
        TestSupport::MessageSeam seam;
        QVERIFY(d.runTest(seam, "测试成功！"));
        QCOMPARE(d.link, (QStringList{"NORVALE Y56A", "蓝牙", "Y56A-0001", ""}));
        // A passing test disconnects from the thermometer afterwards.
        QVERIFY(!fake->isConnected("y56-1"));

        // Switched off: eleven attempts, then the report.
        fake->setAdverts({});
        fake->removeDevice("y56-1");
        // Reading the counter here keeps the opens of the passing test out of the count.
        const int opensBefore = counting->opensStarted();
        QVERIFY(d.runTest(seam, "设备连接失败！"));
        QCOMPARE(counting->opensStarted() - opensBefore, 11);
        QVERIFY(d.test->isEnabled());
    }

    // No new attempt begins after the test's time limit.
    void bluetoothTimeLimit()
    {
        // With a 50 ms pause and a 120 ms limit, attempts can start at about 0, 50 and 100 ms, so
        // three are expected; the bounds 1 to 4 allow for timer slack.
        Timing::override(Timing::LinkTestRetryPause, 50);
        Timing::override(Timing::LinkTestBluetoothLimit, 120);
        Dialog d({"NORVALE Y56A", "蓝牙", "Y56A-0001", ""});
        QVERIFY(waitUntil([&] { return !d.dialog.workerRunning(); }));
        fake->removeDevice("y56-1");
        const int opensBefore = counting->opensStarted();
        TestSupport::MessageSeam seam;
        QVERIFY(d.runTest(seam, "设备连接失败！"));
        const int attempts = counting->opensStarted() - opensBefore;
        QVERIFY2(attempts >= 1 && attempts <= 4, QByteArray::number(attempts).constData());
    }

    // A thermometer that was not heard cannot be chosen, so there is nothing to connect to.
    void bluetoothNothingHeard()
    {
        // Nothing advertises, so the scan leaves the combo empty and the stored name cannot be
        // selected.
        fake->setAdverts({});
        Dialog d({"NORVALE Y56A", "蓝牙", "Y56A-0001", ""});
        QVERIFY(waitUntil([&] { return !d.dialog.workerRunning(); }));
        QCOMPARE(d.port->count(), 0);
        TestSupport::MessageSeam seam;
        QVERIFY(d.runTest(seam, "设备连接失败！"));
        // The test writes back the value it used, here an empty name, in place of the stored one.
        QCOMPARE(d.link.at(2), QString());
    }
};

DAQ_TEST_CLASS(TstChannelScan)

#include "tst_channelscan.moc"
