/*
 * Checks that serialPortNames() adds the ports listed under the Serial group's ExtraPorts key in
 * config.ini. It opens a pseudo-terminal, confirms the plain list lacks it, then writes the key
 * and expects the terminal listed, the missing path dropped and the result sorted.
 */
#include "testregistry.h"

#include "services/serialports.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <pty.h>
#include <unistd.h>

class TstSerialPorts : public QObject
{
    Q_OBJECT

private slots:
    // Pseudo-terminals are not listed by the system; the config key adds them.
    void serialPortsIncludeConfiguredPaths()
    {
        int master = -1, slave = -1;
        char name[128] = {};
        QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
        const QString pty = QString::fromLocal8Bit(name);
        const QStringList plain = serialPortNames();
        QVERIFY(!plain.contains(pty));
        {
            // The block closes the file, flushing the key to disk before the second lookup reads
            // it.
            QFile f("config.ini");
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QString("[Serial]\nExtraPorts=%1, /dev/no-such-port\n").arg(pty).toUtf8());
        }
        const QStringList withExtra = serialPortNames();
        QVERIFY(withExtra.contains(pty));
        QVERIFY(!withExtra.contains("/dev/no-such-port"));
        // Exactly one more name means the missing path was skipped and nothing came twice.
        QCOMPARE(withExtra.size(), plain.size() + 1);
        QStringList sorted = withExtra;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(withExtra, sorted);
        ::close(master);
        ::close(slave);
    }
};

DAQ_TEST_CLASS(TstSerialPorts)
#include "tst_serialports.moc"
