#include "caltest.h"
#include "margins.h"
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

// When the set point command and its read-back reached the instrument, in
// ms: `released` counts from the moment the GUI thread was free again (the
// set point cannot have left before it), `apart` from the set point's arrival.
// -1 where the set point failed or a command is missing.
struct Arrivals {
    double released = -1;
    double apart = -1;
};

// The set point on a worker while the GUI thread, which writes the source's
// commands, is kept busy for `busyMs` from the moment the set point command
// is handed to it (as when a finished point is being stored).
template <class Source, class Instrument>
Arrivals setpointWhileBusy(CalTest::Rig<Source, Instrument> &rig, int busyMs)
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
    Arrivals out;
    // Blocks this (the GUI) thread without running its events.
    if (!handedOver.tryAcquire(1, 5000))
        return out;
    QThread::msleep(quint32(busyMs));
    const qint64 free = Sim::monotonicNs();
    if (!call.result())
        return out;
    qint64 setAt = -1;
    for (const CalSim::Source::Arrival &a : rig.instrument->arrivals()) {
        if (a.command.startsWith("s=") || a.command.startsWith("s ")) {
            setAt = a.ns;
        } else if (a.command == "s" && setAt >= 0) {
            out.released = double(a.ns - free) / 1e6;
            out.apart = double(a.ns - setAt) / 1e6;
            break;
        }
    }
    return out;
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
        // Long enough that a GUI thread blocked by the open would show far
        // past what a busy machine stalls it.
        Timing::override(Timing::FieldOpenWait, 6000);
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
        // The open ends on a coarse timer, which may fire up to 5 % early.
        QVERIFY2(elapsed >= 5650 && elapsed < 6000 + TestSupport::AtOnceMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(stall < 3000, qPrintable(QString("GUI thread stalled %1 ms").arg(stall)));
        QVERIFY(!source.isOpen());

        // The connect's retry (about 1 s after its start) would now get through.
        listener.release();
        QTest::qWait(1500);
        QVERIFY(!source.isOpen());
        QVERIFY(CalTest::waitUntil([&] { return listener.stillOpen() == 0; }));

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
        Timing::override(Timing::FieldOpenWait, TestSupport::AvoidedWaitMs); // what an open that waits would take
        FieldDry source;
        QElapsedTimer took;
        took.start();
        QVERIFY(!Sim::onWorker([&] { return source.open(type, address, port); }));
        QVERIFY2(took.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(took.elapsed())));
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
        Timing::override(Timing::FieldReplyWait, TestSupport::AvoidedWaitMs); // what a query that waits would take
        QElapsedTimer took;
        took.start();
        QVERIFY(!rig.run([&](FieldDry &s) { return s.readTemperature(value); }));
        QVERIFY2(took.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(took.elapsed())));
        Timing::override(Timing::FieldReplyWait, 300);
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
    // from the moment it was handed to the busy GUI thread: the read-back
    // reaches the source at least the pause after the set point left (bath:
    // the command pause; dry well: the command pause and the set-point pause).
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
        Arrivals arrived;
        qint64 pause = Timing::ms(Timing::FieldCommandPause);
        if (source == QLatin1String("bath")) {
            CalTest::Rig<FieldTank, CalSim::Bath> rig;
            QVERIFY(rig.open(transport));
            arrived = setpointWhileBusy(rig, busyMs);
        } else {
            pause += Timing::ms(Timing::FieldDrySetpointPause);
            DryRig rig;
            QVERIFY(rig.open(transport));
            arrived = setpointWhileBusy(rig, busyMs);
        }
        // The read-back must not reach the instrument before the pause has
        // passed since the set point could first leave. (The gap between the
        // two arrivals also depends on how soon the simulator's thread picks
        // the set point up, which on a loaded machine varies by some ms.)
        QVERIFY(arrived.apart >= 0);
        QVERIFY2(arrived.released >= pause,
                 qPrintable(QString("read-back %1 ms after the GUI thread was free, %2 ms after the set point; "
                                    "%3 ms required")
                                .arg(arrived.released, 0, 'f', 1)
                                .arg(arrived.apart, 0, 'f', 1)
                                .arg(pause)));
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
