#include "delay.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

void delayMs(quint32 ms)
{
    if (ms == 0)
        return;
    // sleep_until sleeps again only when a signal interrupted the sleep.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

namespace StopWake {

namespace {

struct Registry {
    std::mutex mutex;
    quint64 next = 0;
    std::map<quint64, std::function<void()>> wakes;
};

// Never destroyed: a worker left running at program end may still unsubscribe.
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

} // namespace

Subscription subscribe(std::function<void()> wake)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const quint64 id = ++r.next;
    r.wakes.emplace(id, std::move(wake));
    return Subscription(id);
}

void notify()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto &entry : r.wakes)
        entry.second();
}

Subscription::~Subscription()
{
    if (m_id == 0)
        return;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.wakes.erase(m_id);
}

Subscription::Subscription(Subscription &&other) noexcept
    : m_id(other.m_id)
{
    other.m_id = 0;
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        Subscription gone(m_id); // unsubscribes the old one
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

} // namespace StopWake
