/*
 * Tests the acquisition-device setup page and its channel-reading dialog by driving their widgets,
 * which are found by object name. Before each test a database is installed and seeded through
 * store functions. Each test builds a Page, which holds the page and a SettingsRecord whose
 * connectedDevices list stands for the devices in use, then drives the form with QTest and checks
 * message boxes through a MessageSeam, the table rows and the stored rows. A FakeScript is shared
 * by the test and every FakeCollection the driver source builds: it picks the step that fails, the
 * serial number, the values and the minimum interval the device reports, and it records the driver
 * calls in order. The config.ini and BLE.ini entries written once at start set the models offered,
 * an extra serial port and the Bluetooth names. Tests that rewrite Mode= put the starting list
 * back through a scope guard.
 */
#include "fakecollection.h"
#include "fixtures.h"
#include "messageseam.h"
#include "testregistry.h"

#include "setup/acquisitiondevice.h"
#include "setup/pagekinds.h"
#include "services/driversource.h"
#include "setup/parameterstemp.h"
#include "widgets/qwaiting.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"
#include "services/serialports.h"
#include "store/utilities.h"
#include "instruments/ble/blelink.h"
#include "instruments/ble/fakeblebackend.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Each call opens the INI file and sets one key. The QSettings object writes it out when it leaves
// scope, so the page reads the new value on its next read in the same run.
void writeIni(const QString &file, const QString &key, const QVariant &value)
{
    QSettings ini(file, QSettings::IniFormat);
    // UTF-8 keeps non-ASCII values, such as the Chinese model and mode texts, readable when the
    // page loads them back.
    ini.setIniCodec("UTF-8");
    ini.setValue(key, value);
}

// The per-channel lists are parallel and each one gets exactly `channels` entries. For example,
// channels = 2 gives channel numbers 101 and 102, labelled CH101 and CH102. Zero channels leaves
// every list empty, which is how "empty0" is built. Both alarm switches stay off, so the dialog
// marks none of these values.
ChannelConfigRecord makeConfig(const QString &name, const QString &mode, int channels)
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = QStringLiteral("2026-12-01 08:00:00");
    c.mode = mode;
    c.channelCount = channels;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    for (int i = 0; i < channels; ++i) {
        c.channelNo << QString::number(101 + i);
        c.label << QStringLiteral("CH%1").arg(101 + i);
        c.type << QStringLiteral("热电偶");
        c.function << QStringLiteral("K");
        c.wiring << QStringLiteral("二线制");
        c.gainM << QStringLiteral("1");
        c.offsetB << QStringLiteral("0");
        // One "0" per coefficient list per channel keeps the length of each list equal to the
        // channel count, like the other per-channel lists.
        for (QStringList *l : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *l << QStringLiteral("0");
        c.unit << QStringLiteral("℃");
        c.lowerAlarmOn << false;
        c.lowerAlarm << QStringLiteral("0");
        c.upperAlarmOn << false;
        c.upperAlarm << QStringLiteral("100");
    }
    return c;
}

DeviceRecord makeDevice(int number, const QString &serial, const QString &model = QStringLiteral("1586A"))
{
    DeviceRecord d;
    d.number = number;
    d.model = model;
    d.serialNumber = serial;
    d.scanInterval = 2.5;
    d.scanRate = QStringLiteral("中速");
    d.channelConfig = QStringLiteral("cfg2");
    d.signalMode = QStringLiteral("网络");
    d.ipCom = QStringLiteral("127.0.0.1");
    d.portBaudRate = QStringLiteral("3490");
    return d;
}

// Returns the rows selectAcquisitionDevices hands back, in its order. Several tests index into
// this list, so they rely on that order.
QList<DeviceRecord> storedDevices()
{
    QList<DeviceRecord> rows;
    selectAcquisitionDevices(rows, QString());
    return rows;
}

// Linear search by serial number. It returns -1 when no row matches, which the save table uses to
// mean the serial was never stored.
int numberOf(const QString &serial)
{
    for (const DeviceRecord &d : storedDevices())
        if (d.serialNumber == serial)
            return d.number;
    return -1;
}

// Returns an empty string for a cell with no item, so comparisons against empty or missing cells
// do not dereference null.
QString cell(QTableWidget *t, int row, int column)
{
    QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString();
}

// Keeps the box order, so tests can check the order in which models are offered as well as which
// models are offered.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// config.ini's Mode= rewritten, then the page's button clicked again: its
// ShownAgain action, as the main window runs it. False when the page kind has none.
bool offerModelsAgain(AcquisitionDevice *page, const QStringList &mode)
{
    // The file has to be rewritten before the action runs, because the action is what reads Mode=
    // again.
    writeIni(QStringLiteral("config.ini"), QStringLiteral("/Acquisition/Mode"), mode);
    const PageKind kind = acquisitionDevicePage();
    // The page kind maps actions to callables. A missing ShownAgain entry ends here with false, so
    // the caller's QVERIFY fails instead of calling through end().
    const auto shownAgain = kind.actions.find(PageAction::ShownAgain);
    if (shownAgain == kind.actions.end())
        return false;
    shownAgain->second(page);
    return true;
}

// The page with its widgets found by their form names.
struct Page {
    // Declared before `page` so that it is destroyed after the page. The page keeps a pointer to
    // it and edits connectedDevices while tests run.
    SettingsRecord settings;
    // Held by unique_ptr so that a test can delete the page in the middle, as
    // pageStaysWhileItsTestRuns does.
    std::unique_ptr<AcquisitionDevice> page;

    // The page as the main window makes it, with these devices in use.
    explicit Page(const QList<DeviceRecord> &inUse = {})
        : page(new AcquisitionDevice(nullptr))
    {
        // Filled before setSettings, so that the in-use rows are marked when the page reads the
        // settings.
        settings.connectedDevices = inUse;
        page->setSettings(&settings);
    }
    // qFatal stops the whole run when an object name is absent, rather than returning null for a
    // later call to dereference.
    template <class T>
    T *w(const char *name) const
    {
        T *widget = page->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QComboBox *combo(const char *name) const { return w<QComboBox>(name); }
    QLineEdit *edit(const char *name) const { return w<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return w<QPushButton>(name); }
    QTableWidget *configs() const { return w<QTableWidget>("tableWidget_ChannelList"); }
    QTableWidget *devices() const { return w<QTableWidget>("tableWidget_AcquisitionList"); }
    QPushButton *indicator() const { return button("pushButton_Connect"); }

    // Selects the first row whose first column equals the name. The configuration list is filtered
    // by the chosen model, so false means the name is not listed for that model.
    bool selectConfig(const QString &name) const
    {
        for (int r = 0; r < configs()->rowCount(); ++r)
            if (cell(configs(), r, 0) == name) {
                configs()->selectRow(r);
                return true;
            }
        return false;
    }
    // The communication type is switched first, because only the network type shows these two line
    // edits (see communicationLayouts).
    void useNetwork(const QString &address, const QString &port) const
    {
        combo("comboBox_Communication")->setCurrentText(QStringLiteral("网络"));
        edit("lineEdit_Com")->setText(address);
        edit("lineEdit_BaudRate")->setText(port);
    }
    // Both the text and the exact stylesheet string must match. Green and red are checked
    // separately because the indicator may show neither state.
    bool green() const
    {
        return indicator()->text() == QStringLiteral("已连接")
            && indicator()->styleSheet() == QStringLiteral("background-color:rgb(0, 255, 0)");
    }
    bool red() const
    {
        return indicator()->text() == QStringLiteral("未连接")
            && indicator()->styleSheet() == QStringLiteral("background-color:rgb(255, 0, 0)");
    }
};

} // namespace

// Every slot runs between init and cleanup. They share the scripted driver state and the serial
// port path prepared in initTestCase.
class TstAcquisitionDevicePage : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeScript> script;
    // The absolute path of a file created in initTestCase and listed as an extra port in
    // config.ini. Serial rows expect it as their port name.
    QString port;

    // Test clicked for a device that does not connect: the page says so, and
    // the test has ended.
    bool testFailsToConnect(const Page &p)
    {
        // Step 1 is the open call (see the "open" row of failedStepReportsAndClosesTheLink), so
        // the test stops before any other driver call.
        script->failStep = 1;
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("设备连接失败！"));
        QTest::mouseClick(p.button("pushButton_Test"), Qt::LeftButton);
        // Waits up to 5 s for the message and then for the worker to stop. It returns false
        // instead of failing inside the helper, so callers wrap it in QVERIFY.
        return QTest::qWaitFor([&seam] { return seam.allSeen(); }, 5000)
               && QTest::qWaitFor([&p] { return !p.page->workerRunning(); }, 5000);
    }

    // Every model is offered with the script's description; the models
    // drivers are built for go into `built`.
    void recordBuiltModels(QStringList &built)
    {
        // The factory appends the requested model before building a FakeCollection on the shared
        // script, so `built` lists models in build order. The describer ignores its argument, so
        // every model reads the script's description. cleanup undoes this with setForTesting({}).
        DriverSource::setForTesting(
            [this, &built](const QString &model) -> Collection * {
                built << model;
                return new FakeCollection(script);
            },
            [this](const QString &) -> std::optional<ModelDescription> { return FakeCollection::describe(script); });
    }

private slots:
    void initTestCase()
    {
        // Set once for the whole run, before any page or driver is made.
        Timing::setScale(0.01);
        // This is the starting list of models. Tests that rewrite Mode= restore exactly this list.
        writeIni(QStringLiteral("config.ini"), QStringLiteral("/Acquisition/Mode"),
                 QStringList{QStringLiteral("1586A"), QStringLiteral("159XA"), QStringLiteral("M450")});
        // A serial port Linux does not list: offered through config.ini.
        port = QDir::current().absoluteFilePath(QStringLiteral("ttyFAKE0"));
        // Opening the file for writing creates it, so the extra port names a file that exists.
        QFile f(port);
        QVERIFY(f.open(QIODevice::WriteOnly));
        writeIni(QStringLiteral("config.ini"), QStringLiteral("/Serial/ExtraPorts"), QStringList{port});
        // Probe-2 is named here and has an ID alongside Probe-1. In communicationLayouts the scan
        // does not report Probe-2, yet it still appears in the device-name list after the scanned
        // names.
        writeIni(QStringLiteral("BLE.ini"), QStringLiteral("/Config/Name"), QStringLiteral("Probe-2"));
        writeIni(QStringLiteral("BLE.ini"), QStringLiteral("/Probe-1/ID"), QStringLiteral("id-1"));
        writeIni(QStringLiteral("BLE.ini"), QStringLiteral("/Probe-2/ID"), QStringLiteral("id-2"));
    }
    // Every test gets a newly installed database, a new script and four configurations. cfg2 is
    // for 1586A with 2 channels. "shared" uses the mode text 空 and has 1 channel. "other" is for
    // 159XA. "empty0" is for 1586A with no channels.
    void init()
    {
        TestSupport::closeAllConnections();
        TestSupport::installDatabase();
        QVERIFY(TestSupport::openDefaultDatabase());
        script = std::make_shared<FakeScript>();
        useFakeDrivers(script, QStringLiteral("M450")); // M450: a model whose driver is not built in
        QVERIFY(insertChannelConfig(makeConfig(QStringLiteral("cfg2"), QStringLiteral("1586A"), 2)));
        QVERIFY(insertChannelConfig(makeConfig(QStringLiteral("shared"), QStringLiteral("空"), 1)));
        QVERIFY(insertChannelConfig(makeConfig(QStringLiteral("other"), QStringLiteral("159XA"), 1)));
        QVERIFY(insertChannelConfig(makeConfig(QStringLiteral("empty0"), QStringLiteral("1586A"), 0)));
    }
    void cleanup()
    {
        // Waits until every FakeCollection on the script has been destroyed, so that no driver or
        // worker from this test can act in the next one.
        QTRY_COMPARE(script->alive.load(), 0);
        // Removes the recording factory and describer installed by recordBuiltModels or
        // useFakeDrivers, so the next init starts from its own setup.
        DriverSource::setForTesting({});
        TestSupport::closeAllConnections();
    }

    void deviceTableShowsStoredRowsAndInUseState()
    {
        QVERIFY(insertAcquisitionDevice(makeDevice(1, QStringLiteral("S1"))));
        DeviceRecord serial = makeDevice(2, QStringLiteral("S2"), QStringLiteral("159XA"));
        // A whole-number interval is stored as 60. The table shows it as "60", while 2.5 in the
        // other row shows as "2.5".
        serial.scanInterval = 60;
        serial.scanRate = QStringLiteral("快速");
        serial.signalMode = QStringLiteral("串口");
        serial.ipCom = QStringLiteral("COM3");
        serial.portBaudRate = QStringLiteral("9600");
        QVERIFY(insertAcquisitionDevice(serial));

        // Only the serial row S2 is in use, so only row 1 shows the connected status. The
        // indicator stays red because no row has been loaded into the form.
        Page p(QList<DeviceRecord>{serial});
        QTableWidget *t = p.devices();
        QCOMPARE(t->columnCount(), 10);
        QStringList headers;
        for (int c = 0; c < 10; ++c)
            headers << t->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"序号", "连接状态", "设备型号", "序列号", "扫描间隔", "采集速率", "配置文件",
                                       "通讯类型", "IP/COM", "Port/BaudRate"}));
        QCOMPARE(t->rowCount(), 2);
        QStringList row0, row1;
        for (int c = 0; c < 10; ++c) {
            row0 << cell(t, 0, c);
            row1 << cell(t, 1, c);
        }
        QCOMPARE(row0, (QStringList{"1", "未连接", "1586A", "S1", "2.5", "中速", "cfg2", "网络", "127.0.0.1", "3490"}));
        QCOMPARE(row1, (QStringList{"2", "已连接", "159XA", "S2", "60", "快速", "cfg2", "串口", "COM3", "9600"}));
        // deviceRows reports the same two stored rows the table shows.
        QCOMPARE(p.page->deviceRows().size(), 2);
        QCOMPARE(p.indicator()->text(), QStringLiteral("未连接"));
    }

    void configurationsOfNoModelComeFirst()
    {
        // The page starts on the first model offered, 1586A. Configurations whose mode is 空 come
        // first and then that model's own, in the order inserted: shared, cfg2, empty0.
        Page p;
        QStringList names;
        for (int r = 0; r < p.configs()->rowCount(); ++r)
            names << cell(p.configs(), r, 0);
        QCOMPARE(names, (QStringList{"shared", "cfg2", "empty0"}));
        // After switching to 159XA, the 空 configuration stays first, followed by 159XA's only one,
        // "other".
        p.combo("comboBox_Mode")->setCurrentText(QStringLiteral("159XA"));
        names.clear();
        for (int r = 0; r < p.configs()->rowCount(); ++r)
            names << cell(p.configs(), r, 0);
        QCOMPARE(names, (QStringList{"shared", "other"}));
    }

    // The stored devices are numbered 1, 5 and 3 in that insertion order. A new serial therefore
    // gets 6 (largest 5 + 1) and the row count goes from 3 to 4. Saving the stored S5 updates its
    // row, keeps number 5 and leaves 3 rows.
    void save_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("config");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QString>("networkPort"); // empty: serial link
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("number"); // number stored for the serial afterwards, -1 none

        QTest::newRow("new device: largest number + 1") << "NEW" << "1" << "cfg2" << 0.0 << "" << "数据保存成功！" << 4 << 6;
        QTest::newRow("stored serial: row updated, number kept") << "S5" << "3" << "cfg2" << 0.0 << "" << "数据保存成功！" << 3 << 5;
        QTest::newRow("network device") << "NET" << "1" << "cfg2" << 0.0 << "65535" << "数据保存成功！" << 4 << 6;
        // A minimum of 2.5 s against a typed 1 s is refused with no row stored. The message quotes
        // both values.
        QTest::newRow("interval below the minimum")
            << "NEW" << "1" << "cfg2" << 2.5 << ""
            << "设备未保存：扫描间隔 1 秒小于所选配置文件在此采集速率下的最小扫描间隔 2.5 秒。请把扫描间隔改为 2.5 秒或更长，再保存。"
            << 3 << -1;
        // 0.1 s x 12 channels is a little more than 1.2 in binary: the minimum the user is told passes.
        QTest::newRow("interval at the minimum told") << "NEW" << "1.2" << "cfg2" << 0.1 * 12 << "" << "数据保存成功！" << 4 << 6;
        // 1.2341 s is rounded up to milliseconds as 1.235 s. Rounding down to 1.234 would tell the
        // user a value that is still below the minimum.
        QTest::newRow("minimum between milliseconds: told rounded up")
            << "NEW" << "1.234" << "cfg2" << 1.2341 << ""
            << "设备未保存：扫描间隔 1.234 秒小于所选配置文件在此采集速率下的最小扫描间隔 1.235 秒。请把扫描间隔改为 1.235 秒或更长，再保存。"
            << 3 << -1;
        QTest::newRow("no serial number") << "" << "1" << "cfg2" << 0.0 << "" << "请先输入序列号！" << 3 << -1;
        QTest::newRow("no configuration chosen") << "NEW" << "1" << "" << 0.0 << "" << "请先选择配置文件！" << 3 << -1;
        QTest::newRow("configuration without channels") << "NEW" << "1" << "empty0" << 0.0 << "" << "请先选择配置文件！" << 3 << -1;
        // The form's model is 1586A, while S3 is stored as 159XA. The save is refused, and S3
        // keeps its number 3.
        QTest::newRow("stored under another model") << "S3" << "1" << "cfg2" << 0.0 << "" << "该序列号已登记为其他型号的设备：159XA" << 3 << 3;
        // Port 0 and port 65536 lie outside 1..65535 and are refused. The "network device" row
        // shows that 65535 is accepted.
        QTest::newRow("network port 0") << "NET" << "1" << "cfg2" << 0.0 << "0" << "连接信息错误！" << 3 << -1;
        QTest::newRow("network port 65536") << "NET" << "1" << "cfg2" << 0.0 << "65536" << "连接信息错误！" << 3 << -1;
    }
    void save()
    {
        QFETCH(QString, serial);
        QFETCH(QString, interval);
        QFETCH(QString, config);
        QFETCH(double, minimum);
        QFETCH(QString, networkPort);
        QFETCH(QString, message);
        QFETCH(int, rows);
        QFETCH(int, number);

        // Numbers out of order: the new number follows the largest, not the last row.
        QVERIFY(insertAcquisitionDevice(makeDevice(1, QStringLiteral("S1"))));
        QVERIFY(insertAcquisitionDevice(makeDevice(5, QStringLiteral("S5"))));
        QVERIFY(insertAcquisitionDevice(makeDevice(3, QStringLiteral("S3"), QStringLiteral("159XA"))));
        // The script's description reports this value as the minimum scan interval for the chosen
        // configuration. Zero places no limit on any interval in these rows.
        script->minInterval = minimum;

        Page p;
        p.edit("lineEdit_SerialNumber")->setText(serial);
        p.edit("lineEdit_Interval")->setText(interval);
        if (!config.isEmpty())
            QVERIFY(p.selectConfig(config));
        // With no network port given, the form keeps its starting serial link. The S5 check shows
        // that this link stores the extra port at 9600 baud.
        if (!networkPort.isEmpty())
            p.useNetwork(QStringLiteral("127.0.0.1"), networkPort);
        TestSupport::MessageSeam seam;
        seam.expect(message);
        QTest::mouseClick(p.button("pushButton_Save"), Qt::LeftButton);
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), 1);
        // The success text comes with the information title. Every refusal comes with the warning
        // title.
        QCOMPARE(seam.shown().first().title, message == QStringLiteral("数据保存成功！") ? QStringLiteral("提示")
                                                                                        : QStringLiteral("警告"));

        QCOMPARE(storedDevices().size(), rows);
        // "-" stands in for the empty serial so that the lookup cannot match a stored row and
        // yields -1.
        QCOMPARE(numberOf(serial.isEmpty() ? QStringLiteral("-") : serial), number);
        QCOMPARE(p.devices()->rowCount(), rows);
        // Saving alone never puts a device in use. Only a passed test does that.
        QVERIFY(p.settings.connectedDevices.isEmpty()); // never tested
        if (serial == QLatin1String("S5")) {
            const QList<DeviceRecord> all = storedDevices();
            // Index 1 is S5 in the store's order, and its interval changed from 2.5 to 3 while the
            // row stayed in place.
            QCOMPARE(all.at(1).scanInterval, 3.0);
            QCOMPARE(all.at(1).signalMode, QStringLiteral("串口"));
            QCOMPARE(all.at(1).ipCom, port);
            QCOMPARE(all.at(1).portBaudRate, QStringLiteral("9600"));
        }
        if (serial == QLatin1String("NET") && rows == 4) {
            const DeviceRecord d = storedDevices().last();
            QCOMPARE(d.ipCom, QStringLiteral("127.0.0.1"));
            QCOMPARE(d.portBaudRate, networkPort);
            QCOMPARE(d.channelConfig, QStringLiteral("cfg2"));
            // The rate stored is the one the form starts with, because the test never sets one.
            QCOMPARE(d.scanRate, QStringLiteral("快速"));
        }
    }

    // Two windows on one database, each with the device list it read when it
    // opened: a serial number the other has saved since is changed, not added
    // twice, and a new device gets the number after the largest stored, not
    // after the largest the window knew.
    void twoWindowsNeverStoreDuplicates()
    {
        // S4 with number 4 is stored before both windows open, so both start from a list holding
        // only S4.
        QVERIFY(insertAcquisitionDevice(makeDevice(4, QStringLiteral("S4"))));
        Page first, second;
        for (Page *p : {&first, &second}) {
            QVERIFY(p->selectConfig(QStringLiteral("cfg2")));
            p->edit("lineEdit_Interval")->setText(QStringLiteral("3"));
        }
        const auto save = [](Page &p, const QString &serial, const QString &expected) {
            p.edit("lineEdit_SerialNumber")->setText(serial);
            TestSupport::MessageSeam seam;
            seam.expect(expected);
            QTest::mouseClick(p.button("pushButton_Save"), Qt::LeftButton);
            QVERIFY2(seam.allSeen(), qPrintable(seam.shownTexts().join(" | ")));
        };
        // The first window stores NEW as number 5.
        save(first, QStringLiteral("NEW"), QStringLiteral("数据保存成功！"));
        second.edit("lineEdit_Interval")->setText(QStringLiteral("7"));
        // The second window still lists only S4. It updates NEW in place, setting the interval to
        // 7, instead of adding a second NEW.
        save(second, QStringLiteral("NEW"), QStringLiteral("数据保存成功！"));
        // NEXT gets 6, the largest stored number plus 1, even though the second window did not
        // know number 5 when it opened.
        save(second, QStringLiteral("NEXT"), QStringLiteral("数据保存成功！"));
        QList<QPair<QString, int>> rows;
        for (const DeviceRecord &d : storedDevices())
            rows.append({d.serialNumber, d.number});
        QCOMPARE(rows, (QList<QPair<QString, int>>{{"S4", 4}, {"NEW", 5}, {"NEXT", 6}}));
        QCOMPARE(storedDevices().at(1).scanInterval, 7.0); // the second window's save changed the row
        // The second window's table now shows the three stored rows, including the one the first
        // window added.
        QCOMPARE(second.devices()->rowCount(), 3);

        // A serial number the other window has stored under another model is refused.
        QVERIFY(insertAcquisitionDevice(makeDevice(9, QStringLiteral("S9"), QStringLiteral("159XA"))));
        // S9 was stored as 159XA after both windows opened, while the first window's model is
        // 1586A. The save is refused, and S9 keeps number 9.
        save(first, QStringLiteral("S9"), QStringLiteral("该序列号已登记为其他型号的设备：159XA"));
        QCOMPARE(storedDevices().size(), 4);
        QCOMPARE(numberOf(QStringLiteral("S9")), 9);
    }

    void networkPortFieldAcceptsOnlyValidPorts()
    {
        Page p;
        p.useNetwork(QStringLiteral("127.0.0.1"), QString());
        QLineEdit *portEdit = p.edit("lineEdit_BaudRate");
        // Focus is needed because keyClicks sends the keys to the field, and the validator then
        // judges each key as it is typed.
        portEdit->setFocus();
        // typed -> what the field holds
        const QList<QPair<QString, QString>> cases{
            {"0", ""}, {"65536", "6553"}, {"99999", "9999"}, {"70000", "7000"}, {"1", "1"}, {"65535", "65535"},
            {"08080", "8080"}, {"-1", "1"}};
        for (const auto &c : cases) {
            portEdit->clear();
            QTest::keyClicks(portEdit, c.first);
            QCOMPARE(portEdit->text(), c.second);
            // Every non-empty result the validator keeps counts as acceptable input.
            QCOMPARE(portEdit->hasAcceptableInput(), !c.second.isEmpty());
        }
    }

    void deleteAsksFirstAndRemovesEveryInUseEntry()
    {
        QVERIFY(insertAcquisitionDevice(makeDevice(1, QStringLiteral("S1"))));
        QVERIFY(insertAcquisitionDevice(makeDevice(2, QStringLiteral("S2"))));
        Page p;
        // S1 is listed twice among the devices in use, to show that deleting S1 removes every
        // matching entry and not just the first one.
        p.settings.connectedDevices << makeDevice(1, QStringLiteral("S1")) << makeDevice(2, QStringLiteral("S2"))
                                    << makeDevice(1, QStringLiteral("S1"));
        p.edit("lineEdit_SerialNumber")->setText(QStringLiteral("S1"));
        {
            TestSupport::MessageSeam seam;
            // The seam answers with button index 1. After that answer both the store and the
            // in-use list are unchanged.
            seam.expect(QStringLiteral("是否删除S1?"), 1); // No
            QTest::mouseClick(p.button("pushButton_Delete"), Qt::LeftButton);
            QVERIFY(seam.allSeen());
            // The question comes with two buttons and the information title, not the warning one.
            QCOMPARE(seam.shown().first().buttons.size(), 2);
            QCOMPARE(seam.shown().first().title, QStringLiteral("提示"));
        }
        QCOMPARE(storedDevices().size(), 2);
        QCOMPARE(p.settings.connectedDevices.size(), 3);
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("是否删除S1?"), 0); // Yes
            QTest::mouseClick(p.button("pushButton_Delete"), Qt::LeftButton);
            QVERIFY(seam.allSeen());
        }
        QCOMPARE(storedDevices().size(), 1);
        QCOMPARE(p.devices()->rowCount(), 1);
        // Both S1 entries are gone from the in-use list, and only S2 remains.
        QCOMPARE(p.settings.connectedDevices.size(), 1);
        QCOMPARE(p.settings.connectedDevices.first().serialNumber, QStringLiteral("S2"));

        // With no serial number the page asks for a choice first and deletes nothing.
        p.edit("lineEdit_SerialNumber")->clear();
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("请先选择需要删除的文件！"));
        QTest::mouseClick(p.button("pushButton_Delete"), Qt::LeftButton);
        QVERIFY(seam.allSeen());
    }

    void communicationLayouts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("comLabel");
        QTest::addColumn<QString>("baudLabel");
        QTest::addColumn<bool>("lineEdits");
        QTest::addColumn<QStringList>("names");
        // The serial row's names are filled at run time from serialPortNames, because the ports
        // depend on the system.
        QTest::newRow("serial") << "串口" << "串口号：" << "波特率：" << false << QStringList();
        QTest::newRow("network") << "网络" << "IP地址：" << "端口号：" << true << QStringList();
        // Probe-3 and Probe-1 come from the scan and Probe-2 from BLE.ini. Probe-3 is heard twice
        // under different IDs but is listed once.
        QTest::newRow("bluetooth") << "蓝牙" << "设备名：" << "无效：" << false
                                   << QStringList{"Probe-3", "Probe-1", "Probe-2"};
    }
    void communicationLayouts()
    {
        QFETCH(QString, type);
        QFETCH(QString, comLabel);
        QFETCH(QString, baudLabel);
        QFETCH(bool, lineEdits);
        QFETCH(QStringList, names);
        if (type == QStringLiteral("串口"))
            names = serialPortNames(); // the extra port, and what the system lists
        // The extra port must appear among the names the system lists, or the serial case would
        // not prove that config.ini is read.
        QVERIFY(type != QStringLiteral("串口") || names.contains(port));
        // Bluetooth names come from a scan of the shared link (a scripted adapter here).
        auto backend = std::make_shared<FakeBleBackend>();
        backend->setAdverts({{QStringLiteral("Probe-3"), QStringLiteral("id-3")},
                             {QStringLiteral("Probe-1"), QStringLiteral("id-1")},
                             {QStringLiteral("Probe-3"), QStringLiteral("id-9")}});
        // The shared link scans through this scripted backend, so the page's scan hears only these
        // three adverts.
        BleLink::shared().setBackend(backend);

        Page p;
        // setCurrentText signals only on a change. Choosing network and then `type` makes the
        // layout change run for `type` whatever the box started on.
        p.combo("comboBox_Communication")->setCurrentText(QStringLiteral("网络"));
        p.combo("comboBox_Communication")->setCurrentText(type);
        QCOMPARE(p.w<QLabel>("label_Com")->text(), comLabel);
        QCOMPARE(p.w<QLabel>("label_BaudRate")->text(), baudLabel);
        QCOMPARE(p.edit("lineEdit_Com")->isHidden(), !lineEdits);
        QCOMPARE(p.edit("lineEdit_BaudRate")->isHidden(), !lineEdits);
        QCOMPARE(p.combo("comboBox_Com")->isHidden(), lineEdits);
        QCOMPARE(p.combo("comboBox_BaudRate")->isHidden(), lineEdits);
        if (type == QStringLiteral("蓝牙")) {
            // The scan runs on its own thread behind a busy box; the names come when it ends.
            QVERIFY(p.page->findChild<QWaiting *>());
            QTRY_VERIFY(!p.page->findChild<QWaiting *>());
        }
        if (!lineEdits) {
            QStringList items;
            for (int i = 0; i < p.combo("comboBox_Com")->count(); ++i)
                items << p.combo("comboBox_Com")->itemText(i);
            QCOMPARE(items, names);
            // A single scan fills the box, even though the type box changed twice.
            if (type == QStringLiteral("蓝牙"))
                QCOMPARE(backend->scanCount(), 1);
        } else {
            QCOMPARE(p.edit("lineEdit_Com")->text(), QStringLiteral("192.168.1.150")); // the form's default
            QCOMPARE(p.edit("lineEdit_BaudRate")->text(), QStringLiteral("5000"));
        }
        // The baud box keeps its 8 entries and its 9600 default under every type, even when it is
        // hidden.
        QCOMPARE(p.combo("comboBox_BaudRate")->currentText(), QStringLiteral("9600"));
        QCOMPARE(p.combo("comboBox_BaudRate")->count(), 8);
    }

    void doubleClickLoadsTheRowAndItsState()
    {
        DeviceRecord net = makeDevice(1, QStringLiteral("S1"));
        DeviceRecord ser = makeDevice(2, QStringLiteral("S2"), QStringLiteral("159XA"));
        ser.signalMode = QStringLiteral("串口");
        ser.ipCom = port;
        ser.portBaudRate = QStringLiteral("19200");
        ser.channelConfig = QStringLiteral("other");
        ser.scanRate = QStringLiteral("慢速");
        QVERIFY(insertAcquisitionDevice(net));
        QVERIFY(insertAcquisitionDevice(ser));
        Page p(QList<DeviceRecord>{net});

        // The column is not significant: loading takes the whole row. Row 1 is the 159XA serial
        // device on "other" at 19200 baud.
        p.page->tw_Acquisition_doubleClicked(1, 3);
        QCOMPARE(p.combo("comboBox_Mode")->currentText(), QStringLiteral("159XA"));
        QCOMPARE(p.edit("lineEdit_SerialNumber")->text(), QStringLiteral("S2"));
        QCOMPARE(p.edit("lineEdit_Interval")->text(), QStringLiteral("2.5"));
        QCOMPARE(p.combo("comboBox_Rate")->currentText(), QStringLiteral("慢速"));
        QCOMPARE(p.combo("comboBox_Com")->currentText(), port);
        QCOMPARE(p.combo("comboBox_BaudRate")->currentText(), QStringLiteral("19200"));
        QVERIFY(!p.combo("comboBox_Com")->isHidden());
        QCOMPARE(p.configs()->selectedItems().first()->text(), QStringLiteral("other"));
        // That row is not in use, so the indicator is red.
        QVERIFY(p.red());

        p.page->tw_Acquisition_doubleClicked(0, 0);
        QCOMPARE(p.combo("comboBox_Mode")->currentText(), QStringLiteral("1586A"));
        QCOMPARE(p.combo("comboBox_Communication")->currentText(), QStringLiteral("网络"));
        QCOMPARE(p.edit("lineEdit_Com")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(p.edit("lineEdit_BaudRate")->text(), QStringLiteral("3490"));
        QVERIFY(!p.edit("lineEdit_Com")->isHidden());
        QCOMPARE(p.configs()->selectedItems().first()->text(), QStringLiteral("cfg2"));
        // Row 0 is the device in use. Loading it turns the indicator green.
        QVERIFY(p.green()); // in use

        // A changed connection field voids the tested state.
        p.edit("lineEdit_Com")->setText(QStringLiteral("127.0.0.2"));
        QVERIFY(p.red());
        // Putting the old address back does not bring green back. Only loading the row again does,
        // so any edit voids the tested state.
        p.edit("lineEdit_Com")->setText(QStringLiteral("127.0.0.1"));
        QVERIFY(p.red());
        p.page->tw_Acquisition_doubleClicked(0, 0);
        QVERIFY(p.green());
        p.edit("lineEdit_Interval")->setText(QStringLiteral("3"));
        QVERIFY(p.red());
        p.page->tw_Acquisition_doubleClicked(0, 0);
        QVERIFY(p.green());
        // Choosing a different configuration voids the tested state just as editing a field does.
        QVERIFY(p.selectConfig(QStringLiteral("shared")));
        QVERIFY(p.red());
    }

    // A Bluetooth row in use: its device name is chosen among the names the scan
    // heard, and the row counts as tested once the scan has filled the box.
    void doubleClickLoadsABluetoothRow()
    {
        auto backend = std::make_shared<FakeBleBackend>();
        backend->setAdverts({{QStringLiteral("Probe-1"), QStringLiteral("id-1")},
                             {QStringLiteral("Probe-3"), QStringLiteral("id-3")}});
        BleLink::shared().setBackend(backend);
        DeviceRecord ble = makeDevice(1, QStringLiteral("S1"));
        ble.signalMode = QStringLiteral("蓝牙");
        ble.ipCom = QStringLiteral("Probe-3");
        ble.portBaudRate = QStringLiteral("115200");
        QVERIFY(insertAcquisitionDevice(ble));
        Page p(QList<DeviceRecord>{ble});

        // Loading a Bluetooth row starts a scan. Probe-3 can be chosen, and the row can count as
        // in use, only once the scan has filled the box.
        p.page->tw_Acquisition_doubleClicked(0, 0);
        QVERIFY(p.page->findChild<QWaiting *>());
        QTRY_VERIFY(!p.page->findChild<QWaiting *>());
        QCOMPARE(backend->scanCount(), 1);
        QCOMPARE(p.combo("comboBox_Communication")->currentText(), QStringLiteral("蓝牙"));
        QCOMPARE(p.combo("comboBox_Com")->currentText(), QStringLiteral("Probe-3"));
        QCOMPARE(p.combo("comboBox_BaudRate")->currentText(), QStringLiteral("115200"));
        QVERIFY(p.green());
        // Picking a different device name voids the tested state.
        p.combo("comboBox_Com")->setCurrentText(QStringLiteral("Probe-1"));
        QVERIFY(p.red());
    }

    void modelWithoutDriverDisablesTestAndSave()
    {
        Page p;
        QVERIFY(p.button("pushButton_Test")->isEnabled());
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("设备型号没有可用的驱动：M450"));
        // Choosing M450 shows a message at once. The page has no driver and no description, its
        // rate and communication boxes are empty, and Test and Save are disabled.
        p.combo("comboBox_Mode")->setCurrentText(QStringLiteral("M450"));
        QVERIFY(seam.allSeen());
        QVERIFY(!p.page->driver());
        QVERIFY(!p.button("pushButton_Test")->isEnabled());
        QVERIFY(!p.button("pushButton_Save")->isEnabled());
        QCOMPARE(p.combo("comboBox_Rate")->count(), 0);
        QCOMPARE(p.combo("comboBox_Communication")->count(), 0);
        // Going back to a model that has a driver reads its description again and enables both
        // buttons.
        p.combo("comboBox_Mode")->setCurrentText(QStringLiteral("1586A"));
        QVERIFY(p.page->description());
        QVERIFY(p.button("pushButton_Test")->isEnabled());
        QVERIFY(p.button("pushButton_Save")->isEnabled());
    }

    // A stored device whose model the page does not offer (the list in
    // config.ini was narrowed after it was saved): the form shows it under its
    // own model, never under the model chosen before, says that the model is
    // not offered and where the list is, and neither tests nor saves it. The
    // model leaves the box again with the next model chosen or row loaded.
    void deviceOfAModelNotOffered()
    {
        QVERIFY(insertAcquisitionDevice(makeDevice(1, QStringLiteral("S1"), QStringLiteral("M320"))));
        QVERIFY(insertAcquisitionDevice(makeDevice(2, QStringLiteral("S2"), QStringLiteral("159XA"))));
        // A snapshot of every stored field the form could change, taken before and after, to show
        // that nothing was stored.
        const auto stored = [] {
            QStringList out;
            for (const DeviceRecord &d : storedDevices())
                out << QStringLiteral("%1 %2 %3 %4 %5").arg(d.number).arg(d.model, d.serialNumber, d.ipCom, d.portBaudRate);
            return out;
        };
        const QStringList before = stored();
        Page p;
        QComboBox *models = p.combo("comboBox_Mode");
        const QStringList offered = itemsOf(models);
        QCOMPARE(offered, (QStringList{"1586A", "159XA", "M450"}));
        const QString told = QStringLiteral("设备型号 M320 不在可选的型号中，此设备不能测试或保存。"
                                            "可选的型号列在 run/config.ini 的 [Acquisition] 中的 Mode= 里");
        {
            TestSupport::MessageSeam seam;
            seam.expect(told);
            // Row 0 is the M320 device. Its model is added at the end of the box and chosen, while
            // the form fills from the row as usual.
            p.page->tw_Acquisition_doubleClicked(0, 2);
            QVERIFY(seam.allSeen());
            QCOMPARE(seam.shown().size(), 1);
            QCOMPARE(seam.shown().first().title, QStringLiteral("警告"));
        }
        QCOMPARE(models->currentText(), QStringLiteral("M320"));
        QCOMPARE(itemsOf(models), offered + QStringList{"M320"});
        QCOMPARE(p.edit("lineEdit_SerialNumber")->text(), QStringLiteral("S1"));
        QCOMPARE(p.edit("lineEdit_Com")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(p.combo("comboBox_Rate")->currentText(), QStringLiteral("中速"));
        QVERIFY(!p.button("pushButton_Test")->isEnabled());
        QVERIFY(!p.button("pushButton_Save")->isEnabled());
        // Delete stays enabled, so a device of a model that is not offered can still be removed.
        QVERIFY(p.button("pushButton_Delete")->isEnabled());
        // Asked all the same, neither sends nor stores anything.
        {
            TestSupport::MessageSeam seam;
            seam.expect(told);
            seam.expect(told);
            // The slots are called directly, which bypasses the disabled buttons. Each call only
            // shows the same message once and neither starts a worker nor builds a driver.
            p.page->pt_Test_clicked();
            p.page->pt_Save_clicked();
            QVERIFY(seam.allSeen());
        }
        QVERIFY(!p.page->workerRunning());
        QCOMPARE(script->built.load(), 0);
        QVERIFY(script->recorded().isEmpty());
        QCOMPARE(stored(), before);

        // An offered model chosen: the device's model leaves the box.
        models->setCurrentText(QStringLiteral("1586A"));
        QCOMPARE(itemsOf(models), offered);
        QVERIFY(p.button("pushButton_Test")->isEnabled());
        QVERIFY(p.button("pushButton_Save")->isEnabled());
        // And with the next row loaded.
        {
            TestSupport::MessageSeam seam;
            seam.expect(told);
            // Loading row 0 again adds M320 back and repeats the message. Loading row 1 (159XA)
            // then removes M320.
            p.page->tw_Acquisition_doubleClicked(0, 0);
            QVERIFY(seam.allSeen());
        }
        p.page->tw_Acquisition_doubleClicked(1, 0);
        QCOMPARE(models->currentText(), QStringLiteral("159XA"));
        QCOMPARE(itemsOf(models), offered);
        QVERIFY(p.button("pushButton_Test")->isEnabled());
    }

    // The models offered read again while the page is shown (config.ini edited,
    // then the page's button clicked again): the box offers the new list in the
    // file's order; the model in the form stays chosen, as the extra entry while
    // it is not offered, and the form keeps what the user entered. Test and save
    // go with the model being offered, and a test builds that model's driver.
    void modelsOfferedReadAgain_data()
    {
        QTest::addColumn<QString>("chosen"); // after loading the stored M320; empty: none
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<QStringList>("items");
        // With M320 now in Mode= it is no longer an extra entry: the box follows the file's order.
        QTest::newRow("loaded model added")
            << "" << QStringList{"M320", "1586A", "159XA", "M450"} << QStringList{"M320", "1586A", "159XA", "M450"};
        QTest::newRow("loaded model still missing")
            << "" << QStringList{"159XA", "1586A"} << QStringList{"159XA", "1586A", "M320"};
        QTest::newRow("chosen model still offered")
            << "159XA" << QStringList{"M320", "159XA"} << QStringList{"M320", "159XA"};
        // 159XA was chosen and is no longer offered. It stays chosen as the extra entry after
        // 1586A, and Test and Save are disabled.
        QTest::newRow("chosen model no longer offered")
            << "159XA" << QStringList{"1586A"} << QStringList{"1586A", "159XA"};
    }
    void modelsOfferedReadAgain()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, mode);
        QFETCH(QStringList, items);
        // The guard restores the starting Mode= even when a QCOMPARE returns from the test early,
        // so later tests see the usual three models.
        const auto restore = qScopeGuard([] {
            writeIni(QStringLiteral("config.ini"), QStringLiteral("/Acquisition/Mode"),
                     QStringList{QStringLiteral("1586A"), QStringLiteral("159XA"), QStringLiteral("M450")});
        });
        QStringList built; // the models drivers were built for
        recordBuiltModels(built);
        QVERIFY(insertAcquisitionDevice(makeDevice(1, QStringLiteral("S1"), QStringLiteral("M320"))));
        Page p;
        QComboBox *models = p.combo("comboBox_Mode");
        const QString told = QStringLiteral("设备型号 M320 不在可选的型号中");
        {
            TestSupport::MessageSeam seam;
            seam.expect(told);
            p.page->tw_Acquisition_doubleClicked(0, 2);
            QVERIFY(seam.allSeen());
        }
        if (!chosen.isEmpty())
            models->setCurrentText(chosen);
        p.combo("comboBox_Rate")->setCurrentText(QStringLiteral("慢速"));
        p.useNetwork(QStringLiteral("10.0.0.7"), QStringLiteral("3491"));
        const auto form = [&p] {
            return QStringList{p.combo("comboBox_Mode")->currentText(), p.edit("lineEdit_SerialNumber")->text(),
                               p.edit("lineEdit_Interval")->text(),     p.combo("comboBox_Rate")->currentText(),
                               p.combo("comboBox_Communication")->currentText(), p.edit("lineEdit_Com")->text(),
                               p.edit("lineEdit_BaudRate")->text()};
        };
        const QStringList before = form();

        QVERIFY(offerModelsAgain(p.page.get(), mode)); // no box: the seam is strict
        QCOMPARE(itemsOf(models), items);
        QCOMPARE(form(), before);
        // The form's model, its first field, decides whether test and save are allowed after the
        // list is read again.
        const bool offered = mode.contains(before.first());
        QCOMPARE(p.button("pushButton_Test")->isEnabled(), offered);
        QCOMPARE(p.button("pushButton_Save")->isEnabled(), offered);
        if (offered) {
            QVERIFY(testFailsToConnect(p));
            // Exactly one driver is built, for the model in the form, by the failing test.
            QCOMPARE(built, QStringList{before.first()});
        }

        // The stored device loaded again: told only while its model is not offered.
        TestSupport::MessageSeam seam;
        // The seam is strict, so the message is expected only when M320 is still missing from
        // Mode=. Otherwise no box may appear.
        if (!mode.contains(QStringLiteral("M320")))
            seam.expect(told);
        p.page->tw_Acquisition_doubleClicked(0, 2);
        QVERIFY(seam.allSeen());
        QCOMPARE(models->currentText(), QStringLiteral("M320"));
        QCOMPARE(p.button("pushButton_Test")->isEnabled(), mode.contains(QStringLiteral("M320")));
    }

    // The page built while Mode= named no model it knows: the box is empty,
    // and neither test nor save can start. Once the file is corrected and the
    // page's button clicked again, the first model offered is chosen with its
    // lists, as when the page is built, and what the user typed meanwhile stays.
    void modelsOfferedWhereNoneWere()
    {
        const auto restore = qScopeGuard([] {
            writeIni(QStringLiteral("config.ini"), QStringLiteral("/Acquisition/Mode"),
                     QStringList{QStringLiteral("1586A"), QStringLiteral("159XA"), QStringLiteral("M450")});
        });
        QStringList built;
        recordBuiltModels(built);
        // Neither name is a model the page knows, so the box is built empty.
        writeIni(QStringLiteral("config.ini"), QStringLiteral("/Acquisition/Mode"), QStringList{"K61", "M999"});
        Page p;
        QComboBox *models = p.combo("comboBox_Mode");
        QCOMPARE(models->count(), 0);
        QVERIFY(!p.button("pushButton_Test")->isEnabled());
        QVERIFY(!p.button("pushButton_Save")->isEnabled());
        p.edit("lineEdit_SerialNumber")->setText(QStringLiteral("S9"));
        p.edit("lineEdit_Interval")->setText(QStringLiteral("4"));
        p.edit("lineEdit_Com")->setText(QStringLiteral("10.0.0.7"));
        p.edit("lineEdit_BaudRate")->setText(QStringLiteral("3491"));

        // The first entry of the new list, 159XA, is chosen, and its rate and communication lists
        // are filled from the script's description.
        QVERIFY(offerModelsAgain(p.page.get(), {"159XA", "1586A"})); // no box: the seam is strict
        QCOMPARE(itemsOf(models), (QStringList{"159XA", "1586A"}));
        QCOMPARE(models->currentText(), QStringLiteral("159XA"));
        QCOMPARE(p.combo("comboBox_Rate")->count(), script->rates.size());
        QCOMPARE(p.combo("comboBox_Communication")->count(), script->commTypes.size());
        QVERIFY(p.button("pushButton_Test")->isEnabled());
        QVERIFY(p.button("pushButton_Save")->isEnabled());
        QCOMPARE(p.edit("lineEdit_SerialNumber")->text(), QStringLiteral("S9"));
        QCOMPARE(p.edit("lineEdit_Interval")->text(), QStringLiteral("4"));
        QCOMPARE(p.edit("lineEdit_Com")->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(p.edit("lineEdit_BaudRate")->text(), QStringLiteral("3491"));

        // A test now builds the chosen model's driver.
        p.combo("comboBox_Communication")->setCurrentText(QStringLiteral("网络"));
        QVERIFY(testFailsToConnect(p));
        QCOMPARE(built, QStringList{"159XA"});
    }

    // Choosing models reads their descriptions; the driver is built when the
    // first test starts, serves the next test and goes with the next model choice.
    void choosingModelsBuildsNoDriver()
    {
        Page p;
        // Three model choices read three descriptions and build nothing. The rate box holds the
        // script's rates.
        for (const char *model : {"159XA", "1586A", "159XA"})
            p.combo("comboBox_Mode")->setCurrentText(QLatin1String(model));
        QCOMPARE(p.combo("comboBox_Rate")->count(), script->rates.size());
        QCOMPARE(script->built.load(), 0);
        QVERIFY(!p.page->driver());
        p.useNetwork(QStringLiteral("127.0.0.1"), QStringLiteral("3490"));
        // Both tests go through one driver: it is built when the first test starts and kept for
        // the second.
        for (int test = 0; test < 2; ++test)
            QVERIFY(testFailsToConnect(p));
        QCOMPARE(script->built.load(), 1);
        // A new model choice drops the driver. The script's alive count then falls to 0 while
        // built stays 1.
        p.combo("comboBox_Mode")->setCurrentText(QStringLiteral("1586A"));
        QVERIFY(!p.page->driver());
        QTRY_COMPARE(script->alive.load(), 0);
        QCOMPARE(script->built.load(), 1);
    }

    // --- device test with a scripted driver --------------------------------------------

    void passedTestSavesTheDeviceAndPutsItInUse()
    {
        // The device reports SN-9 even though the form's serial field is empty. The stored row and
        // the form both take the reported number.
        script->serial = QStringLiteral("SN-9");
        script->values = QStringList{QStringLiteral("21.5"), QStringLiteral("-3")};
        Page p;
        QVERIFY(p.selectConfig(QStringLiteral("cfg2")));
        p.useNetwork(QStringLiteral("127.0.0.1"), QStringLiteral("3490"));
        p.edit("lineEdit_Interval")->setText(QStringLiteral("2"));

        QStringList shownValues;
        // The handler runs when the page opens its channel dialog. It copies each name=value pair
        // shown, then clicks OK so the test can finish.
        TestSupport::serveDialog<ParametersTemp>([&](ParametersTemp *d) {
            for (int r = 0; r < d->table()->rowCount(); ++r)
                shownValues << cell(d->table(), r, 0) + "=" + cell(d->table(), r, 1);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("pushButton_OK")), Qt::LeftButton);
        });
        QTest::mouseClick(p.button("pushButton_Test"), Qt::LeftButton);
        // Right after the click the busy box is up and Test is disabled until the worker ends.
        QVERIFY(p.page->findChild<QWaiting *>());
        QVERIFY(!p.button("pushButton_Test")->isEnabled());
        QTRY_VERIFY(!p.page->workerRunning());
        QTRY_COMPARE(storedDevices().size(), 1);

        QCOMPARE(shownValues, (QStringList{"CH101=22℃", "CH102=-3℃"}));
        // The passed test makes its calls in this order: open the link, read the serial, set the
        // clock, configure with the rate and 2 channels, read, set the 2 s interval, then close.
        QCOMPARE(script->recorded(), (QStringList{"open 网络 127.0.0.1 3490", "serial", "time", "configure 快速 2",
                                                  "read", "interval 2 0", "close"}));
        QVERIFY(!p.page->findChild<QWaiting *>());
        QVERIFY(p.button("pushButton_Test")->isEnabled());
        QCOMPARE(p.edit("lineEdit_SerialNumber")->text(), QStringLiteral("SN-9"));
        QVERIFY(p.green());
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.serialNumber, QStringLiteral("SN-9"));
        QCOMPARE(stored.number, 1);
        // The passed test puts exactly one entry in use, carrying the tested link details.
        QCOMPARE(p.settings.connectedDevices.size(), 1);
        QCOMPARE(p.settings.connectedDevices.first().serialNumber, QStringLiteral("SN-9"));
        QCOMPARE(p.settings.connectedDevices.first().ipCom, QStringLiteral("127.0.0.1"));
        QCOMPARE(cell(p.devices(), 0, 1), QStringLiteral("已连接"));

        // Saving again while still green keeps the entry in use.
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("数据保存成功！"));
            QTest::mouseClick(p.button("pushButton_Save"), Qt::LeftButton);
        }
        // Saving while green updates the entry in use, keeping the 2 s interval, but the indicator
        // turns red afterwards.
        QCOMPARE(p.settings.connectedDevices.size(), 1);
        QCOMPARE(p.settings.connectedDevices.first().scanInterval, 2.0);
        QVERIFY(p.red());

        // Settings that were not tested never become the ones in use, nor do
        // the old ones stay: the device is out of use until a test passes.
        p.page->tw_Acquisition_doubleClicked(0, 0);
        QVERIFY(p.green());
        p.edit("lineEdit_Com")->setText(QStringLiteral("127.0.0.9"));
        QVERIFY(p.red());
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("数据保存成功！"));
            QTest::mouseClick(p.button("pushButton_Save"), Qt::LeftButton);
        }
        QCOMPARE(storedDevices().first().ipCom, QStringLiteral("127.0.0.9"));
        QVERIFY(p.settings.connectedDevices.isEmpty());
        QCOMPARE(cell(p.devices(), 0, 1), QStringLiteral("未连接"));
    }

    void failedStepReportsAndClosesTheLink_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastCall");
        // Steps are counted in call order. The failing call is second to last in the record, and
        // close always follows it.
        QTest::newRow("open") << 1 << "设备连接失败！" << "open 网络 127.0.0.1 3490";
        QTest::newRow("serial number") << 2 << "获取序列号失败！" << "serial";
        QTest::newRow("clock") << 3 << "同步设备时间失败！" << "time";
        QTest::newRow("channels") << 5 << "通道设置失败,请退出重试!" << "configure 快速 2";
        QTest::newRow("measurement") << 6 << "获取通道数据失败,请退出重试!" << "read";
        // The form's interval was never set here, and the recorded call shows it as 1.
        QTest::newRow("scan interval") << 7 << "采集间隔异常,请退出重试!" << "interval 1 0";
    }
    void failedStepReportsAndClosesTheLink()
    {
        QFETCH(int, step);
        QFETCH(QString, message);
        QFETCH(QString, lastCall);
        script->failStep = step;
        script->values = QStringList{QStringLiteral("1"), QStringLiteral("2")};
        Page p;
        QVERIFY(p.selectConfig(QStringLiteral("cfg2")));
        p.useNetwork(QStringLiteral("127.0.0.1"), QStringLiteral("3490"));
        TestSupport::MessageSeam seam;
        seam.expect(message);
        QTest::mouseClick(p.button("pushButton_Test"), Qt::LeftButton);
        QTRY_VERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QStringLiteral("提示"));
        const QStringList calls = script->recorded();
        // The record is checked from its end: the failing call comes second to last, so close was
        // made after the failure.
        QCOMPARE(calls.value(calls.size() - 2), lastCall);
        QCOMPARE(calls.last(), QStringLiteral("close"));
        QVERIFY(p.red());
        QVERIFY(!p.page->workerRunning());
        QVERIFY(p.button("pushButton_Test")->isEnabled());
        QVERIFY(storedDevices().isEmpty());
        QVERIFY(p.settings.connectedDevices.isEmpty());
        // A failed test leaves the serial field empty, so nothing reported before the failure
        // reaches the form.
        QCOMPARE(p.edit("lineEdit_SerialNumber")->text(), QString());
    }

    void resultWithoutSaveCases_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("green");
        QTest::addColumn<bool>("confirmation");
        // Without channels nothing is measured: the box says that the device was not saved, and why.
        QTest::newRow("no channels: identity only")
            << "empty0" << QStringList() << 0.0 << "SN-1"
            << QStringList{"设备测试成功！\n设备未保存：所选配置文件没有通道。"} << true << false;
        QTest::newRow("no configuration chosen")
            << "" << QStringList() << 0.0 << "SN-1"
            << QStringList{"设备测试成功！\n设备未保存：保存设备需要配置文件，请先选择配置文件，再测试。"} << true << false;
        // Three values against cfg2's 2 channels: red, and the dialog is not shown.
        QTest::newRow("channel count mismatch") << "cfg2" << QStringList{"1", "2", "3"} << 0.0 << "SN-1"
                                                << QStringList{"通道数不匹配！"} << false << false;
        // Twelve channels at 0.1 s each and a scan interval of 1 s: the box says the device was not saved.
        QTest::newRow("interval below the minimum")
            << "cfg2" << QStringList{"1", "2"} << 0.1 * 12 << "SN-1"
            << QStringList{"设备未保存：扫描间隔 1 秒小于所选配置文件在此采集速率下的最小扫描间隔 1.2 秒。"
                           "请把扫描间隔改为 1.2 秒或更长，再测试。"}
            << true << true;
        // The device reports no serial number: the values are confirmed but nothing is stored.
        QTest::newRow("empty serial number") << "cfg2" << QStringList{"1", "2"} << 0.0 << ""
                                             << QStringList{"请先输入序列号！"} << true << true;
    }
    void resultWithoutSaveCases()
    {
        QFETCH(QString, config);
        QFETCH(QStringList, values);
        QFETCH(double, minimum);
        QFETCH(QString, serial);
        QFETCH(QStringList, messages);
        QFETCH(bool, green);
        QFETCH(bool, confirmation);
        script->values = values;
        script->minInterval = minimum;
        script->serial = serial;
        Page p;
        if (!config.isEmpty())
            QVERIFY(p.selectConfig(config));
        p.useNetwork(QStringLiteral("127.0.0.1"), QStringLiteral("3490"));
        bool confirmed = false;
        if (confirmation)
            TestSupport::serveDialog<ParametersTemp>([&](ParametersTemp *d) {
                confirmed = true;
                d->close();
            });
        TestSupport::MessageSeam seam;
        for (const QString &m : messages)
            seam.expect(m);
        QTest::mouseClick(p.button("pushButton_Test"), Qt::LeftButton);
        QTRY_VERIFY(seam.allSeen());
        QCOMPARE(confirmed, confirmation);
        QCOMPARE(p.green(), green);
        QCOMPARE(p.red(), !green);
        QCOMPARE(p.edit("lineEdit_SerialNumber")->text(), serial);
        QVERIFY(storedDevices().isEmpty());
        QVERIFY(p.settings.connectedDevices.isEmpty());
        // No configure call is made with 0 channels, as the empty0 case would need.
        QVERIFY(!script->recorded().contains(QStringLiteral("configure 快速 0")));
    }

    void testNeedsConnectionInformation()
    {
        Page p;
        // An empty address is refused before any worker starts or any driver call is made.
        p.useNetwork(QString(), QStringLiteral("3490"));
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("连接信息错误！"));
        QTest::mouseClick(p.button("pushButton_Test"), Qt::LeftButton);
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QStringLiteral("警告"));
        QVERIFY(!p.page->findChild<QWaiting *>());
        QVERIFY(p.button("pushButton_Test")->isEnabled());
        QVERIFY(script->recorded().isEmpty());
    }

    void pageStaysWhileItsTestRuns()
    {
        // holdOpen keeps the scripted open step from returning, so the worker stays running for as
        // long as the test needs.
        script->holdOpen = true;
        Page p;
        p.useNetwork(QStringLiteral("127.0.0.1"), QStringLiteral("3490"));
        QTest::mouseClick(p.button("pushButton_Test"), Qt::LeftButton);
        QVERIFY(p.page->workerRunning());
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("设备测试中，请稍候！"));
            seam.expect(QStringLiteral("设备测试中，请稍候！"));
            // mayClose and close each refuse and each show the same waiting message, so the seam
            // expects it twice.
            QVERIFY(!p.page->mayClose());
            QVERIFY(!p.page->close());
            QVERIFY(seam.allSeen());
        }
        // The busy box cannot be dismissed either.
        QWaiting *box = p.page->findChild<QWaiting *>();
        QVERIFY(box);
        // Neither Escape nor reject removes the busy box while the worker runs.
        QTest::keyClick(box, Qt::Key_Escape);
        box->reject();
        QVERIFY(p.page->findChild<QWaiting *>() == box && box->isVisible());

        // Torn down anyway (the program ends): the worker finishes on its own and
        // disposes of the driver; nothing reaches the deleted page.
        p.page.reset();
        QCOMPARE(script->alive.load(), 1);
        script->holdOpen = false;
        QTRY_COMPARE(script->alive.load(), 0);
        QCOMPARE(script->recorded().last(), QStringLiteral("close"));
    }
};

// Tests the channel dialog alone: the formatting of values, their colours against the alarm
// limits, and how OK closes it.
class TstParametersTemp : public QObject
{
    Q_OBJECT

private slots:
    void formAndColours_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("lowerOn");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<bool>("upperOn");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour"); // invalid: the default colour
        // Blue marks a value below an enabled lower limit, and red a value above an enabled upper
        // limit or text that is not a number. A value on a limit is not marked, for example 10
        // with a lower limit of 10.
        const QColor blue(0, 0, 255), red(255, 0, 0), none;
        QTest::newRow("inside") << "20" << true << "10" << true << "30" << "20.00℃" << none;
        // 9.999 is shown rounded to two decimals as 10.00℃, yet it is blue, because the comparison
        // uses the unrounded value.
        QTest::newRow("below lower") << "9.999" << true << "10" << true << "30" << "10.00℃" << blue;
        QTest::newRow("on lower") << "10" << true << "10" << true << "30" << "10.00℃" << none;
        QTest::newRow("on upper") << "30" << true << "10" << true << "30" << "30.00℃" << none;
        QTest::newRow("above upper") << "30.5" << true << "10" << true << "30" << "30.50℃" << red;
        QTest::newRow("below, lower off") << "5" << false << "10" << true << "30" << "5.00℃" << none;
        QTest::newRow("above, upper off") << "50" << true << "10" << false << "30" << "50.00℃" << none;
        // With lower 25 and upper 15, a value of 20 is outside both limits, and red is the colour
        // shown.
        QTest::newRow("outside both: red wins") << "20" << true << "25" << true << "15" << "20.00℃" << red;
        // Not a measurement: the instrument's text, marked like a value out of limits.
        QTest::newRow("not a number") << "--" << true << "-5" << false << "" << "--" << red;
        QTest::newRow("overload, limits off") << "OVLD" << false << "" << false << "" << "OVLD" << red;
        QTest::newRow("empty field") << "" << true << "-5" << true << "5" << "" << red;
        // Blanks around the number are trimmed, so " 2.5 " reads as 2.5, lies inside the limits
        // and shows as 2.50℃.
        QTest::newRow("blanks around a number") << " 2.5 " << true << "-5" << true << "5" << "2.50℃" << none;
    }
    void formAndColours()
    {
        QFETCH(QString, value);
        QFETCH(bool, lowerOn);
        QFETCH(QString, lower);
        QFETCH(bool, upperOn);
        QFETCH(QString, upper);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        ChannelConfigRecord c;
        c.channelCount = 2;
        c.label = QStringList{"CH101", "炉温"};
        c.unit = QStringList{"V", "℃"};
        c.lowerAlarmOn = QList<bool>{false, lowerOn};
        c.lowerAlarm = QStringList{"0", lower};
        c.upperAlarmOn = QList<bool>{false, upperOn};
        c.upperAlarm = QStringList{"0", upper};
        ParametersTemp d;
        // The first channel has no limits and holds 1.234 in V, so it shows as 1.23V, uncoloured,
        // in every row of the table.
        d.setChannelData(2, c, QStringList{"1.234", value});
        QTableWidget *t = d.table();
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("名称"));
        QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("数据"));
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("CH101"));
        QCOMPARE(t->item(0, 1)->text(), QStringLiteral("1.23V"));
        QCOMPARE(t->item(1, 0)->text(), QStringLiteral("炉温"));
        QCOMPARE(t->item(1, 1)->text(), text);
        QCOMPARE(t->item(1, 1)->textAlignment(), int(Qt::AlignCenter));
        const QBrush fg = t->item(1, 1)->foreground();
        // An invalid colour in the data means the foreground brush was never set.
        if (colour.isValid())
            QCOMPARE(fg.color(), colour);
        else
            QCOMPARE(fg.style(), Qt::NoBrush);
    }

    void okButtonClosesWithoutAccepting()
    {
        ParametersTemp d;
        TestSupport::serveDialog<ParametersTemp>([](ParametersTemp *dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButton_OK")), Qt::LeftButton);
        });
        // open() shows the dialog so that the served handler can find it. exec() then returns
        // Rejected after OK, which means OK closes the dialog without accepting it.
        d.open();
        QCOMPARE(d.exec(), int(QDialog::Rejected));
    }
};

DAQ_TEST_CLASS(TstAcquisitionDevicePage)
DAQ_TEST_CLASS(TstParametersTemp)

#include "tst_acquisitiondevice.moc"
