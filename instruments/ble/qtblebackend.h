#pragma once

#include "blebackend.h"

#include <functional>
#include <memory>

// Bluetooth LE through Qt Bluetooth (BlueZ on Linux).
//
// Qt Bluetooth objects need an event loop, so they all live on one thread of
// the back-end; a call posts its work there and blocks the caller until it is
// done or its wait (timing policy) runs out. Advertisements, notifications and
// connection changes are reported from that thread.
class QtBleBackend : public BleBackend {
public:
    QtBleBackend();
    ~QtBleBackend() override;

    // The process's back-end (created on first use, never destroyed).
    static std::shared_ptr<QtBleBackend> platform();

    BleAdapterState adapterState() override;
    bool scan(int durationMs, const AdvertHandler &onAdvert) override;
    std::unique_ptr<BleSession> open(const QString &id, const BleSessionEvents &events,
                                     std::shared_ptr<BleCancel> cancel = nullptr) override;

    struct Worker;

private:
    std::shared_ptr<Worker> m_worker;
};
