#include "runcontrol.h"

#include "store/timing.h"

#include <algorithm>

namespace {

std::chrono::milliseconds stopCheck()
{
    return std::chrono::milliseconds(qMax<qint64>(1, Timing::ms(Timing::OnlineStopCheck)));
}

} // namespace

RunControl::External::External(RunControl &control, std::function<bool()> check)
    : m_control(control)
{
    std::lock_guard<std::mutex> lock(m_control.m_mutex);
    m_control.m_external = std::move(check);
}

RunControl::External::~External()
{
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
    const auto slice = stopCheck();
    for (;;) {
        if (stopLocked())
            return false;
        const auto now = Clock::now();
        if (now >= deadline)
            return true;
        m_wake.wait_until(lock, std::min(deadline, now + slice));
    }
}

bool RunControl::sleepFor(qint64 ms)
{
    return sleepUntil(Clock::now() + std::chrono::milliseconds(qMax<qint64>(0, ms)));
}

bool RunControl::sleepUntilLater(const QDateTime &when)
{
    const qint64 target = when.isValid() ? when.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    std::unique_lock<std::mutex> lock(m_mutex);
    const qint64 slice = stopCheck().count();
    for (;;) {
        // The wall clock is asked again after every sleep: a clock set by the
        // user or by time synchronisation moves the start with it. A time
        // already passed ends the wait even after a stop: the stop then ends
        // the run at its first sample.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now > target)
            return true;
        if (stopLocked())
            return false;
        const qint64 left = target - now + 1;
        m_wake.wait_for(lock, std::chrono::milliseconds(std::min(left, slice)));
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
    const auto slice = stopCheck();
    for (;;) {
        if (stopLocked())
            return false;
        if (!m_manual.load())
            return true;
        m_wake.wait_for(lock, slice);
    }
}

qint64 RunControl::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}
