#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSocketNotifier>

#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

// Figures the benchmarks read about their own process.
namespace Bench {

// A size line of /proc/self/status in MB: "VmRSS:" (resident now), "VmHWM:" (its peak).
inline double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Processor time (user + system) in seconds of RUSAGE_SELF or RUSAGE_CHILDREN;
// steadier than wall time on a busy machine.
inline double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of the calling thread in nanoseconds (a worker's own share).
inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Runs `work` on the calling thread and gives its wall time and that thread's
// processor time; a benchmark calls it on the driver's worker.
template <typename F>
bool timed(F &&work, qint64 &wallNs, qint64 &cpuNs)
{
    const auto w0 = std::chrono::steady_clock::now();
    const qint64 c0 = threadCpuNs();
    const bool done = work();
    wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - w0).count();
    cpuNs = threadCpuNs() - c0;
    return done;
}

// A child process serving simulators: runs the event loop until the parent
// closes the child's input (or ends).
inline int serveUntilInputCloses()
{
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            qApp->quit();
    });
    return qApp->exec();
}

} // namespace Bench
