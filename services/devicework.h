#pragma once

#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class Device;

// DeviceWork: the hand-off of instruments between their owner on the GUI thread
// and the worker threads that talk to them.
//
// Why: a driver call that waits for an instrument blocks, and the bytes it
// waits for reach the driver through the GUI thread's event loop. Such calls
// therefore run on worker threads while the GUI thread goes on; DeviceWork is
// the one way pages, dialogs and runs start those workers.
//
// Ownership. The owner (a QObject on the GUI thread: a page, a dialog, a run)
// keeps one DeviceWork as a member, constructed with the owner itself, and hands
// it every device it creates with adopt(): acquisition drivers, standard
// thermometers, temperature sources, as many as the task needs (an acquisition
// run has up to three drivers, a calibration a driver, a standard and a source).
// From then on the DeviceWork owns them; the owner keeps plain pointers for its
// own use and never deletes them itself (dispose() replaces one early).
//
// Workers. start(body, done) runs `body` on a new worker thread:
//   - `body` receives a Token (or nothing) and returns its result as a value,
//     a struct or an enum, never a translated text to compare. It uses the
//     devices and copies of what it needs, taken on the GUI thread before the
//     start; it touches no widget and no member of the owner.
//   - `done(result)` runs afterwards on the GUI thread, as a queued call to the
//     owner, but only while the owner lives. It is where busy boxes close,
//     buttons come back and messages are shown.
//   - isRunning() is true from start() until `done` has run. Pages use it to
//     refuse being closed and to keep the user away from devices in use; a
//     device a worker uses is never replaced, deleted or called from the GUI
//     thread meanwhile.
//   - Several workers may run at once on the devices of one owner, each on
//     devices the others leave alone (a set-up worker, then an acquisition
//     worker, for instance).
//
// The owner goes first. When the DeviceWork is destroyed while no worker runs,
// its devices are closed (when open) and deleted at once, on the GUI thread:
// Device::close() must therefore also work there (a Collection then closes with
// closeNow()). While workers run, the last of them to end closes the devices
// on its own thread and has them deleted on the GUI thread; no result is
// delivered, so no worker ever reaches a deleted owner and no device is
// deleted under a worker.
//
// Stop. Bodies that loop (a run, a calibration) poll Token::stopRequested(). It
// turns true when the owner calls requestStop(), when the owner goes, and when
// the program ends; each of these also calls StopWake::notify() (store/delay.h),
// so a body that sleeps long subscribes there and wakes at once.
//
// Program end. Every worker thread can be joined: once the event loop of the
// program has ended and its windows are gone, main() calls joinAll(). It asks
// every worker to stop and waits for them, at most the given time, while the
// GUI thread keeps delivering the bytes and link states the workers wait for.
// Workers still running then are left behind and reported in the log.
//
// Threads: adopt, dispose, start, requestStop, isRunning, joinAll and the
// destructor belong to the GUI thread; Token::stopRequested to the workers.
//
// Example (the device test of a page):
//
//     // member:        DeviceWork m_work{this};
//     // model chosen:  m_work.dispose(m_driver); m_driver = nullptr;
//     // test starts:   if (!m_driver) m_driver = m_work.adopt(createCollection(model));
//     const DeviceTest::Job job = jobFromTheForm();    // copies, on the GUI thread
//     Collection *driver = m_driver;
//     m_work.start([driver, job] { return DeviceTest::run(*driver, job); },
//                  [this](const DeviceTest::Result &result) { showTestResult(result); });
class DeviceWork
{
public:
    // What a running body may ask.
    class Token
    {
    public:
        // True once the owner asked to stop, the owner went or the program ends.
        bool stopRequested() const;

    private:
        friend class DeviceWork;
        explicit Token(std::shared_ptr<const std::atomic<bool>> stop)
            : m_stop(std::move(stop))
        {
        }
        std::shared_ptr<const std::atomic<bool>> m_stop;
    };

    // `owner` receives the results (on its thread); the DeviceWork must not
    // outlive it (make it a member of the owner).
    explicit DeviceWork(QObject *owner);
    ~DeviceWork();
    DeviceWork(const DeviceWork &) = delete;
    DeviceWork &operator=(const DeviceWork &) = delete;

    // Takes `device` over (null is allowed and ignored) and returns it.
    template <class D>
    D *adopt(D *device)
    {
        adoptDevice(device);
        return device;
    }

    // Closes `device` (when open) and deletes it now, before the owner goes: the
    // driver of a model no longer chosen, for instance. Refused (false, nothing
    // done) while a worker runs, and for a device this DeviceWork does not own.
    // Null is allowed (true).
    bool dispose(Device *device);

    // Runs `body` on a new worker thread and hands its result to `done` on the
    // GUI thread (see above). `body` is callable as body(const Token &) or
    // body(); its result type is what `done` takes.
    template <class Body, class Done>
    void start(Body body, Done done);

    // True from start() until the result was handed to `done`.
    bool isRunning() const { return m_pending > 0; }

    // Asks the running bodies of this owner to stop (Token::stopRequested).
    void requestStop();

    // Program end (GUI thread, event loop ended): asks every worker of the
    // process to stop and waits until all have ended, at most `waitMs`, while
    // processing the GUI thread's events. True when none is left running. New
    // workers may be started afterwards (tests do).
    static bool joinAll(qint64 waitMs);

    // Worker threads of the process that have not ended yet.
    static int runningWorkers();

    // Called by a body that keeps every core busy for a while (reading a long
    // project): its thread, and the threads it starts from then on, give way
    // to the GUI thread, which then gets a core as soon as it has something to
    // do. Only from a body: the change lasts as long as the worker's thread.
    static void giveWayToTheInterface();

private:
    struct Shared;
    // Runs on the worker: the body, then returns what `done` must do with its result.
    using Job = std::function<std::function<void()>(const Token &)>;

    void adoptDevice(Device *device);
    void launch(Job job);

    QObject *m_owner = nullptr;
    std::shared_ptr<Shared> m_shared;
    int m_pending = 0;
};

template <class Body, class Done>
void DeviceWork::start(Body body, Done done)
{
    launch([body = std::move(body), done = std::move(done)](const Token &token) mutable -> std::function<void()> {
        if constexpr (std::is_invocable_v<Body &, const Token &>) {
            using Result = std::decay_t<std::invoke_result_t<Body &, const Token &>>;
            auto result = std::make_shared<Result>(body(token));
            return [done = std::move(done), result]() mutable { done(*result); };
        } else {
            using Result = std::decay_t<std::invoke_result_t<Body &>>;
            auto result = std::make_shared<Result>(body());
            return [done = std::move(done), result]() mutable { done(*result); };
        }
    });
}
