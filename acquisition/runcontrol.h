#pragma once

#include "store/delay.h"

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// The requests the GUI thread makes of a running online acquisition, and the
// waits of its workers.
//
// A stop is one-way: once asked it stays. A manual reconnection waits until
// the user asks to continue (or to stop). Every wait is one sleep on a
// condition variable until its time: a stop or a continue wakes it at once,
// and so does the external stop (the worker hand-off's token: the owner went,
// the program ends), whose setters call StopWake::notify() (store/delay.h).
//
// Threads: requestStop and continueManual belong to the GUI thread (any
// thread may call them); the waits, beginManualWait and the external stop to
// the worker that runs.
class RunControl
{
public:
    using Clock = std::chrono::steady_clock;

    // --- GUI thread -----------------------------------------------------------
    void requestStop();
    // Ends a manual-reconnection wait: the worker opens the devices again.
    void continueManual();

    // --- any thread -------------------------------------------------------------
    // The run's own stop, or the external one.
    bool stopRequested() const;
    // True while the worker waits for the user to continue.
    bool manualWaiting() const { return m_manual.load(); }

    // --- the worker ---------------------------------------------------------------
    // Attaches the external stop while a worker body runs (null detaches).
    class External
    {
    public:
        External(RunControl &control, std::function<bool()> check);
        ~External();
        External(const External &) = delete;
        External &operator=(const External &) = delete;

    private:
        RunControl &m_control;
        StopWake::Subscription m_wake;
    };

    // Sleeps until `deadline`; false when a stop came first.
    bool sleepUntil(Clock::time_point deadline);
    bool sleepFor(qint64 ms);
    // Sleeps until the wall clock is later than `when` (at once for a time
    // that is not valid, or one already passed, stop or not); false when a
    // stop came first. The sleep follows the wall clock: setting the clock
    // moves the end of the wait with it.
    bool sleepUntilLater(const QDateTime &when);
    // Marks the manual-reconnection wait; the GUI ends it with continueManual.
    void beginManualWait();
    // Sleeps until the user continues; false when a stop came first.
    bool waitForContinue();

    // Milliseconds of the steady clock (the grid's time base).
    static qint64 steadyMs();

private:
    bool stopLocked() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_manual{false};
    std::function<bool()> m_external; // guarded by m_mutex
};
