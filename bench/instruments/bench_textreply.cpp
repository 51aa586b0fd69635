// Reply latency of the reply engine and the cost of waiting.
//
//   bench_textreply [rounds]
//
// 1. From the simulator writing the last byte of a reply to the reader
//    returning it: a text line over a pseudo-terminal and over loopback TCP,
//    and a register frame over a pseudo-terminal; the reply comes 20-60 ms
//    after the command.
// 2. Processor time of a worker whose readReply waits the full production
//    reply time for a silent instrument.
#include "instruments/fluke/fluketiming.h"
#include "bench/instruments/benchregisterdriver.h"
#include "instruments/textlinecollection.h"
#include "simkit.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

using Bench::threadCpuNs;

// The text-line base as the Fluke drivers use it (its pause is set to 0 below).
class TextDriver : public TextLineCollection
{
public:
    TextDriver()
        : TextLineCollection(ModelDescription{}, TextLink{Timing::TextReplyWait, Timing::TextCommandPause, Timing::FlukeOpenStateWait})
    {
    }
    bool readSerialNumber(QString &) override { return false; }
};

bool lineExchange(TextDriver &driver)
{
    QString line;
    return driver.sendCommand(QStringLiteral("READ?\r\n")) && driver.readReply(line) && line == "12.345,23.456";
}

qint64 processCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

template <class Exchange>
void latency(const char *name, Sim::Simulator &sim, Exchange exchange, int rounds)
{
    QVector<double> ms;
    QRandomGenerator rng(7);
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        sim.setFaults(Sim::Faults::late(20 + int(rng.bounded(41))));
        const qint64 returned = Sim::onWorker([&]() -> qint64 { return exchange() ? Sim::monotonicNs() : -1; });
        if (returned < 0) {
            ++failures;
            continue;
        }
        ms.append(double(returned - sim.lastReplyEndNs()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms.isEmpty() ? 0.0 : ms.at(qMin(ms.size() - 1, int(p * ms.size()))); };
    std::printf("%-6s last reply byte -> reader returned: median %.2f ms, p90 %.2f ms, max %.2f ms "
                "(%d rounds, %d failed)\n",
                name, pct(0.5), pct(0.9), ms.isEmpty() ? 0.0 : ms.last(), int(ms.size()), failures);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    Timing::override(Timing::TextCommandPause, 0); // the pause is a fixed cost, not the reader's

    auto meter = std::make_shared<Sim::TextInstrument>();
    meter->answer("READ?\r\n", "12.345,23.456\r\n");
    Sim::Simulator sim(meter);

    {
        TextDriver driver;
        const QString pty = sim.startPty();
        if (!Sim::onWorker([&] { return driver.open(QStringLiteral("串口"), pty, QStringLiteral("9600")); }))
            return std::printf("pty open failed\n"), 1;
        latency("pty", sim, [&] { return lineExchange(driver); }, rounds);
        driver.closeNow();
    }
    {
        TextDriver driver;
        const quint16 port = sim.startTcp();
        if (!Sim::onWorker(
                [&] { return driver.open(QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(port)); }))
            return std::printf("tcp open failed\n"), 1;
        latency("tcp", sim, [&] { return lineExchange(driver); }, rounds);

        sim.setFaults(Sim::Faults::silence());
        qint64 wall = 0, cpu = 0;
        const qint64 processBefore = processCpuNs();
        Sim::onWorker([&] {
            QString line;
            driver.sendCommand(QStringLiteral("READ?\r\n"));
            const qint64 w0 = Sim::monotonicNs(), c0 = threadCpuNs();
            driver.readReply(line);
            wall = Sim::monotonicNs() - w0;
            cpu = threadCpuNs() - c0;
        });
        const qint64 processCpu = processCpuNs() - processBefore;
        std::printf("silent instrument: readReply waited %.0f ms using %.1f ms of processor time in the worker "
                    "(%.2f %% of one core); whole process %.1f ms (%.2f %%)\n",
                    wall / 1e6, cpu / 1e6, 100.0 * cpu / wall, processCpu / 1e6, 100.0 * processCpu / wall);
        driver.closeNow();
    }
    {
        auto module = std::make_shared<Sim::ModbusInstrument>(5);
        module->registers().set(0x0001, 0x0500);
        module->registers().set(0x0010, 10);
        module->registers().set(0x0011, 20);
        Sim::Simulator registers(module);
        BenchRegisterDriver driver;
        const QString pty = registers.startPty();
        if (!Sim::onWorker([&] { return driver.open(QStringLiteral("串口"), pty, QStringLiteral("9600")); }))
            return std::printf("register open failed\n"), 1;
        latency("reg", registers, [&] {
            QByteArray reply;
            return driver.readTwo(reply) && reply.toHex() == "050304000a0014";
        }, rounds);
        driver.closeNow();
    }
    return 0;
}
