/*
 * Checks the calibration store against a database file installed before each test: creating the
 * key table and the history table, reading and writing keys as text, inserting history rows with
 * their log line, and storing empty values as text rather than NULL. Several tests close the
 * default connection midway to show that a failed query reports failure without touching its
 * output.
 */
#include "fixtures.h"
#include "logcapture.h"
#include "testregistry.h"

#include "store/calibrationstore.h"
#include "store/database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

class TstCalibrationStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt calls init before every test function, so each test starts from the installed file
        // with the default connection open; tablesAreCreatedOnce expects that file to have neither
        // calibration table.
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void tablesAreCreatedOnce()
    {
        QVERIFY(!hasChannelCalibrationTable());
        QVERIFY(!hasChannelCalibrationDataTable());
        QVERIFY(createChannelCalibrationTable());
        QVERIFY(hasChannelCalibrationTable());
        QVERIFY(!hasChannelCalibrationDataTable());
        QVERIFY(createChannelCalibrationDataTable());
        QVERIFY(hasChannelCalibrationDataTable());
        // A second create of an existing table returns false, so a caller can tell a fresh table
        // from one already there.
        QVERIFY(!createChannelCalibrationTable());
        QVERIFY(!createChannelCalibrationDataTable());
        QSqlQuery q;
        QVERIFY(q.exec("select * from ChannelCalibrationData"));
        // The fifteen columns match the fifteen values of the insert logged in historyRows, from
        // StartTime to CalibrationData9.
        QCOMPARE(q.record().count(), 15);
        QCOMPARE(q.record().fieldName(0), QString("StartTime"));
        QCOMPARE(q.record().fieldName(14), QString("CalibrationData9"));

        Database::closeDefault();
        QVERIFY(!hasChannelCalibrationTable()); // a failed query counts as missing
    }

    void keyValues()
    {
        QVERIFY(createChannelCalibrationTable());
        // It starts true so the check below shows that reading a key not yet stored writes false
        // into the output and stores the text "false".
        bool flag = true;
        QVERIFY(readCalibrationFlag("CheckTemp5", flag));
        QVERIFY(!flag);
        QSqlQuery q;
        QVERIFY(q.exec("select Data from ChannelCalibration where Name = 'CheckTemp5'") && q.next());
        QCOMPARE(q.value(0).toString(), QString("false"));
        QVERIFY(writeCalibrationFlag("CheckTemp5", true));
        QVERIFY(readCalibrationFlag("CheckTemp5", flag));
        QVERIFY(flag);

        QString value = "untouched";
        QVERIFY(writeCalibrationSetting("FieldIP", "127.0.0.1")); // never read: stores nothing
        QVERIFY(readCalibrationSetting("FieldIP", value));
        QCOMPARE(value, QString(""));
        // Only after the read has added the key does a write take effect; the apostrophe checks
        // that a quote in the value survives the round trip.
        QVERIFY(writeCalibrationSetting("FieldIP", "it's 127.0.0.1"));
        QVERIFY(readCalibrationSetting("FieldIP", value));
        QCOMPARE(value, QString("it's 127.0.0.1"));

        Database::closeDefault();
        // With no open connection the read returns false and leaves the caller's value as it was.
        value = "kept";
        QVERIFY(!readCalibrationSetting("FieldIP", value));
        QCOMPARE(value, QString("kept"));
    }

    void historyRows()
    {
        QVERIFY(createChannelCalibrationDataTable());
        CalibrationRecord r;
        r.startTime = "2024-05-01 08:00:00";
        r.channelName = "cfgA";
        r.channelMode = "铂电阻";
        r.collectionName = "1,2";
        r.channelNumber = "T1,T2,T3";
        // Each list is joined with ';' into one column, so {"0.01,0.02", "100.1,100.2"} is logged
        // as '0.01,0.02;100.1,100.2', and the seven lists left empty become ''.
        r.calibrationCriteria = QStringList{"0.01,0.02", "100.1,100.2"};
        r.calibrationData1 = QStringList{"0.1,0.2", "0.3"};
        r.calibrationData2 = QStringList{"100.5,100.6", "100.7"};
        LogCapture log;
        QVERIFY(insertCalibrationRecord(r));
        QCOMPARE(log.lines().value(0),
                 QString("添加通道校准数据： \"insert into ChannelCalibrationData values ( '2024-05-01 08:00:00',"
                         "'cfgA','铂电阻','1,2','T1,T2,T3','0.01,0.02;100.1,100.2','0.1,0.2;0.3',"
                         "'100.5,100.6;100.7','','','','','','','')\""));
        log.clear();
        CalibrationRecord again = r;
        again.channelName = "other";
        // A row repeating an existing start time is refused even with other fields changed, and
        // nothing is logged.
        QVERIFY(!insertCalibrationRecord(again)); // same start time
        QVERIFY(log.lines().isEmpty());
        CalibrationRecord semicolon = r;
        semicolon.startTime = "2024-05-01 09:00:00";
        // An item holding ';', the list separator, makes the insert fail; the query below finds
        // only the first row, with CalibrationData9 empty.
        semicolon.calibrationData9 = QStringList{"1;2"};
        QVERIFY(!insertCalibrationRecord(semicolon));
        QSqlQuery q;
        QVERIFY(q.exec("select ChannelName, CalibrationData2, CalibrationData9 from ChannelCalibrationData"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("cfgA"));
        QCOMPARE(q.value(1).toString(), QString("100.5,100.6;100.7"));
        QCOMPARE(q.value(2).toString(), QString(""));
        QVERIFY(!q.next());
    }

    // A record whose texts and lists are empty stores empty texts in every
    // column, and a key read for the first time stores an empty text: never NULL.
    void emptyValuesAreStoredAsText()
    {
        QVERIFY(createChannelCalibrationTable());
        QVERIFY(createChannelCalibrationDataTable());
        CalibrationRecord r;
        r.startTime = "2024-05-01 08:00:00";
        // A default record holds null strings, and joining an empty list also gives a null string,
        // so this checks that null inputs are still written as empty text.
        QVERIFY(r.channelName.isNull() && r.calibrationData3.join(';').isNull());
        QVERIFY(insertCalibrationRecord(r));
        QString value;
        QVERIFY(readCalibrationSetting("FieldIP", value));
        QVERIFY(writeCalibrationSetting("FieldIP", QString()));
        QVERIFY(writeCalibrationSettings({{"ChannelNumber2", QString()}, {"CalibrationData9", QStringList().join(';')}}));
        QCOMPARE(TestSupport::queryColumn("select count(*) from ChannelCalibration"), QStringList{"3"});
        for (const QString table : {"ChannelCalibration", "ChannelCalibrationData"})
            QVERIFY2(TestSupport::nonTextCells(table).isEmpty(),
                     qPrintable(table + ": " + TestSupport::nonTextCells(table).join(' ')));
    }
};

DAQ_TEST_CLASS(TstCalibrationStore)
#include "tst_calibrationstore.moc"
