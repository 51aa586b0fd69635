// The register reader's cost on bytes that are no reply: how long a try
// takes and what processor time it costs its worker.
//
//   bench_registerreader [rounds]
//
// 1. The reader alone (no link): the scans a try makes of N bytes that arrive
//    after its request in 1 KiB pieces, one look per piece as the wait does,
//    each past what is no reply of its own from where the last one stopped
//    (a try reads on through all of them); after a try whose wait ran out,
//    first the look at the bytes kept from before the request (two of the
//    longest replies of the same bytes). N = 4, 16 and 64 KiB of the unit's address (a read
//    reply expected, RTU), of the unit and function 03 over and over (every
//    second byte can begin the reply), of random bytes under the address
//    probe (any unit), and of zeros over Modbus TCP; and of the unit and 03
//    where a K60 value block of 256 registers is expected.
// 2. Through the register base and the kit's Modbus module over a
//    pseudo-terminal and loopback TCP: one try whose request is followed by
//    those bytes, then the reply (for the random bytes: the address probe),
//    and once the link is quiet the exchange after it (which meets the rest
//    of the bytes before its own request); after an answered exchange, after
//    a try whose wait ran out, and after a try whose reply came 20 ms behind
//    noise. The try's wall time, both exchanges' processor time in the
//    worker, and how many of the tries and of the second exchanges were right.
#include "instruments/comm.h"
#include "instruments/k60/k60registers.h"
#include "bench/instruments/benchregisterdriver.h"
#include "simkit.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

namespace {

using RegisterFrame::Expect;
using RegisterFrame::Found;

struct Bytes {
    const char *name;
    bool tcp;
    bool probe; // the address probe's reply expected (any unit), else a read of two registers from unit 5
    QByteArray (*make)(int size);
    int block = 0; // a K60 value block of this many registers expected instead (the reader alone)
};

QByteArray unitAddress(int size)
{
    return QByteArray(size, '\x05');
}
QByteArray unitAndRead(int size)
{
    return QByteArray::fromHex("0503").repeated(size / 2);
}
QByteArray randomBytes(int size)
{
    QByteArray b(size, '\0');
    QRandomGenerator rng(58);
    for (char &c : b)
        c = char(rng.bounded(256));
    return b;
}
QByteArray zeros(int size)
{
    return QByteArray(size, '\0');
}

const Bytes kinds[] = {
    {"the unit's address, RTU", false, false, unitAddress},
    {"the unit and 03, RTU", false, false, unitAndRead},
    {"random bytes, the probe, RTU", false, true, randomBytes},
    {"zeros, Modbus TCP", true, false, zeros},
    {"the unit and 03, K60 block of 256", false, false, unitAndRead, K60::MaxRegisters},
};

Expect expectFor(const Bytes &kind)
{
    Expect e;
    e.function = 3;
    e.byteCount = true;
    if (kind.probe) {
        e.length = 5; // the probe's reply: two data bytes, from any unit
    } else {
        e.address = 5;
        e.length = 7;
    }
    return e;
}

// What a try's reader does with the bytes: each time a piece arrives, a look
// past what is no reply from where the last one stopped (what it passes over
// goes). After a time-out: first the look at the bytes from before the request.
double readerMs(const Bytes &kind, int size, bool afterTimeOut, int rounds)
{
    const RegisterFrame::Framing framing{RegisterFrame::Crc::LowFirst, kind.tcp};
    const Expect expect = expectFor(kind);
    RegisterFrame::ScanAt scanAt = [&](const QByteArray &b) { return RegisterFrame::scan(b, framing, expect); };
    RegisterFrame::ScanAt behind = [&](const QByteArray &b) { return RegisterFrame::scanBehind(b, framing, expect); };
    if (kind.block > 0)
        scanAt = behind = [&](const QByteArray &b) { return K60::scanBlock(b, false, 5, K60::replyBytes(kind.block)); };
    const QByteArray bytes = kind.make(size);
    const int longest = RegisterFrame::LongestWireFrame;
    const QByteArray before = bytes.right(2 * longest);
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r) {
        QByteArray buffer;
        bool lookedBack = !afterTimeOut, strayPassed = false;
        for (int at = 0; at < bytes.size(); at += 1024) {
            buffer.append(bytes.mid(at, 1024));
            if (!lookedBack) {
                const RegisterFrame::Earlier e = RegisterFrame::earlierFrames(before, buffer, scanAt, longest);
                buffer.remove(0, e.afterUsed);
                if (e.pending)
                    continue;
                lookedBack = true;
            }
            for (;;) {
                const RegisterFrame::PastStray p =
                    RegisterFrame::pastStray(buffer, strayPassed ? behind : scanAt, behind);
                strayPassed = strayPassed || p.skipped > 0;
                buffer.remove(0, p.skipped);
                const Found &f = p.found;
                if (f.status == Found::Stale) {
                    buffer.remove(0, f.used);
                } else if (RegisterFrame::isSpoiledAnswer(f) && f.status != Found::Unclosed) {
                    strayPassed = true;
                    buffer.remove(0, f.frame.isEmpty() ? 1 : qMax(1, f.used));
                } else {
                    break;
                }
            }
        }
    }
    return double(t.nsecsElapsed()) / 1e6 / rounds;
}

struct Figures {
    double wallMs = 0, cpuMs = 0;
    int tryOk = 0, ok = 0;
};

// Runs the event loop (which hands the driver its bytes) until the simulator
// has sent nothing for 200 ms and every byte it sent has reached the driver's
// transport (a pty takes a flood in pieces as it drains).
void waitQuiet(Sim::Simulator &sim, BenchRegisterDriver &driver)
{
    QElapsedTimer t, still;
    t.start();
    still.start();
    qint64 sent = sim.bytesSent();
    while (t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (sim.bytesSent() != sent) {
            sent = sim.bytesSent();
            still.restart();
        } else if (still.elapsed() >= 200 && driver.transportObject()->bytesPassedOn() >= quint64(sent)) {
            break;
        }
    }
    QCoreApplication::processEvents();
}

// A try whose request is followed by the bytes, then its reply; once the
// link is quiet again an exchange with nothing in the way (the rest of the
// bytes came before its request). Figures: the try's wall time, both
// exchanges' worker processor time, and whether each was right.
Figures throughDriver(const Bytes &kind, int size, const QString &before, const QString &link, int rounds)
{
    auto module = std::make_shared<Sim::ModbusInstrument>(
        5, Sim::ModbusInstrument::CrcOrder::LowFirst,
        kind.tcp ? Sim::ModbusInstrument::Framing::Tcp : Sim::ModbusInstrument::Framing::Rtu);
    module->registers().set(0x0001, 0x0500);
    module->registers().set(0x0010, 10);
    module->registers().set(0x0011, 20);
    Sim::Simulator sim(module);
    BenchRegisterDriver driver;
    driver.tcpFraming = kind.tcp;
    const bool pty = link == QLatin1String("pty");
    const QString address = pty ? sim.startPty() : QStringLiteral("127.0.0.1");
    const QString third = pty ? QStringLiteral("115200") : QString::number(sim.startTcp());
    Figures f;
    if (!Sim::onWorker([&] { return driver.open(pty ? QStringLiteral("串口") : QStringLiteral("网络"), address, third); })) {
        std::printf("open failed\n");
        return f;
    }
    const QByteArray lead = kind.make(size);
    for (int r = 0; r < rounds; ++r) {
        if (before == QLatin1String("late")) { // a try whose wait runs out
            Timing::override(Timing::RegisterReplyWait, 100);
            sim.setFaults(Sim::Faults::silence());
            Sim::onWorker([&] { QByteArray reply; return driver.readTwo(reply); });
        } else if (before == QLatin1String("noise")) { // a try whose reply comes 20 ms behind noise
            Sim::Faults noise = Sim::Faults::led(QByteArray::fromHex("ff00a5c3d2e1"));
            noise.replyDelayMs = 20;
            sim.setFaults(noise);
            Sim::onWorker([&] { QByteArray reply; return driver.readTwo(reply); });
            waitQuiet(sim, driver);
        }
        Timing::override(Timing::RegisterReplyWait, 1000);
        sim.setFaults(Sim::Faults::led(lead));
        qint64 wall = 0, cpu = 0;
        const bool tryOk = Sim::onWorker([&] {
            return Bench::timed(
                [&] {
                    QByteArray reply;
                    return kind.probe ? driver.probe() : driver.readTwo(reply) && reply.toHex() == "050304000a0014";
                },
                wall, cpu);
        });
        waitQuiet(sim, driver);
        sim.setFaults(Sim::Faults());
        qint64 wall2 = 0, cpu2 = 0;
        const bool ok = Sim::onWorker([&] {
            return Bench::timed(
                [&] {
                    QByteArray reply;
                    return driver.readTwo(reply) && reply.toHex() == "050304000a0014";
                },
                wall2, cpu2);
        });
        f.wallMs += wall / 1e6;
        f.cpuMs += (cpu + cpu2) / 1e6;
        f.tryOk += tryOk ? 1 : 0;
        f.ok += ok ? 1 : 0;
    }
    driver.closeNow();
    f.wallMs /= rounds;
    f.cpuMs /= rounds;
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // the drivers' log lines
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    const QList<int> sizes{4 * 1024, 16 * 1024, 64 * 1024};

    std::printf("1. The reader alone: processor time of a try's scans over N bytes after its request (ms)\n");
    std::printf("%-32s %8s %16s %16s\n", "bytes", "N", "after a reply", "after a time-out");
    for (const Bytes &kind : kinds)
        for (const int size : sizes)
            std::printf("%-32s %7dK %16.3f %16.3f\n", kind.name, size / 1024, readerMs(kind, size, false, 20 * rounds),
                        readerMs(kind, size, true, 20 * rounds));

    std::printf("\n2. Through the register base: a try behind N bytes, then a clean exchange "
                "(the try's wall time / both exchanges' worker processor time, ms; tries right, clean exchanges right)\n");
    std::printf("%-32s %5s %7s %26s %26s %26s\n", "bytes", "link", "N", "after a reply", "after a time-out",
                "after noise");
    for (const Bytes &kind : kinds)
        for (const char *link : {"pty", "tcp"})
            if (kind.block == 0)
            for (const int size : sizes) {
                std::printf("%-32s %5s %6dK", kind.name, link, size / 1024);
                for (const char *before : {"none", "late", "noise"}) {
                    const Figures f = throughDriver(kind, size, QString::fromLatin1(before), QString::fromLatin1(link), rounds);
                    std::printf(" %8.1f / %6.1f (%d, %d/%d)", f.wallMs, f.cpuMs, f.tryOk, f.ok, rounds);
                }
                std::printf("\n");
                std::fflush(stdout);
            }
    return 0;
}
