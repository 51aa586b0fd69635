#pragma once

#include "k60sim.h"
#include "simkit.h"

#include "instruments/collection.h"

#include <QMutex>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

// A K60-family driver against the simulated module over one of three links:
//   "pty"      the pty's slave as serial port, the module speaking Modbus RTU
//   "tcp-rtu"  loopback TCP, the module speaking Modbus RTU (a serial server)
//   "tcp"      loopback TCP, the module speaking Modbus TCP
namespace K60Test {

inline void addLinks()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("pty") << QStringLiteral("pty");
    QTest::newRow("tcp-rtu") << QStringLiteral("tcp-rtu");
    QTest::newRow("tcp") << QStringLiteral("tcp");
}

using Framing = K60Sim::Module::Framing;
// Builds the module a test talks to, with the given address and framing.
using ModuleMaker = std::function<std::shared_ptr<K60Sim::Module>(quint8 address, Framing framing)>;

// The module of a model string (the 16- and 4-channel modules).
inline ModuleMaker moduleOf(const QString &model)
{
    K60Sim::K60MapOptions options{16, true, true};
    if (model == QLatin1String("QV27N"))
        options = K60Sim::K60MapOptions{4, true, false};
    else if (model == QLatin1String("QV27R"))
        options = K60Sim::K60MapOptions{4, false, false};
    return [options](quint8 address, Framing framing) { return K60Sim::Module::k60(options, address, framing); };
}

inline Framing framingOf(const QString &link)
{
    return link == QLatin1String("tcp") ? Framing::Tcp : Framing::Rtu;
}

// Debug-log lines written while it lives (from any thread).
class LogCatcher
{
public:
    LogCatcher()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&LogCatcher::handler);
    }
    ~LogCatcher() { qInstallMessageHandler(previous()); }

    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    bool has(const QString &prefix) const
    {
        for (const QString &line : all())
            if (line.startsWith(prefix))
                return true;
        return false;
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler next;
        {
            QMutexLocker lock(&mutex());
            lines() << text;
            next = previous();
        }
        if (next)
            next(type, context, text);
    }
};

template <class Driver = Collection>
struct Rig {
    const QString link;
    std::shared_ptr<K60Sim::Module> module;
    Sim::Simulator sim;
    std::unique_ptr<Driver> driver;

    Rig(const QString &linkName, const ModuleMaker &make, std::unique_ptr<Driver> d, quint8 address = 1)
        : link(linkName)
        , module(make(address, framingOf(linkName)))
        , sim(module)
        , driver(std::move(d))
    {
    }
    ~Rig()
    {
        if (driver && driver->isOpen())
            driver->closeNow();
    }

    // Opens the link; `baud` for the pty.
    bool open(const QString &baud = QStringLiteral("9600"))
    {
        QString type, address, third;
        if (link == QLatin1String("pty")) {
            type = QStringLiteral("串口");
            address = sim.ptyPath().isEmpty() ? sim.startPty() : sim.ptyPath();
            third = baud;
        } else {
            type = QStringLiteral("网络");
            address = QStringLiteral("127.0.0.1");
            third = QString::number(sim.tcpPort() ? sim.tcpPort() : sim.startTcp());
        }
        Driver *d = driver.get();
        return Sim::onWorker([=] { return d->open(type, address, third); });
    }

    // Runs f(driver) on a worker, as pages do.
    template <class F>
    auto call(F f)
    {
        Driver *d = driver.get();
        return Sim::onWorker([=]() mutable { return f(*d); });
    }

    // The requests since the last clear as hex (address to last data byte:
    // CRC or MBAP header taken off).
    QStringList requests() const
    {
        const bool tcp = link == QLatin1String("tcp");
        QStringList out;
        for (const QByteArray &r : sim.requests())
            out << QString::fromLatin1((tcp ? r.mid(6) : r.left(r.size() - 2)).toHex());
        return out;
    }
};

} // namespace K60Test
