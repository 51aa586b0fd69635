/*
 * Emulates the thermometer on the fake back-end. The constructor registers the device and a
 * responder that switches m_streaming on the set-up and close writes. It also starts a thread that
 * wakes every period, or on any write or on destruction, and while streaming notifies a frame
 * built from the current reading. The destructor stops and joins that thread before removing the
 * responder. SlowConnectBackend delays each open before handing it on.
 */
#include "y56sim.h"

#include <QtEndian>

#include <chrono>
#include <cstring>

namespace CalSim {

QByteArray y56Frame(float celsius, char first, char second)
{
    QByteArray frame(24, '\0');
    // The counting pattern is written first, and the start bytes and the temperature then
    // overwrite their places in it.
    for (int i = 0; i < frame.size(); ++i)
        frame[i] = char(0x30 + i);
    frame[0] = first;
    frame[1] = second;
    quint32 bits = 0;
    // The float's bit pattern is copied into an integer so that qToBigEndian can order its four
    // bytes, most significant first, into bytes 18 to 21.
    std::memcpy(&bits, &celsius, sizeof bits);
    qToBigEndian(bits, frame.data() + 18);
    return frame;
}

Y56Thermometer::Y56Thermometer(std::shared_ptr<FakeBleBackend> fake, const QString &id)
    : m_fake(std::move(fake)), m_id(id)
{
    m_fake->addDevice(id, FakeBleBackend::serialServices());
    // The responder runs on the writer's thread without m_lock, which is why m_streaming is
    // atomic. Any write, not only the two commands, wakes run() early, so a frame can follow a
    // write at once.
    m_fake->setResponder(id, [this](const QByteArray &written) {
        if (written == QByteArray::fromHex("0405020003"))
            m_streaming = true;
        else if (written == QByteArray::fromHex("0405010101"))
            m_streaming = false;
        m_changed.notify_all();
        return QList<QByteArray>();
    });
    // The thread is started last, once every member it reads has been set.
    m_thread = std::thread([this] { run(); });
}

Y56Thermometer::~Y56Thermometer()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    // The responder captures `this`, so it is removed once the thread has stopped and before the
    // object goes.
    m_fake->setResponder(m_id, nullptr);
}

void Y56Thermometer::setReading(double celsius)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_reading = celsius;
}

void Y56Thermometer::setPeriodMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_periodMs = ms;
}

void Y56Thermometer::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        // The period is read under the lock on each pass, so setPeriodMs takes effect from the
        // next wait. A notify from a write or from the destructor ends the wait early.
        m_changed.wait_for(lock, std::chrono::milliseconds(m_periodMs));
        if (m_stop || !m_streaming)
            continue;
        const QByteArray frame = y56Frame(float(m_reading));
        // m_lock is released while the frame is delivered, so setReading, setPeriodMs and the
        // destructor are not held up by the receiver.
        lock.unlock();
        // Counted before it is handed on: a reader may have it as soon as
        // notify() returns.
        ++m_sent;
        m_fake->notify(m_id, frame);
        lock.lock();
    }
}

std::unique_ptr<BleSession> SlowConnectBackend::open(const QString &id, const BleSessionEvents &events,
                                                     std::shared_ptr<BleCancel> cancel)
{
    // This is counted before the delay, so a test can see a connect under way while it is still
    // waiting.
    ++m_started;
    // The delay blocks the calling thread, and `cancel` is only handed to the inner back-end
    // afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
    return m_inner->open(id, events, cancel);
}

} // namespace CalSim
