#pragma once

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "m310textsim.h"
#include "simkit.h"
#include "transporttest.h"

#include <QTest>
#include <memory>

// An M310 text-family driver built by the factory for a model string and
// connected to a simulated instrument over the transport named in the test's
// global data ("pty": the pty's slave as serial port, "tcp": loopback).
namespace M310TextTest {

inline int channelsOf(const QString &model)
{
    if (model == QLatin1String("M310-VS"))
        return 69;
    if (model == QLatin1String("M310-HT"))
        return 19;
    return 8;
}

struct Rig {
    std::shared_ptr<M310Sim::TextModule> instrument;
    Sim::Simulator sim;
    std::unique_ptr<Collection> driver;

    explicit Rig(const QString &model = QStringLiteral("M310-NTC-V2"))
        : Rig(model, std::make_shared<M310Sim::TextModule>(channelsOf(model)))
    {
    }
    // Another instrument of the dialect (the M450).
    Rig(const QString &model, std::shared_ptr<M310Sim::TextModule> module)
        : instrument(std::move(module))
        , sim(instrument)
        , driver(createCollection(model))
    {
    }
    ~Rig()
    {
        if (driver && driver->isOpen())
            driver->closeNow();
    }

    QString type, address, third;

    // Opens the link of `transport` ("pty" at `baud`, or "tcp") and forgets the
    // requests of the open (the key lock).
    bool open(const QString &transport, const QString &baud = QStringLiteral("9600"))
    {
        if (transport == QLatin1String("pty")) {
            type = QStringLiteral("串口");
            address = sim.startPty();
            third = baud;
        } else {
            type = QStringLiteral("网络");
            address = QStringLiteral("127.0.0.1");
            third = QString::number(sim.startTcp());
        }
        const bool ok = reopen();
        sim.clearRequests();
        instrument->clearLog();
        return ok;
    }
    // Opens the same link again.
    bool reopen()
    {
        Collection *d = driver.get();
        const QString t = type, a = address, p = third;
        return Sim::onWorker([=] { return d->open(t, a, p); });
    }

    template <class F>
    auto run(F &&call)
    {
        return Sim::onWorker(std::forward<F>(call));
    }

    // The requests since the last clear, as text; waits for `atLeast` of them.
    QStringList requests(int atLeast = 0)
    {
        sim.waitForRequests(atLeast, 2000);
        QStringList out;
        for (const QByteArray &r : sim.requests())
            out << QString::fromUtf8(r);
        return out;
    }
};

} // namespace M310TextTest
