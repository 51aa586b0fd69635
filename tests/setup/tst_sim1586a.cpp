// The standalone 1586A simulator (sim1586a) as the README has a user start
// it: readings for the channels the program switched on (its command line is
// tested with the other simulators', tst_simulators.cpp).

#include "testregistry.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

class TstSim1586a : public QObject
{
    Q_OBJECT

private slots:
    // READ? answers one number per channel switched on, however many.
    void readingsFollowTheChannels()
    {
        QProcess sim;
        sim.start(QStringLiteral(DAQ_SIM1586A), QStringList());
        QVERIFY(sim.waitForStarted(10000));
        QString out;
        const QRegularExpression port(QStringLiteral("127\\.0\\.0\\.1 port (\\d+)"));
        QVERIFY(QTest::qWaitFor([&] {
            out += QString::fromUtf8(sim.readAllStandardOutput());
            return port.match(out).hasMatch();
        }, 10000));
        QTcpSocket link;
        link.connectToHost(QStringLiteral("127.0.0.1"), quint16(port.match(out).captured(1).toInt()));
        QVERIFY(link.waitForConnected(5000));
        const auto ask = [&](const QByteArray &query) {
            link.write(query + "\r\n");
            QByteArray reply;
            QTest::qWaitFor([&] {
                link.waitForReadyRead(100);
                reply += link.readAll();
                return reply.endsWith('\n');
            }, 5000);
            return reply.trimmed();
        };
        for (const char *channel : {"101", "102", "103", "110", "111"}) {
            link.write(QByteArray("ROUT:CHAN:STAT ON,(@") + channel + ")\r\n");
            QVERIFY(link.waitForBytesWritten(1000));
        }
        const QList<QByteArray> values = ask("READ?").split(',');
        QCOMPARE(values.size(), 5);
        for (const QByteArray &v : values) {
            bool number = false;
            const double t = v.toDouble(&number);
            QVERIFY2(number && t > 20 && t < 30, v.constData());
        }
        link.write("*RST\r\n");
        link.write("ROUT:CHAN:STAT ON,(@101)\r\n");
        QCOMPARE(ask("READ?").split(',').size(), 1);
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }
};

DAQ_TEST_CLASS(TstSim1586a)
#include "tst_sim1586a.moc"
