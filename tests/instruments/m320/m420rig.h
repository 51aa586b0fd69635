#pragma once

#include "bleinstrument.h"
#include "m420sim.h"
#include "simkit.h"
#include "transporttest.h"

#include "instruments/ble/blelink.h"
#include "instruments/collection.h"
#include "instruments/factory.h"

#include <QStringList>
#include <QTest>
#include <memory>

// An "M420" driver from the factory connected to the simulated module over a
// pseudo-terminal ("pty": its slave as the serial port at 115200 baud) or
// Bluetooth LE ("ble": the shared link on the scripted back-end, the module
// behind device "M420-BT", notifying in chunks of `notifyBytes`).
namespace M420Test {

inline void addTransports() { TransportTest::addRows({"pty", "ble"}); }

struct Rig {
    static constexpr const char *DeviceId = "m420-ble-id";

    QString transport;
    std::shared_ptr<M420Sim::Module> module;
    Sim::Simulator sim;
    std::shared_ptr<BleBackend> platform;
    std::shared_ptr<FakeBleBackend> fake;
    std::unique_ptr<Collection> driver;
    int bleWritesSeen = 0;

    explicit Rig(const QString &how, quint8 address = 0x05, int notifyBytes = 20)
        : transport(how)
        , module(std::make_shared<M420Sim::Module>(address))
        , sim(module)
        , driver(createCollection(QStringLiteral("M420")))
    {
        if (transport == QLatin1String("ble")) {
            platform = BleLink::shared().backend();
            fake = std::make_shared<FakeBleBackend>();
            BleLink::shared().setBackend(fake);
            fake->addDevice(DeviceId, FakeBleBackend::serialServices());
            fake->setResponder(DeviceId, BleSim::responder(module, notifyBytes));
            fake->setAdverts({{QStringLiteral("M420-BT"), DeviceId}});
            BleLink::shared().scan(0);
        }
    }
    ~Rig()
    {
        if (driver)
            driver->closeNow();
        driver.reset();
        if (platform)
            BleLink::shared().setBackend(platform);
    }

    Collection *d() { return driver.get(); }

    bool open()
    {
        QString type, address, third;
        if (transport == QLatin1String("pty")) {
            type = QStringLiteral("串口");
            address = sim.ptyPath().isEmpty() ? sim.startPty() : sim.ptyPath();
            third = QStringLiteral("115200");
        } else {
            type = QStringLiteral("蓝牙");
            address = QStringLiteral("M420-BT");
            third = QStringLiteral("0");
        }
        Collection *c = d();
        return Sim::onWorker([=] { return c->open(type, address, third); });
    }

    template <class F>
    auto call(F &&f)
    {
        return Sim::onWorker(std::forward<F>(f));
    }

    // The frames written since the last clear, as hex text (register frames
    // with their CRC).
    QStringList requests()
    {
        QStringList out;
        if (fake) {
            const QList<QByteArray> written = fake->written(DeviceId);
            for (int i = bleWritesSeen; i < written.size(); ++i)
                out << QString::fromLatin1(written.at(i).toHex());
        } else {
            for (const QByteArray &r : sim.requests())
                out << QString::fromLatin1(r.toHex());
        }
        return out;
    }
    // The same without the CRC of register frames (probe-memory frames as they are).
    QStringList registerRequests()
    {
        QStringList out;
        for (const QString &r : requests()) {
            const bool memory = r.mid(2, 2) == QLatin1String("0b") || r.mid(2, 2) == QLatin1String("09");
            out << (memory ? r : r.left(r.size() - 4));
        }
        return out;
    }
    void clearRequests()
    {
        if (fake)
            bleWritesSeen = fake->written(DeviceId).size();
        else
            sim.clearRequests();
    }
};

} // namespace M420Test
