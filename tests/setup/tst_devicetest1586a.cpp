/*
 * Runs the acquisition-device page's device test against a simulated 1586A scanner, for each
 * transport row (pseudo-terminal or loopback TCP) supplied globally. Each init rebuilds the
 * database with the "scanner" configuration, resets the settings and creates a new simulator.
 * openPage then points the page at the simulator. Tests press Test and wait for the page's worker
 * to finish. They then inspect the message boxes, the readings dialog, the stored devices,
 * settings.connectedDevices, the simulator's request log and the day's log file. Timing is scaled
 * down for speed, and single pauses are overridden where a fault needs the real length.
 */
#include "closedport.h"
#include "fixtures.h"
#include "flukesim.h"
#include "messageseam.h"
#include "simkit.h"
#include "testregistry.h"
#include "wizardoffer.h"
#include "tests/setup/devicepagelink.h"

#include "instruments/fluke/fluketiming.h"
#include "services/logging.h"

#include "instruments/channelrecord.h"
#include "instruments/collection.h"
#include "instruments/fluke/protocol1586a.h"
#include "setup/acquisitiondevice.h"
#include "setup/parameterstemp.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using SetupTest::requestTexts;
using SetupTest::storedDevices;

namespace {

// Writes one key to config.ini as UTF-8 INI text; QSettings writes the change out when it is
// destroyed at the end of the function.
void writeIni(const QString &key, const QVariant &value)
{
    QSettings ini(QStringLiteral("config.ini"), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.setValue(key, value);
}

// Two channels of a 1586A: a thermocouple with both limits on, a voltage with its lower limit on.
ChannelConfigRecord scannerConfig()
{
    // Channels 101 and 102. Only 102 gets a unit of its own, so 101 keeps the default one, shown
    // as ℃.
    ChannelConfigRecord c = SetupTest::pageConfig(QStringLiteral("scanner"), QStringLiteral("1586A"), {"101", "102"});
    c.label = QStringList{"炉温", "电源"};
    c.type = QStringList{"热电偶", "直流电压"};
    c.function = QStringList{"K", "10V"};
    c.gainM = QStringList{"1", "1"};
    c.unit[1] = QStringLiteral("V");
    // Both lower alarms are on, and the upper alarm is on only for the first channel.
    c.lowerAlarmOn = QList<bool>{true, true};
    c.upperAlarmOn[0] = true;
    return c;
}

// The answer the simulator gives to *IDN?. The page stores all of it as the serial number.
const QString kIdentity = QStringLiteral("FLUKE,1586A,3954012,1.00/1.10");

// What a run of the device goes by.
QString runSettings(const DeviceRecord &d)
{
    // Joins the fields that a run depends on with '|'. The interval is written with 17 significant
    // digits, so 1.2345678 and its displayed 1.23457 come out different.
    return QStringList{d.model, d.serialNumber, QString::number(d.scanInterval, 'g', 17), d.scanRate, d.channelConfig,
                       d.signalMode, d.ipCom, d.portBaudRate}
        .join(QLatin1Char('|'));
}

} // namespace

// The device test of the acquisition-device page against the simulated 1586A,
// over a pseudo-terminal and over loopback TCP.
class TstDeviceTest1586A : public QObject, SetupTest::DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<FlukeSim::Scanner1586A> instrument;

    // The connect button whose text shows the state: "已连接" or "未连接".
    QPushButton *indicator() const { return w<QPushButton>("pushButton_Connect"); }

private slots:
    // Each test function runs once for each transport row; the tests read it with QFETCH_GLOBAL.
    void initTestCase_data() { TransportTest::addRows(); }
    void initTestCase()
    {
        // A scale of 0.05 shortens every production pause to a twentieth. The ini key makes 1586A
        // an available mode.
        Timing::setScale(0.05);
        writeIni(QStringLiteral("/Acquisition/Mode"), QStringList{QStringLiteral("1586A")});
    }
    // Connections are closed before the database is installed again. A data accuracy of 1 rounds
    // 31.56 to 31.6. A new simulator gives each test a clean request log and clean faults.
    void init()
    {
        TestSupport::closeAllConnections();
        TestSupport::installDatabase();
        QVERIFY(TestSupport::openDefaultDatabase());
        QVERIFY(insertChannelConfig(scannerConfig()));
        settings = SettingsRecord();
        settings.dataAccuracy = 1;
        instrument = std::make_shared<FlukeSim::Scanner1586A>();
        sim.reset(new Sim::Simulator(instrument));
    }
    void cleanup()
    {
        // The message handler is removed here too, so a test that fails early does not leave it
        // installed.
        qInstallMessageHandler(nullptr);
        closeAll();
    }

    void passedTestShowsCheckedValuesAndSavesTheDevice()
    {
        QFETCH_GLOBAL(QString, transport);
        // One comma-separated reading for each configured channel, in channel order.
        instrument->setReadings("31.56,-0.5");
        QVERIFY(openPage(transport));

        QStringList shown;
        QList<QColor> colours;
        // The readings dialog is read as "label=value" with each value's colour, and then closed
        // so the test can go on.
        TestSupport::serveDialog<ParametersTemp>([&](ParametersTemp *d) {
            for (int r = 0; r < d->table()->rowCount(); ++r) {
                shown << d->table()->item(r, 0)->text() + "=" + d->table()->item(r, 1)->text();
                colours << d->table()->item(r, 1)->foreground().color();
            }
            d->close();
        });
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        // The device is saved only after the worker finishes, so its row is waited for as well.
        QTRY_VERIFY_WITH_TIMEOUT(!page->workerRunning(), 30000);
        QTRY_COMPARE(storedDevices().size(), 1);

        // Values are rounded to one decimal and carry their channel's unit. The first row is red
        // and the second blue.
        QCOMPARE(shown, (QStringList{"炉温=31.6℃", "电源=-0.5V"}));
        QCOMPARE(colours, (QList<QColor>{QColor(255, 0, 0), QColor(0, 0, 255)}));
        QCOMPARE(indicator()->text(), QStringLiteral("已连接"));
        QCOMPARE(w<QLineEdit>("lineEdit_SerialNumber")->text(), kIdentity);

        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.serialNumber, kIdentity);
        QCOMPARE(stored.model, QStringLiteral("1586A"));
        // The first device gets number 1 and the default interval of 10. The signal mode follows
        // the transport.
        QCOMPARE(stored.number, 1);
        QCOMPARE(stored.channelConfig, QStringLiteral("scanner"));
        QCOMPARE(stored.scanInterval, 10.0);
        QCOMPARE(stored.signalMode, transport == QLatin1String("pty") ? QStringLiteral("串口") : QStringLiteral("网络"));
        QCOMPARE(settings.connectedDevices.size(), 1);
        QCOMPARE(settings.connectedDevices.first().serialNumber, kIdentity);
        QCOMPARE(w<QTableWidget>("tableWidget_AcquisitionList")->item(0, 1)->text(), QStringLiteral("已连接"));

        // What the scanner was told, in order: identity, clock, channels, one reading, timed scan.
        const QStringList requests = requestTexts(*sim);
        // Identity comes first, then date and time, then *RST, so the reset is the fourth request.
        QCOMPARE(requests.first(), QStringLiteral("*IDN?"));
        QVERIFY(requests.at(1).startsWith(QStringLiteral("SYST:DATE ")));
        QVERIFY(requests.at(2).startsWith(QStringLiteral("SYST:TIME ")));
        QCOMPARE(requests.at(3), QStringLiteral("*RST"));
        QVERIFY(requests.contains(QStringLiteral("TEMP:TC:TYPE K,(@101)")));
        // The single READ? comes after the reset, and the two requests after it start the timed
        // scan at the device's interval of 10.
        const int read = requests.indexOf(QStringLiteral("READ?"));
        QVERIFY(read > 3);
        QCOMPARE(requests.mid(read + 1, 2), (QStringList{"TRIG:SOUR TIM", "TRIG:TIM 10"}));
        // The simulator's own state confirms that channel 101 was set to type K.
        QCOMPARE(instrument->setting("TEMP:TC:TYPE", "101"), QByteArray("K"));
        // The link is closed again once the test has finished.
        QVERIFY(!page->driver()->isOpen());
    }

    // A tested device edited and saved stays offered for a run, and shown
    // connected, only while nothing a run uses differs from its passed test;
    // otherwise it comes back with the next test that passes.
    void editedDeviceInUse_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("newPage"); // edited on a new page, from the double-clicked row
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("retest"); // "passes", "fails" or none
        QTest::addColumn<QString>("interval"); // the scan interval tested with
        // No edit: the tested device stays offered after saving, also when the saved device is
        // opened again on a new page.
        QTest::newRow("unchanged") << "none" << false << true << "" << "10";
        QTest::newRow("unchanged, new page") << "none" << true << true << "" << "10";
        // The table shows 6 significant digits; the editor takes all of them.
        QTest::newRow("unchanged, new page, interval of 8 digits") << "none" << true << true << "" << "1.2345678";
        // The table shows 1.23457. Saving that value changes the interval, so the device stops
        // being offered until a retest passes.
        QTest::newRow("interval of 8 digits edited as shown") << "interval as shown" << true << false << "passes"
                                                              << "1.2345678";
        QTest::newRow("port") << "port" << false << false << "passes" << "10";
        QTest::newRow("port, new page") << "port" << true << false << "passes" << "10";
        // Changing the port and restoring it counts as no change, because only the values at save
        // time are compared.
        QTest::newRow("port changed and back") << "port and back" << false << true << "" << "10";
        QTest::newRow("address") << "address" << false << false << "fails" << "10";
        QTest::newRow("configuration") << "configuration" << false << false << "passes" << "10";
        QTest::newRow("scan interval") << "interval" << false << false << "passes" << "10";
        QTest::newRow("scan rate") << "rate" << false << false << "passes" << "10";
        QTest::newRow("communication type") << "type" << false << false << "passes" << "10";
    }
    void editedDeviceInUse()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, edit);
        QFETCH(bool, newPage);
        QFETCH(bool, offered);
        QFETCH(QString, retest);
        QFETCH(QString, interval);
        // Every edit here works on a network device, so the pseudo-terminal row is skipped.
        if (transport != QLatin1String("tcp"))
            QSKIP("edits a network device");
        instrument->setReadings("31.56,-0.5");
        QVERIFY(openPage(transport));
        // The interval is set before the test, so the test passes with that value.
        w<QLineEdit>("lineEdit_Interval")->setText(interval);
        runDeviceTest();
        QVERIFY(deviceSaved());
        QCOMPARE(TestSupport::offeredForRun(settings), QStringList{"1_1586A"});

        // A second scanner, where an edit of the link points.
        auto second = std::make_shared<FlukeSim::Scanner1586A>();
        second->setReadings("20.5,1.5");
        Sim::Simulator secondSim(second);

        if (newPage) {
            // A new page loads the saved device by double-clicking its row. It must come up
            // connected, because it is still the tested device.
            page.reset(new AcquisitionDevice(nullptr));
            page->setSettings(&settings);
            page->tw_Acquisition_doubleClicked(0, 0);
            QCOMPARE(indicator()->text(), QStringLiteral("已连接"));
        }
        auto *port = w<QLineEdit>("lineEdit_BaudRate");
        // The tested port is kept so that the "port and back" row can restore it.
        const QString testedPort = port->text();
        if (edit.startsWith(QLatin1String("port")))
            port->setText(QString::number(secondSim.startTcp()));
        if (edit == QLatin1String("port and back"))
            port->setText(testedPort);
        if (edit == QLatin1String("address"))
            w<QLineEdit>("lineEdit_Com")->setText(QStringLiteral("127.0.0.2"));
        if (edit == QLatin1String("configuration")) {
            ChannelConfigRecord c = scannerConfig();
            c.name = QStringLiteral("scanner 2");
            // A second configuration is added and the table refreshed; row 1 is then selected to
            // change the device's configuration.
            QVERIFY(insertChannelConfig(c));
            page->refreshConfigTable(QStringLiteral("1586A"));
            w<QTableWidget>("tableWidget_ChannelList")->selectRow(1);
        }
        if (edit == QLatin1String("interval"))
            w<QLineEdit>("lineEdit_Interval")->setText(QStringLiteral("20"));
        if (edit == QLatin1String("interval as shown")) {
            // Column 4 of the device list shows the interval rounded to six significant digits.
            const QString shown = w<QTableWidget>("tableWidget_AcquisitionList")->item(0, 4)->text();
            QCOMPARE(shown, QStringLiteral("1.23457"));
            w<QLineEdit>("lineEdit_Interval")->setText(shown);
        }
        if (edit == QLatin1String("rate")) {
            auto *rate = w<QComboBox>("comboBox_Rate");
            // Moves to the next rate, wrapping to the first, so the rate always changes whatever
            // the current one is.
            rate->setCurrentIndex((rate->currentIndex() + 1) % rate->count());
        }
        if (edit == QLatin1String("type")) {
            // offerPort makes the new pseudo-terminal appear in the port box before it is
            // selected.
            const QString pty = secondSim.startPty();
            SetupTest::offerPort(pty);
            w<QComboBox>("comboBox_Communication")->setCurrentText(QStringLiteral("串口"));
            w<QComboBox>("comboBox_Com")->setCurrentText(pty);
            QCOMPARE(w<QComboBox>("comboBox_Com")->currentText(), pty);
        }
        // An edit that a run would notice switches the indicator off at once, before saving.
        if (!offered)
            QCOMPARE(indicator()->text(), QStringLiteral("未连接"));
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("数据保存成功！"));
            // Saving must report success for every edit.
            QTest::mouseClick(w<QPushButton>("pushButton_Save"), Qt::LeftButton);
            QVERIFY(seam.allSeen());
        }
        // Saving updates the one device instead of adding another.
        QCOMPARE(storedDevices().size(), 1);
        auto *devices = w<QTableWidget>("tableWidget_AcquisitionList");
        QCOMPARE(TestSupport::offeredForRun(settings), offered ? QStringList{"1_1586A"} : QStringList());
        QCOMPARE(devices->item(0, 1)->text(), offered ? QStringLiteral("已连接") : QStringLiteral("未连接"));
        // While offered, the run settings of the offered device equal those stored, down to the
        // interval's last digit.
        if (offered)
            QCOMPARE(runSettings(settings.connectedDevices.first()), runSettings(storedDevices().first()));
        if (edit == QLatin1String("none"))
            QCOMPARE(storedDevices().first().scanInterval, interval.toDouble());

        // A passing retest offers the device again with its edited settings.
        if (retest == QLatin1String("passes")) {
            runDeviceTest();
            QVERIFY(deviceSaved());
            QCOMPARE(TestSupport::offeredForRun(settings), QStringList{"1_1586A"});
            QCOMPARE(runSettings(settings.connectedDevices.first()), runSettings(storedDevices().first()));
            QCOMPARE(devices->item(0, 1)->text(), QStringLiteral("已连接"));
        } else if (retest == QLatin1String("fails")) {
            // A failing retest leaves the device unoffered and shown as not connected.
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("设备连接失败！"));
            QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
            QTRY_VERIFY(!page->workerRunning());
            QVERIFY(TestSupport::offeredForRun(settings).isEmpty());
            QCOMPARE(devices->item(0, 1)->text(), QStringLiteral("未连接"));
        }
    }

    void countMismatchSavesNothing()
    {
        QFETCH_GLOBAL(QString, transport);
        // Three readings for a two-channel configuration make the test fail, and nothing is saved
        // or offered.
        instrument->setReadings("21.0,22.0,23.0");
        QVERIFY(openPage(transport));
        expectFailedTest(QStringLiteral("通道数不匹配！"));
        QVERIFY(settings.connectedDevices.isEmpty());
    }

    void failedStepsCloseTheLink_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged"); // the log line: the step, and the reason when it is certain
        // Another model's identity: the link works, but the answer is refused, and the log says
        // so.
        QTest::newRow("another instrument answers")
            << "identity" << "获取序列号失败！" << "设备测试失败：读取序列号，连接正常，仪器没有给出可用的回答";
        // When the link drops, the log names the step but gives no reason after the comma.
        QTest::newRow("link lost while setting the clock") << "drop-clock" << "同步设备时间失败！" << "设备测试失败：同步时钟，";
        QTest::newRow("link lost while configuring") << "drop-config" << "通道设置失败,请退出重试!" << "设备测试失败：配置通道，";
        QTest::newRow("no reading") << "silent-read" << "获取通道数据失败,请退出重试!" << "设备测试失败：测量，";
        QTest::newRow("link lost at the timed scan")
            << "drop-interval" << "采集间隔异常,请退出重试!" << "设备测试失败：设置扫描间隔，";
    }
    // Each fault must fail at its own step, with its own box and one log line. Afterwards the link
    // is closed, the worker stopped, Test enabled again, and nothing saved or offered.
    void failedStepsCloseTheLink()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        // Today's log is removed, so only this test's lines are counted.
        QFile::remove(Logging::fileNameFor(QDate::currentDate()));
        qInstallMessageHandler(messageHandler);
        // Requests before the configuration: identity and the two clock commands.
        QStringList commands;
        QString problem;
        QList<ChannelRecord> records;
        // The configuration commands are built the way the page builds them, to count the requests
        // that come before the timed scan.
        QVERIFY(buildChannelRecords(scannerConfig(), records));
        QVERIFY(Fluke1586::configurationCommands(QStringLiteral("快速"), records, commands, problem));
        // A dropped link is noticed by the send after it; give the transport the
        // production pause between commands to notice it, also on a busy machine.
        if (fault.startsWith(QLatin1String("drop")))
            Timing::override(Timing::TextCommandPause, Timing::defaultMs(Timing::TextCommandPause));
        // The clock step sends one command after the one the link drops on: its
        // pause is all the time the transport has to notice, and a disk-bound
        // machine can stall the event loop longer than the production pause.
        if (fault == QLatin1String("drop-clock"))
            Timing::override(Timing::TextCommandPause, 2000);
        // A 1594A identity is an answer from the wrong instrument.
        if (fault == QLatin1String("identity"))
            instrument->setIdentity("FLUKE,1594A,A1,1.20");
        else if (fault == QLatin1String("drop-clock"))
            sim->setFaults(Sim::Faults::dropOn(2));
        else if (fault == QLatin1String("drop-config"))
            sim->setFaults(Sim::Faults::dropOn(4));
        else if (fault == QLatin1String("silent-read")) {
            // An empty reading together with short fetch waits makes the measuring step fail
            // quickly.
            instrument->setReadings("");
            Timing::override(Timing::Fluke1586FetchWait, 300);
            Timing::override(Timing::Fluke1586FetchMargin, 100);
        } else if (fault == QLatin1String("drop-interval"))
            sim->setFaults(Sim::Faults::dropOn(3 + commands.size() + 2));
        QVERIFY(openPage(transport));
        TestSupport::MessageSeam seam;
        seam.expect(message);
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        // A longer timeout, because a dropped link is noticed only after the full production
        // pause.
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 60000);
        QCOMPARE(seam.shown().first().title, QStringLiteral("提示"));
        QCOMPARE(indicator()->text(), QStringLiteral("未连接"));
        QVERIFY(!page->driver()->isOpen());
        QVERIFY(!page->workerRunning());
        QVERIFY(w<QPushButton>("pushButton_Test")->isEnabled());
        QVERIFY(storedDevices().isEmpty());
        QVERIFY(settings.connectedDevices.isEmpty());
        qInstallMessageHandler(nullptr);
        // Exactly one failure line is logged. It names the step, and the transport with its
        // address or device path.
        const QStringList failures = TestSupport::logLines().filter(QStringLiteral("设备测试失败："));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(logged), qPrintable(failures.first()));
        QVERIFY2(failures.first().contains(transport == QLatin1String("tcp") ? QStringLiteral("（网络 127.0.0.1 ")
                                                                             : QStringLiteral("（串口 /dev/pts/")),
                 qPrintable(failures.first()));
    }

    // A reading the instrument gives as a text (an overload, an empty field)
    // is shown as that text, marked red, and the device does not pass.
    void readingsThatAreNotNumbers_data()
    {
        QTest::addColumn<QString>("readings");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("named");
        // A text reading such as an overload is shown unchanged and without a unit, while the
        // other channel is shown normally.
        QTest::newRow("overload") << "OVLD,-0.5" << QStringList{"OVLD", "-0.5V"} << "炉温";
        QTest::newRow("empty field") << "31.56," << QStringList{"31.6℃", ""} << "电源";
        // When both readings are text, both channels are named, separated by a comma.
        QTest::newRow("line noise in both") << "#!~,abc" << QStringList{"#!~", "abc"} << "炉温, 电源";
    }
    void readingsThatAreNotNumbers()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, readings);
        QFETCH(QStringList, cells);
        QFETCH(QString, named);
        // The readings are handed to the simulator exactly as given, including empty and
        // non-numeric fields.
        instrument->setReadings(readings.toUtf8());
        QVERIFY(openPage(transport));
        QStringList shown;
        QList<QColor> colours;
        TestSupport::serveDialog<ParametersTemp>([&](ParametersTemp *d) {
            for (int r = 0; r < d->table()->rowCount(); ++r) {
                shown << d->table()->item(r, 1)->text();
                colours << d->table()->item(r, 1)->foreground().color();
            }
            d->close();
        });
        TestSupport::MessageSeam seam;
        // The box lists the channels that have no valid number.
        seam.expect(QStringLiteral("以下通道没有有效的测量值：") + named);
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
        QCOMPARE(shown, cells);
        // Only the channels the box names must be red.
        for (int i = 0; i < cells.size(); ++i)
            if (named.contains(i == 0 ? QStringLiteral("炉温") : QStringLiteral("电源")))
                QCOMPARE(colours.at(i), QColor(255, 0, 0));
        QCOMPARE(indicator()->text(), QStringLiteral("未连接"));
        QVERIFY(storedDevices().isEmpty());
        QVERIFY(settings.connectedDevices.isEmpty());
        QVERIFY(!page->driver()->isOpen());
    }

    // A configuration of "空" rows only switches on nothing: the test fails at
    // the channel step at once (the scanner would never answer its reading).
    void tableWithoutChannelInUseFailsAtOnce()
    {
        QFETCH_GLOBAL(QString, transport);
        ChannelConfigRecord c = scannerConfig();
        c.type = QStringList{"空", "空"};
        // The stored configuration is replaced by one whose types are all "空", so no channel is
        // measured.
        QVERIFY(deleteChannelConfig(c.name));
        QVERIFY(insertChannelConfig(c));
        // Full timing here, so that a result under two seconds shows the page did not wait for a
        // reading.
        Timing::setScale(1.0);
        QVERIFY(openPage(transport));
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("通道配置中没有可测量的通道！"));
        QFile::remove(Logging::fileNameFor(QDate::currentDate()));
        qInstallMessageHandler(messageHandler);
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
        const qint64 ms = took.elapsed();
        // The scale is restored before any check, so a failing check cannot leave it at 1.0 for
        // later tests.
        Timing::setScale(0.05);
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        // Neither the reset nor a reading was sent: the test stopped before the channel commands.
        QVERIFY(!requestTexts(*sim).contains(QStringLiteral("*RST")));
        QVERIFY(!requestTexts(*sim).contains(QStringLiteral("READ?")));
        QCOMPARE(indicator()->text(), QStringLiteral("未连接"));
        QVERIFY(!page->driver()->isOpen());
        QVERIFY(storedDevices().isEmpty());
        qInstallMessageHandler(nullptr);
        QCOMPARE(TestSupport::logLines().filter(QStringLiteral("设备测试失败：配置通道，通道配置中没有可测量的通道")).size(), 1);
    }

    // A stored configuration with a gain of 0 is refused before the link
    // opens: the box names the channel, the scanner hears nothing.
    void zeroGainIsRefusedBeforeTheLinkOpens()
    {
        QFETCH_GLOBAL(QString, transport);
        ChannelConfigRecord c = scannerConfig();
        c.gainM = QStringList{"1", "0"};
        QVERIFY(deleteChannelConfig(c.name));
        QVERIFY(insertChannelConfig(c));
        QVERIFY(openPage(transport));
        // The request log is cleared after openPage, so only requests caused by Test are counted.
        sim->clearRequests();
        expectFailedTest(QStringLiteral("通道配置有误，未发送到设备！\n通道102：增益不能为0！"));
        // A short wait gives any late request time to reach the simulator before the log is
        // checked.
        QTest::qWait(30);
        QVERIFY(requestTexts(*sim).isEmpty());
        // No connection was ever made, so the scanner heard nothing.
        QCOMPARE(sim->connectionCount(), 0);
        QVERIFY(settings.connectedDevices.isEmpty());
    }

    // Nothing listens on the port the page connects to: the port stays held
    // for the whole test (TestSupport::ClosedPort), so that neither another
    // test's server nor the page's own connection can take it meanwhile.
    void noInstrumentListening()
    {
        QFETCH_GLOBAL(QString, transport);
        if (transport != QLatin1String("tcp"))
            QSKIP("a pseudo-terminal always opens");
        // The port stays held for the whole test, so nothing listens on it while the page tries to
        // connect.
        const TestSupport::ClosedPort closed;
        QVERIFY(closed.isHeld());
        const quint16 closedPort = closed.port();
        QVERIFY(openPage(transport));
        w<QLineEdit>("lineEdit_BaudRate")->setText(QString::number(closedPort));
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("设备连接失败！"));
        QFile::remove(Logging::fileNameFor(QDate::currentDate()));
        qInstallMessageHandler(messageHandler);
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
        qInstallMessageHandler(nullptr);
        QVERIFY(!page->driver()->isOpen());
        QVERIFY(storedDevices().isEmpty());
        // One log line names the connection step and the address with the held port.
        QCOMPARE(TestSupport::logLines().filter(QStringLiteral("设备测试失败：连接，连接未能建立（网络 127.0.0.1 %1）")
                                                     .arg(closedPort))
                     .size(),
                 1);
    }
};

DAQ_TEST_CLASS(TstDeviceTest1586A)

#include "tst_devicetest1586a.moc"
