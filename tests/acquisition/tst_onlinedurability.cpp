#include "fixtures.h"
#include "onlinefixtures.h"
#include "testregistry.h"

#include "store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace OnlineFixtures;

// A process running an acquisition is killed (SIGKILL) at different moments:
// every sample whose commit returned is in the database for every project,
// no sample is there for only some projects, and the file stays sound.
class TstOnlineDurability : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::installDatabase(); }
    void cleanup() { TestSupport::closeAllConnections(); }

    void killedRunKeepsEveryCommittedSample()
    {
        QMap<QString, QStringList> committed; // project prefix -> sample times printed
        const int kills = 4;
        for (int k = 0; k < kills; ++k) {
            const QString prefix = QString("K%1").arg(k);
            QProcess child;
            child.start(QCoreApplication::applicationDirPath() + "/onlinerun_child",
                        {QDir::currentPath(), prefix, "10"});
            QVERIFY(child.waitForStarted(10000));
            // Killed after a different number of samples each time, so the
            // kill falls on different points of the write.
            const int wanted = 4 + 9 * k;
            QByteArray out;
            QElapsedTimer clock;
            clock.start();
            while (out.count('\n') < wanted && clock.elapsed() < 30000 && child.state() == QProcess::Running) {
                child.waitForReadyRead(50);
                out += child.readAllStandardOutput();
            }
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            out += child.readAllStandardOutput();
            QStringList times;
            for (const QByteArray &line : out.split('\n'))
                if (line.startsWith("stored "))
                    times << QString::fromUtf8(line.mid(7));
            QVERIFY2(times.size() >= wanted, out.constData());
            committed[prefix] = times;
        }

        QVERIFY(Database::openDefault());
        QSqlQuery q;
        QVERIFY(q.exec("PRAGMA integrity_check"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("ok"));
        for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
            const QStringList a = storedTimes(it.key() + "a");
            const QStringList b = storedTimes(it.key() + "b");
            QCOMPARE(a, b); // no sample kept by one project only
            for (const QString &t : it.value())
                QVERIFY2(a.contains(t), qPrintable(it.key() + " " + t));
            QVERIFY(a.size() >= it.value().size());
        }
    }
};

DAQ_TEST_CLASS(TstOnlineDurability)
#include "tst_onlinedurability.moc"
