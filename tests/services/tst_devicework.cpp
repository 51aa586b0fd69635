#include "testregistry.h"

#include "instruments/device.h"
#include "services/devicework.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <utility>
#include <memory>

namespace {

// What the tests watch of their devices; outlives them.
struct Trace {
    std::atomic<int> alive{0};
    std::atomic<int> closes{0};
    std::atomic<bool> deletedOnGuiThread{true};
};

class FakeDevice : public Device
{
public:
    FakeDevice(std::shared_ptr<Trace> trace, bool open)
        : m_trace(std::move(trace))
        , m_open(open)
    {
        ++m_trace->alive;
    }
    ~FakeDevice() override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            m_trace->deletedOnGuiThread = false;
        --m_trace->alive;
    }
    bool listPorts(QStringList &) override { return true; }
    bool open(QString, QString, QString) override { return m_open = true; }
    bool close() override
    {
        ++m_trace->closes;
        m_open = false;
        return true;
    }
    bool isOpen() override { return m_open; }
    bool readReply(QString &) override { return false; }
    bool sendCommand(QString) override { return false; }
    bool readSerialNumber(QString &) override { return false; }

private:
    std::shared_ptr<Trace> m_trace;
    std::atomic<bool> m_open;
};

// An owner of devices, as a page would be.
struct Owner : QObject {
    DeviceWork work{this};
};

struct Outcome {
    int value = 0;
    bool onWorker = false;
};

} // namespace

class TstDeviceWork : public QObject
{
    Q_OBJECT

private slots:
    // The result comes back as a value on the owner's thread; the owner counts as
    // busy until it has been handed over.
    void resultReachesTheOwner()
    {
        auto trace = std::make_shared<Trace>();
        Owner owner;
        FakeDevice *a = owner.work.adopt(new FakeDevice(trace, false));
        FakeDevice *b = owner.work.adopt(new FakeDevice(trace, false));
        std::atomic<bool> release{false};
        bool delivered = false;
        Outcome got;
        owner.work.start(
            [a, b, &release] {
                a->open({}, {}, {});
                b->open({}, {}, {});
                while (!release)
                    QThread::msleep(1);
                return Outcome{42, QThread::currentThread() != QCoreApplication::instance()->thread()};
            },
            [&](const Outcome &o) {
                QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
                got = o;
                delivered = true;
            });
        QVERIFY(owner.work.isRunning());
        QVERIFY(!owner.work.dispose(a)); // in use
        release = true;
        QTRY_VERIFY(delivered);
        QVERIFY(!owner.work.isRunning());
        QCOMPARE(got.value, 42);
        QVERIFY(got.onWorker);
        // Afterwards a device can be replaced: closed first, deleted at once.
        QVERIFY(owner.work.dispose(a));
        QCOMPARE(trace->alive.load(), 1);
        QCOMPARE(trace->closes.load(), 1);
        QVERIFY(!owner.work.dispose(a)); // no longer its own
    }

    // The owner goes while its worker still runs: nothing is delivered, and the
    // worker's end closes every device and deletes it on the GUI thread.
    void ownerGoesFirst()
    {
        auto trace = std::make_shared<Trace>();
        std::atomic<bool> release{false};
        std::atomic<bool> sawStop{false};
        bool delivered = false;
        auto *owner = new Owner;
        owner->work.adopt(new FakeDevice(trace, true));
        owner->work.adopt(new FakeDevice(trace, true));
        owner->work.adopt<FakeDevice>(nullptr);
        owner->work.start(
            [&](const DeviceWork::Token &token) {
                while (!release)
                    QThread::msleep(1);
                sawStop = token.stopRequested();
                return 1;
            },
            [&](int) { delivered = true; });
        delete owner;
        QCOMPARE(trace->alive.load(), 2); // still in the worker's hands
        release = true;
        QTRY_COMPARE(trace->alive.load(), 0);
        QCOMPARE(trace->closes.load(), 2);
        QVERIFY(trace->deletedOnGuiThread);
        QVERIFY(sawStop);
        QTest::qWait(20);
        QVERIFY(!delivered);
    }

    // Without a worker the owner's going closes and deletes at once.
    void ownerGoesWhileIdle()
    {
        auto trace = std::make_shared<Trace>();
        {
            Owner owner;
            owner.work.adopt(new FakeDevice(trace, true));
            owner.work.adopt(new FakeDevice(trace, false));
        }
        QCOMPARE(trace->alive.load(), 0);
        QCOMPARE(trace->closes.load(), 1); // only the open one
    }

    // Two workers on the devices of one owner: the devices wait for the last one.
    void lastWorkerOutDisposes()
    {
        auto trace = std::make_shared<Trace>();
        std::atomic<bool> releaseFirst{false}, releaseSecond{false};
        int results = 0;
        auto *owner = new Owner;
        owner->work.adopt(new FakeDevice(trace, false));
        owner->work.start([&] { while (!releaseFirst) QThread::msleep(1); return 1; }, [&](int) { ++results; });
        owner->work.start([&] { while (!releaseSecond) QThread::msleep(1); return 2; }, [&](int) { ++results; });
        delete owner;
        releaseFirst = true;
        QTest::qWait(30);
        QCOMPARE(trace->alive.load(), 1);
        releaseSecond = true;
        QTRY_COMPARE(trace->alive.load(), 0);
        QCOMPARE(results, 0);
    }

    // A stop the owner asks for reaches its running bodies.
    void requestStopEndsALoop()
    {
        Owner owner;
        int rounds = -1;
        owner.work.start(
            [](const DeviceWork::Token &token) {
                int n = 0;
                while (!token.stopRequested()) {
                    ++n;
                    QThread::msleep(1);
                }
                return n;
            },
            [&](int n) { rounds = n; });
        QTest::qWait(20);
        owner.work.requestStop();
        QTRY_VERIFY(rounds >= 0);
        // A new worker starts without the old request.
        bool stopped = true;
        owner.work.start([](const DeviceWork::Token &token) { return token.stopRequested(); },
                         [&](bool s) { stopped = s; });
        QTRY_VERIFY(!owner.work.isRunning());
        QVERIFY(!stopped);
    }

    // A long read gives way to the GUI thread: its worker and the threads it
    // starts afterwards run below the GUI thread's priority, also when the
    // program was started with a nice value of its own (run under nice on a
    // busy machine); the GUI thread, and the next worker, keep theirs.
    void aBusyWorkerGivesWay()
    {
        const auto nice = [] {
            errno = 0;
            return getpriority(PRIO_PROCESS, id_t(gettid()));
        };
        const int gui = nice();
        if (gui >= 19)
            QSKIP("started at the lowest priority: nothing is below the GUI thread");
        Owner owner;
        std::pair<int, int> seen{gui, gui};
        owner.work.start(
            [&nice] {
                DeviceWork::giveWayToTheInterface();
                int started = 0;
                std::thread([&] { started = nice(); }).join();
                return std::make_pair(nice(), started);
            },
            [&](std::pair<int, int> s) { seen = s; });
        QTRY_VERIFY(!owner.work.isRunning());
        QVERIFY(seen.first > gui);
        QCOMPARE(seen.second, seen.first);
        QCOMPARE(nice(), gui);

        int next = -100;
        owner.work.start([&nice] { return nice(); }, [&](int n) { next = n; });
        QTRY_VERIFY(!owner.work.isRunning());
        QCOMPARE(next, gui);
    }

    // Program end: joinAll asks every worker to stop and waits for it while the
    // GUI thread keeps delivering what the worker waits for.
    void joinAllWaitsWithTheEventLoopRunning()
    {
        auto trace = std::make_shared<Trace>();
        auto *owner = new Owner;
        owner->work.adopt(new FakeDevice(trace, true));
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto *answerer = new QObject;
        owner->work.start(
            [answered, answerer](const DeviceWork::Token &token) {
                // Like a driver waiting for bytes the GUI thread delivers.
                QMetaObject::invokeMethod(answerer, [answered] { *answered = true; }, Qt::QueuedConnection);
                while (!*answered || !token.stopRequested())
                    QThread::msleep(1);
                return true;
            },
            [](bool) {});
        delete owner;
        QVERIFY(DeviceWork::joinAll(5000));
        QVERIFY(*answered);
        QCOMPARE(DeviceWork::runningWorkers(), 0);
        QCOMPARE(trace->alive.load(), 0); // disposed of, the deletion delivered too
        delete answerer;
    }

    // A worker that does not end in time is left behind and reported; the
    // program still ends.
    void joinAllIsBounded()
    {
        auto release = std::make_shared<std::atomic<bool>>(false);
        Owner owner;
        bool delivered = false;
        owner.work.start(
            [release] {
                while (!*release)
                    QThread::msleep(1);
                return 0;
            },
            [&](int) { delivered = true; });
        QElapsedTimer t;
        t.start();
        QVERIFY(!DeviceWork::joinAll(100));
        QVERIFY(t.elapsed() < 2000);
        *release = true; // the thread left behind ends on its own
        QTRY_VERIFY(delivered);
    }
};

DAQ_TEST_CLASS(TstDeviceWork)
#include "tst_devicework.moc"
