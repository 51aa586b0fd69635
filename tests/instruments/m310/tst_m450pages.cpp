/*
 * Tests the M450 through the device page and the channel editor against a simulated M450 module.
 * Each test starts from a fresh database with only the M450 model enabled, dataAccuracy 2, a new
 * module behind a new Simulator, and all Timing waits scaled to 5 percent. deviceTest stores a
 * two-channel configuration, opens the page over each transport, runs the device test, and checks
 * two things: the readings shown and the exact command sequence the module received.
 * editorConfigurationReachesTheInstrument builds a configuration through ChannelConfigNew and
 * ChannelConfigAdd as a user would, then checks that the settings reach the instrument.
 */
#include "m310textpagerig.h"
#include "m450sim.h"
#include "messageseam.h"
#include "setuptesthelpers.h"
#include "testregistry.h"

#include "setup/channelconfigadd.h"
#include "setup/channelconfignew.h"
#include "store/timing.h"
#include "store/utilities.h"

using namespace M310TextTest;

namespace {

// After a device test, the stored device's serialNumber must equal this whole string.
const QString kIdentity = QStringLiteral("M450,SN45020240501,V1.3");

// A user picks `text` in a cell of the channel editor's table.
void chooseInCell(QTableWidget *table, int row, int column, const QString &text)
{
    // The double-click opens the cell's editor, which is found by its object name rather than by
    // position.
    SetupTest::doubleClickCell(table, row, column);
    QComboBox *box = table->findChild<QComboBox *>(QStringLiteral("comboBox_CellEditor"));
    // QVERIFY here returns only from this helper, so the calling test records the failure and goes
    // on.
    QVERIFY(box);
    box->setCurrentText(text);
    // Clicking a cell in another column moves the current cell away, so the combo box editor
    // closes and its choice stays in the table.
    SetupTest::clickCell(table, row, ChannelConfigAdd::ColIndex);
}

} // namespace

// The M450 registered and tested by a user on the device page, and a
// configuration made in the channel editor reaching the instrument.
class TstM450Pages : public QObject, SetupTest::DevicePageTest
{
    Q_OBJECT

    std::shared_ptr<M310Sim::M450Module> instrument;

    // Both tests call this before runDeviceTest so that the page talks to the simulated module as
    // an M450.
    void testDevice(const QString &transport)
    {
        QVERIFY(openPage(transport));
        child<QComboBox>(page.get(), "comboBox_Mode")->setCurrentText(QStringLiteral("M450"));
    }

private slots:
    // Every wait in the driver shrinks to 5 percent; cleanupTestCase puts the scale back to 1.0 so
    // that later test classes see full timing.
    void initTestCase() { Timing::setScale(0.05); }
    void cleanupTestCase() { Timing::setScale(1.0); }
    void init()
    {
        // Each test gets an empty database, so storedDevices() starts at zero and the count of 1
        // checked later comes from this test alone.
        QVERIFY(SetupTest::freshDatabase());
        SetupTest::enableModels({QStringLiteral("M450")});
        settings = SettingsRecord();
        // Two decimals: the module's "21.5" is shown as "CH101=21.50℃".
        settings.dataAccuracy = 2;
        // A new module per test means no setting written by one test is seen by the next.
        instrument = std::make_shared<M310Sim::M450Module>();
        sim.reset(new Sim::Simulator(instrument));
    }
    void cleanup()
    {
        // The page is closed before the connections, so no page is left holding a link that
        // closeAllConnections ends.
        closePage();
        TestSupport::closeAllConnections();
    }

    // The table check's texts are the M450's own, translated like the family's.
    void userTextsInEnglish()
    {
        // With the English translation loaded, the M450 and M310-HT drivers must give the same
        // texts for an empty table and for channel 101 with a type they do not accept.
        SetupTest::English english;
        QVERIFY(english.loaded());
        for (const char *model : {"M450", "M310-HT"}) {
            const auto d = SetupTest::driver(model);
            QString error;
            QVERIFY(!d->validateChannels({}, error));
            QCOMPARE(error, QStringLiteral("No channels configured!"));
            ChannelRecord row;
            row.channelNo = QStringLiteral("101");
            row.type = QStringLiteral("空");
            QVERIFY(!d->validateChannels({row}, error));
            QCOMPARE(error, QStringLiteral("101: wrong type!"));
        }
    }

    // One row per transport; deviceTest fetches it as the "transport" column.
    void deviceTest_data() { TransportTest::addRows(); }
    void deviceTest()
    {
        QFETCH(QString, transport);
        // Channel 101 is a K thermocouple, two-wire, in ℃; channel 102 is an ITS90 platinum
        // resistance, four-wire, in Ω; both have a fixed cold junction at 25. The command values
        // below follow this order.
        QVERIFY(insertChannelConfig(config("M450",
                                           {{"101", "热电偶", "K", "二线制", "℃"}, {"102", "铂电阻", "ITS90", "四线制", "Ω"}},
                                           QStringLiteral("固定冷端"), QStringLiteral("25"))));
        // The values are taken in channel order: 21.5 becomes CH101 and 110.25 becomes CH102, each
        // with its channel's unit.
        instrument->setReadingLine("21.5,110.25");
        testDevice(transport);
        const QStringList rows = runDeviceTest();
        // The worker has already finished when runDeviceTest returns; the device record may come
        // later, which is why the next check polls with QTRY_COMPARE.
        QVERIFY(!page->workerRunning());
        QCOMPARE(rows, (QStringList{"CH101=21.50℃", "CH102=110.25Ω"}));
        QTRY_COMPARE(storedDevices().size(), 1);
        QCOMPARE(storedDevices().first().model, QStringLiteral("M450"));
        QCOMPARE(storedDevices().first().serialNumber, kIdentity);
        QCOMPARE(child<QPushButton>(page.get(), "pushButton_Connect")->text(), QStringLiteral("已连接"));

        // Locked, identity, clock, the table, one reading, unlocked.
        const QStringList requests = requestTexts(*sim);
        // The key lock comes first and the identity query second, before anything is changed.
        QCOMPARE(requests.mid(0, 2), (QStringList{"SYST:KLOC 1", "*IDN?"}));
        // The date depends on the current clock, so only the command is checked.
        QVERIFY(requests.at(2).startsWith(QStringLiteral("SYST:DATE ")));
        // Each multi-channel command lists one value per channel for (@1,2), channel 101 first;
        // TEMP:TC:COLD 25,25 carries the one cold junction to both, and TEMP:TC:TYPE goes to @1
        // alone, the only thermocouple.
        QCOMPARE(requests.mid(3), (QStringList{"*RST",
                                               "RATE FAST",
                                               "CALC:SCAL:GAIN 1,1,(@1,2)",
                                               "CALC:SCAL:OFFS 0,0,(@1,2)",
                                               "TEMP:VOLT 0,1,(@1,2)",
                                               "TEMP:TYPE 2,0,(@1,2)",
                                               "TEMP:RTD:TYPE 0,2,(@1,2)",
                                               "WIRE 2,4,(@1,2)",
                                               "TEMP:TC:COLDTYPE 1,1,(@1,2)",
                                               "TEMP:TC:COLD 25,25,(@1,2)",
                                               "TEMP:TC:TYPE 3,(@1)",
                                               "ROUT:CHAN:STAT 1,1,(@1,2)",
                                               "DATA:OFFS?",
                                               "SYST:KLOC 0"}));
        // A device test leaves the instrument's keys unlocked and the driver's link closed.
        QVERIFY(!instrument->keysLocked());
        QVERIFY(!page->driver()->isOpen());
    }

    // The user makes an M450 configuration with a fixed cold junction of 25 ℃
    // and a type K thermocouple, then tests the device with it: the
    // instrument holds the cold junction and the thermocouple type.
    void editorConfigurationReachesTheInstrument()
    {
        ChannelConfigNew dialog;
        dialog.show();
        child<QLineEdit>(&dialog, "lineEdit_Name")->setText(QStringLiteral("oven"));
        // Number 2 gives the two rows that the stored type and function lists show later.
        child<QLineEdit>(&dialog, "lineEdit_Number")->setText(QStringLiteral("2"));
        child<QComboBox>(&dialog, "comboBox_Mode")->setCurrentText(QStringLiteral("M450"));
        QComboBox *way = child<QComboBox>(&dialog, "comboBox_Way");
        // Entry 0 is the other compensation and entry 1 the fixed cold junction, so one Down key
        // press picks entry 1 the way a user would.
        QCOMPARE(way->count(), 2);
        QCOMPARE(way->itemText(1), toDisplay(QStringLiteral("固定冷端")));
        way->setFocus();
        QTest::keyClick(way, Qt::Key_Down); // the user picks the fixed cold junction
        QLineEdit *temperature = child<QLineEdit>(&dialog, "lineEdit_Temp");
        // The temperature field is only checked after the fixed cold junction is picked.
        QVERIFY(temperature->isEnabled());
        temperature->setText(QStringLiteral("25"));

        // The handler is set up before the Next click that opens the ChannelConfigAdd dialog, and
        // it fills that dialog while it is shown.
        TestSupport::serveDialog<ChannelConfigAdd>([](ChannelConfigAdd *add) {
            QTableWidget *table = child<QTableWidget>(add, "tableWidget_List");
            // Only row 0 is edited; row 1 keeps the editor's defaults, which the stored lists show
            // as 铂电阻 with ITS90.
            chooseInCell(table, 0, ChannelConfigAdd::ColType, toDisplay(QStringLiteral("热电偶")));
            chooseInCell(table, 0, ChannelConfigAdd::ColFunction, QStringLiteral("K"));
            QTest::mouseClick(child<QPushButton>(add, "pushButton_Save"), Qt::LeftButton);
        });
        {
            // The seam takes the success message instead of showing a box; allSeen is checked
            // inside this scope, while the seam still exists.
            TestSupport::MessageSeam seam;
            seam.expect(QStringLiteral("添加成功！"));
            QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_Next"), Qt::LeftButton);
            QVERIFY(seam.allSeen());
        }
        QList<ChannelConfigRecord> stored;
        // The configuration is looked up by the name typed into lineEdit_Name.
        QVERIFY(selectChannelConfigs(stored, QStringLiteral("oven")));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().compensation, QStringLiteral("固定冷端"));
        QCOMPARE(stored.first().coldJunction, QStringLiteral("25"));
        QCOMPARE(stored.first().type, (QStringList{"热电偶", "铂电阻"}));
        QCOMPARE(stored.first().function, (QStringList{"K", "ITS90"}));

        testDevice(QStringLiteral("tcp"));
        // Two readings, one per configured channel.
        QCOMPARE(runDeviceTest().size(), 2);
        QTRY_COMPARE(storedDevices().size(), 1);
        for (int n : {1, 2}) {
            // The cold junction type and temperature go to both channels, as in deviceTest's
            // (@1,2) commands.
            QCOMPARE(instrument->setting("TEMP:TC:COLDTYPE", n), QByteArray("1"));
            QCOMPARE(instrument->setting("TEMP:TC:COLD", n), QByteArray("25"));
        }
        // Only channel 1 is a thermocouple; its values match what deviceTest sends for its K
        // thermocouple on @1.
        QCOMPARE(instrument->setting("TEMP:TYPE", 1), QByteArray("2"));
        QCOMPARE(instrument->setting("TEMP:TC:TYPE", 1), QByteArray("3"));
    }
};

DAQ_TEST_CLASS(TstM450Pages)
#include "tst_m450pages.moc"
