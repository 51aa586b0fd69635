#pragma once

#include "margins.h"
#include "simkit.h"
#include "sourcesim.h"

#include "calibration/caltiming.h"

#include "calibration/field.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <memory>

// Helpers of the calibration device tests.
namespace CalTest {

// Runs the event loop until `condition` holds; false after `ms` (by default
// as long as a wait that ends on its event may take on a loaded machine).
inline bool waitUntil(const std::function<bool()> &condition, int ms = int(TestSupport::AtOnceMs))
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// What the calibration run does at a point (worker thread): starts the source,
// writes the set point and asks for stability until the source is stable,
// then takes a reading. `notStable` counts the answers "not stable".
inline bool settle(Field &source, double setpoint, int &notStable, double &reading)
{
    if (!source.startSource() || !source.setSetpoint(setpoint))
        return false;
    for (int i = 0; i < 100; ++i) {
        bool stable = false;
        if (!source.readStability(stable))
            return false;
        if (stable)
            return source.readTemperature(reading);
        ++notStable;
    }
    return false;
}

// The sources' waits, shortened: commands pause 10 ms, a reply is looked for
// after 15 ms and waited for 1 s more (what a busy machine's stall does not
// reach); an open has 5 s, which it needs only on a busy machine.
inline void shortSourceTiming()
{
    Timing::setScale(1.0);
    Timing::resetOverrides();
    Timing::override(Timing::FieldOpenWait, 5000);
    Timing::override(Timing::FieldOpenPoll, 5);
    Timing::override(Timing::FieldCommandPause, 10);
    Timing::override(Timing::FieldReplyFirstWait, 15);
    Timing::override(Timing::FieldReplyPoll, 5);
    Timing::override(Timing::FieldReplyWait, 1000);
    Timing::override(Timing::FieldDryStartPause, 10);
    Timing::override(Timing::FieldDrySetpointPause, 10);
}

// A temperature source connected to a simulated instrument over the transport
// named in the test's data ("pty": the pty's slave as serial port, "tcp":
// loopback).
template <class Source, class Instrument>
struct Rig {
    std::shared_ptr<Instrument> instrument = std::make_shared<Instrument>();
    Sim::Simulator sim{instrument};
    std::unique_ptr<Source> source = std::make_unique<Source>();

    ~Rig()
    {
        // Closed on the GUI thread: the link goes at once.
        source->close();
        source.reset();
        QCoreApplication::processEvents();
    }

    // Type, address and baud rate or port of the simulator's link.
    QStringList target(const QString &transport)
    {
        if (transport == QLatin1String("pty"))
            return {QStringLiteral("串口"), sim.startPty(), QStringLiteral("9600")};
        return {QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(sim.startTcp())};
    }

    bool open(const QString &transport)
    {
        const QStringList t = target(transport);
        Source *s = source.get();
        return Sim::onWorker([=] { return s->open(t[0], t[1], t[2]); });
    }

    // Runs `call` on a worker with the source, as a calibration run does.
    template <class F>
    auto run(F &&call)
    {
        Source *s = source.get();
        return Sim::onWorker([s, call = std::forward<F>(call)]() mutable { return call(*s); });
    }

    // The requests since the last clear, as text.
    QStringList requests()
    {
        QStringList out;
        for (const QByteArray &r : sim.requests())
            out << QString::fromUtf8(r);
        return out;
    }
};

} // namespace CalTest
