// The limit alarms of a project: the check, the audit entries of one sample in
// one transaction, and when alarm mails are handed to the mail queue.

#include "../store/logcapture.h"
#include "fixtures.h"
#include "liveviewfixtures.h"
#include "testregistry.h"

#include "acquisition/projectalarms.h"
#include "store/auditlogbatch.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

using namespace LiveFixtures;

class TstProjectAlarms : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(openWithEmptyAuditLog()); }
    void cleanup() { TestSupport::closeAllConnections(); }

    void checkAlarm_data()
    {
        QTest::addColumn<QString>("lower"); // null: switch off
        QTest::addColumn<QString>("upper");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("type"); // empty: no alarm
        QTest::addColumn<QString>("detail");
        const QString off;
        QTest::newRow("on the lower limit") << "10" << off << 10.00 << "" << "";
        QTest::newRow("just below") << "10" << off << 9.999 << "下限报警" << "低于下限:10.00";
        QTest::newRow("on the upper limit") << off << "30.5" << 30.5 << "" << "";
        QTest::newRow("above") << off << "30.5" << 30.5001 << "上限报警" << "高于上限:30.50";
        QTest::newRow("between") << "10" << "30" << 20.0 << "" << "";
        // A lower limit above the upper one: both fire, the upper wins.
        QTest::newRow("both fire") << "50" << "40" << 45.0 << "上限报警" << "高于上限:45.00";
        QTest::newRow("switches off") << off << off << -1000.0 << "" << "";
        QTest::newRow("reading not a number") << "10" << "30" << std::nan("") << "" << "";
        // A limit that is no number is no limit (it is not read as 0).
        QTest::newRow("unreadable lower") << "abc" << off << -5.0 << "" << "";
        QTest::newRow("empty upper") << off << "" << 5.0 << "" << "";
        QTest::newRow("negative") << "-10.5" << off << -12.345 << "下限报警" << "低于下限:-12.35";
    }
    void checkAlarm()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(double, value);
        QFETCH(QString, type);
        QFETCH(QString, detail);
        const SettingsRecord s = settings();
        ProjectAlarms alarms(s, {channel("1-CH3", "℃", lower, upper)});
        const ProjectAlarms::Alarm a = alarms.checkAlarm(0, value);
        QCOMPARE(a.type, type);
        QCOMPARE(a.message, type.isEmpty() ? QString() : "1-SN0012-1-CH3" + detail);
    }

    void unreadableLimitLoggedOnce()
    {
        LogCapture log;
        const SettingsRecord s = settings();
        ProjectAlarms alarms(s, {channel("1-CH1", "℃", "1O", QString()), channel("1-CH2", "℃", "5", "x")});
        for (int i = 0; i < 3; ++i)
            alarms.checkSample({-100, 100});
        QStringList notes;
        for (const QString &l : log.lines())
            if (l.contains(QStringLiteral("不是有效的数字")))
                notes << l;
        QCOMPARE(notes.size(), 2);
        QVERIFY(notes.at(0).contains("1-CH1") && notes.at(0).contains("1O"));
        QVERIFY(notes.at(1).contains("1-CH2") && notes.at(1).contains("上限"));
    }

    void sampleWritesOneEntryPerAlarm()
    {
        const SettingsRecord s = settings();
        // Channel 3 belongs to the run's second device (number 4).
        ProjectAlarms alarms(s, {channel("1-CH1", "℃", "0", "50"), channel("1-CH2", "℃", "0", "50"),
                                 channel("1-CH3", "%RH", QString(), "80"), channel("2-CH1", "℃", "10", QString(), 1)});
        QCOMPARE(alarms.checkSample({25, 25, 50, 20}).size(), 0);
        QVERIFY(auditRows().isEmpty());
        const QList<ProjectAlarms::Alarm> raised = alarms.checkSample({-1, 51, std::nan(""), 9.5});
        QCOMPARE(raised.size(), 3);
        const QStringList expected{"下限报警|1-SN0012-1-CH1低于下限:-1.00", "上限报警|1-SN0012-1-CH2高于上限:51.00",
                                   "下限报警|4-SN0400-2-CH1低于下限:9.50"};
        QCOMPARE(auditRows(), expected);
        // A channel that stays out of its limits writes a row per sample.
        alarms.checkSample({-1, 25, 50, 20});
        QCOMPARE(auditRows().size(), 4);
    }

    void sampleAlarmsAreAllOrNothing()
    {
        // The second entry of the sample is refused: the first must not stay.
        QSqlQuery q;
        QVERIFY(q.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE '%CH2%'"
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        LogCapture log;
        const SettingsRecord s = settings();
        ProjectAlarms alarms(s, {channel("1-CH1", "℃", "0"), channel("1-CH2", "℃", "0")});
        alarms.checkSample({-1, -2});
        QVERIFY(auditRows().isEmpty());
        QVERIFY(log.lines().join('\n').contains(QStringLiteral("写入AuditLog失败")));
        // The next sample's alarm of the first channel alone is written.
        alarms.checkSample({-1, 1});
        QCOMPARE(auditRows(), QStringList{"下限报警|1-SN0012-1-CH1低于下限:-1.00"});
        // Entries with their own time keep it; the store function reports success.
        AuditLogRecord r;
        r.time = "2026-01-02 03:04:05";
        r.type = "t";
        r.content = "c";
        QVERIFY(insertAuditLogEntries({r}));
        QVERIFY(insertAuditLogEntries({}));
        QVERIFY(q.exec("select Time from AuditLog where Type = 't'") && q.next());
        QCOMPARE(q.value(0).toString(), r.time);
    }

    void mailThrottle_data()
    {
        QTest::addColumn<bool>("mailOn");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("mails"); // after two samples of two alarms each, 10 s apart
        QTest::addColumn<int>("lastMailed"); // sample of the last mail (0, 1), -1 for none
        const QStringList one{"ops@plant.test"};
        QTest::newRow("interval 60: one mail") << true << 60 << one << 1 << 0;
        QTest::newRow("interval 10: one per sample") << true << 10 << one << 2 << 1;
        QTest::newRow("interval 0: every alarm") << true << 0 << one << 4 << 1;
        QTest::newRow("trigger off") << false << 0 << one << 0 << -1;
        // The ten days before the view's start count: the first alarm is mailed.
        QTest::newRow("interval of ten days") << true << 864000 << one << 1 << 0;
        QTest::newRow("interval of ten days and a second") << true << 864001 << one << 1 << 1;
        QTest::newRow("interval beyond both samples") << true << 864011 << one << 0 << -1;
        QTest::newRow("no recipients") << true << 0 << QStringList{""} << 0 << -1;
    }
    void mailThrottle()
    {
        QFETCH(bool, mailOn);
        QFETCH(int, interval);
        QFETCH(QStringList, addresses);
        QFETCH(int, mails);
        QFETCH(int, lastMailed);
        RecordingSender sender;
        AlarmMailQueue queue(sender.sender());
        const SettingsRecord s = settings(2, mailOn, interval, addresses);
        ProjectAlarms alarms(s, {channel("1-CH1", "℃", "0"), channel("1-CH2", "℃", QString(), "5")}, &queue);
        const QDateTime countStart = alarms.lastMailTime();
        // The first sample comes exactly ten days after the start of the count.
        QList<QDateTime> times{countStart.addDays(10), countStart.addDays(10).addSecs(10)};
        QDateTime now;
        alarms.setClock([&now] { return now; });
        for (const QDateTime &t : times) {
            now = t;
            alarms.checkSample({-1, 6});
        }
        QVERIFY(queue.waitIdle(5000));
        QCOMPARE(sender.mails().size(), mails);
        QCOMPARE(auditRows().size(), 4); // every alarm is in the audit log
        QCOMPARE(alarms.lastMailTime(), lastMailed < 0 ? countStart : times.at(lastMailed));
    }

    void mailContent()
    {
        RecordingSender sender;
        AlarmMailQueue queue(sender.sender());
        const SettingsRecord s = settings(2, true, 60, {"a@plant.test", "b@plant.test", "", "c@plant.test"});
        ProjectAlarms alarms(s, {channel("1-CH3", "℃", "12.5")}, &queue);
        const QDateTime at = alarms.lastMailTime().addDays(11);
        alarms.setClock([at] { return at; });
        alarms.checkSample({12.345});
        QVERIFY(queue.waitIdle(5000));
        QCOMPARE(sender.mails().size(), 1);
        const AlarmMail m = sender.mails().first();
        QCOMPARE(m.subject, QStringLiteral("采集器报警"));
        // The alarm's time, then the audit entry's text, with no separator.
        QCOMPARE(m.body, at.toString("yyyy-MM-dd hh:mm:ss") + "1-SN0012-1-CH3低于下限:12.35");
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d1-").match(m.body).hasMatch());
        // The addresses up to the first empty entry.
        QCOMPARE(m.recipients, QStringList({"a@plant.test", "b@plant.test"}));
    }

    void fullQueueLeavesTheNextAlarmFree()
    {
        // A queue of one place, filled while its worker holds a mail: the
        // alarm is refused, so the interval does not start and the next
        // sample's alarm tries again.
        QSemaphore held, release;
        AlarmMailQueue full(
            [&](const AlarmMail &) {
                held.release();
                release.acquire();
                return AlarmMailQueue::Attempt{};
            },
            1);
        QVERIFY(full.enqueue({{"x@plant.test"}, "s", "held"}));
        QVERIFY(held.tryAcquire(1, 5000));
        QVERIFY(full.enqueue({{"x@plant.test"}, "s", "waiting"}));
        const SettingsRecord s = settings(2, true, 3600);
        ProjectAlarms alarms(s, {channel("1-CH1", "℃", "0")}, &full);
        const QDateTime before = alarms.lastMailTime();
        alarms.checkSample({-1});
        alarms.checkSample({-1});
        QCOMPARE(alarms.lastMailTime(), before);
        QCOMPARE(full.counts().dropped, 2);
        release.release(2);
        QVERIFY(full.waitIdle(5000));
    }
};

DAQ_TEST_CLASS(TstProjectAlarms)
#include "tst_projectalarms.moc"
