#pragma once

#include "instruments/ble/blebackend.h"
#include "instruments/ble/fakeblebackend.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The Bluetooth standard thermometer on the fake Bluetooth LE back-end.
namespace CalSim {

// One 24-byte reading frame: the two start bytes, the temperature as an
// IEEE-754 single, most significant byte first, in bytes 18 to 21, the other
// bytes filled with a counting pattern.
QByteArray y56Frame(float celsius, char first = 0x17, char second = 0x05);

// A thermometer device on `fake` under `id` with the serial-over-GATT services.
// Once the set-up command (04 05 02 00 03) is written it notifies a reading
// frame every period; the close command (04 05 01 01 01) stops that. The test
// sets the advertisements (FakeBleBackend::setAdverts).
class Y56Thermometer
{
public:
    Y56Thermometer(std::shared_ptr<FakeBleBackend> fake, const QString &id);
    ~Y56Thermometer();
    Y56Thermometer(const Y56Thermometer &) = delete;
    Y56Thermometer &operator=(const Y56Thermometer &) = delete;

    QString id() const { return m_id; }
    void setReading(double celsius);
    void setPeriodMs(int ms);
    bool streaming() const { return m_streaming.load(); }
    // Frames notified so far.
    int framesSent() const { return m_sent.load(); }

private:
    void run();

    std::shared_ptr<FakeBleBackend> m_fake;
    QString m_id;
    std::atomic<bool> m_streaming{false};
    std::atomic<int> m_sent{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
    double m_reading = 25.0;
    int m_periodMs = 20;
    bool m_stop = false;
    std::thread m_thread;
};

// Passes every call to another back-end, but each connect first waits
// `delayMs` (a device slow to connect and list its services).
class SlowConnectBackend : public BleBackend
{
public:
    SlowConnectBackend(std::shared_ptr<BleBackend> inner, int delayMs) : m_inner(std::move(inner)), m_delayMs(delayMs) {}

    BleAdapterState adapterState() override { return m_inner->adapterState(); }
    bool scan(int durationMs, const AdvertHandler &onAdvert) override { return m_inner->scan(durationMs, onAdvert); }
    std::unique_ptr<BleSession> open(const QString &id, const BleSessionEvents &events,
                                     std::shared_ptr<BleCancel> cancel = nullptr) override;
    // Connects begun so far.
    int opensStarted() const { return m_started.load(); }

private:
    std::shared_ptr<BleBackend> m_inner;
    int m_delayMs;
    std::atomic<int> m_started{0};
};

} // namespace CalSim
