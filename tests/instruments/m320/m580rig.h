#pragma once

#include "instruments/collection.h"
#include "simkit.h"
#include "transporttest.h"

#include <QStringList>
#include <QTest>
#include <memory>

// A driver connected to a simulated module over a pseudo-terminal ("pty", its
// slave as the serial port) or loopback TCP ("tcp").
namespace M580Test {

template <class Module>
struct Rig {
    std::shared_ptr<Module> module;
    Sim::Simulator sim;
    std::unique_ptr<Collection> driver;
    bool tcpFraming = false; // the module speaks Modbus TCP (MBAP header, no CRC)

    Rig(std::shared_ptr<Module> m, Collection *d)
        : module(std::move(m))
        , sim(module)
        , driver(d)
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
            address = sim.startPty();
            third = baud;
        } else {
            type = QStringLiteral("网络");
            address = QStringLiteral("127.0.0.1");
            third = QString::number(sim.startTcp());
        }
        Collection *d = driver.get();
        return Sim::onWorker([=] { return d->open(type, address, third); });
    }
    // Opens again on the link opened last.
    bool reopen()
    {
        Collection *d = driver.get();
        const QString port = sim.ptyPath();
        const quint16 tcp = sim.tcpPort();
        if (!port.isEmpty())
            return Sim::onWorker([=] { return d->open(QStringLiteral("串口"), port, QStringLiteral("9600")); });
        return Sim::onWorker([=] { return d->open(QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(tcp)); });
    }

    template <class F>
    auto call(F &&f)
    {
        return Sim::onWorker(std::forward<F>(f));
    }

    // The requests since the last clear as hex text from the address to the
    // last data byte (CRC or MBAP header taken off).
    QStringList requests()
    {
        QStringList out;
        for (const QByteArray &r : sim.requests())
            out << QString::fromLatin1((tcpFraming ? r.mid(6) : r.left(r.size() - 2)).toHex());
        return out;
    }
};

} // namespace M580Test
