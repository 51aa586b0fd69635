#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Blocks the calling thread for at least `ms` milliseconds of monotonic time.
// Processes no events. One sleep until the deadline (no wake-ups in between),
// so a long wait costs no processor time; 0 returns at once.
void delayMs(quint32 ms);

// The process-wide wake-up of waits that watch stop flags set elsewhere (the
// stop of a worker: its owner asked, its owner went, the program ends).
//
// Whoever sets such a flag calls StopWake::notify() afterwards. A wait that
// watches one subscribes for as long as it may sleep; its wake-up is then
// called (on the notifying thread) after every notify(), and it looks at its
// flags again. So a wait sleeps in one piece until its deadline and still ends
// at once on a stop, instead of waking now and then to look.
namespace StopWake {

// Unsubscribes when destroyed; after that its wake-up is never called again
// (a call already under way has ended by then).
class Subscription
{
public:
    Subscription() = default;
    ~Subscription();
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

    bool isActive() const { return m_id != 0; }

private:
    friend Subscription subscribe(std::function<void()> wake);
    explicit Subscription(quint64 id) : m_id(id) {}
    quint64 m_id = 0;
};

// `wake` must be quick and must not subscribe or unsubscribe (it typically
// notifies a condition variable under its mutex).
Subscription subscribe(std::function<void()> wake);

// Calls every subscribed wake-up.
void notify();

} // namespace StopWake
