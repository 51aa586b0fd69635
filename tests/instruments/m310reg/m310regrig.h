#pragma once

#include "instruments/factory.h"
#include "instruments/m310/m310regcollection.h"
#include "m310regsim.h"
#include "simkit.h"
#include "transporttest.h"

#include <QTest>
#include <memory>

// A driver made by the factory for a model string, connected to the simulated
// module over the transport named in the test's global data ("pty": the pty's
// slave as serial port, "tcp": loopback).
namespace M310RegTest {

struct Rig {
    std::shared_ptr<M310RegSim::Module> module = std::make_shared<M310RegSim::Module>(0x05);
    Sim::Simulator sim{module};
    std::unique_ptr<Collection> driver;

    explicit Rig(const QString &model = QStringLiteral("M310-NTC-V1"))
        : driver(createCollection(model))
    {
    }
    ~Rig()
    {
        if (driver && driver->isOpen())
            driver->closeNow();
    }

    bool open(const QString &transport, const QString &baud = QStringLiteral("9600"))
    {
        QString type, address, third;
        if (transport == QLatin1String("pty")) {
            type = QStringLiteral("串口");
            address = sim.ptyPath().isEmpty() ? sim.startPty() : sim.ptyPath();
            third = baud;
        } else {
            type = QStringLiteral("网络");
            address = QStringLiteral("127.0.0.1");
            third = QString::number(sim.tcpPort() ? sim.tcpPort() : sim.startTcp());
        }
        Collection *d = driver.get();
        return Sim::onWorker([=] { return d->open(type, address, third); });
    }

    bool close()
    {
        Collection *d = driver.get();
        return Sim::onWorker([=] { return d->close(); });
    }

    // The requests since the last clear, as hex text without their CRC; waits for `atLeast` of them.
    QStringList requests(int atLeast = 0)
    {
        sim.waitForRequests(atLeast, 2000);
        QStringList out;
        for (const QByteArray &r : sim.requests())
            out << QString::fromLatin1(r.left(r.size() - 2).toHex());
        return out;
    }

    // Runs a driver call on a worker while this thread serves the event loop.
    template <class F>
    auto call(F &&f)
    {
        return Sim::onWorker(std::forward<F>(f));
    }
};

} // namespace M310RegTest
