#include "caltest.h"
#include "testregistry.h"
#include "transporttest.h"

#include "calibration/caltiming.h"
#include "calibration/fielddry.h"
#include "calibration/fieldtank.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>

using DryRig = CalTest::Rig<FieldDry, CalSim::DryWell>;

namespace {

// The longest pause between two ticks of a 10 ms timer on the calling thread
// while `call` runs on a worker: how long the GUI thread was kept from its
// events.
template <class F>
qint64 longestStall(F &&call)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    Sim::onWorker(std::forward<F>(call));
    return std::max(longest, clock.elapsed() - last);
}

// The set point on a worker while the GUI thread, which writes the source's
// commands, is kept busy for `busyMs` from the moment the set point command
// is handed to it (as when a finished point is being stored). The gap, on the
// instrument's side, between the set point command's arrival and that of the
// read-back that follows it, in ms; -1 when the set point failed or either
// command is missing.
template <class Source, class Instrument>
double setpointGapWhileBusy(CalTest::Rig<Source, Instrument> &rig, int busyMs)
{
    QSemaphore handedOver;
    QObject::connect(
        rig.source.get(), &LinkedField::Write_signals, rig.source.get(),
        [&](const QString &data) {
            if (data.startsWith("s=") || data.startsWith("s "))
                handedOver.release();
        },
        Qt::DirectConnection);
    Source *source = rig.source.get();
    Sim::WorkerCall<bool> call([source] { return source->setSetpoint(25.0); });
    // Blocks this (the GUI) thread without running its events.
    if (!handedOver.tryAcquire(1, 5000))
        return -1;
    QThread::msleep(quint32(busyMs));
    if (!call.result())
        return -1;
    qint64 setAt = -1;
    for (const CalSim::Source::Arrival &a : rig.instrument->arrivals()) {
        if (a.command.startsWith("s=") || a.command.startsWith("s "))
            setAt = a.ns;
        else if (a.command == "s" && setAt >= 0)
            return double(a.ns - setAt) / 1e6;
    }
    return -1;
}

} // namespace

// The sources' serial and TCP link: one open deadline, a GUI thread that is
// never blocked, dropped peers, closing and reopening.
class TstSourceLink : public QObject
{
    Q_OBJECT

private slots:
    void init() { CalTest::shortSourceTiming(); }

    // A TCP peer that never answers the connect: open fails at its deadline,
    // the GUI thread keeps running meanwhile, and the abandoned connect never
    // becomes a link, not even when the peer would accept it later.
    void silentPortFailsInTime()
    {
        Timing::override(Timing::FieldOpenWait, 600);
        CalSim::StalledListener listener;
        FieldDry source;
        bool opened = true;
        QElapsedTimer took;
        took.start();
        const qint64 stall = longestStall([&] {
            opened = source.open("网络", "127.0.0.1", QString::number(listener.port()));
            return opened;
        });
        const qint64 elapsed = took.elapsed();
        QVERIFY(!opened);
        QVERIFY2(elapsed >= 550 && elapsed < 1500, qPrintable(QString::number(elapsed)));
        QVERIFY2(stall < 250, qPrintable(QString("GUI thread stalled %1 ms").arg(stall)));
        QVERIFY(!source.isOpen());

        // The connect's retry (about 1 s after its start) would now get through.
        listener.release();
        QTest::qWait(1500);
        QVERIFY(!source.isOpen());
        QCOMPARE(listener.stillOpen(), 0);

        // The source is as good as new.
        Sim::Simulator sim(std::make_shared<CalSim::DryWell>());
        const quint16 port = sim.startTcp();
        QVERIFY(Sim::onWorker([&] { return source.open("网络", "127.0.0.1", QString::number(port)); }));
        source.close();
    }

    void refusedTargetsFailAtOnce_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::newRow("host name") << "网络" << "localhost" << "5980";
        QTest::newRow("port 0") << "网络" << "127.0.0.1" << "0";
        QTest::newRow("port too large") << "网络" << "127.0.0.1" << "65536";
        QTest::newRow("port not a number") << "网络" << "127.0.0.1" << "59x";
        QTest::newRow("refused connection") << "网络" << "127.0.0.1" << "1";
        QTest::newRow("missing serial port") << "串口" << "/dev/does-not-exist" << "9600";
        QTest::newRow("baud rate not a number") << "串口" << "/dev/does-not-exist" << "fast";
        QTest::newRow("Bluetooth") << "蓝牙" << "Y56A-0001" << "";
    }
    void refusedTargetsFailAtOnce()
    {
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(QString, port);
        FieldDry source;
        QElapsedTimer took;
        took.start();
        QVERIFY(!Sim::onWorker([&] { return source.open(type, address, port); }));
        QVERIFY(took.elapsed() < 500);
        QVERIFY(!source.isOpen());
    }

    // The peer goes away: the source notices, its queries fail at once, and it
    // opens again onto the peer.
    void droppedPeerThenReopen_data() { TransportTest::addRows(); }
    void droppedPeerThenReopen()
    {
        QFETCH(QString, transport);
        DryRig rig;
        QVERIFY(rig.open(transport));
        rig.sim.dropLink();
        QVERIFY(CalTest::waitUntil([&] { return !rig.source->isOpen(); }));
        double value = 0;
        QElapsedTimer took;
        took.start();
        QVERIFY(!rig.run([&](FieldDry &s) { return s.readTemperature(value); }));
        QVERIFY(took.elapsed() < 100);
        QVERIFY(!rig.source->close());

        QVERIFY(rig.open(transport));
        QVERIFY(rig.run([&](FieldDry &s) { return s.readTemperature(value); }));
        QCOMPARE(value, 20.0);
    }

    // A worker that closes and opens again at once is not refused.
    void closeThenOpenOnWorker()
    {
        DryRig rig;
        const QStringList t = rig.target("tcp");
        QVERIFY(rig.run([&](FieldDry &s) {
            if (!s.open(t[0], t[1], t[2]) || !s.close() || s.sendCommand("t") || s.isOpen())
                return false;
            double value = 0;
            return s.open(t[0], t[1], t[2]) && s.readTemperature(value);
        }));
        QVERIFY(CalTest::waitUntil([&] { return rig.sim.connectionCount() == 2 && rig.sim.clientConnected(); }));
    }

    // Deleting a source that is still open frees its link.
    void deletingAnOpenSourceFreesTheLink()
    {
        DryRig rig;
        QVERIFY(rig.open("tcp"));
        QVERIFY(CalTest::waitUntil([&] { return rig.sim.clientConnected(); }));
        rig.source.reset(new FieldDry);
        QVERIFY(CalTest::waitUntil([&] { return !rig.sim.clientConnected(); }));
    }

    // A command's pause counts from the moment its bytes were written, not
    // from the moment it was handed to the busy GUI thread: the set point and
    // its read-back reach the source at least the pause apart (bath: the
    // command pause; dry well: the command pause and the set-point pause).
    void pauseCountsFromTheWrite_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("transport");
        QTest::newRow("bath, serial") << "bath" << "pty";
        QTest::newRow("dry well, serial") << "dry" << "pty";
        QTest::newRow("dry well, TCP") << "dry" << "tcp";
    }
    void pauseCountsFromTheWrite()
    {
        QFETCH(QString, source);
        QFETCH(QString, transport);
        Timing::override(Timing::FieldCommandPause, 100);
        Timing::override(Timing::FieldDrySetpointPause, 100);
        const int busyMs = 250; // longer than either pause
        double gap = -1;
        qint64 pause = Timing::ms(Timing::FieldCommandPause);
        if (source == QLatin1String("bath")) {
            CalTest::Rig<FieldTank, CalSim::Bath> rig;
            QVERIFY(rig.open(transport));
            gap = setpointGapWhileBusy(rig, busyMs);
        } else {
            pause += Timing::ms(Timing::FieldDrySetpointPause);
            DryRig rig;
            QVERIFY(rig.open(transport));
            gap = setpointGapWhileBusy(rig, busyMs);
        }
        // The simulator notes a command when its thread has read it, which on
        // a loaded machine may take it a few ms longer for the first command
        // than for the second; a pause counted from the hand-over gives 0 ms.
        const double slackMs = 10;
        QVERIFY2(gap >= pause - slackMs,
                 qPrintable(QString("%1 ms apart, %2 ms required").arg(gap, 0, 'f', 1).arg(pause)));
    }

    // A bath's link behaves the same: serial close and reopen.
    void bathClosesAndReopens()
    {
        CalTest::Rig<FieldTank, CalSim::Bath> rig;
        QVERIFY(rig.open("pty"));
        QVERIFY(rig.run([](FieldTank &s) { return s.close(); }));
        QVERIFY(CalTest::waitUntil([&] { return !rig.source->isOpen(); }));
        QVERIFY(rig.open("pty"));
        QString serial;
        QVERIFY(rig.run([&](FieldTank &s) { return s.readSerialNumber(serial); }));
    }
};

DAQ_TEST_CLASS(TstSourceLink)
#include "tst_sourcelink.moc"
