/*
 * Qt Test suite for the AcquisitionSet settings dialog, run against a scripted fake driver. Each
 * test builds a Dialog wrapper that owns the dialog, finds its widgets by object name and clicks
 * them. It then polls with QTRY_* until the dialog's worker is idle and checks both the widgets
 * and the driver calls the FakeScript recorded. initTestCase writes the model list and three
 * file-backed extra serial ports into config.ini. init gives every test a fresh script and fake
 * drivers, and cleanup waits until no script-built driver is alive before clearing the driver
 * source. Expected message boxes are declared on a MessageSeam and checked with allSeen.
 */
#include "fakecollection.h"
#include "fixtures.h"
#include "messageseam.h"
#include "testregistry.h"

#include "setup/acquisitionset.h"
#include "services/driversource.h"
#include "widgets/qwaiting.h"
#include "store/timing.h"
#include "services/serialports.h"
#include "store/utilities.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTranslator>
#include <QTest>

namespace {

// Writes one key into the INI file the dialog reads; tests call it before building a Dialog so the
// dialog sees the new value.
void writeIni(const QString &key, const QVariant &value)
{
    // A relative name, so the file lands in the current directory, where initTestCase also creates
    // the fake port files; the QSettings destructor at scope end writes the value out.
    QSettings ini(QStringLiteral("config.ini"), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.setValue(key, value);
}

// Collects the texts in list order, so comparing the result with a QStringList also checks the
// order of the entries.
QStringList items(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Owns the dialog, which has no parent, so it is destroyed when a test returns, including on an
// early return from a failed QCOMPARE.
struct Dialog {
    std::unique_ptr<AcquisitionSet> d{new AcquisitionSet(nullptr)};

    // Looks a child up by object name; qFatal stops the run and names the missing widget instead
    // of handing back a null pointer.
    template <class T>
    T *w(const char *name) const
    {
        T *widget = d->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QComboBox *combo(const char *name) const { return w<QComboBox>(name); }
    QLineEdit *edit(const char *name) const { return w<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return w<QPushButton>(name); }
    void click(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // True while the dialog's worker thread runs; tests wait for it to fall with QTRY_VERIFY
    // before checking results.
    bool busy() const { return d->workerRunning(); }
    // Enabled states of Com, TCP, Test and the model selector.
    QList<bool> connectControls() const
    {
        // The order is fixed, index 0 Com, 1 TCP, 2 Test and 3 model, and allEnabled and the
        // literal lists in the tests follow it.
        return {button("pushButton_Com")->isEnabled(), button("pushButton_TCP")->isEnabled(),
                button("pushButton_Test")->isEnabled(), combo("comboBox_Mode")->isEnabled()};
    }
};

// The expected state with no link open and no worker running.
const QList<bool> allEnabled{true, true, true, true};

} // namespace

class TstAcquisitionSet : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeScript> script;
    // Absolute paths of the three fake port files, filled once by initTestCase and written back by
    // onePortLeavesNoCurrentEntry after it narrows the list.
    QStringList ports;

    // The port the dialog starts with (the second one listed).
    QString port1() const { return serialPortNames().value(1); }

    // Connects over the serial port and waits for the result.
    void connectSerial(Dialog &dlg)
    {
        // Precondition: the script must let open and readhw succeed, otherwise the label check
        // below fails.
        dlg.click("pushButton_Com");
        QTRY_VERIFY(!dlg.busy());
        QCOMPARE(dlg.button("pushButton_Com")->text(), QStringLiteral("断开"));
    }

private slots:
    void initTestCase()
    {
        // Runs once, before any dialog exists, so every test uses the same scale.
        Timing::setScale(0.01);
        // Tests later pick models with setCurrentText on these texts, which only works for entries
        // present in the selector.
        writeIni(QStringLiteral("/Acquisition/Mode"),
                 QStringList{QStringLiteral("1586A"), QStringLiteral("159XA"), QStringLiteral("M450")});
        // Empty files are created so that each listed port path exists on disk.
        for (const char *name : {"ttyFAKE0", "ttyFAKE1", "ttyFAKE2"}) {
            const QString path = QDir::current().absoluteFilePath(QLatin1String(name));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            ports << path;
        }
        writeIni(QStringLiteral("/Serial/ExtraPorts"), ports);
    }
    void init()
    {
        // A fresh script per test keeps recorded calls and failure flags from leaking into the
        // next test.
        script = std::make_shared<FakeScript>();
        useFakeDrivers(script, QStringLiteral("M450"));
    }
    void cleanup()
    {
        // Waits for drivers that outlive their dialog, as in
        // workerKeepsTheDialogOpenAndSurvivesItsEnd, so they do not count against the next test.
        QTRY_COMPARE(script->alive.load(), 0);
        DriverSource::setForTesting({});
    }

    void formStartsFromTheDriverAndItsMask()
    {
        Dialog dlg;
        QCOMPARE(dlg.d->windowTitle(), QStringLiteral("采集器设置"));
        const QStringList addresses = items(dlg.combo("comboBox_Address"));
        // Two-digit lowercase hex from 00 to fd gives 254 entries; index 10 is 0a.
        QCOMPARE(addresses.size(), 254);
        QCOMPARE(addresses.first(), QStringLiteral("00"));
        QCOMPARE(addresses.at(10), QStringLiteral("0a"));
        QCOMPARE(addresses.last(), QStringLiteral("fd"));
        QCOMPARE(items(dlg.combo("comboBox_Com")), serialPortNames());
        // The dialog selects the port at index 1, as port1() does.
        QCOMPARE(dlg.combo("comboBox_Com")->currentIndex(), 1); // the second port, not the first
        QCOMPARE(items(dlg.combo("comboBox_BaudRate")), script->baudRates);
        QCOMPARE(items(dlg.combo("comboBox_SetBaudRate")), script->baudRates);
        QCOMPARE(dlg.combo("comboBox_BaudRate")->currentText(), QStringLiteral("9600"));
        QCOMPARE(items(dlg.combo("comboBox_Filtering")), script->filters);
        QVERIFY(!dlg.edit("lineEdit_Serial")->isEnabled());
        QVERIFY(!dlg.edit("lineEdit_Version")->isEnabled());
        // mask: address, baud rate, IP, mask, port, filter count
        const QList<bool> states{dlg.combo("comboBox_Address")->isEnabled(),
                                 dlg.combo("comboBox_SetBaudRate")->isEnabled(),
                                 dlg.edit("lineEdit_SetIP")->isEnabled(),
                                 dlg.edit("lineEdit_SetMask")->isEnabled(),
                                 dlg.edit("lineEdit_SetPort")->isEnabled(),
                                 dlg.combo("comboBox_Filtering")->isEnabled()};
        // The six mask flags map in order to address, set baud rate, IP, mask, port and filter
        // count.
        QCOMPARE(states, script->mask);

        // A mask without six flags leaves the fields as they are.
        script->mask = QList<bool>{false, false, true};
        // Changing the model rereads the mask; a three-flag mask is ignored, so the states checked
        // below stay as they were.
        dlg.combo("comboBox_Mode")->setCurrentText(QStringLiteral("159XA"));
        QVERIFY(dlg.combo("comboBox_Address")->isEnabled());
        QVERIFY(!dlg.edit("lineEdit_SetIP")->isEnabled());
        QVERIFY(dlg.combo("comboBox_Filtering")->isEnabled());
    }

    // Every field shows its longest content whole, from its start, in either
    // language: addresses and masks, ports, and a scanner's identity.
    void fieldsFitTheirContent_data()
    {
        QTest::addColumn<QString>("translation");
        // An empty translation row runs with the untranslated source texts.
        QTest::newRow("中文") << QString();
        QTest::newRow("English") << QStringLiteral("kwd-4100_en.qm");
    }
    void fieldsFitTheirContent()
    {
        QFETCH(QString, translation);
        QTranslator translator;
        if (!translation.isEmpty()) {
            // The translator is installed before the Dialog is built, so the dialog's texts are
            // translated from construction on.
            QVERIFY(translator.load(TestSupport::translationsDir() + "/" + translation));
            QCoreApplication::installTranslator(&translator);
        }
        Dialog dlg;
        dlg.d->show();
        // Waits until the window is exposed so that geometry, style and fonts are final before
        // sizes are measured.
        QVERIFY(QTest::qWaitForWindowExposed(dlg.d.get()));
        const QString serial = AcquisitionSet::longestSerialNumber();
        // Widest values for each field: the longest serial number, all-255 addresses and masks,
        // and the top port 65535.
        HardwareParams values{serial, "1.10", "01", "9600", "255.255.255.255", "255.255.255.255", "65535", "0"};
        // Feeds the values straight into theradGet_slots, with no link opened.
        dlg.d->theradGet_slots(values);
        dlg.edit("lineEdit_IP")->setText("255.255.255.255");
        dlg.edit("lineEdit_Port")->setText("65535");
        // Lets pending layout and update events run before the measurements.
        QApplication::processEvents();
        for (const char *name : {"lineEdit_IP", "lineEdit_Port", "lineEdit_Serial", "lineEdit_SetIP", "lineEdit_SetMask",
                                 "lineEdit_SetPort"}) {
            QLineEdit *edit = dlg.edit(name);
            // Its text in its own font fits the room the field gives its text
            // (the style's contents rectangle less the text margins and the
            // line edit's own margin of 2 on each side).
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
            const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
            const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
            // Example: a room 120 pixels wide leaves 116 for text, so a text needing 117 fails and
            // the message names the field and both numbers.
            QVERIFY2(needed <= room.width() - 4, qPrintable(QString("%1: %2 > %3").arg(name).arg(needed).arg(room.width() - 4)));
            // setText leaves the cursor at the end, which holds for IP and Port; the fields filled
            // through theradGet_slots must have the cursor at 0 so their text shows from its
            // start.
            QCOMPARE(edit->cursorPosition() == 0, QByteArray(name) != "lineEdit_IP" && QByteArray(name) != "lineEdit_Port");
        }
        QCOMPARE(dlg.edit("lineEdit_Serial")->text(), serial);
        QCoreApplication::removeTranslator(&translator);
    }

    void onePortLeavesNoCurrentEntry()
    {
        // Narrows the extra ports to one before the dialog reads them.
        writeIni(QStringLiteral("/Serial/ExtraPorts"), QStringList{ports.first()});
        const int count = serialPortNames().size();
        Dialog dlg;
        // Restored right after construction, before any QSKIP or failure can return, so later
        // tests see all three ports.
        writeIni(QStringLiteral("/Serial/ExtraPorts"), ports);
        if (count != 1)
            QSKIP("this computer lists serial ports of its own");
        QCOMPARE(dlg.combo("comboBox_Com")->count(), 1);
        // The dialog asks for the second port; with only one listed, no entry is current and the
        // index is -1.
        QCOMPARE(dlg.combo("comboBox_Com")->currentIndex(), -1);
    }

    void serialConnectReadsSettingsAndHoldsTheLinkUntilDisconnected()
    {
        Dialog dlg;
        dlg.d->show();
        dlg.click("pushButton_Com");
        // The waiting widget exists straight after the click, and all four connect controls are
        // locked while the worker runs.
        QVERIFY(dlg.d->findChild<QWaiting *>());
        QCOMPARE(dlg.connectControls(), (QList<bool>{false, false, false, false}));
        QTRY_VERIFY(!dlg.busy());
        QVERIFY(!dlg.d->findChild<QWaiting *>());
        // The serial link opens at the selected 9600 rate, and one hardware read follows.
        QCOMPARE(script->recorded(), (QStringList{"open 串口 " + port1() + " 9600", "readhw"}));
        QCOMPARE(dlg.edit("lineEdit_Serial")->text(), QStringLiteral("HW-7"));
        QCOMPARE(dlg.edit("lineEdit_Version")->text(), QStringLiteral("V2"));
        // Every field below takes the value the fake script returned from readhw.
        QCOMPARE(dlg.combo("comboBox_Address")->currentText(), QStringLiteral("0a"));
        QCOMPARE(dlg.combo("comboBox_SetBaudRate")->currentText(), QStringLiteral("19200"));
        QCOMPARE(dlg.edit("lineEdit_SetIP")->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(dlg.edit("lineEdit_SetMask")->text(), QStringLiteral("255.255.0.0"));
        QCOMPARE(dlg.edit("lineEdit_SetPort")->text(), QStringLiteral("6000"));
        QCOMPARE(dlg.combo("comboBox_Filtering")->currentText(), QStringLiteral("8"));
        QCOMPARE(dlg.button("pushButton_Com")->text(), QStringLiteral("断开"));
        // Only Com stays enabled, so it can disconnect, while TCP, Test and the model are locked.
        QCOMPARE(dlg.connectControls(), (QList<bool>{true, false, false, false}));

        // Neither the close button nor Escape leaves the port held.
        {
            // Both the close attempt and Escape show the same message, so two identical
            // expectations are queued.
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("请先关闭设备！"));
            seam.expect(QStringLiteral("请先关闭设备！"));
            // close() returns false while the port is held.
            QVERIFY(!dlg.d->close());
            QTest::keyClick(dlg.d.get(), Qt::Key_Escape);
            QVERIFY(seam.allSeen());
            QVERIFY(dlg.d->isVisible());
        }

        dlg.click("pushButton_Com");
        QTRY_VERIFY(!dlg.busy());
        // Disconnecting records close as the last driver call.
        QCOMPARE(script->recorded().last(), QStringLiteral("close"));
        QCOMPARE(dlg.button("pushButton_Com")->text(), QStringLiteral("连接"));
        QCOMPARE(dlg.connectControls(), allEnabled);
        // With the link closed, close() succeeds.
        QVERIFY(dlg.d->close());
    }

    void tcpConnect()
    {
        Dialog dlg;
        dlg.edit("lineEdit_IP")->setText(QStringLiteral("127.0.0.1"));
        dlg.edit("lineEdit_Port")->setText(QStringLiteral("3490"));
        dlg.click("pushButton_TCP");
        QTRY_VERIFY(!dlg.busy());
        // The TCP link opens with the IP and port typed into the fields.
        QCOMPARE(script->recorded().first(), QStringLiteral("open 网络 127.0.0.1 3490"));
        QCOMPARE(dlg.button("pushButton_TCP")->text(), QStringLiteral("断开"));
        // Only TCP stays enabled while its link is up.
        QCOMPARE(dlg.connectControls(), (QList<bool>{false, true, false, false}));
        dlg.click("pushButton_TCP");
        QTRY_VERIFY(!dlg.busy());
        QCOMPARE(dlg.button("pushButton_TCP")->text(), QStringLiteral("连接"));
        QCOMPARE(dlg.connectControls(), allEnabled);
    }

    void connectFailures_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("no connection") << false << "设备连接失败,请退出重试！";
        QTest::newRow("settings not read") << true << "数据获取失败,请退出重试!";
    }
    void connectFailures()
    {
        QFETCH(bool, opens);
        QFETCH(QString, message);
        // readOk is false in both rows; failStep is 1 in the no-connection row and 0 in the
        // settings-not-read row.
        script->failStep = opens ? 0 : 1;
        script->readOk = false;
        Dialog dlg;
        TestSupport::MessageSeam seam;
        seam.expect(message);
        dlg.click("pushButton_Com");
        // The message may come from the worker, so the test polls rather than checking once.
        QTRY_VERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QStringLiteral("提示"));
        // Even a failed connect ends with close, leaves no open driver, restores the connect label
        // and all controls, and fills no fields.
        QCOMPARE(script->recorded().last(), QStringLiteral("close"));
        QVERIFY(!dlg.d->driver()->isOpen());
        QCOMPARE(dlg.button("pushButton_Com")->text(), QStringLiteral("连接"));
        QCOMPARE(dlg.connectControls(), allEnabled);
        QCOMPARE(dlg.edit("lineEdit_Serial")->text(), QString());
    }

    void modelStaysLockedUntilTheLinkReallyClosed()
    {
        Dialog dlg;
        connectSerial(dlg);
        // Makes the next close fail, so the link must stay up.
        script->closeOk = false;
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("断开设备失败，请重试！"));
            dlg.click("pushButton_Com");
            QTRY_VERIFY(seam.allSeen());
        }
        // After the failed close the driver is still open and only Com stays enabled, keeping the
        // model locked.
        QVERIFY(dlg.d->driver()->isOpen());
        QCOMPARE(dlg.button("pushButton_Com")->text(), QStringLiteral("断开"));
        QCOMPARE(dlg.connectControls(), (QList<bool>{true, false, false, false}));
        // With close allowed again, the retry unlocks everything.
        script->closeOk = true;
        dlg.click("pushButton_Com");
        QTRY_VERIFY(!dlg.busy());
        QCOMPARE(dlg.connectControls(), allEnabled);
    }

    void baudSearch_data()
    {
        QTest::addColumn<QString>("answering");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("opens");
        // Both rows expect four serial opens, the first at 2400; only the answering rate differs.
        QTest::newRow("the fourth rate answers") << "19200" << "测试成功。" << 4;
        QTest::newRow("no rate answers") << "115200" << "测试失败！" << 4;
    }
    void baudSearch()
    {
        QFETCH(QString, answering);
        QFETCH(QString, message);
        QFETCH(int, opens);
        script->answeringBaud = answering;
        Dialog dlg;
        TestSupport::MessageSeam seam;
        seam.expect(message);
        dlg.click("pushButton_Test");
        // The Test button stays disabled for the whole search.
        QVERIFY(!dlg.button("pushButton_Test")->isEnabled());
        QTRY_VERIFY(seam.allSeen());
        QVERIFY(dlg.button("pushButton_Test")->isEnabled());
        const QStringList calls = script->recorded();
        QCOMPARE(calls.filter(QStringLiteral("open 串口 ") + port1()).size(), opens);
        QCOMPARE(calls.first(), "open 串口 " + port1() + " 2400");
        QCOMPARE(calls.last(), QStringLiteral("close"));
        QVERIFY(!dlg.d->driver()->isOpen());
        if (message == QStringLiteral("测试成功。")) {
            // On success the open at 19200 is third from last, followed by one call and then
            // close; the found rate and the serial number are shown.
            QCOMPARE(calls.at(calls.size() - 3), "open 串口 " + port1() + " 19200");
            QCOMPARE(dlg.combo("comboBox_SetBaudRate")->currentText(), QStringLiteral("19200"));
            QCOMPARE(dlg.edit("lineEdit_Serial")->text(), QStringLiteral("HW-7"));
        } else {
            // When no rate answers, no identity is filled in.
            QCOMPARE(dlg.edit("lineEdit_Serial")->text(), QString());
        }
    }

    void write_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("driverMessage");
        QTest::addColumn<QString>("shown");
        // A non-empty driver message replaces the default text, whether the write succeeds or
        // fails.
        QTest::newRow("written") << true << "" << "设置成功！";
        QTest::newRow("written, driver's note") << true << "重启后生效！" << "重启后生效！";
        QTest::newRow("refused") << false << "" << "设置失败！";
        QTest::newRow("refused, driver's reason") << false << "该型号不支持设置！" << "该型号不支持设置！";
    }
    void write()
    {
        QFETCH(bool, ok);
        QFETCH(QString, driverMessage);
        QFETCH(QString, shown);
        script->writeOk = ok;
        script->writeMessage = driverMessage;
        Dialog dlg;
        connectSerial(dlg);
        // Clears the connect calls so only the write is recorded.
        script->clearCalls();
        TestSupport::MessageSeam seam;
        seam.expect(shown);
        dlg.click("pushButton_Set");
        QVERIFY(!dlg.button("pushButton_Set")->isEnabled());
        QTRY_VERIFY(seam.allSeen());
        // Exactly one message appears for each write.
        QCOMPARE(seam.shown().size(), 1);
        QVERIFY(dlg.button("pushButton_Set")->isEnabled());
        // The write carries the values read on connect, in mask order: address, baud rate, IP,
        // mask, port and filter count.
        QCOMPARE(script->recorded(),
                 QStringList{QStringLiteral("writehw 0a 19200 10.0.0.5 255.255.0.0 6000 8")});
        // Disconnects so cleanup does not wait on an open link.
        dlg.click("pushButton_Com");
        QTRY_VERIFY(!dlg.busy());
    }

    void settingsAreCheckedBeforeWriting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("address with three parts") << "lineEdit_SetIP" << "10.0.5" << "IP地址格式错误！";
        QTest::newRow("address part above 255") << "lineEdit_SetIP" << "10.0.0.256" << "IP地址格式错误！";
        QTest::newRow("mask with a hole") << "lineEdit_SetMask" << "255.0.255.0" << "子网掩码格式错误！";
        QTest::newRow("mask not an address") << "lineEdit_SetMask" << "255.255.255" << "子网掩码格式错误！";
        QTest::newRow("port 0") << "lineEdit_SetPort" << "0" << "端口地址应为1-65535！";
        QTest::newRow("port 65536") << "lineEdit_SetPort" << "65536" << "端口地址应为1-65535！";
        QTest::newRow("port not a number") << "lineEdit_SetPort" << "50a" << "端口地址应为1-65535！";
        // A pasted line keeps its line end, which must not reach the instrument.
        QTest::newRow("address with a line end") << "lineEdit_SetIP" << "10.0.0.5\n" << "IP地址格式错误！";
        QTest::newRow("mask with a line end") << "lineEdit_SetMask" << "255.255.255.0\n" << "子网掩码格式错误！";
        QTest::newRow("port with a line end") << "lineEdit_SetPort" << "502\n" << "端口地址应为1-65535！";
    }
    void settingsAreCheckedBeforeWriting()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A full mask makes every settable field subject to checking.
        script->mask = QList<bool>{true, true, true, true, true, true};
        Dialog dlg;
        connectSerial(dlg);
        script->clearCalls();
        dlg.edit(field.toLatin1().constData())->setText(text);
        TestSupport::MessageSeam seam;
        seam.expect(message);
        dlg.click("pushButton_Set");
        // QVERIFY without a wait: the check and its message come synchronously, and no driver call
        // is made.
        QVERIFY(seam.allSeen());
        QVERIFY(!dlg.busy());
        QVERIFY(script->recorded().isEmpty());
        // A field the model does not set is not checked.
        script->mask[field == QLatin1String("lineEdit_SetIP") ? 2 : field == QLatin1String("lineEdit_SetMask") ? 3 : 4] = false;
        dlg.click("pushButton_Com");
        QTRY_VERIFY(!dlg.busy());
        // Changing the model while disconnected rereads the mask; after reconnecting, the same bad
        // text is accepted and written.
        dlg.combo("comboBox_Mode")->setCurrentText(QStringLiteral("159XA"));
        connectSerial(dlg);
        dlg.edit(field.toLatin1().constData())->setText(text);
        seam.expect(QStringLiteral("设置成功！"));
        dlg.click("pushButton_Set");
        QTRY_VERIFY(seam.allSeen());
        dlg.click("pushButton_Com");
        QTRY_VERIFY(!dlg.busy());
    }

    void setNeedsAnOpenLink()
    {
        Dialog dlg;
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("请先连接设备！"));
        dlg.click("pushButton_Set");
        // Refused synchronously with no driver call when no link is open.
        QVERIFY(seam.allSeen());
        QVERIFY(script->recorded().isEmpty());
    }

    // Choosing models reads their descriptions; the driver is built when the
    // first connection starts and goes with the next model choice.
    void choosingModelsBuildsNoDriver()
    {
        Dialog dlg;
        // Three model changes only read driver descriptions: the baud list fills, yet nothing is
        // built.
        for (const char *model : {"159XA", "1586A", "159XA"})
            dlg.combo("comboBox_Mode")->setCurrentText(QLatin1String(model));
        QCOMPARE(items(dlg.combo("comboBox_BaudRate")), script->baudRates);
        QCOMPARE(script->built.load(), 0);
        QVERIFY(!dlg.d->driver());
        connectSerial(dlg);
        dlg.click("pushButton_Com");
        QTRY_VERIFY(!dlg.busy());
        connectSerial(dlg);
        // Connect, disconnect and reconnect under one model reuse a single driver.
        QCOMPARE(script->built.load(), 1);
        dlg.click("pushButton_Com");
        QTRY_VERIFY(!dlg.busy());
        // A new model choice drops the driver; it then dies, and no further one is built.
        dlg.combo("comboBox_Mode")->setCurrentText(QStringLiteral("1586A"));
        QVERIFY(!dlg.d->driver());
        QTRY_COMPARE(script->alive.load(), 0);
        QCOMPARE(script->built.load(), 1);
    }

    void modelWithoutDriver()
    {
        Dialog dlg;
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("设备型号没有可用的驱动：M450"));
        dlg.combo("comboBox_Mode")->setCurrentText(QStringLiteral("M450"));
        QVERIFY(seam.allSeen());
        QVERIFY(!dlg.d->driver());
        // Only the model selector stays enabled so another model can be picked; Set is disabled
        // and the baud list is empty.
        QCOMPARE(dlg.connectControls(), (QList<bool>{false, false, false, true}));
        QVERIFY(!dlg.button("pushButton_Set")->isEnabled());
        QCOMPARE(dlg.combo("comboBox_BaudRate")->count(), 0);
        // With no link, the dialog closes freely.
        QVERIFY(dlg.d->close());
    }

    void workerKeepsTheDialogOpenAndSurvivesItsEnd()
    {
        // Makes the fake open block, so the worker is still inside open() while the dialog is
        // closed.
        script->holdOpen = true;
        {
            Dialog dlg;
            dlg.d->show();
            dlg.click("pushButton_Com");
            QVERIFY(dlg.busy());
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("设备通信中，请稍候！"));
            seam.expect(QStringLiteral("设备通信中，请稍候！"));
            // Both close and reject are refused with the busy message while the worker runs.
            QVERIFY(!dlg.d->close());
            dlg.d->reject();
            QVERIFY(seam.allSeen());
            QVERIFY(dlg.d->isVisible());
            // The dialog goes anyway while the worker still waits in open().
        }
        // Destroying the dialog leaves the worker's driver alive.
        QCOMPARE(script->alive.load(), 1);
        // Releasing open lets the worker finish, close the link and drop the driver.
        script->holdOpen = false;
        // The worker's link came up: it closes it and disposes of the driver.
        QTRY_COMPARE(script->alive.load(), 0);
        QCOMPARE(script->recorded().last(), QStringLiteral("close"));
    }
};

DAQ_TEST_CLASS(TstAcquisitionSet)

#include "tst_acquisitionset.moc"
