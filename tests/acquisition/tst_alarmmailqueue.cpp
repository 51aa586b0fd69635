// The alarm-mail queue: handing over never waits, the bound, the one retry,
// the queue or the program going while a mail is sent; and alarm mails through
// a real SMTP server (aiosmtpd on 127.0.0.1).

#include "../store/logcapture.h"
#include "fixtures.h"
#include "liveviewfixtures.h"
#include "margins.h"
#include "smtppeer.h"
#include "testregistry.h"

#include "acquisition/alarmmailqueue.h"
#include "acquisition/projectalarms.h"
#include "services/mailaccount.h"
#include "store/timing.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSemaphore>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace LiveFixtures;
using TestSupport::SmtpPeer;

namespace {

// A sender that holds each mail until the test lets it go.
struct Gate {
    QSemaphore entered;
    QSemaphore release;
};

AlarmMailQueue::Sender heldSender(std::shared_ptr<Gate> gate)
{
    return [gate](const AlarmMail &) {
        gate->entered.release();
        gate->release.acquire();
        return AlarmMailQueue::Attempt{};
    };
}

AlarmMail mail(const QString &body, const QStringList &to = {"ops@plant.test"})
{
    return AlarmMail{to, QStringLiteral("采集器报警"), body};
}

int linesWith(const QStringList &lines, const QString &text)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.contains(text) ? 1 : 0;
    return n;
}

void useMailServer(quint16 port)
{
    {
        QSettings ini(MailAccount::configFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Mail/Server"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("Mail/Port"), port);
        ini.setValue(QStringLiteral("Mail/Account"), SmtpPeer::user());
        ini.setValue(QStringLiteral("Mail/AllowPlainLogin"), true); // the peer offers no TLS
    }
    QVERIFY(MailAccount::storeAuthorizationCode(SmtpPeer::password()));
}

// The delivered mails as "recipient|subject|body".
QStringList delivered(const SmtpPeer &peer)
{
    QStringList out;
    for (const QJsonObject &m : peer.mails())
        for (const QJsonValue &to : m.value("to").toArray())
            out << to.toString() + '|' + m.value("subject").toString() + '|' + m.value("body").toString().trimmed();
    return out;
}

} // namespace

class TstAlarmMailQueue : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
    }

    void boundedQueueNeverWaits()
    {
        auto gate = std::make_shared<Gate>();
        AlarmMailQueue queue(heldSender(gate), 3);
        LogCapture log;
        QElapsedTimer t;
        t.start();
        QVERIFY(queue.enqueue(mail("m0")));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(gate->entered.tryAcquire(1, 5000)); // the worker holds m0
        t.restart();
        for (int i = 1; i <= 3; ++i)
            QVERIFY(queue.enqueue(mail("m" + QString::number(i))));
        QVERIFY(!queue.enqueue(mail("m4")));
        QVERIFY(!queue.enqueue(mail("m5")));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        // The full queue is written to the log once, not per mail.
        QCOMPARE(linesWith(log.lines(), "报警邮件队列已满，报警邮件未发送"), 1);

        gate->release.release(4);
        QVERIFY(queue.waitIdle(5000));
        QCOMPARE(queue.counts().sent, 4);
        QCOMPARE(queue.counts().dropped, 2);
        // Taking mails again, the queue says how many it dropped.
        gate->release.release(1);
        QVERIFY(queue.enqueue(mail("m6")));
        QVERIFY(queue.waitIdle(5000));
        QCOMPARE(linesWith(log.lines(), "期间未发送的报警邮件数： 2"), 1);
    }

    void failedMailRetriedOnce_data()
    {
        QTest::addColumn<bool>("retryWorks");
        QTest::newRow("retry succeeds") << true;
        QTest::newRow("retry fails") << false;
    }
    void failedMailRetriedOnce()
    {
        QFETCH(bool, retryWorks);
        Timing::override(Timing::AlarmMailRetryPause, 50);
        QMutex lock;
        QList<QStringList> calls;
        AlarmMailQueue queue([&](const AlarmMail &m) {
            QMutexLocker g(&lock);
            calls << m.recipients;
            AlarmMailQueue::Attempt a;
            if (calls.size() == 1 || !retryWorks) {
                a.failed << "b@plant.test";
                a.why = "550 refused";
            }
            return a;
        });
        LogCapture log;
        QVERIFY(queue.enqueue(mail("body", {"a@plant.test", "b@plant.test"})));
        QVERIFY(queue.waitIdle(5000));
        // Only the recipient that missed the mail gets it again, and only once.
        QCOMPARE(calls, (QList<QStringList>{{"a@plant.test", "b@plant.test"}, {"b@plant.test"}}));
        QCOMPARE(queue.counts().retried, 1);
        QCOMPARE(queue.counts().sent, retryWorks ? 1 : 0);
        QCOMPARE(queue.counts().failed, retryWorks ? 0 : 1);
        QCOMPARE(linesWith(log.lines(), "报警邮件发送失败，稍后重发： 550 refused"), 1);
        QCOMPARE(linesWith(log.lines(), "报警邮件重发失败"), retryWorks ? 0 : 1);
    }

    void queueGoesWhileSending()
    {
        auto gate = std::make_shared<Gate>();
        LogCapture log;
        QElapsedTimer t;
        {
            AlarmMailQueue queue(heldSender(gate));
            QVERIFY(queue.enqueue(mail("m0")));
            QVERIFY(gate->entered.tryAcquire(1, 5000));
            QVERIFY(queue.enqueue(mail("m1")));
            QVERIFY(queue.enqueue(mail("m2")));
            t.start();
        }
        // The queue went at once, with its worker still sending m0.
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(DeviceWork::runningWorkers(), 1);
        gate->release.release(1);
        QVERIFY(DeviceWork::joinAll(5000));
        QCOMPARE(linesWith(log.lines(), "未发送的报警邮件数： 2"), 1);
        QCOMPARE(gate->entered.available(), 0); // m1 and m2 were never tried
    }

    void programEndStopsTheRetry()
    {
        // A program end during the pause before a retry: no retry, no wait.
        Timing::override(Timing::AlarmMailRetryPause, TestSupport::AvoidedWaitMs);
        LogCapture log;
        AlarmMailQueue queue([](const AlarmMail &m) { return AlarmMailQueue::Attempt{m.recipients, "down"}; });
        QVERIFY(queue.enqueue(mail("m0")));
        QTRY_COMPARE(linesWith(log.lines(), "报警邮件发送失败，稍后重发"), 1); // the pause began
        QElapsedTimer t;
        t.start();
        QVERIFY(DeviceWork::joinAll(TestSupport::AtOnceMs));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(queue.counts().failed, 1);
        QCOMPARE(queue.counts().retried, 0);
        QCOMPARE(linesWith(log.lines(), "报警邮件未重发： m0"), 1);
    }

    void alarmMailsThroughSmtp_data()
    {
        QTest::addColumn<bool>("mailOn");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("mails");
        QTest::newRow("two alarms, one mail") << true << 60 << 1;
        QTest::newRow("interval 0 mails each") << true << 0 << 2;
        QTest::newRow("trigger off") << false << 0 << 0;
    }
    void alarmMailsThroughSmtp()
    {
        QFETCH(bool, mailOn);
        QFETCH(int, interval);
        QFETCH(int, mails);
        // The server greets a while after a connection: a check that sent a
        // mail itself would take that long at least, while the check's own
        // work (the audit rows) may take a while on a busy disk.
        const int greeting = int(TestSupport::AtOnceMs);
        SmtpPeer peer;
        QVERIFY(peer.start({QStringLiteral("--slow-greeting-ms"), QString::number(greeting)}));
        useMailServer(peer.port());
        Timing::override(Timing::SmtpReplyWait, 2 * greeting);
        QVERIFY(TestSupport::openDefaultDatabase());

        AlarmMailQueue queue;
        const SettingsRecord s = settings(2, mailOn, interval, {"ops@plant.test", "lab@plant.test"});
        ProjectAlarms alarms(s, {channel("1-CH1", "℃", "0"), channel("1-CH2", "℃", QString(), "5")}, &queue);
        QElapsedTimer t;
        t.start();
        QCOMPARE(alarms.checkSample({-1.5, 6.25}).size(), 2);
        QVERIFY2(t.elapsed() < greeting, qPrintable(QString::number(t.elapsed())));
        QVERIFY(queue.waitIdle(6 * greeting));
        QCOMPARE(queue.counts().sent, mails);

        const QStringList got = delivered(peer);
        QCOMPARE(got.size(), 2 * mails);
        const QRegularExpression body(
            "^(ops|lab)@plant\\.test\\|采集器报警\\|\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d1-SN0012-1-CH([12])(低于下限:-1.50|高于上限:6.25)$");
        for (const QString &m : got)
            QVERIFY2(body.match(m).hasMatch(), qPrintable(m));
        if (mails == 1)
            QVERIFY(got.first().endsWith("1-CH1低于下限:-1.50"));
        TestSupport::closeAllConnections();
    }

    void rejectedRecipientRetriedAlone()
    {
        Timing::override(Timing::AlarmMailRetryPause, 50);
        SmtpPeer peer;
        QVERIFY(peer.start({"--reject", "gone@plant.test"}));
        useMailServer(peer.port());
        AlarmMailQueue queue;
        LogCapture log;
        QVERIFY(queue.enqueue(mail("x", {"ops@plant.test", "gone@plant.test"})));
        QVERIFY(queue.waitIdle(10000));
        QCOMPARE(queue.counts().failed, 1);
        QCOMPARE(queue.counts().retried, 1);
        // The recipient that got it is not mailed twice.
        QCOMPARE(delivered(peer), QStringList{"ops@plant.test|采集器报警|x"});
        QCOMPARE(linesWith(log.lines(), "报警邮件重发失败"), 1);
        QCOMPARE(peer.clientConnections().size(), 2);
    }

    void unreachableServer()
    {
        Timing::override(Timing::AlarmMailRetryPause, 50);
        // A server that accepts and never answers: each reply wait runs out.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        useMailServer(silent.serverPort());
        Timing::override(Timing::SmtpReplyWait, 3000);
        AlarmMailQueue queue;
        LogCapture log;
        QElapsedTimer t;
        t.start();
        QVERIFY(queue.enqueue(mail("x")));
        QVERIFY(queue.enqueue(mail("y")));
        // Sent on the caller's thread, the first would have waited a reply out.
        QVERIFY2(t.elapsed() < Timing::ms(Timing::SmtpReplyWait), qPrintable(QString::number(t.elapsed())));
        QVERIFY(queue.waitIdle(30000));
        QCOMPARE(queue.counts().failed, 2);
        QCOMPARE(linesWith(log.lines(), "报警邮件重发失败"), 2);
    }
};

DAQ_TEST_CLASS(TstAlarmMailQueue)
#include "tst_alarmmailqueue.moc"
