#pragma once

#include "flukesim.h"
#include "instruments/collection.h"
#include "simkit.h"
#include "transporttest.h"

#include <QTest>
#include <memory>

// A driver connected to a simulated instrument over the transport named in the
// test's global data ("pty": the pty's slave as serial port, "tcp": loopback).
namespace FlukeTest {

template <class Driver, class Instrument>
struct Rig {
    std::shared_ptr<Instrument> instrument = std::make_shared<Instrument>();
    Sim::Simulator sim{instrument};
    std::unique_ptr<Driver> driver = std::make_unique<Driver>();

    ~Rig()
    {
        if (driver->isOpen())
            driver->closeNow();
    }

    // The link of the last open.
    QString type, address, third;

    bool open(const QString &transport)
    {
        if (transport == QLatin1String("pty")) {
            type = QStringLiteral("串口");
            address = sim.startPty();
            third = QStringLiteral("9600");
        } else {
            type = QStringLiteral("网络");
            address = QStringLiteral("127.0.0.1");
            third = QString::number(sim.startTcp());
        }
        Driver *d = driver.get();
        const QString t = type, a = address, p = third;
        return Sim::onWorker([=] { return d->open(t, a, p); });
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

} // namespace FlukeTest
