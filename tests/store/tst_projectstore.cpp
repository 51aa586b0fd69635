/*
 * Tests the project, sample and audit-log store against a freshly installed default database in
 * every slot. Projects are rows of comma-joined lists, with serial numbers joined by semicolons,
 * that must round-trip or be refused. Samples are timestamped value lists, written either one
 * statement at a time or through a SampleWriter inside a caller's transaction. Audit entries are
 * filtered by time and type and deleted by row identity. Further slots check that text which is
 * not valid UTF-16 is refused everywhere, that combined deletes form one transaction, and that a
 * worker connection and the GUI connection can write at once.
 */
#include "fixtures.h"
#include "logcapture.h"
#include "testregistry.h"

#include "store/auditlog.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/sql.h"
#include "store/systemset.h"
#include "store/timing.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {
// Returns the first column of every row of the statement, as texts.
QStringList column(const QString &sql) { return TestSupport::queryColumn(sql); }

// Builds a project with two devices and three channels. Each per-device list has two entries and
// each per-channel list three, so the lengths agree.
ProjectRecord project(const QString &name)
{
    ProjectRecord p;
    p.name = name;
    p.createTime = "2024-05-01 09:00:00";
    p.start = "2024-05-01 09:05:00";
    p.end = "2024-05-02 09:05:00";
    p.deviceNumbers = QStringList{"1", "2"};
    p.deviceModels = QStringList{"M450", "1586A"};
    p.serialNumbers = QStringList{"SN,1", "SN-2"}; // serial numbers are joined with ";"
    p.interval = "2.5";
    p.rate = "快速";
    p.signalModes = QStringList{"串口", "网络"};
    p.ipComs = QStringList{"/dev/ttyUSB0", "127.0.0.1"};
    p.portBaudRates = QStringList{"9600", "3490"};
    p.channelConfigs = QStringList{"cfgA", "cfgB"};
    p.channelIds = QStringList{"1-101", "1-102", "2-1"};
    p.channelUnits = QStringList{"℃", "℃", "mV"};
    return p;
}

SampleRecord sample(const QString &name, const QDateTime &time, const QStringList &values)
{
    SampleRecord s;
    s.name = name;
    s.time = time;
    s.values = values;
    return s;
}

// Writes one sample on the default connection: with insertSample, or with a
// SampleWriter inside a transaction of its own (bulk).
bool write(bool bulk, const SampleRecord &s)
{
    if (!bulk)
        return insertSample(s, "");
    // The transaction opens first, and the writer lives in an inner block so it is destroyed
    // before commit. Commit is attempted even when the write failed, and both must succeed for a
    // true result.
    Sql::Transaction tx;
    bool ok = false;
    {
        SampleWriter writer{QString()};
        ok = writer.isReady() && writer.write(s.name, s.time, s.values);
    }
    return tx.commit() && ok;
}

// Inserts an audit row directly with a chosen time, type and content. insertAuditLog would stamp
// the current time instead.
void put(const QString &time, const QString &type, const QString &content)
{
    QSqlQuery q;
    q.prepare("insert into AuditLog values (?,?,?)");
    q.addBindValue(time);
    q.addBindValue(type);
    q.addBindValue(content);
    QVERIFY(q.exec());
}
} // namespace

class TstProjectStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void projectRoundTrip()
    {
        LogCapture log;
        const ProjectRecord p = project("P1");
        QVERIFY(insertProject(p));
        // The log inlines every value. Lists are joined with commas, except serial numbers, which
        // are joined with a semicolon so that SN,1 survives.
        QCOMPARE(log.lines().value(0),
                 QString("添加验证信息： \"insert into Parameters values ( 'P1','2024-05-01 09:00:00',"
                         "'2024-05-01 09:05:00','2024-05-02 09:05:00','1,2','M450,1586A','SN,1;SN-2','2.5','快速',"
                         "'串口,网络','/dev/ttyUSB0,127.0.0.1','9600,3490','cfgA,cfgB','1-101,1-102,2-1','℃,℃,mV')\""));
        QCOMPARE(column("select SerialNumbers from Parameters"), QStringList{"SN,1;SN-2"});

        QList<ProjectRecord> out;
        QVERIFY(selectProjects(out, "P1"));
        QCOMPARE(out.size(), 1);
        const ProjectRecord &r = out.first();
        QCOMPARE(r.name, p.name);
        QCOMPARE(r.createTime, p.createTime);
        QCOMPARE(r.start, p.start);
        QCOMPARE(r.end, p.end);
        QCOMPARE(r.deviceNumbers, p.deviceNumbers);
        QCOMPARE(r.deviceModels, p.deviceModels);
        QCOMPARE(r.serialNumbers, p.serialNumbers);
        QCOMPARE(r.interval, p.interval);
        QCOMPARE(r.rate, p.rate);
        QCOMPARE(r.signalModes, p.signalModes);
        QCOMPARE(r.ipComs, p.ipComs);
        QCOMPARE(r.portBaudRates, p.portBaudRates);
        QCOMPARE(r.channelConfigs, p.channelConfigs);
        QCOMPARE(r.channelIds, p.channelIds);
        QCOMPARE(r.channelUnits, p.channelUnits);

        log.clear();
        QVERIFY(updateProjectTimes("P1", "2024-05-01 09:06:00", "2024-05-01 20:00:00"));
        QCOMPARE(log.lines().value(0),
                 QString("修改采集信息： \"UPDATE Parameters SET Start = '2024-05-01 09:06:00', End = "
                         "'2024-05-01 20:00:00' WHERE Name = 'P1'\""));
        // A name with no row still returns true.
        QVERIFY(updateProjectTimes("nope", "a", "b"));
        QVERIFY(insertProject(project("P2")));
        QVERIFY(selectProjects(out, ""));
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0).start, QString("2024-05-01 09:06:00"));
        QCOMPARE(out.at(1).name, QString("P2"));

        // A caller's statement runs with bound values.
        QVERIFY(queryProjects(out, "select * from Parameters where Name like ? order by rowid", {"%2%"}));
        QCOMPARE(out.size(), 1);
        log.clear();
        // A failing statement returns false, keeps out as it was and logs a query failure line.
        QVERIFY(!queryProjects(out, "select * from Parameterz", {}));
        QCOMPARE(out.size(), 1);
        QVERIFY(log.lines().contains("查询Parameters失败！"));
    }

    void projectListsRefusedOrSkipped()
    {
        ProjectRecord semicolon = project("bad1");
        // A semicolon in a serial number, a comma in a channel unit and a list one entry short are
        // each refused before anything is written.
        semicolon.serialNumbers[0] = "SN;1";
        ProjectRecord comma = project("bad2");
        comma.channelUnits[2] = "m,V";
        ProjectRecord lengths = project("bad3");
        lengths.ipComs.removeLast();
        QVERIFY(!insertProject(semicolon));
        QVERIFY(!insertProject(comma));
        QVERIFY(!insertProject(lengths));
        QVERIFY(column("select Name from Parameters").isEmpty());

        QVERIFY(insertProject(project("ok")));
        QVERIFY(insertProject(project("broken")));
        QSqlQuery q;
        // One channel id against three units makes the row inconsistent. The reader skips it and
        // logs a corruption line, while the call still succeeds.
        QVERIFY(q.exec("update Parameters set ChannelIds = '1-1' where Name = 'broken'"));
        LogCapture log;
        QList<ProjectRecord> out;
        QVERIFY(selectProjects(out, ""));
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().name, QString("ok"));
        QVERIFY(log.lines().join('\n').contains("Parameters行数据损坏"));
    }

    // Start and End are written only when a row of the project holds other
    // ones; a record that has them already gets no statement that writes.
    // Two rows share the name "P1" (a name is not unique).
    void updateOnlyDifferingTimes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("secondEnd"); // End of the second "P1" row
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("writes");
        const QString start = "2024-05-01 09:05:00", end = "2024-05-02 09:05:00";
        QTest::newRow("same times") << "P1" << end << start << end << false;
        QTest::newRow("other end") << "P1" << end << start << "2024-05-01 20:00:00" << true;
        QTest::newRow("other start") << "P1" << end << "2024-05-01 09:06:00" << end << true;
        // Only the second P1 row has a different End. One differing row is enough for the update,
        // which then sets both rows.
        QTest::newRow("one row of two differs") << "P1" << "2024-05-01 20:00:00" << start << end << true;
        // An empty End differs from the stored one and is written as empty text.
        QTest::newRow("empty end") << "P1" << end << start << QString() << true;
        // With no row for the name there is nothing to write, and the call still returns true.
        QTest::newRow("no such project") << "nope" << end << start << end << false;
    }
    void updateOnlyDifferingTimes()
    {
        QFETCH(QString, name);
        QFETCH(QString, secondEnd);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, writes);
        QVERIFY(insertProject(project("P1")));
        ProjectRecord second = project("P1");
        second.end = secondEnd;
        QVERIFY(insertProject(second));
        QVERIFY(insertProject(project("P2")));
        LogCapture log;
        // The call returns true whether or not anything was written; only the log shows whether it
        // wrote.
        QVERIFY(updateDifferingProjectTimes(name, start, end));
        QCOMPARE(log.lines().filter("UPDATE Parameters").size(), writes ? 1 : 0);
        if (name == "P1") {
            QCOMPARE(column("select Start from Parameters where Name = 'P1'"), (QStringList{start, start}));
            QCOMPARE(column("select End from Parameters where Name = 'P1'"), (QStringList{end, end}));
        }
        QCOMPARE(column("select End from Parameters where Name = 'P2'"), QStringList{"2024-05-02 09:05:00"});
        // Never the default connection for a name that was not added.
        QVERIFY(!updateDifferingProjectTimes("P1", "a", "b", "no such connection"));
        QCOMPARE(column("select count(*) from Parameters where Start = 'a'"), QStringList{"0"});
    }

    // Empty texts and empty lists are stored as empty texts, never as NULL:
    // a project whose run read no sample, a sample without values, an audit
    // entry without content.
    void emptyTextsAreStoredAsText()
    {
        ProjectRecord empty;
        empty.name = "E";
        // A default record holds null strings and its lists join to null text. This is the case
        // that must not reach the table as NULL.
        QVERIFY(empty.end.isNull() && empty.channelIds.join(',').isNull());
        QVERIFY(insertProject(empty));
        QVERIFY(insertProject(project("P1")));
        // A null End passed to the time update must also land as empty text, which gives two rows
        // with End = ''.
        QVERIFY(updateProjectTimes("P1", "2024-05-01 09:06:00", QString()));
        QVERIFY(insertSample(sample("E", QDateTime::fromString("2024-05-01 09:06:00", Qt::ISODate), {}), ""));
        insertAuditLog(QString(), QString());
        QCOMPARE(column("select count(*) from Parameters where End = ''"), QStringList{"2"});
        for (const QString table : {"Parameters", "ParametersData", "AuditLog"})
            QVERIFY2(TestSupport::nonTextCells(table).isEmpty(),
                     qPrintable(table + ": " + TestSupport::nonTextCells(table).join(' ')));
    }

    // Both writers store the same texts.
    void sampleTimesAndValues_data()
    {
        QTest::addColumn<bool>("bulk");
        QTest::newRow("insertSample") << false;
        QTest::newRow("SampleWriter") << true;
    }
    void sampleTimesAndValues()
    {
        QFETCH(bool, bulk);
        // Milliseconds 7 and 999 check that times are stored with three-digit milliseconds, for
        // example 09:05:03.007.
        const QDateTime t1(QDate(2024, 5, 1), QTime(9, 5, 3, 7));
        const QDateTime t2(QDate(2024, 12, 31), QTime(23, 59, 59, 999));
        QVERIFY(write(bulk, sample("P", t1, {"21.5"})));
        QVERIFY(write(bulk, sample("P", t2, {"1", "", "3"})));
        QVERIFY(write(bulk, sample("P", t1.toUTC(), {"7"}))); // stored as local time
        QVERIFY(write(bulk, sample("Q", t1, {"无效", "21.5", "无效"})));
        QVERIFY(!write(bulk, sample("P", t1, {"1,5"}))); // would read back as two values
        QCOMPARE(column("select SampleTime from ParametersData where Name = 'P' order by rowid"),
                 (QStringList{"2024-05-01 09:05:03.007", "2024-12-31 23:59:59.999", "2024-05-01 09:05:03.007"}));
        QCOMPARE(column("select SampleValues from ParametersData where Name = 'P' order by rowid"),
                 (QStringList{"21.5", "1,,3", "7"}));

        QList<SampleRecord> out;
        QVERIFY(selectSamples(out, "P"));
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.at(0).time, t1);
        QCOMPARE(out.at(0).time.time().msec(), 7);
        QCOMPARE(out.at(0).values, QStringList{"21.5"});
        QCOMPARE(out.at(1).time, t2);
        QCOMPARE(out.at(1).values, (QStringList{"1", "", "3"}));
        QCOMPARE(out.at(2).time, t1);
        // An empty name returns every sample in insertion order: the three of P, then Q.
        QVERIFY(selectSamples(out, ""));
        QCOMPARE(out.size(), 4);
        QCOMPARE(out.at(3).name, QString("Q"));
        QCOMPARE(out.at(3).values, (QStringList{"无效", "21.5", "无效"}));
        QCOMPARE(out.at(2).name, QString("P"));

        // Texts that are no sample time read back as an invalid time.
        QSqlQuery q;
        // February 30 does not exist, and a time without milliseconds does not match the stored
        // form. Both read back as invalid times rather than failing the read.
        QVERIFY(q.exec("update ParametersData set SampleTime = '2024-02-30 10:00:00.000' where Name = 'Q'"));
        QVERIFY(selectSamples(out, "Q"));
        QVERIFY(!out.first().time.isValid());
        QVERIFY(q.exec("update ParametersData set SampleTime = '2024-02-03 10:00:00' where Name = 'Q'"));
        QVERIFY(selectSamples(out, "Q"));
        QVERIFY(!out.first().time.isValid());

        // After closing, the read fails, logs a line and leaves out holding its previous single
        // sample.
        Database::closeDefault();
        LogCapture log;
        QVERIFY(!selectSamples(out, "Q"));
        QCOMPARE(out.size(), 1);
        QVERIFY(log.lines().contains("查询ParametersData失败！"));
    }

    // A record file's bytes go to the rows as they stand when they are plain
    // ASCII; otherwise as the texts made of them (invalid UTF-8 becomes
    // replacement characters); a comma anywhere is refused.
    void sampleBytes_data()
    {
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::addColumn<QString>("stored"); // empty: refused
        // Each row gives the raw value bytes and the text expected in SampleValues, with entries
        // joined by commas.
        QTest::newRow("plain") << QList<QByteArray>{"21.5", "", "-0.25"} << "21.5,,-0.25";
        QTest::newRow("eight and more bytes") << QList<QByteArray>{"12345678", "123456789", "1234567890123456"}
                                              << "12345678,123456789,1234567890123456";
        QTest::newRow("UTF-8") << QList<QByteArray>{"23.5℃", "通道"} << "23.5℃,通道";
        QTest::newRow("not UTF-8") << QList<QByteArray>{"23\xff" "5", "\xed\xa0\x80"}
                                   << QString("23\uFFFD5,") + QString(3, QChar(0xFFFD));
        // Commas are placed within the first eight bytes, past them and next to multibyte text,
        // and each case is refused.
        QTest::newRow("comma among eight bytes") << QList<QByteArray>{"1", "1234,678"} << "";
        QTest::newRow("comma after eight bytes") << QList<QByteArray>{"123456789,"} << "";
        QTest::newRow("comma beside UTF-8") << QList<QByteArray>{"通,道"} << "";
    }
    void sampleBytes()
    {
        QFETCH(QList<QByteArray>, values);
        QFETCH(QString, stored);
        QVector<SampleBytes> bytes;
        // Each SampleBytes points into a QByteArray in values, so values must outlive the write.
        for (const QByteArray &v : values)
            bytes << SampleBytes{v.constData(), v.size()};
        const QDateTime t(QDate(2024, 5, 1), QTime(9, 5, 3, 7));
        Sql::Transaction tx;
        bool ok = false;
        {
            // The writer is destroyed before commit. The commit succeeds even when the write was
            // refused, and then no row is left.
            SampleWriter writer{QString()};
            ok = writer.write("P", t, bytes.constData(), bytes.size());
        }
        QVERIFY(tx.commit());
        QCOMPARE(ok, !stored.isEmpty());
        QCOMPARE(column("select SampleValues from ParametersData"), ok ? QStringList{stored} : QStringList{});
        if (ok)
            QCOMPARE(column("select SampleTime from ParametersData"), QStringList{"2024-05-01 09:05:03.007"});
    }

    // SQLite turns the text into UTF-8 and reads the unit after an unpaired
    // high surrogate as its partner, which here swallowed a separator: such a
    // text is refused, whatever the writer, and nothing is stored.
    void textsThatAreNotUtf16AreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("bulk");
        for (bool bulk : {false, true}) {
            const char *writer = bulk ? " (SampleWriter)" : "";
            // The first four cases put a lone or misordered surrogate next to a separator or at
            // the end, which is not valid UTF-16. The last two are valid and must round-trip.
            QTest::addRow("high surrogate before a separator%s", writer) << QString(QChar(0xD800)) << false << bulk;
            QTest::addRow("high surrogate at the end%s", writer) << QStringLiteral("x") + QChar(0xDBFF) << false
                                                                   << bulk;
            QTest::addRow("low surrogate alone%s", writer) << QString(QChar(0xDC00)) + QStringLiteral("y") << false
                                                             << bulk;
            QTest::addRow("pair in the wrong order%s", writer) << QString(QChar(0xDC00)) + QChar(0xD800) << false
                                                                 << bulk;
            QTest::addRow("pair%s", writer) << QStringLiteral("\U0001F321") << true << bulk;
            QTest::addRow("Chinese%s", writer) << QStringLiteral("通道") << true << bulk;
        }
    }
    void textsThatAreNotUtf16AreRefused()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(bool, bulk);
        const QDateTime t(QDate(2024, 5, 1), QTime(9, 5));
        LogCapture log;
        // The tested text goes into a value here, and into the sample name in the second write.
        QCOMPARE(write(bulk, sample("P", t, {"1" + text, "2", "3"})), valid);
        QCOMPARE(write(bulk, sample("P" + text, t, {"4"})), valid);
        QString stored;
        // Reading a key that was never written succeeds.
        QVERIFY(readSystemSetting("Key", stored));
        QCOMPARE(writeSystemSetting("Key", text), valid);
        QVERIFY(readSystemSetting("Key", stored));
        // After a refused setting write, the key reads back as empty.
        QCOMPARE(stored, valid ? text : QString());
        insertAuditLog("t", text);

        QList<SampleRecord> out;
        QVERIFY(selectSamples(out, ""));
        if (valid) {
            QCOMPARE(out.size(), 2);
            QCOMPARE(out.first().values, (QStringList{"1" + text, "2", "3"}));
            QCOMPARE(out.last().name, "P" + text);
            QCOMPARE(column("select Content from AuditLog"), QStringList{text});
        } else {
            QCOMPARE(out.size(), 0);
            QCOMPARE(column("select Content from AuditLog"), QStringList());
            // At least four lines carry the UTF-16 refusal message across the four writes.
            QVERIFY(log.lines().filter("不是有效的UTF-16").size() >= 4);
        }
    }

    void deleteProjectWithItsSamples()
    {
        QVERIFY(insertProject(project("P")));
        QVERIFY(insertProject(project("Other")));
        const QDateTime t = QDateTime::currentDateTime();
        for (int i = 0; i < 5; ++i) {
            QVERIFY(insertSample(sample("P", t.addSecs(i), {"1", "2", "3"}), ""));
            QVERIFY(insertSample(sample("Other", t.addSecs(i), {"1", "2", "3"}), ""));
        }
        LogCapture log;
        // Samples are deleted before the project row, as the order of the two log lines shows.
        QVERIFY(deleteProjectWithSamples("P"));
        QCOMPARE(log.lines(), (QStringList{"删除验证数据： \"delete from ParametersData where Name = 'P'\"",
                                           "删除验证信息： \"delete from Parameters where Name = 'P'\""}));
        QCOMPARE(column("select Name from Parameters"), QStringList{"Other"});
        QCOMPARE(column("select count(*) from ParametersData where Name = 'P'"), QStringList{"0"});
        QCOMPARE(column("select count(*) from ParametersData where Name = 'Other'"), QStringList{"5"});

        // When the project row cannot go, the samples stay too.
        QSqlQuery q;
        // The aborted project delete also undoes the sample delete made earlier in the same call,
        // so all five samples remain.
        QVERIFY(q.exec("create trigger keep before delete on Parameters begin select raise(abort, 'kept'); end"));
        QVERIFY(!deleteProjectWithSamples("Other"));
        QCOMPARE(column("select count(*) from ParametersData where Name = 'Other'"), QStringList{"5"});
        QCOMPARE(column("select Name from Parameters"), QStringList{"Other"});
    }

    // Deleting by the row's identity (the report page): the samples stored
    // under exactly the bytes of its name go with it, whatever those bytes are;
    // a row that is not there deletes nothing and fails, as does a name that
    // matches no row.
    void deleteByTheRowItself()
    {
        QVERIFY(insertProject(project("P")));
        QSqlQuery q;
        // Copies P's row under a name whose stored bytes are not valid UTF-8; the name reads back
        // as P followed by a replacement character.
        QVERIFY(q.exec("insert into Parameters select CAST(x'50ff' AS TEXT), CreateTime, Start, End, DeviceNumbers,"
                       " DeviceModels, SerialNumbers, Interval, Rate, SignalModes, IP_COMs, Port_BaudRates,"
                       " ChannelConfigs, ChannelIds, ChannelUnits from Parameters"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(insertSample(sample("P", QDateTime::currentDateTime().addSecs(i), {"1", "2", "3"}), ""));
            // Three samples are stored under each name, so deleting one row must remove exactly
            // three.
            QVERIFY(q.exec("insert into ParametersData values (CAST(x'50ff' AS TEXT), '2024-05-01 10:00:00.000', '9')"));
        }
        QList<ProjectRecord> rows;
        // Selecting rowid as ProjectRowId is what fills rowId; selectProjects, used below, leaves
        // it at -1.
        QVERIFY(queryProjects(rows, "select *, rowid as ProjectRowId from Parameters order by rowid"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).name, QStringLiteral("P\uFFFD"));
        QVERIFY(rows.at(0).rowId > 0 && rows.at(1).rowId > rows.at(0).rowId);

        // The name as read holds a replacement character rather than the stored bytes, so a delete
        // by name finds nothing and fails.
        QVERIFY(!deleteProjectWithSamples(rows.at(1).name)); // the name as it reads matches no row
        QVERIFY(deleteProjectRowWithSamples(rows.at(1).rowId));
        QCOMPARE(column("select Name from Parameters"), QStringList{"P"});
        QCOMPARE(column("select count(*) from ParametersData"), QStringList{"3"});
        // Deleting the same row a second time, or passing a negative id, fails and removes no
        // samples.
        QVERIFY(!deleteProjectRowWithSamples(rows.at(1).rowId));
        QVERIFY(!deleteProjectRowWithSamples(-1));
        QCOMPARE(column("select count(*) from ParametersData"), QStringList{"3"});

        // Readers not asked for the row's identity leave it unknown.
        QVERIFY(selectProjects(rows, "P"));
        QCOMPARE(rows.first().rowId, qint64(-1));
    }

    void auditLogSelection()
    {
        put("2024-05-01 10:00:00", "下限报警", "a");
        put("2024-05-01 10:00:00", "上限报警", "b");
        put("2024-05-01 10:00:01", "通讯异常", "c");
        put("2024-05-01 10:00:02", "100%_x", "d");
        put("2024-05-01 10:00:02", "100abx", "e");
        put("2024-05-02 00:00:00", "Comm", "f");
        auto contents = [](const QList<AuditLogRecord> &l) {
            QStringList c;
            for (const AuditLogRecord &r : l)
                c << r.content;
            return c;
        };
        QList<AuditLogRecord> out;
        // An empty start time returns all six entries in order, whatever end and type are given.
        QVERIFY(selectAuditLog(out, "", "whatever", "nothing"));
        QCOMPARE(contents(out), (QStringList{"a", "b", "c", "d", "e", "f"}));
        QCOMPARE(out.first().time, QString("2024-05-01 10:00:00"));
        QCOMPARE(out.first().type, QString("下限报警"));
        // Both ends of the range are inclusive, so a range from one second to the same second
        // returns that second's entries. The type is matched as a substring.
        QVERIFY(selectAuditLog(out, "2024-05-01 10:00:00", "2024-05-01 10:00:00", "报警"));
        QCOMPARE(contents(out), (QStringList{"a", "b"}));
        QVERIFY(selectAuditLog(out, "2024-05-01 10:00:00", "2024-05-01 10:00:00", "上限"));
        QCOMPARE(contents(out), QStringList{"b"});
        QVERIFY(selectAuditLog(out, "2024-05-01 10:00:01", "2024-05-02 00:00:00", ""));
        QCOMPARE(contents(out), (QStringList{"c", "d", "e", "f"}));
        // The % and _ characters are escaped, so only the type that literally contains %_ matches,
        // not 100abx.
        QVERIFY(selectAuditLog(out, "2024-05-01 00:00:00", "2024-05-03 00:00:00", "%_"));
        QCOMPARE(contents(out), QStringList{"d"}); // "%" and "_" are literal
        QVERIFY(selectAuditLog(out, "2024-05-01 00:00:00", "2024-05-03 00:00:00", "comm"));
        QCOMPARE(contents(out), QStringList{"f"}); // LIKE ignores ASCII letter case
        // The quote text is bound as a value and matches no type.
        QVERIFY(selectAuditLog(out, "2024-05-01 00:00:00", "2024-05-03 00:00:00", "' or '1'='1"));
        QVERIFY(out.isEmpty());
    }

    void auditLogDeletion()
    {
        put("2024-05-01 10:00:00", "下限报警", "a");
        put("2024-05-01 10:00:00", "上限报警", "b");
        put("2024-05-01 10:00:00", "通讯异常", "c");
        put("2024-05-01 10:00:01", "通讯异常", "d");
        // The page lists only the lower alarms of that second and deletes them:
        // the other entries of the same second stay.
        QList<AuditLogRecord> listed;
        QVERIFY(selectAuditLog(listed, "2024-05-01 10:00:00", "2024-05-01 10:00:00", "下限"));
        QCOMPARE(listed.size(), 1);
        // Deletion is by row identity, so only the listed entry goes, although b and c share its
        // second.
        QVERIFY(deleteAuditLogEntries({listed.first().rowId}));
        QCOMPARE(column("select Content from AuditLog"), (QStringList{"b", "c", "d"}));
        // An empty list and an id with no row both succeed.
        QVERIFY(deleteAuditLogEntries({}));
        QVERIFY(deleteAuditLogEntries({123456})); // gone already: nothing to do

        // Entries of every type in that second go. A time with no entries still succeeds.
        QVERIFY(deleteAuditLogByTime("2024-05-01 10:00:00")); // the whole second
        QCOMPARE(column("select Content from AuditLog"), QStringList{"d"});
        QVERIFY(deleteAuditLogByTime("1999-01-01 00:00:00"));

        // Listed entries with gaps between them, in any order and repeated:
        // exactly those go, the unlisted ones in between stay.
        for (const char *c : {"1", "2", "3", "4", "5", "6", "7", "8"})
            put("2024-05-02 08:00:00", "通讯异常", c);
        QList<AuditLogRecord> all;
        QVERIFY(selectAuditLog(all, "2024-05-02 00:00:00", "2024-05-03 00:00:00", ""));
        QCOMPARE(all.size(), 8);
        // The contents listed are 8, 1, 2, 3, 5, 7 and 2 again, out of order and repeated. Entries
        // 4 and 6 lie between them and must stay.
        QVERIFY(deleteAuditLogEntries({all[7].rowId, all[0].rowId, all[1].rowId, all[2].rowId, all[4].rowId,
                                       all[6].rowId, all[1].rowId}));
        QCOMPARE(column("select Content from AuditLog"), (QStringList{"d", "4", "6"}));
    }

    void auditLogInsertAndFailure()
    {
        // insertAuditLog stamps the current time to the second, so the stored time must fall
        // between the two readings taken around the call.
        const QString before = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
        insertAuditLog("通讯异常", "device 1 lost");
        const QString after = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
        QList<AuditLogRecord> out;
        QVERIFY(selectAuditLog(out, "", "", ""));
        QCOMPARE(out.size(), 1);
        QVERIFY(out.first().time >= before && out.first().time <= after);
        QCOMPARE(out.first().content, QString("device 1 lost"));

        Database::closeDefault();
        LogCapture log;
        // The failed insert logs its statement with the stamped time and the values inlined.
        insertAuditLog("上限报警", "1-SN-1-T1高于上限:99.00");
        QVERIFY(log.lines().join('\n').contains("写入AuditLog失败： \"insert into AuditLog values ( '"));
        QVERIFY(log.lines().join('\n').contains("'上限报警','1-SN-1-T1高于上限:99.00')"));
        // The failed read keeps the entry out held before.
        QVERIFY(!selectAuditLog(out, "", "", ""));
        QCOMPARE(out.size(), 1);
        QVERIFY(log.lines().contains("查询AuditLog失败！"));
    }

    // The acquisition worker writes samples on its own connection while the
    // GUI thread writes audit entries: every row arrives, and no call waits
    // as long as the other connection's lock could hold it (a busy disk may
    // still make a single commit take a second or two).
    void concurrentSamplesAndAuditEntries()
    {
        const int samples = 150;
        const int projects = 3;
        std::atomic<int> failed{0};
        std::atomic<qint64> slowest{0};
        // The worker opens its own connection named DAQ, held for the lambda's scope. If it cannot
        // open, failed is set to -1 so the final check fails.
        QThread *worker = QThread::create([&] {
            Database::ScopedConnection daq("DAQ");
            if (!daq.isOpen()) {
                failed = -1;
                return;
            }
            const QDateTime t0 = QDateTime::currentDateTime();
            for (int i = 0; i < samples; ++i) {
                for (int p = 0; p < projects; ++p) {
                    QElapsedTimer timer;
                    timer.start();
                    if (!insertSample(sample(QString("P%1").arg(p), t0.addMSecs(i), {"1.0", "2.0"}), "DAQ"))
                        ++failed;
                    // Every sample call is timed, and slowest keeps the longest.
                    slowest = qMax<qint64>(slowest, timer.elapsed());
                }
            }
        });
        LogCapture log;
        worker->start();
        int written = 0;
        qint64 slowestAudit = 0;
        // The GUI side keeps writing until the worker is done and at least 100 entries are in, so
        // the two writers overlap even if the worker finishes quickly.
        while (!worker->isFinished() || written < 100) {
            QElapsedTimer timer;
            timer.start();
            insertAuditLog("通讯异常", QString::number(written++));
            slowestAudit = qMax(slowestAudit, timer.elapsed());
        }
        worker->wait();
        delete worker;
        QCOMPARE(failed.load(), 0);
        // 150 samples for each of 3 projects give 450 rows.
        QCOMPARE(column("select count(*) from ParametersData"), QStringList{QString::number(samples * projects)});
        QCOMPARE(column("select count(*) from AuditLog"), QStringList{QString::number(written)});
        QVERIFY2(log.lines().filter("失败").isEmpty(), qPrintable(log.lines().join('\n')));
        // The bound is the database busy timeout: a call that slow would have waited out the other
        // connection's lock.
        const qint64 lockWait = Timing::ms(Timing::DatabaseBusyTimeout);
        QVERIFY2(slowest < lockWait && slowestAudit < lockWait,
                 qPrintable(QString("slowest %1 / %2 ms").arg(slowest).arg(slowestAudit)));
    }

    void insertSampleOnUnknownConnectionFails()
    {
        // A connection name that was never added fails rather than writing on the default
        // connection.
        QVERIFY(!insertSample(sample("P", QDateTime::currentDateTime(), {"1"}), "NoSuchConnection"));
    }
};

DAQ_TEST_CLASS(TstProjectStore)
#include "tst_projectstore.moc"
