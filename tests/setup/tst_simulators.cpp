// The simulators a user starts by hand (README) on their command line: each
// answers --help with its usage and ends, and refuses an argument it does not
// take with a message naming it, instead of serving.

#include "testregistry.h"

#include <QProcess>
#include <QTest>

class TstSimulators : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        // "name=path,name=path,...", one entry for each simulator the build makes.
        const QStringList simulators = QStringLiteral(DAQ_HAND_SIMULATORS).split(QLatin1Char(','));
        QVERIFY(!simulators.isEmpty());
        for (const QString &entry : simulators) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString path = entry.section(QLatin1Char('='), 1);
            QTest::newRow(qPrintable(name + " --help")) << name << path << "--help" << 0;
            QTest::newRow(qPrintable(name + " -h")) << name << path << "-h" << 0;
            QTest::newRow(qPrintable(name + " unknown")) << name << path << "--fast" << 2;
        }
    }
    void commandLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        QProcess sim;
        sim.start(path, {argument});
        // One that serves instead of ending fails here rather than running on.
        const bool ended = sim.waitForFinished(15000);
        if (!ended) {
            sim.kill();
            sim.waitForFinished(5000);
        }
        const QString out = QString::fromUtf8(sim.readAllStandardOutput());
        const QString err = QString::fromUtf8(sim.readAllStandardError());
        QVERIFY2(ended, qPrintable(name + " " + argument + " did not end: " + out));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), exitCode);
        const QString usage = QStringLiteral("Usage: ") + name;
        if (exitCode == 0) {
            QVERIFY2(out.startsWith(usage), qPrintable(out));
            QVERIFY2(err.isEmpty(), qPrintable(err));
        } else {
            QVERIFY2(out.isEmpty(), qPrintable(out)); // it never started serving
            QVERIFY2(err.startsWith(name + ": ") && err.contains(argument) && err.contains(usage), qPrintable(err));
        }
    }
};

DAQ_TEST_CLASS(TstSimulators)
#include "tst_simulators.moc"
