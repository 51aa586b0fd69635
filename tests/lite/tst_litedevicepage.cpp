/*
 * Tests the lite acquisition-device page by driving its widgets, found by object name, against a
 * scanner or M320 simulator reached over a pseudo-terminal or loopback TCP. openPage builds one
 * simulator and a fresh page tied to the shared SettingsRecord. setUp registers answers for the
 * channel editor and the reading dialog, clicks the test button, then waits for the worker to end
 * and a device row to be stored. Assertions read the device and channel-config tables, the page's
 * indicator and table cells, the simulator's recorded requests and the settings' connectedDevices.
 * Dialog answers must be registered before the click that opens the dialog; init gives each test a
 * fresh database with both models enabled.
 */
#include "messageseam.h"
#include "testregistry.h"
#include "wizardoffer.h"

#include "flukesim.h"
#include "m320sim.h"
#include "simkit.h"
#include "tests/setup/devicepagelink.h"
#include "tests/setup/setuptesthelpers.h"

#include "instruments/collection.h"
#include "lite/channelconfigadd.h"
#include "lite/litedevicepage.h"
#include "services/devicework.h"
#include "services/driversource.h"
#include "setup/parameterstemp.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"
#include "widgets/qwaiting.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

using namespace SetupTest;

namespace {

// The scanner simulator's whole identity reply; the tests expect this full string in the
// serial-number field and as the stored serial number.
const QString k1586Serial = QStringLiteral("FLUKE,1586A,3954012,1.00/1.10");
// The M320 simulator's serial; like the scanner's, it is also the key under which channel settings
// are stored.
const QString kM320Serial = QStringLiteral("M320A00001");

// Only the exact string "M320" maps to the module serial; every other model string maps to the
// scanner serial.
QString serialOf(const QString &model) { return model == QLatin1String("M320") ? kM320Serial : k1586Serial; }

// Returns an empty list when no channel settings are stored under the serial, which several tests
// use as "nothing stored".
QList<ChannelConfigRecord> storedSettings(const QString &serial)
{
    QList<ChannelConfigRecord> rows;
    selectChannelConfigs(rows, serial);
    return rows;
}

// The editor's answer in a set-up: keep `count` channels of what it shows and store them.
std::function<void(Lite::ChannelConfigAdd *)> storeChannels(int count, int *shownRows = nullptr)
{
    // shownRows is read before the count is changed, so it records how many rows the editor opened
    // with: the model's defaults on a first set-up, the stored rows afterwards.
    return [count, shownRows](Lite::ChannelConfigAdd *editor) {
        auto *table = editor->findChild<QTableWidget *>(QStringLiteral("tableWidget_List"));
        if (shownRows)
            *shownRows = table->rowCount();
        editor->findChild<QComboBox *>(QStringLiteral("comboBox_Number"))->setCurrentText(QString::number(count));
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("pushButton_Save")), Qt::LeftButton);
    };
}

} // namespace

// The lite acquisition-device page against the simulated 1586A and M320, over
// a pseudo-terminal and loopback TCP: device test, channel editor, channel
// write with one reading, confirmation and the stored rows.
class TstLiteDevicePage : public QObject
{
    Q_OBJECT

    std::shared_ptr<FlukeSim::Scanner1586A> scanner;
    // Only one of scanner and module is set by openPage; cleanup resets both, so a non-null
    // scanner tells which model the current test row opened.
    std::shared_ptr<M320Sim::Module> module;
    std::unique_ptr<Sim::Simulator> sim;
    // The page keeps a pointer to this record, so it must outlive the page; cleanup resets the
    // page first, and tests read connectedDevices from it to see which devices are in use.
    SettingsRecord settings;
    // Replaced by a new page when a test needs the page to load again from the database, as after
    // narrowing the enabled models.
    std::unique_ptr<Lite::AcquisitionDevice> page;

    // Returns null when no child has that object name, which the form test relies on to show a
    // widget is absent.
    template <class T>
    T *w(const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    QPushButton *indicator() const { return w<QPushButton>("pushButton_Connect"); }
    QTableWidget *devices() const { return w<QTableWidget>("tableWidget_AcquisitionList"); }
    void clickTest() { QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton); }

    // A simulator of `model` and the page with that model and the link to it chosen.
    void openPage(const QString &model, const QString &transport, const QString &interval = QStringLiteral("10"))
    {
        if (model == QLatin1String("M320")) {
            // The two values become the readings of CH101 and CH102; with dataAccuracy 2 from
            // init, 21.5 is shown as "21.50℃".
            module = std::make_shared<M320Sim::Module>(0x01);
            module->setValue(0, 21.5f);
            module->setValue(1, 250.25f);
            sim.reset(new Sim::Simulator(module));
        } else {
            scanner = std::make_shared<FlukeSim::Scanner1586A>();
            // Channel 101 reads 31.5 and every other channel 20.25, giving "CH101=31.50℃" and
            // "CH102=20.25℃".
            scanner->setMeasure([](int channel) { return channel == 101 ? 31.5 : 20.25; });
            sim.reset(new Sim::Simulator(scanner));
        }
        // The transport string ("pty" or "tcp") picks how the page reaches the simulator; fill
        // then writes that link and the interval into the page's fields.
        const SimulatedLink link(*sim, transport);
        page.reset(new Lite::AcquisitionDevice);
        page->setSettings(&settings);
        // The model is chosen before the link is filled, and a non-null description confirms the
        // page accepted the model.
        w<QComboBox>("comboBox_Mode")->setCurrentText(model);
        QVERIFY(page->description());
        link.fill(page.get(), interval);
    }

    // One set-up from the test button to the stored row; the readings confirmed are returned.
    QStringList setUp(std::function<void(Lite::ChannelConfigAdd *)> editor)
    {
        // Collects "channel=reading" pairs from the reading dialog, as compared against the data
        // rows' expected readings.
        QStringList shown;
        // Counted before the click so a new stored device shows up as a larger count.
        const int before = storedDevices().size();
        TestSupport::serveDialog<Lite::ChannelConfigAdd>(editor);
        TestSupport::serveDialog<ParametersTemp>([&](ParametersTemp *d) {
            // The reading passed its check: connected, not yet stored.
            QCOMPARE(indicator()->text(), QStringLiteral("已连接"));
            QCOMPARE(storedDevices().size(), before);
            for (int r = 0; r < d->table()->rowCount(); ++r)
                shown << d->table()->item(r, 0)->text() + "=" + d->table()->item(r, 1)->text();
            // Closing the reading dialog lets the set-up go on to store the device.
            d->close();
        });
        // Read before the click because an update of an existing device does not add a row; the
        // wait below then accepts the last row once its interval matches, e.g. 20.0 after a second
        // set-up with "20".
        const double interval = w<QLineEdit>("lineEdit_Interval")->text().toDouble();
        clickTest();
        // QTRY macros return on failure, which only compiles in a function returning void; the
        // immediately called lambdas give them one inside this QStringList-returning helper.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!page->workerRunning() && !page->findChild<QWaiting *>(), 30000); }();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(storedDevices().size() > before
                                         || (!storedDevices().isEmpty()
                                             && storedDevices().last().scanInterval == interval),
                                     30000);
        }();
        return shown;
    }

private slots:
    void initTestCase()
    {
        // Shortens the program's timed waits for every test in this class.
        Timing::setScale(0.05);
    }
    void init()
    {
        // Each test starts from an empty database with both models enabled and a default settings
        // record.
        QVERIFY(freshDatabase());
        enableModels({QStringLiteral("M320"), QStringLiteral("1586A")});
        settings = SettingsRecord();
        // Two decimals is what makes the expected readings end in "x.xx℃".
        settings.dataAccuracy = 2;
    }
    void cleanup()
    {
        // The page goes first because it holds the settings pointer and may still use the link;
        // the driver source is reset after the test that replaces it.
        page.reset();
        DriverSource::setForTesting({});
        sim.reset();
        scanner.reset();
        module.reset();
        Timing::resetOverrides();
        TestSupport::closeAllConnections();
    }
    void cleanupTestCase() { Timing::setScale(1.0); }

    void formHasNineColumnsAndTenBaudRates()
    {
        page.reset(new Lite::AcquisitionDevice);
        page->setSettings(&settings);
        // The lite page has no channel table of its own; channels are set only in the editor
        // dialog.
        QVERIFY(!w<QTableWidget>("tableWidget_ChannelList"));
        QStringList headers;
        for (int c = 0; c < devices()->columnCount(); ++c)
            headers << devices()->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"序号", "连接状态", "设备型号", "序列号", "扫描间隔", "采集速率", "通讯类型",
                                       "IP/COM", "Port/BaudRate"}));
        auto *bauds = w<QComboBox>("comboBox_BaudRate");
        QStringList offered;
        for (int i = 0; i < bauds->count(); ++i)
            offered << bauds->itemText(i);
        QCOMPARE(offered, (QStringList{"1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600",
                                       "115200"}));
        // Of the ten offered rates, 9600 is preselected.
        QCOMPARE(bauds->currentText(), QStringLiteral("9600"));
    }

    // A new device, then the same one again with another interval: the second
    // set-up opens the editor with the stored settings and updates the row.
    void setUpNewDeviceThenUpdate_data()
    {
        // Each model runs over both transports, with the readings its simulator gives.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QStringList>("readings");
        const QStringList fluke{"CH101=31.50℃", "CH102=20.25℃"};
        const QStringList m320{"CH101=21.50℃", "CH102=250.25℃"};
        QTest::newRow("1586A pty") << "1586A" << "pty" << fluke;
        QTest::newRow("1586A tcp") << "1586A" << "tcp" << fluke;
        QTest::newRow("M320 pty") << "M320" << "pty" << m320;
        QTest::newRow("M320 tcp") << "M320" << "tcp" << m320;
    }
    void setUpNewDeviceThenUpdate()
    {
        QFETCH(QString, model);
        QFETCH(QString, transport);
        QFETCH(QStringList, readings);
        const QString serial = serialOf(model);
        openPage(model, transport);

        int shownRows = 0;
        QCOMPARE(setUp(storeChannels(2, &shownRows)), readings);
        // On the first set-up nothing is stored for the serial, so the editor offers all of the
        // driver's channels.
        QCOMPARE(shownRows, page->driver()->maxChannelCount()); // nothing stored yet: the defaults
        QCOMPARE(indicator()->text(), QStringLiteral("已连接"));
        QCOMPARE(storedDevices().size(), 1);
        DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.number, 1);
        QCOMPARE(stored.model, model);
        QCOMPARE(stored.serialNumber, serial);
        // The device row names its channel settings by the same serial number they are stored
        // under.
        QCOMPARE(stored.channelConfig, serial);
        QCOMPARE(stored.scanInterval, 10.0);
        // The stored signal mode follows the transport: serial for the pseudo-terminal, network
        // for TCP.
        QCOMPARE(stored.signalMode, transport == QLatin1String("pty") ? QStringLiteral("串口") : QStringLiteral("网络"));
        const QList<ChannelConfigRecord> channels = storedSettings(serial);
        QCOMPARE(channels.size(), 1);
        QCOMPARE(channels.first().mode, model);
        QCOMPARE(channels.first().channelCount, 2);
        QCOMPARE(settings.connectedDevices.size(), 1);
        QCOMPARE(settings.connectedDevices.first().serialNumber, serial);
        QCOMPARE(devices()->rowCount(), 1);
        QCOMPARE(cell(devices(), 0, 1), QStringLiteral("已连接"));
        QCOMPARE(cell(devices(), 0, 6), transport == QLatin1String("pty") ? QStringLiteral("串口") : QStringLiteral("网络"));
        // The link is closed again once the set-up is done.
        QVERIFY(!page->driver()->isOpen());

        // Which simulator openPage made decides which requests can be checked.
        if (scanner) {
            // The device test programs the timed scan; the channel write ends with the one reading.
            QStringList requests;
            for (const QByteArray &r : sim->requests())
                requests << QString::fromUtf8(r).trimmed();
            // Requests are trimmed of their line endings before comparing.
            QCOMPARE(requests.first(), QStringLiteral("*IDN?"));
            const int reset = requests.indexOf(QStringLiteral("*RST"));
            // Takes the requests from index 3 up to the one before "*RST": the timed-scan commands
            // sent by the device test.
            QCOMPARE(requests.mid(3, reset - 3), (QStringList{"TRIG:SOUR TIM", "TRIG:TIM 10", "TRIG:COUN 0", "DATA:CLE"}));
            // The channel write ends with exactly one reading request.
            QCOMPARE(requests.last(), QStringLiteral("READ?"));
        } else {
            QCOMPARE(module->written(0x1019, 2), QByteArray::fromHex("00000a00"));
            // The cast to quint64 makes both sides the same type for QCOMPARE; 3 has the two
            // lowest bits set, as two channels were kept.
            QCOMPARE(module->enableMask(), quint64(3));
            // One scan, the single reading shown in the dialog.
            QCOMPARE(module->scans(), 1);
        }

        // A second set-up of the same device takes the update path.
        w<QLineEdit>("lineEdit_Interval")->setText(QStringLiteral("20"));
        QCOMPARE(setUp(storeChannels(2, &shownRows)), readings);
        // The editor now opens with the two stored channels instead of the model's defaults.
        QCOMPARE(shownRows, 2); // the stored settings
        QCOMPARE(storedDevices().size(), 1);
        stored = storedDevices().first();
        QCOMPARE(stored.scanInterval, 20.0);
        // The update keeps the device's number instead of adding a new one.
        QCOMPARE(stored.number, 1);
        QCOMPARE(storedSettings(serial).size(), 1);
        QCOMPARE(settings.connectedDevices.size(), 1);
        QCOMPARE(settings.connectedDevices.first().scanInterval, 20.0);
        QCOMPARE(indicator()->text(), QStringLiteral("已连接"));
    }

    // Each failing step tells its message, stores no device, leaves the
    // indicator red and the link closed. Faults marked "write" hit the channel
    // write: they are set while the editor is open.
    void failingStepTellsWhy_data()
    {
        // Each row names the model to open, the fault to inject, and the message and title that
        // must be shown.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::newRow("no instrument") << "1586A" << "closed" << "设备连接失败！" << "提示";
        QTest::newRow("no identity") << "1586A" << "silent" << "获取序列号失败！" << "提示";
        // The number after "drop " is parsed and passed to Sim::Faults::dropOn.
        QTest::newRow("clock refused") << "M320" << "drop 3" << "同步设备时间失败！" << "提示";
        QTest::newRow("scan interval refused") << "M320" << "drop 4" << "采集间隔异常,请退出重试!" << "提示";
        // For this row the page is opened with an interval of 0.01 instead of 10.
        QTest::newRow("interval below the minimum") << "1586A" << "interval"
                                                    << "设备未保存：扫描间隔 0.01 秒小于所设通道在此采集速率下的最小扫描间隔"
                                                    << "警告";
        // The editor is accepted without saving, so no channel settings exist when the set-up
        // continues.
        QTest::newRow("editor accepted without settings") << "1586A" << "no settings" << "获取通道信息失败！" << "提示";
        // For "write drop" rows the number is added to the requests already made when the editor
        // opens, so the drop lands in the channel write.
        QTest::newRow("write: no link") << "M320" << "write drop 1" << "设备连接失败！" << "提示";
        QTest::newRow("write: channels refused") << "M320" << "write drop 2" << "通道设置失败,请退出重试!" << "提示";
        QTest::newRow("write: no reading") << "1586A" << "write silent" << "获取通道数据失败,请退出重试!" << "提示";
        // The scanner answers with three values while only two channels are kept.
        QTest::newRow("write: reading of three channels") << "1586A" << "write count" << "通道数不匹配！" << "提示";
    }
    void failingStepTellsWhy()
    {
        QFETCH(QString, model);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, title);
        // Only the interval fault opens the page with a different interval.
        openPage(model, QStringLiteral("tcp"), fault == QLatin1String("interval") ? "0.01" : "10");
        // Faults not marked "write" are set before the click, so they hit the device test itself.
        if (fault == QLatin1String("closed"))
            sim->stopListening();
        else if (fault == QLatin1String("silent"))
            sim->setFaults(Sim::Faults::silence());
        else if (fault.startsWith(QLatin1String("drop ")))
            sim->setFaults(Sim::Faults::dropOn(fault.section(' ', 1).toInt()));

        // Only these faults are reached after the editor; for the others no editor answer is
        // registered because the set-up fails before it opens.
        const bool editorOpens = fault == QLatin1String("interval") || fault.startsWith(QLatin1String("write"))
                                 || fault == QLatin1String("no settings");
        // The answer is registered before the click that leads to the editor.
        if (editorOpens) {
            TestSupport::serveDialog<Lite::ChannelConfigAdd>([&](Lite::ChannelConfigAdd *editor) {
                if (fault == QLatin1String("no settings")) {
                    // Accepting bypasses the save button, so nothing is stored for the serial.
                    editor->accept();
                    return;
                }
                if (fault == QLatin1String("write silent"))
                    sim->setFaults(Sim::Faults::silence());
                else if (fault.startsWith(QLatin1String("write drop")))
                    sim->setFaults(Sim::Faults::dropOn(sim->requestCount() + fault.section(' ', 2).toInt()));
                else if (fault == QLatin1String("write count"))
                    scanner->setQueryReply("READ?", "21.0,22.0,23.0");
                // After arming the fault, the editor is answered like a normal set-up keeping two
                // channels.
                storeChannels(2)(editor);
            });
        }
        // The seam records the message boxes shown and checks that the expected text appears.
        TestSupport::MessageSeam seam;
        seam.expect(message);
        clickTest();
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
        QCOMPARE(seam.shown().first().title, title);
        QTRY_VERIFY(!page->workerRunning());
        // The busy box is gone and the test button usable again, so a failure leaves the page
        // ready for another try.
        QVERIFY(!page->findChild<QWaiting *>());
        QVERIFY(w<QPushButton>("pushButton_Test")->isEnabled());
        QCOMPARE(indicator()->text(), QStringLiteral("未连接"));
        QVERIFY(!page->driver()->isOpen());
        QVERIFY(storedDevices().isEmpty());
        // Neither the database nor the list of devices in use gains anything from a failed set-up.
        QVERIFY(settings.connectedDevices.isEmpty());
    }

    // Cancelling the editor stores nothing and says nothing.
    void cancelledEditorStoresNothing()
    {
        openPage(QStringLiteral("1586A"), QStringLiteral("tcp"));
        TestSupport::serveDialog<Lite::ChannelConfigAdd>([](Lite::ChannelConfigAdd *editor) {
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("pushButton_Cancel")), Qt::LeftButton);
        });
        // Counted before the click so the wait below knows the device test actually talked to the
        // simulator.
        const int requestsBefore = sim->requestCount();
        clickTest();
        QTRY_VERIFY(!page->workerRunning() && sim->requestCount() > requestsBefore);
        // Gives any late message or work a moment to appear before checking that nothing happened.
        QTest::qWait(100);
        QVERIFY(!page->workerRunning());
        // The identity query still ran and filled the serial number before the editor was
        // cancelled.
        QCOMPARE(w<QLineEdit>("lineEdit_SerialNumber")->text(), k1586Serial);
        QCOMPARE(indicator()->text(), QStringLiteral("未连接"));
        QVERIFY(storedDevices().isEmpty());
        QVERIFY(storedSettings(k1586Serial).isEmpty());
        // No "*RST" was sent, so the channel write never started.
        QVERIFY(!sim->requests().contains("*RST\r\n"));
    }

    // Settings stored for another model count as absent: the page offers the
    // chosen model's defaults, the editor replaces the row, and the device's
    // row takes the new model, so that both name the same one.
    void modelChangeEndToEnd()
    {
        // Saved by hand as an M320, with settings made for an M320.
        QVERIFY(insertChannelConfig(storedConfig(k1586Serial, 3, QStringLiteral("M320"))));
        // The page is opened as the M320 but given the scanner's serial, so the stored row and
        // settings disagree with the real instrument.
        openPage(QStringLiteral("M320"), QStringLiteral("tcp"));
        w<QLineEdit>("lineEdit_SerialNumber")->setText(k1586Serial);
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("数据保存成功！"));
            QTest::mouseClick(w<QPushButton>("pushButton_Save"), Qt::LeftButton);
            // A plain save stores the device without a set-up.
            QVERIFY(seam.allSeen());
        }
        QCOMPARE(storedDevices().first().model, QStringLiteral("M320"));
        // A save without a passing set-up does not put the device in use.
        QVERIFY(settings.connectedDevices.isEmpty());

        // The instrument is a 1586A.
        openPage(QStringLiteral("1586A"), QStringLiteral("tcp"));

        // The defaults of the chosen model, not the stored M320 row.
        QVERIFY(!page->loadDeviceChannelSettings(k1586Serial));
        // Every expected default below is derived from this model description.
        const ModelDescription *model = page->description();
        QVERIFY(model);
        const ChannelConfigRecord d = page->currentConfig();
        QCOMPARE(d.name, k1586Serial);
        QCOMPARE(d.mode, QStringLiteral("1586A"));
        // The defaults cover all of the model's channels, numbered by the description.
        QCOMPARE(d.channelCount, model->maxChannels);
        QCOMPARE(d.channelNo, model->channelNumberList(d.channelCount));
        QCOMPARE(d.label.first(), QStringLiteral("CH") + d.channelNo.first());
        // The default type is the first one the model offers for the first channel, and function,
        // wiring and unit are the first ones offered for that type.
        const QString type = model->channelTypeList(d.channelNo.first().toInt()).first();
        QCOMPARE(d.type.first(), type);
        QCOMPARE(d.function.first(), model->channelFunctionList(type).first());
        QCOMPARE(d.wiring.first(), model->wiringList(type).first());
        QCOMPARE(d.unit.first(), model->unitList(type).value(0));
        QCOMPARE(d.compensation, QStringLiteral("内部补偿"));
        QCOMPARE(d.coldJunction, QStringLiteral("0"));
        // Gain and alarm lists start empty.
        QVERIFY(d.gainM.isEmpty() && d.lowerAlarm.isEmpty());

        int shownRows = 0;
        setUp(storeChannels(2, &shownRows));
        // The editor shows all the model's channels because the stored M320 settings count as
        // absent.
        QCOMPARE(shownRows, model->maxChannels);
        const QList<ChannelConfigRecord> channels = storedSettings(k1586Serial);
        // The editor's save replaced the stored row instead of adding a second one.
        QCOMPARE(channels.size(), 1);
        QCOMPARE(channels.first().mode, QStringLiteral("1586A"));
        QCOMPARE(storedDevices().size(), 1);
        const DeviceRecord stored = storedDevices().first();
        QCOMPARE(stored.number, 1);
        // The device row follows the new model, so row and settings name the same one.
        QCOMPARE(stored.model, QStringLiteral("1586A"));
        QCOMPARE(cell(devices(), 0, 2), QStringLiteral("1586A"));
        QCOMPARE(settings.connectedDevices.size(), 1);
        QCOMPARE(settings.connectedDevices.first().model, QStringLiteral("1586A"));
        QVERIFY(page->loadDeviceChannelSettings(k1586Serial));

        // Deleting the device keeps its settings; registering it again finds them.
        TestSupport::MessageSeam seam;
        // The seam answers the deletion question as well as checking that it was asked.
        seam.expect(QStringLiteral("是否删除"), 0);
        QTest::mouseClick(w<QPushButton>("pushButton_Delete"), Qt::LeftButton);
        QVERIFY(seam.allSeen());
        QVERIFY(storedDevices().isEmpty());
        QVERIFY(settings.connectedDevices.isEmpty());
        // Deleting the device leaves its channel settings in the database.
        QVERIFY(page->loadDeviceChannelSettings(k1586Serial));
        setUp(storeChannels(2, &shownRows));
        // The editor opens with the two settings kept from before the deletion.
        QCOMPARE(shownRows, 2);
        QCOMPARE(storedDevices().size(), 1);
        // With the list empty again, the new device takes number 1.
        QCOMPARE(storedDevices().first().number, 1);
    }

    // A device enters the list of devices in use only while the indicator is
    // green: after a set-up, and when saved right after one; the indicator
    // turns red with every save.
    void devicesInUseFollowTheIndicator()
    {
        // A passing set-up puts the device in use.
        openPage(QStringLiteral("1586A"), QStringLiteral("tcp"));
        setUp(storeChannels(2));
        QCOMPARE(settings.connectedDevices.size(), 1);

        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("数据保存成功！"));
        QTest::mouseClick(w<QPushButton>("pushButton_Save"), Qt::LeftButton);
        QVERIFY(seam.allSeen());
        // A save right after a set-up keeps the device in use, even though the indicator turns
        // red.
        QCOMPARE(settings.connectedDevices.size(), 1);
        QCOMPARE(indicator()->text(), QStringLiteral("未连接"));

        // Below the model's minimum, and without settings for the serial number: nothing is written.
        w<QLineEdit>("lineEdit_Interval")->setText(QStringLiteral("0.01"));
        // Example of the check: 0.01 s is below the 0.2 s minimum for the set channels, so the
        // save is refused and nothing is written.
        seam.expect(QStringLiteral("设备未保存：扫描间隔 0.01 秒小于所设通道在此采集速率下的最小扫描间隔 0.2 秒。"
                                   "请把扫描间隔改为 0.2 秒或更长，再保存。"));
        QTest::mouseClick(w<QPushButton>("pushButton_Save"), Qt::LeftButton);
        // The interval is restored first so the next save fails only on the missing channel
        // settings.
        w<QLineEdit>("lineEdit_Interval")->setText(QStringLiteral("10"));
        w<QLineEdit>("lineEdit_SerialNumber")->setText(QStringLiteral("SN-unknown"));
        seam.expect(QStringLiteral("未设置通道信息！"));
        QTest::mouseClick(w<QPushButton>("pushButton_Save"), Qt::LeftButton);
        // Both expected messages must have appeared, and the last is a warning.
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().last().title, QStringLiteral("警告"));
        QCOMPARE(storedDevices().size(), 1);
        // Neither refused save changed the stored row, which keeps 10 seconds.
        QCOMPARE(storedDevices().first().scanInterval, 10.0);
        QCOMPARE(settings.connectedDevices.size(), 1);
    }

    // A set-up device edited and saved, or given other channel settings, stays
    // offered for a run and shown connected only while nothing a run uses
    // differs from its passed set-up. A failed set-up changes nothing else.
    void editedDeviceInUse_data()
    {
        // Each row names the edit made after a passing set-up and whether the device is still
        // offered for a run.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("interval"); // the scan interval set up with
        QTest::addColumn<bool>("newPage");     // edited on a new page, from the double-clicked row
        QTest::newRow("unchanged save") << "none" << true << "10" << false;
        // The table shows 6 significant digits; the editor takes all of them.
        QTest::newRow("unchanged save, new page, interval of 8 digits") << "none" << true << "1.2345678" << true;
        // Typing the shown "1.23457" changes the stored 1.2345678, so the device is no longer
        // offered.
        QTest::newRow("interval of 8 digits edited as shown") << "interval as shown" << false << "1.2345678" << true;
        // Any change to the port or interval takes the device out of use.
        QTest::newRow("port") << "port" << false << "10" << false;
        QTest::newRow("scan interval") << "interval" << false << "10" << false;
        // One channel instead of the two set up changes what a run uses; keeping two does not.
        QTest::newRow("channel settings, write fails") << "channels" << false << "10" << false;
        QTest::newRow("same channel settings, write fails") << "same channels" << true << "10" << false;
    }
    void editedDeviceInUse()
    {
        QFETCH(QString, edit);
        QFETCH(bool, offered);
        QFETCH(QString, interval);
        QFETCH(bool, newPage);
        openPage(QStringLiteral("1586A"), QStringLiteral("tcp"), interval);
        setUp(storeChannels(2));
        QCOMPARE(TestSupport::offeredForRun(settings, Acquisition::Edition::Lite), QStringList{"1_1586A"});
        // A fresh page loads the device from the double-clicked row and shows it connected because
        // it is still in use.
        if (newPage) {
            page.reset(new Lite::AcquisitionDevice);
            page->setSettings(&settings);
            page->tw_Acquisition_doubleClicked(0, 0);
            QCOMPARE(indicator()->text(), QStringLiteral("已连接"));
        }

        TestSupport::MessageSeam seam;
        // Both "channels" and "same channels" end with "channels"; they differ only in the count
        // kept.
        if (edit.endsWith(QLatin1String("channels"))) {
            const int count = edit == QLatin1String("channels") ? 1 : 2;
            TestSupport::serveDialog<Lite::ChannelConfigAdd>([&](Lite::ChannelConfigAdd *editor) {
                // Silence is set after the editor opens, so the settings are stored and then the
                // channel write fails.
                sim->setFaults(Sim::Faults::silence());
                storeChannels(count)(editor);
            });
            seam.expect(QStringLiteral("获取通道数据失败,请退出重试!"));
            clickTest();
            QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
            QTRY_VERIFY(!page->workerRunning());
            // The editor's settings stay stored even though the write failed.
            QCOMPARE(storedSettings(k1586Serial).first().channelCount, count);
        } else {
            if (edit == QLatin1String("port"))
                w<QLineEdit>("lineEdit_BaudRate")->setText(QStringLiteral("1"));
            if (edit == QLatin1String("interval"))
                w<QLineEdit>("lineEdit_Interval")->setText(QStringLiteral("30"));
            if (edit == QLatin1String("interval as shown")) {
                // The table shows six significant digits: 1.2345678 appears as "1.23457".
                QCOMPARE(cell(devices(), 0, 4), QStringLiteral("1.23457"));
                w<QLineEdit>("lineEdit_Interval")->setText(cell(devices(), 0, 4));
            }
            seam.expect(QStringLiteral("数据保存成功！"));
            QTest::mouseClick(w<QPushButton>("pushButton_Save"), Qt::LeftButton);
            QVERIFY(seam.allSeen());
        }
        // Every path ends with the indicator red, whether the device stays in use or not.
        QCOMPARE(indicator()->text(), QStringLiteral("未连接"));
        QCOMPARE(storedDevices().size(), 1);
        QCOMPARE(TestSupport::offeredForRun(settings, Acquisition::Edition::Lite), offered ? QStringList{"1_1586A"} : QStringList());
        QCOMPARE(cell(devices(), 0, 1), offered ? QStringLiteral("已连接") : QStringLiteral("未连接"));
        // While still offered, the device in use matches the stored row in port and interval.
        if (offered) {
            const DeviceRecord inUse = settings.connectedDevices.first();
            const DeviceRecord stored = storedDevices().first();
            QCOMPARE(inUse.portBaudRate, stored.portBaudRate);
            QCOMPARE(inUse.scanInterval, stored.scanInterval);
        }
        // An unchanged save keeps the full stored value, e.g. 1.2345678, not the rounded text.
        if (edit == QLatin1String("none"))
            QCOMPARE(storedDevices().first().scanInterval, interval.toDouble());
    }

    // Bad connection information is refused before the busy box opens; the
    // page stays usable and the next test with good information passes.
    void badConnectionInformationRecovers()
    {
        openPage(QStringLiteral("1586A"), QStringLiteral("tcp"));
        const QString port = w<QLineEdit>("lineEdit_BaudRate")->text();
        // An empty port is bad connection information.
        w<QLineEdit>("lineEdit_BaudRate")->clear();
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("连接信息错误！"));
        clickTest();
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QStringLiteral("警告"));
        QVERIFY(!page->findChild<QWaiting *>());
        QVERIFY(!page->workerRunning());
        QVERIFY(w<QPushButton>("pushButton_Test")->isEnabled());
        // The refusal comes before any request is sent to the simulator.
        QCOMPARE(sim->requestCount(), 0);

        // Restoring the port is enough for a normal set-up to pass on the same page.
        w<QLineEdit>("lineEdit_BaudRate")->setText(port);
        setUp(storeChannels(1));
        QCOMPARE(storedDevices().size(), 1);
        QCOMPARE(indicator()->text(), QStringLiteral("已连接"));
    }

    // A model without a driver disables the test and save; asking anyway is refused with a message.
    void modelWithoutDriverIsRefused()
    {
        DriverSource::setForTesting([](const QString &model) {
            // Only the 1586A gets a driver; release hands the created driver out as a raw pointer,
            // and every other model gets null.
            return model == QLatin1String("1586A") ? driver(model).release() : nullptr;
        });
        TestSupport::MessageSeam seam;
        // The page starts on the M320, so building it already shows the message.
        seam.expect(QStringLiteral("设备型号没有可用的驱动：M320"));
        page.reset(new Lite::AcquisitionDevice);
        page->setSettings(&settings);
        QVERIFY(seam.allSeen());
        QVERIFY(!page->driver());
        QVERIFY(!w<QPushButton>("pushButton_Test")->isEnabled());
        QVERIFY(!w<QPushButton>("pushButton_Save")->isEnabled());
        seam.expect(QStringLiteral("设备型号没有可用的驱动：M320"));
        // Calling the slot directly still refuses and starts no worker.
        page->pt_Test_clicked();
        QVERIFY(seam.allSeen());
        QVERIFY(!page->workerRunning());
        // Choosing a model that has a driver enables the test again.
        w<QComboBox>("comboBox_Mode")->setCurrentText(QStringLiteral("1586A"));
        QVERIFY(page->description());
        QVERIFY(w<QPushButton>("pushButton_Test")->isEnabled());
    }

    // An M320 set up, then the list of models offered narrowed to the 1586A
    // (as config.ini was delivered before): loaded again, the device shows
    // under its own model with a word that the model is not offered, and its
    // test sends nothing, neither the 1586A's commands nor the M320's.
    void deviceOfAModelNotOffered()
    {
        openPage(QStringLiteral("M320"), QStringLiteral("tcp"));
        setUp(storeChannels(2));
        QCOMPARE(storedDevices().size(), 1);
        // Narrowing the enabled models after the device was stored.
        enableModels({QStringLiteral("1586A")});
        page.reset(new Lite::AcquisitionDevice);
        page->setSettings(&settings);
        // Requests are cleared so the check below sees only what the new page sends.
        sim->clearRequests();

        TestSupport::MessageSeam seam;
        const QString told = QStringLiteral("设备型号 M320 不在可选的型号中");
        seam.expect(told);
        // Loading the row keeps the device's own model and serial and tells that the model is not
        // offered.
        page->tw_Acquisition_doubleClicked(0, 0);
        QVERIFY(seam.allSeen());
        QCOMPARE(w<QComboBox>("comboBox_Mode")->currentText(), QStringLiteral("M320"));
        QCOMPARE(w<QLineEdit>("lineEdit_SerialNumber")->text(), kM320Serial);
        QVERIFY(!w<QPushButton>("pushButton_Test")->isEnabled());
        seam.expect(told);
        // The slot refuses with the same message, creates no driver and sends no request.
        page->pt_Test_clicked();
        QVERIFY(seam.allSeen());
        QVERIFY(!page->workerRunning());
        QVERIFY(!page->driver());
        QCOMPARE(sim->requestCount(), 0);
        // Loading and refusing leave the stored row's model unchanged.
        QCOMPARE(storedDevices().first().model, QStringLiteral("M320"));
    }

    // A store that fails after a good set-up says so; the device is not put in use.
    void failedStoreIsReported()
    {
        openPage(QStringLiteral("M320"), QStringLiteral("tcp"));
        TestSupport::serveDialog<Lite::ChannelConfigAdd>(storeChannels(2));
        TestSupport::serveDialog<ParametersTemp>([](ParametersTemp *d) {
            // The trigger is created while the reading dialog is open, after the reading passed
            // and before the device is stored, so only the store fails.
            QSqlQuery q;
            QVERIFY(q.exec("CREATE TRIGGER refuse BEFORE INSERT ON AcquisitionDevice"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            d->close();
        });
        TestSupport::MessageSeam seam;
        seam.expect(QStringLiteral("数据保存失败！"));
        clickTest();
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 30000);
        QCOMPARE(seam.shown().first().title, QStringLiteral("警告"));
        // A failed store leaves no device stored and none in use.
        QVERIFY(storedDevices().isEmpty());
        QVERIFY(settings.connectedDevices.isEmpty());
    }

    // The page may go while its channel write runs (the program ends): the
    // worker finishes on its own and nothing reaches the deleted page.
    void pageGoesWhileTheChannelWriteRuns()
    {
        openPage(QStringLiteral("1586A"), QStringLiteral("tcp"));
        TestSupport::serveDialog<Lite::ChannelConfigAdd>([this](Lite::ChannelConfigAdd *editor) {
            // Silence after the editor leaves the channel write waiting for replies, so the worker
            // is still running when the page goes.
            sim->setFaults(Sim::Faults::silence());
            storeChannels(2)(editor);
        });
        clickTest();
        // "*RST" shows the channel write has started.
        QTRY_VERIFY_WITH_TIMEOUT(sim->requests().contains("*RST\r\n"), 30000);
        QVERIFY(page->workerRunning());
        {
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("设备测试中，请稍候！"));
            // The page refuses to close while its worker runs and says why.
            QVERIFY(!page->mayClose());
            QVERIFY(seam.allSeen());
        }
        page.reset();
        // Waits for the worker to finish on its own after its page is deleted.
        QVERIFY(DeviceWork::joinAll(30000));
        // The abandoned set-up stores no device.
        QVERIFY(storedDevices().isEmpty());
    }
};

DAQ_TEST_CLASS(TstLiteDevicePage)
#include "tst_litedevicepage.moc"
