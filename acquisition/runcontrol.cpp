#include "runcontrol.h"

#include <algorithm>
#include <limits>

RunControl::External::External(RunControl &control, std::function<bool()> check)
    : m_control(control)
{
    {
        std::lock_guard<std::mutex> lock(m_control.m_mutex);
        m_control.m_external = std::move(check);
    }
    // Taking the mutex before notifying: a wait that has just looked at the
    // flags is asleep before it is woken, so no stop goes unseen.
    RunControl *c = &m_control;
    m_wake = StopWake::subscribe([c] {
        { std::lock_guard<std::mutex> lock(c->m_mutex); }
        c->m_wake.notify_all();
    });
}

RunControl::External::~External()
{
    m_wake = StopWake::Subscription();
    std::lock_guard<std::mutex> lock(m_control.m_mutex);
    m_control.m_external = nullptr;
}

void RunControl::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
    }
    m_wake.notify_all();
}

void RunControl::continueManual()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_manual.store(false);
    }
    m_wake.notify_all();
}

bool RunControl::stopRequested() const
{
    if (m_stop.load())
        return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    return stopLocked();
}

bool RunControl::stopLocked() const
{
    return m_stop.load() || (m_external && m_external());
}

bool RunControl::sleepUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (stopLocked())
            return false;
        if (Clock::now() >= deadline)
            return true;
        m_wake.wait_until(lock, deadline);
    }
}

bool RunControl::sleepFor(qint64 ms)
{
    return sleepUntil(Clock::now() + std::chrono::milliseconds(qMax<qint64>(0, ms)));
}

bool RunControl::sleepUntilLater(const QDateTime &when)
{
    const qint64 target = when.isValid() ? when.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    // The wait ends on the wall clock (CLOCK_REALTIME): a clock set by the
    // user or by time synchronisation moves the start with it.
    using Wall = std::chrono::system_clock;
    const Wall::time_point wakeAt{std::chrono::milliseconds(target == std::numeric_limits<qint64>::max() ? target : target + 1)};
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A time already passed ends the wait even after a stop: the stop
        // then ends the run at its first sample.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now > target)
            return true;
        if (stopLocked())
            return false;
        m_wake.wait_until(lock, wakeAt);
    }
}

void RunControl::beginManualWait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manual.store(true);
}

bool RunControl::waitForContinue()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (stopLocked())
            return false;
        if (!m_manual.load())
            return true;
        m_wake.wait(lock);
    }
}

qint64 RunControl::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}
