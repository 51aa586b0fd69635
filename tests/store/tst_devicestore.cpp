/*
 * Checks the device and channel-setting store against a fresh default database in every slot: init
 * installs and opens it, and cleanup closes every connection, so each slot starts with empty
 * tables. The helpers build records with fixed values and read raw rows back through plain
 * queries. Each test can then compare three things: what the store functions wrote, what their
 * readers return, and the statements they log through LogCapture. Device tests cover number
 * allocation and a save race between two processes. Channel-setting tests cover comma-joined
 * lists, coefficient-only updates and whole-row replacement inside one transaction.
 */
#include "fixtures.h"
#include "logcapture.h"
#include "testregistry.h"

#include "store/database.h"
#include "store/devicestore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// Runs the statement on the default connection and returns the first row as texts, one per column.
// A failed statement or an empty result gives an empty list, so value(0) then yields an empty
// string instead of failing.
QStringList storedRow(const QString &sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return {};
    QStringList row;
    for (int i = 0; i < q.record().count(); ++i)
        row << q.value(i).toString();
    return row;
}

// Builds a device with fixed settings where only the serial number and scan interval vary. Number
// 3 is the value the row comparisons below expect.
DeviceRecord device(const QString &serial, double interval)
{
    DeviceRecord d;
    d.number = 3;
    d.model = "M310-NTC-V1";
    d.serialNumber = serial;
    d.scanInterval = interval;
    d.scanRate = "快速";
    d.channelConfig = "cfg";
    d.signalMode = "网络";
    d.ipCom = "127.0.0.1";
    d.portBaudRate = "502";
    return d;
}

// Builds a channel setting with one entry per channel in every list. Lower alarms are on for even
// indexes and upper alarms for odd ones, so with 3 channels the switches are true,false,true and
// false,true,false. The a_c0, a4_c5 and b4_c6 entries are empty, which exercises empty entries
// between separators.
ChannelConfigRecord config(const QString &name, int channels)
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = "2024-05-01 10:00:00";
    c.mode = "M450";
    c.channelCount = channels;
    for (int i = 0; i < channels; ++i) {
        const QString n = QString::number(i + 1);
        c.channelNo << n;
        c.label << "T" + n;
        c.type << "热电偶";
        c.function << "K";
        c.wiring << "二线制";
        c.gainM << "1";
        c.offsetB << "0";
        c.a_c0 << "" ;
        c.b_c1 << "0.1";
        c.c_c2 << "0.2";
        c.d_c3 << "0.3";
        c.r0_c4 << "100";
        c.a4_c5 << "";
        c.b4_c6 << "";
        c.unit << "℃";
        c.lowerAlarmOn << (i % 2 == 0);
        c.lowerAlarm << "-10";
        c.upperAlarmOn << (i % 2 == 1);
        c.upperAlarm << "150.5";
    }
    c.compensation = "内部补偿";
    c.coldJunction = "0";
    return c;
}

// Compares every field separately so a failure names the field. A failing QCOMPARE returns from
// this helper, not from the calling slot.
void compare(const ChannelConfigRecord &a, const ChannelConfigRecord &b)
{
    QCOMPARE(a.name, b.name);
    QCOMPARE(a.createTime, b.createTime);
    QCOMPARE(a.mode, b.mode);
    QCOMPARE(a.reserved, b.reserved);
    QCOMPARE(a.channelCount, b.channelCount);
    QCOMPARE(a.channelNo, b.channelNo);
    QCOMPARE(a.label, b.label);
    QCOMPARE(a.type, b.type);
    QCOMPARE(a.function, b.function);
    QCOMPARE(a.wiring, b.wiring);
    QCOMPARE(a.gainM, b.gainM);
    QCOMPARE(a.offsetB, b.offsetB);
    QCOMPARE(a.a_c0, b.a_c0);
    QCOMPARE(a.b_c1, b.b_c1);
    QCOMPARE(a.c_c2, b.c_c2);
    QCOMPARE(a.d_c3, b.d_c3);
    QCOMPARE(a.r0_c4, b.r0_c4);
    QCOMPARE(a.a4_c5, b.a4_c5);
    QCOMPARE(a.b4_c6, b.b4_c6);
    QCOMPARE(a.unit, b.unit);
    QCOMPARE(a.compensation, b.compensation);
    QCOMPARE(a.coldJunction, b.coldJunction);
    QCOMPARE(a.lowerAlarmOn, b.lowerAlarmOn);
    QCOMPARE(a.lowerAlarm, b.lowerAlarm);
    QCOMPARE(a.upperAlarmOn, b.upperAlarmOn);
    QCOMPARE(a.upperAlarm, b.upperAlarm);
}
} // namespace

class TstDeviceStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // Each row gives the interval, the exact text expected in the ScanInterval column and the
    // value read back. The text is the shortest one that reads back as the same double. For
    // example, 0.1 + 0.2 is not 0.3 in binary, so all seventeen digits are needed, while 1e6 is
    // written in exponent form as 1e+06 and 1234567 in plain digits.
    void scanIntervalText_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("readBack");
        QTest::newRow("0.5") << 0.5 << "0.5" << 0.5;
        QTest::newRow("2.5") << 2.5 << "2.5" << 2.5;
        QTest::newRow("60") << 60.0 << "60" << 60.0;
        QTest::newRow("million") << 1e6 << "1e+06" << 1e6;
        // More digits than six are kept: a device saved again unchanged keeps its interval.
        QTest::newRow("eight digits") << 1.2345678 << "1.2345678" << 1.2345678;
        QTest::newRow("large") << 1234567.0 << "1234567" << 1234567.0;
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004" << 0.1 + 0.2;
    }
    void scanIntervalText()
    {
        QFETCH(double, interval);
        QFETCH(QString, text);
        QFETCH(double, readBack);
        // Each data row starts from an empty table, so the single stored row is the one inserted
        // here.
        QVERIFY(insertAcquisitionDevice(device("SN1", interval)));
        QCOMPARE(storedRow("select ScanInterval from AcquisitionDevice").value(0), text);
        QList<DeviceRecord> out;
        QVERIFY(selectAcquisitionDevices(out, ""));
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().scanInterval, readBack);
    }

    void deviceRoundTripAndLog()
    {
        LogCapture log;
        const DeviceRecord d = device("SN-A", 2.5);
        QVERIFY(insertAcquisitionDevice(d));
        // A serial number holding a single quote must be accepted and read back unchanged.
        QVERIFY(insertAcquisitionDevice(device("O'Brien", 1)));
        QCOMPARE(storedRow("select * from AcquisitionDevice"),
                 (QStringList{"3", "M310-NTC-V1", "SN-A", "2.5", "快速", "cfg", "网络", "127.0.0.1", "502"}));
        // The log line shows the values inlined in quotes, in column order, with the interval as
        // its stored text.
        QCOMPARE(log.lines().value(0),
                 QString("添加采集设备： \"insert into AcquisitionDevice values ( '3','M310-NTC-V1','SN-A','2.5','快速',"
                         "'cfg','网络','127.0.0.1','502')\""));

        QList<DeviceRecord> out;
        QVERIFY(selectAcquisitionDevices(out, ""));
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0).number, 3);
        QCOMPARE(out.at(0).model, d.model);
        QCOMPARE(out.at(0).serialNumber, d.serialNumber);
        QCOMPARE(out.at(0).scanRate, d.scanRate);
        QCOMPARE(out.at(0).channelConfig, d.channelConfig);
        QCOMPARE(out.at(0).signalMode, d.signalMode);
        QCOMPARE(out.at(0).ipCom, d.ipCom);
        QCOMPARE(out.at(0).portBaudRate, d.portBaudRate);
        QCOMPARE(out.at(1).serialNumber, QString("O'Brien")); // a quote is data, not SQL
        // The filter is matched against the device number. Both devices have number 3, so "3"
        // selects both, and out is refilled rather than appended to.
        QVERIFY(selectAcquisitionDevices(out, "3"));
        QCOMPARE(out.size(), 2);
        // A filter holding SQL text is taken as one value that equals no number, so nothing is
        // returned rather than every row.
        QVERIFY(selectAcquisitionDevices(out, "3 or 1=1; --"));
        QCOMPARE(out.size(), 0);

        // Update changes all but number, model and serial number.
        DeviceRecord changed = device("SN-A", 10);
        // Number and model are changed as well, so the check below can show that the update leaves
        // them as stored.
        changed.number = 99;
        changed.model = "K90";
        changed.scanRate = "慢速";
        changed.signalMode = "串口";
        changed.ipCom = "/dev/ttyUSB0";
        changed.portBaudRate = "9600";
        log.clear();
        QVERIFY(updateAcquisitionDevice(changed));
        QCOMPARE(storedRow("select * from AcquisitionDevice where SerialNumber = 'SN-A'"),
                 (QStringList{"3", "M310-NTC-V1", "SN-A", "10", "慢速", "cfg", "串口", "/dev/ttyUSB0", "9600"}));
        QCOMPARE(log.lines().value(0),
                 QString("修改采集设备： \"UPDATE AcquisitionDevice SET ScanInterval = '10', ScanRate = '慢速', "
                         "ChannelConfig = 'cfg', SignalMode = '串口', IP_COM = '/dev/ttyUSB0', Port_BaudRate = '9600' "
                         "WHERE SerialNumber = 'SN-A'\""));
        QVERIFY(updateAcquisitionDevice(device("unknown", 1))); // no row: true, nothing changes
        QCOMPARE(storedRow("select count(*) from AcquisitionDevice").value(0), QString("2"));

        log.clear();
        QVERIFY(deleteAcquisitionDevice("SN-A"));
        // The delete logs exactly one line; the whole list is compared.
        QCOMPARE(log.lines(),
                 QStringList{"删除采集设备： \"delete from AcquisitionDevice where SerialNumber = 'SN-A'\""});
        QVERIFY(selectAcquisitionDevices(out, ""));
        QCOMPARE(out.size(), 1);
    }

    // A save in one write transaction: a new serial number is added with the
    // number after the largest stored (not after the last row), a stored one
    // has its row changed and keeps its number, and one stored under another
    // model is refused unless the model is written too.
    void saveAllocatesOrChanges_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("modelToo");
        QTest::addColumn<int>("result"); // DeviceSave
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("rows"); // serial:number:model:interval, in row order
        // Rows A (number 7) and B (number 2) are stored before each case. B is the last row, yet a
        // new serial number gets 7 + 1 = 8, taken from the largest number.
        const auto kept = QStringList{"A:7:M310-NTC-V1:2.5", "B:2:K90:2.5"};
        QTest::newRow("new serial number") << "C" << "M310-NTC-V1" << false << int(DeviceSave::Added) << 8
                                           << (kept + QStringList{"C:8:M310-NTC-V1:60"});
        QTest::newRow("stored serial number") << "B" << "K90" << false << int(DeviceSave::Changed) << 2
                                              << QStringList{"A:7:M310-NTC-V1:2.5", "B:2:K90:60"};
        // B is stored as K90, so saving it as M310-NTC-V1 with KeepModel is refused and nothing
        // changes. The stored model is handed back in the record, as checked below.
        QTest::newRow("stored under another model") << "B" << "M310-NTC-V1" << false << int(DeviceSave::OtherModel)
                                                    << 0 << kept;
        QTest::newRow("another model written too") << "B" << "M310-NTC-V1" << true << int(DeviceSave::Changed) << 2
                                                   << QStringList{"A:7:M310-NTC-V1:2.5", "B:2:M310-NTC-V1:60"};
    }
    void saveAllocatesOrChanges()
    {
        QFETCH(QString, serial);
        QFETCH(QString, model);
        QFETCH(bool, modelToo);
        QFETCH(int, result);
        QFETCH(int, number);
        QFETCH(QStringList, rows);
        DeviceRecord a = device("A", 2.5);
        a.number = 7;
        DeviceRecord b = device("B", 2.5);
        b.number = 2;
        b.model = "K90";
        QVERIFY(insertAcquisitionDevice(a) && insertAcquisitionDevice(b));

        // The record's number 0 is not used. On Added or Changed the store writes the number it
        // chose back into d, which is checked below.
        DeviceRecord d = device(serial, 60);
        d.number = 0;
        d.model = model;
        QCOMPARE(int(saveAcquisitionDevice(d, modelToo ? DeviceUpdate::ModelToo : DeviceUpdate::KeepModel)), result);
        if (result == int(DeviceSave::OtherModel))
            QCOMPARE(d.model, QString("K90"));
        else
            QCOMPARE(d.number, number);
        QList<DeviceRecord> out;
        QVERIFY(selectAcquisitionDevices(out, ""));
        QStringList stored;
        for (const DeviceRecord &r : out)
            stored << QString("%1:%2:%3:%4").arg(r.serialNumber).arg(r.number).arg(r.model).arg(r.scanInterval);
        QCOMPARE(stored, rows);
    }

    // Two programs saving the same new devices at once, each on its own
    // connection: every serial number is stored once, with a number of its
    // own, and both programs are told the same number for it.
    void twoProgramsSavingAtOnce()
    {
        const int count = 40;
        // The default connection is closed first, and the database is installed in a temporary
        // directory that both children are given by path.
        TestSupport::closeAllConnections();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TestSupport::installDatabase(dir.path());
        const QString start = dir.filePath("start");
        // Both children get the directory, the argument R, the count and the path of the start
        // file. That file is created only after both have started, so their saves overlap.
        QProcess children[2];
        for (QProcess &child : children) {
            child.start(QCoreApplication::applicationDirPath() + "/devicesave_child",
                        {dir.path(), "R", QString::number(count), start});
            QVERIFY(child.waitForStarted(10000));
        }
        QFile go(start);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QStringList told[2]; // "serial number", in the order saved
        for (int c = 0; c < 2; ++c) {
            QVERIFY(children[c].waitForFinished(60000));
            QCOMPARE(children[c].exitCode(), 0);
            // Output is split on newlines with empty lines dropped, and each child must report
            // count lines with no refused save among them.
            told[c] = QString::fromUtf8(children[c].readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(told[c].size(), count);
            QCOMPARE(told[c].filter(" failed"), QStringList());
        }
        // Identical lists mean that whichever child added a serial number, the other child was
        // told the same number on its own save.
        QCOMPARE(told[0], told[1]);

        QVERIFY(Database::openDefault());
        QList<DeviceRecord> out;
        QVERIFY(selectAcquisitionDevices(out, ""));
        QSet<QString> serials;
        QSet<int> numbers;
        for (const DeviceRecord &d : out) {
            serials.insert(d.serialNumber);
            numbers.insert(d.number);
            QVERIFY(told[0].contains(d.serialNumber + ' ' + QString::number(d.number)));
        }
        QCOMPARE(out.size(), count);
        QCOMPARE(serials.size(), count);
        QCOMPARE(numbers.size(), count);
        // There are count distinct numbers and the largest equals count, so the race used no
        // number beyond what count devices need.
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), count);
    }

    void configRoundTrip()
    {
        LogCapture log;
        const ChannelConfigRecord c = config("cfg1", 3);
        QVERIFY(insertChannelConfig(c));
        // Only the start of the log line is checked; the rest inlines all 26 column values.
        QVERIFY(log.lines().value(0).startsWith("添加通道配置： \"insert into ChannelConfig values ( 'cfg1',"));
        const QStringList row = storedRow("select * from ChannelConfig");
        // Index 4 is the channel count and 5 the channel numbers joined with commas. Index 12 is
        // the a_c0 list, whose three empty entries leave two commas. Indexes 22 and 24 are the
        // lower and upper alarm switches, written as true/false words.
        QCOMPARE(row.size(), 26);
        QCOMPARE(row.at(4), QString("3"));
        QCOMPARE(row.at(5), QString("1,2,3"));
        QCOMPARE(row.at(12), QString(",,"));
        QCOMPARE(row.at(22), QString("true,false,true"));
        QCOMPARE(row.at(24), QString("false,true,false"));

        QList<ChannelConfigRecord> out;
        QVERIFY(selectChannelConfigs(out, "cfg1"));
        QCOMPARE(out.size(), 1);
        compare(out.first(), c);
        // A name with no row still succeeds, and out is emptied.
        QVERIFY(selectChannelConfigs(out, "nope"));
        QVERIFY(out.isEmpty());

        // No channels: one empty entry per list and one false per switch list.
        ChannelConfigRecord empty = config("empty", 0);
        empty.mode = "空";
        QVERIFY(insertChannelConfig(empty));
        QVERIFY(selectChannelConfigsByMode(out, "空"));
        QCOMPARE(out.size(), 1);
        // Reading back splits the empty text into one empty entry, so a setting with no channels
        // returns single-entry lists, not empty ones.
        QCOMPARE(out.first().channelNo, QStringList{""});
        QCOMPARE(out.first().unit, QStringList{""});
        QCOMPARE(out.first().lowerAlarmOn, QList<bool>{false});
        QVERIFY(selectChannelConfigsByMode(out, "M450"));
        QCOMPARE(out.size(), 1);
        // Unlike selectChannelConfigs, where an empty name returns every row, an empty mode finds
        // nothing here.
        QVERIFY(selectChannelConfigsByMode(out, ""));
        QVERIFY(out.isEmpty());
        QVERIFY(selectChannelConfigs(out, ""));
        QCOMPARE(out.size(), 2);

        log.clear();
        QVERIFY(deleteChannelConfig("cfg1"));
        QCOMPARE(log.lines(), QStringList{"删除通道配置： \"delete from ChannelConfig where Name = 'cfg1'\""});
        QVERIFY(selectChannelConfigs(out, ""));
        QCOMPARE(out.size(), 1);
    }

    void coefficientUpdateKeepsTheRest()
    {
        const ChannelConfigRecord c = config("cfg", 2);
        QVERIFY(insertChannelConfig(c));
        ChannelConfigRecord fitted = c;
        // Three coefficient lists change. The other coefficient lists keep c's values and are
        // written back as they are, as the logged statement shows.
        fitted.gainM = QStringList{"1.01", "0.99"};
        fitted.offsetB = QStringList{"-0.2", "0.3"};
        fitted.b4_c6 = QStringList{"7", "8"};
        // Fields outside the coefficients are not written.
        fitted.createTime = "changed";
        fitted.unit = QStringList{"V", "V"};
        fitted.upperAlarmOn = QList<bool>{true, true};
        LogCapture log;
        QVERIFY(updateChannelCoefficients(fitted));
        // The statement names only the nine coefficient columns. The two-channel a_c0 and a4_c5
        // lists, whose entries are empty, are written as a single comma.
        QCOMPARE(log.lines().value(0),
                 QString("修改通道配置： \"UPDATE ChannelConfig SET [MX+B_M] = '1.01,0.99', [MX+B_B] = '-0.2,0.3', "
                         "A_C0 = ',', B_C1 = '0.1,0.1', C_C2 = '0.2,0.2', D_C3 = '0.3,0.3', R0_C4 = '100,100', "
                         "A4_C5 = ',', B4_C6 = '7,8' WHERE Name = 'cfg'\""));
        QList<ChannelConfigRecord> out;
        QVERIFY(selectChannelConfigs(out, "cfg"));
        // Only the three changed coefficient lists differ from the inserted record; createTime,
        // unit and upperAlarmOn keep their stored values.
        ChannelConfigRecord expected = c;
        expected.gainM = fitted.gainM;
        expected.offsetB = fitted.offsetB;
        expected.b4_c6 = fitted.b4_c6;
        compare(out.value(0), expected);

        // Coefficients for a different number of channels would break the row.
        // An update refused, by these checks or by the database, is not logged
        // as made.
        log.clear();
        ChannelConfigRecord wrong = c;
        // Three entries for a row that has two channels.
        wrong.gainM = QStringList{"1", "1", "1"};
        QVERIFY(!updateChannelCoefficients(wrong));
        ChannelConfigRecord comma = fitted;
        // This entry holds the separator, so two entries would read back as three.
        comma.a_c0 = QStringList{"1,5", "0"};
        QVERIFY(!updateChannelCoefficients(comma));
        QSqlQuery trigger;
        // The trigger aborts every update of the table, so the third call passes both checks and
        // still fails.
        QVERIFY(trigger.exec("create trigger refuse before update on ChannelConfig begin select raise(abort, 'no'); end"));
        QVERIFY(!updateChannelCoefficients(fitted));
        // None of the three refusals leaves an update line in the log.
        QCOMPARE(log.lines().filter("修改通道配置：").join('\n'), QString());
        QVERIFY(selectChannelConfigs(out, "cfg"));
        compare(out.value(0), expected);
    }

    // An entry holding the separator, or lists of different lengths, would
    // shift every later value of the row: refused on write, skipped on read.
    void listSeparatorAndLengths()
    {
        ChannelConfigRecord comma = config("comma", 2);
        // One label holds a comma, so the joined text would split into three labels.
        comma.label[1] = "T2,outlet";
        LogCapture log;
        QVERIFY(!insertChannelConfig(comma));
        ChannelConfigRecord shortList = config("short", 2);
        shortList.upperAlarmOn.removeLast();
        QVERIFY(!insertChannelConfig(shortList));
        // Both refusals happen before anything is written.
        QCOMPARE(storedRow("select count(*) from ChannelConfig").value(0), QString("0"));

        QVERIFY(insertChannelConfig(config("good", 2)));
        QSqlQuery q;
        // Writes three labels into a two-channel row directly, which the reader must detect.
        QVERIFY(q.exec("update ChannelConfig set ChannelLabel = 'a,b,c' where Name = 'good'"));
        QVERIFY(insertChannelConfig(config("fine", 1)));
        log.clear();
        QList<ChannelConfigRecord> out;
        // The corrupt row is left out and the good one returned. A corruption line is logged, and
        // the call still succeeds.
        QVERIFY(selectChannelConfigs(out, ""));
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().name, QString("fine"));
        QVERIFY(log.lines().join('\n').contains("ChannelConfig行数据损坏"));
    }

    // A device's settings are replaced as a whole: every row of the name goes,
    // the new one comes, and a failure on the way keeps what was stored.
    void replaceIsOneTransaction()
    {
        QVERIFY(insertChannelConfig(config("SN-1", 2)));
        // Two rows share the name, and replace must remove both.
        QVERIFY(insertChannelConfig(config("SN-1", 3)));
        QVERIFY(insertChannelConfig(config("other", 1)));
        QVERIFY(replaceChannelConfig(config("SN-1", 4)));
        QList<ChannelConfigRecord> out;
        QVERIFY(selectChannelConfigs(out, "SN-1"));
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().channelCount, 4);

        // Refused before the insert (a label holding the separator), and refused
        // by the database after the delete: the row stays as it was.
        ChannelConfigRecord comma = config("SN-1", 1);
        comma.label[0] = "a,b";
        LogCapture log;
        QVERIFY(!replaceChannelConfig(comma));
        QSqlQuery q;
        // A trigger now aborts every insert. The replace therefore fails after its delete has run,
        // and that delete must be undone with it.
        QVERIFY(q.exec("create trigger refuse before insert on ChannelConfig begin select raise(abort, 'full'); end"));
        QVERIFY(!replaceChannelConfig(config("SN-1", 2)));
        QVERIFY(selectChannelConfigs(out, "SN-1"));
        QCOMPARE(out.size(), 1);
        // The stored setting is still the four-channel one, and the other name was never touched.
        compare(out.first(), config("SN-1", 4));
        QVERIFY(selectChannelConfigs(out, "other"));
        QCOMPARE(out.size(), 1);
    }

    void closedDatabaseFailsAndLogs()
    {
        // Each list starts with one entry, so the test can show that a failed read leaves it
        // untouched.
        QList<DeviceRecord> devices{device("keep", 1)};
        QList<ChannelConfigRecord> configs{config("keep", 1)};
        Database::closeDefault();
        LogCapture log;
        QVERIFY(!insertAcquisitionDevice(device("x", 1)));
        QVERIFY(!selectAcquisitionDevices(devices, ""));
        QVERIFY(!selectChannelConfigs(configs, ""));
        QVERIFY(!selectChannelConfigsByMode(configs, "M450"));
        QCOMPARE(devices.size(), 1);
        QCOMPARE(configs.size(), 1);
        // Each failed read logs one line containing this word; the failed insert adds no such
        // line.
        QCOMPARE(log.lines().filter("失败"), (QStringList{"查询AcquisitionDevice失败！", "查询ChannelConfig失败！",
                                                         "查询ChannelConfig失败！"}));
    }
};

DAQ_TEST_CLASS(TstDeviceStore)
#include "tst_devicestore.moc"
