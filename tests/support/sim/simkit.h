#pragma once

// Instrument simulator kit for driver tests.
//
// A scripted instrument answers requests with replies, byte for byte as the real
// one would, reachable over a pseudo-terminal (a driver opens the slave path as
// its serial port with "串口") and over a loopback TCP server on 127.0.0.1
// ("网络"); both carry the same instrument. The simulator runs on a thread of
// its own, records every request and applies fault modes to its replies.
//
//   class MyMeter : public Sim::TextInstrument {          // text lines ending "\n"
//       QByteArray reply(const QByteArray &request) override {
//           if (request == "*IDN?\r\n") return "FLUKE,1586A,123,1.0\r\n";
//           return {};                                      // no reply
//       }
//   };
//   Sim::Simulator sim(std::make_shared<MyMeter>());
//   const QString port = sim.startPty();                  // e.g. "/dev/pts/7"
//   const quint16 tcp = sim.startTcp();                    // port on 127.0.0.1
//   sim.setFaults(Sim::Faults::chunked({3}, 20));          // reply in 3-byte chunks, 20 ms apart
//   bool ok = Sim::onWorker([&] { return driver->open("串口", port, "9600"); });
//   QCOMPARE(sim.requests(), (QList<QByteArray>{"*IDN?\r\n"}));
//
// Dialects:
// - Instrument: override requestLength() (how a request is framed in the bytes
//   received so far) and reply() (what the instrument answers; empty: nothing).
// - TextInstrument: requests are lines ending with "\n"; answer with a table
//   (answer()), a handler (setHandler()) or by overriding reply().
// - ModbusInstrument: Modbus RTU frames (address, function, data, CRC with
//   either byte order) or Modbus TCP frames (MBAP header), backed by a
//   RegisterMap; functions 03, 04, 06 and 16 built in, handle() for others.
//
// reply() and requestLength() run on the simulator's thread; an instrument
// whose state a test changes while the simulator runs guards it itself
// (TextInstrument and RegisterMap do).
//
// Fault modes (Faults, set at any time with setFaults(); applied to each reply
// as it is queued): silence, answering nothing to the next n requests, a late
// reply, a reply split into chunks with pauses (also across a driver's
// time-out), a late reply whose rest comes only after the next request (its
// head before that request, its tail ahead of that request's own reply),
// bytes that are no reply right after a request, ahead of its reply, the
// request echoed back as a line that hears itself does, a pace
// between replies, a bad checksum (on every reply, the next few or every
// n-th), byte pacing at a baud rate, a link dropped on the n-th
// request, a flood (bytes streamed over and over whatever is asked, as a
// device streaming on the port does, then replies again), and stray bytes
// after every reply or at the start of every link;
// dropLink() drops the link at once. switchOff() and switchOn() restart the
// instrument with fresh state, as a power cycle does.
//
// Worker calls: onWorker(f) runs f on a worker thread while the calling thread
// keeps running its event loop (which delivers the driver's received bytes and
// state), exactly as pages and runs call drivers, and returns f's result.
// WorkerCall does the same in two steps for tests that act while the call runs.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QPair>
#include <QVector>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

namespace Sim {

// Monotonic clock in nanoseconds (the clock of QElapsedTimer), for latency figures.
qint64 monotonicNs();

// CRC-16/MODBUS of the bytes (an implementation of the kit's own).
quint16 crc16(const QByteArray &bytes);

// Floods (Faults::flooding) to stream: `size` pseudo-random bytes, none of
// them one of `excluded` (the same bytes for the same seed); and `count` lines
// of `length` printable characters each, "\r\n" included.
QByteArray noise(int size, const QByteArray &excluded = {}, quint32 seed = 58);
QByteArray textLines(int length, int count, quint32 seed = 58);

// ---------------------------------------------------------------------------
// Instruments

class Instrument
{
public:
    virtual ~Instrument();
    // Length of the first complete request at the front of `pending`: n > 0
    // takes n bytes as one request, 0 waits for more bytes, n < 0 throws -n
    // bytes away as noise. Default: everything received so far.
    virtual int requestLength(const QByteArray &pending);
    // The reply to one request; empty for no reply.
    virtual QByteArray reply(const QByteArray &request) = 0;
    // The reply with a broken checksum (fault modes badChecksum, spoilNext,
    // spoilEvery). Default: the last byte inverted.
    virtual QByteArray corruptChecksum(QByteArray reply);
    // Forgets what an instrument loses when it is switched off and on
    // (Simulator::switchOn). Default: nothing.
    virtual void powerCycle();
    // Where the frame of a reply begins on the wire, behind what frames it
    // (Faults::garble counts from there). Default: its first byte.
    virtual int frameStart(const QByteArray &reply) const;
};

// Text lines: a request is everything up to and including "\n".
class TextInstrument : public Instrument
{
public:
    using Handler = std::function<QByteArray(const QByteArray &request)>;

    int requestLength(const QByteArray &pending) override;
    // Looks the request up in the answer table, then asks the handler.
    QByteArray reply(const QByteArray &request) override;

    // Answers `request` (the whole line, line end included) with `reply`.
    void answer(const QByteArray &request, const QByteArray &reply);
    void setHandler(Handler handler);

private:
    QMutex m_mutex;
    QMap<QByteArray, QByteArray> m_answers;
    Handler m_handler;
};

// Holding registers of a Modbus instrument, addressed by register number.
// Multi-byte values are stored in the byte order they travel in: two bytes per
// register, the first byte high in the register (big-endian register words).
class RegisterMap
{
public:
    void set(quint16 address, quint16 value);
    quint16 get(quint16 address) const; // 0 when never set
    bool contains(quint16 address) const;
    // Bytes in wire order over consecutive registers (an odd count pads with 0).
    void setBytes(quint16 address, const QByteArray &bytes);
    QByteArray bytes(quint16 address, int registerCount) const;
    // IEEE-754 values, least significant byte first (two and four registers).
    void setFloatLE(quint16 address, float value);
    void setDoubleLE(quint16 address, double value);
    float floatLE(quint16 address) const;
    double doubleLE(quint16 address) const;
    // Only these addresses answer (when set); others give exception 02.
    void restrictTo(quint16 first, quint16 count);
    bool readable(quint16 first, quint16 count) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QMap<quint16, quint16> m_registers;
    int m_first = -1;
    int m_count = 0;
};

// Registers kept the way register-family modules address them: every write is
// one set keyed by its start register and register count, and a read with the
// same key gives that set back. Writes whose ranges look as if they overlap
// (the coefficient sets of neighbouring channels, two sets at one start
// register) therefore never overwrite each other, as flat register memory
// would. Sets hold the data bytes as they travelled.
class RegisterSets
{
public:
    using Key = QPair<quint16, int>; // start register, count

    // A write: kept, and noted in the write log.
    void write(quint16 start, int count, const QByteArray &data);
    // Initial contents: kept, not logged.
    void preset(quint16 start, int count, const QByteArray &data);
    // The set under (start, count); empty when none was kept.
    QByteArray get(quint16 start, int count) const;
    // Every write in arrival order.
    QList<Key> log() const;
    bool written(quint16 start, int count) const;
    void clearLog();
    // Forgets every set but those under `keep`, and the write log.
    void forgetAllBut(const QList<Key> &keep);

    // IEEE-754 singles, least significant byte first, from the bytes of a set.
    static QVector<float> floatsLE(const QByteArray &data);

private:
    mutable QMutex m_mutex;
    QMap<Key, QByteArray> m_sets;
    QList<Key> m_log;
};

class ModbusInstrument : public Instrument
{
public:
    enum class CrcOrder { LowFirst, HighFirst };
    enum class Framing { Rtu, Tcp };

    explicit ModbusInstrument(quint8 address = 1, CrcOrder order = CrcOrder::LowFirst, Framing framing = Framing::Rtu);

    int requestLength(const QByteArray &pending) override;
    // Checks the frame (address, CRC), answers with handle(); a frame with a bad
    // CRC or for another address gets no reply, as on a real bus.
    QByteArray reply(const QByteArray &request) override;
    QByteArray corruptChecksum(QByteArray reply) override;
    // Modbus TCP: behind the MBAP header.
    int frameStart(const QByteArray &reply) const override;

    // The response PDU (function code and data) for one request PDU; empty for
    // no reply. Built in: 03 and 04 read registers, 06 writes one, 16 writes
    // several; anything else gives exception 01.
    virtual QByteArray handle(const QByteArray &pdu);
    // Length of a request PDU of a function code the default framing does not
    // know (RTU only): 0 waits for more bytes. Default: the whole rest.
    virtual int customPduLength(const QByteArray &pdu);

    RegisterMap &registers() { return m_registers; }
    quint8 address() const { return m_address; }
    void setAddress(quint8 address) { m_address = address; }
    // Frames a response PDU for the wire (address, CRC or MBAP header).
    QByteArray frame(const QByteArray &pdu, quint16 transactionId = 0) const;
    static QByteArray exception(quint8 function, quint8 code);

private:
    std::atomic<quint8> m_address;
    CrcOrder m_order;
    Framing m_framing;
    RegisterMap m_registers;
};

// ---------------------------------------------------------------------------
// Faults

struct Faults {
    bool silent = false;         // answer nothing (requests are still recorded)
    int ignoreNext = 0;          // answer nothing to the next n requests
    int replyDelayMs = 0;        // late reply: pause before the first byte
    QList<int> chunkSizes;       // split each reply into chunks of these sizes (the last one repeats)
    int chunkGapMs = 0;          // pause between chunks
    bool badChecksum = false;    // replies go out with a broken checksum
    int spoilNext = 0;           // the replies to the next n requests go out with a broken checksum
    int spoilEvery = 0;          // so does every n-th reply from these faults on (the n-th, the 2n-th, ...)
    int baudRate = 0;            // pace every byte at 10 bits per byte at this rate (0: no pacing)
    int dropOnRequest = 0;       // drop the link when request n (counted from 1) arrives; 0: never
    // A late reply across the next request: the replies to the next
    // `straddleNext` requests are cut after `straddleHead` bytes. The head goes
    // out as a reply does; the rest is held until the next request arrives on
    // that link and goes out then, without the reply delay and ahead of that
    // request's own reply (a reply that missed its driver's wait and was
    // still coming when the driver asked again).
    int straddleNext = 0;
    int straddleHead = 0;
    // A flood: `flood` is written over and over on the link, asked or not, and
    // nothing is answered meanwhile (requests are still recorded). It ends
    // after `floodBytes` bytes (-1: it lasts while these faults hold), and the
    // instrument answers again. `floodRate` bytes a second; 0: as fast as the
    // link takes them.
    QByteArray flood;
    qint64 floodBytes = -1;
    qint64 floodRate = 0;
    // Bytes that are no reply. `trailer` goes out right after every reply (a
    // peer that ends each reply with a stray byte); `greeting` is the first
    // thing on every new link (an adapter or an instrument powering up): on a
    // pty as it is made, waiting there until the driver opens it, and on a TCP
    // connection as it is accepted.
    QByteArray trailer;
    QByteArray greeting;
    // Bytes that are no reply ahead of the replies to the next `leadNext`
    // requests (noise, another unit's frame, a frame whose check fails): they
    // go out as the request is taken in, its reply `replyDelayMs` later; also
    // where the request gets no reply (ignoreNext), not while silent.
    QByteArray lead;
    int leadNext = 0;
    // The lead goes out in one piece even on a paced line (an adapter that
    // hands over a few characters at once).
    bool leadWhole = false;
    // A line that echoes (an RS-485 adapter or a two-wire serial device
    // server that hears itself): every `echoEvery`-th request from these
    // faults on (1: each) goes back on the link as it is taken in, ahead of
    // its reply (`replyDelayMs` later) and also where nothing answers it.
    int echoEvery = 0;
    // The instrument's pace: a reply starts no sooner than `replyGapMs` after
    // the one before it ended (a module that takes its time between answers).
    int replyGapMs = 0;
    // A reply garbled on the line at one byte: `at` counts from the frame's
    // first byte (Instrument::frameStart: over Modbus TCP the unit, so a
    // negative `at` reaches into the MBAP header). The byte's bits in `bits` flipped,
    // or the byte lost or doubled. For the replies to the next `garbleNext`
    // requests, and every `garbleEvery`-th reply (as spoilEvery counts).
    struct Garble {
        enum Kind { Flip, Lose, Double };
        int at = 0;
        Kind kind = Flip;
        quint8 bits = 0x01;
    };
    Garble garble;
    int garbleNext = 0;
    int garbleEvery = 0;

    static Faults none() { return {}; }
    static Faults silence() { Faults f; f.silent = true; return f; }
    static Faults late(int ms) { Faults f; f.replyDelayMs = ms; return f; }
    static Faults chunked(QList<int> sizes, int gapMs) { Faults f; f.chunkSizes = sizes; f.chunkGapMs = gapMs; return f; }
    // The first `headBytes` at once, the rest `gapMs` later (a reply across a time-out).
    static Faults splitAt(int headBytes, int gapMs) { return chunked({headBytes, 1 << 30}, gapMs); }
    static Faults badCrc() { Faults f; f.badChecksum = true; return f; }
    static Faults spoiled(int every) { Faults f; f.spoilEvery = every; return f; }
    static Faults paced(int baud) { Faults f; f.baudRate = baud; return f; }
    static Faults dropOn(int request) { Faults f; f.dropOnRequest = request; return f; }
    static Faults straddling(int headBytes, int requests = 1)
    {
        Faults f;
        f.straddleNext = requests;
        f.straddleHead = headBytes;
        return f;
    }
    static Faults trailing(const QByteArray &bytes) { Faults f; f.trailer = bytes; return f; }
    static Faults greeted(const QByteArray &bytes) { Faults f; f.greeting = bytes; return f; }
    static Faults led(const QByteArray &bytes, int requests = 1)
    {
        Faults f;
        f.lead = bytes;
        f.leadNext = requests;
        return f;
    }
    static Faults echoing(int every = 1, int replyDelayMs = 0)
    {
        Faults f;
        f.echoEvery = every;
        f.replyDelayMs = replyDelayMs;
        return f;
    }
    static Faults garbled(int at, Garble::Kind kind = Garble::Flip, quint8 bits = 0x01, int requests = 1)
    {
        Faults f;
        f.garble = {at, kind, bits};
        f.garbleNext = requests;
        return f;
    }
    static Faults flooding(const QByteArray &pattern, qint64 bytes = -1, qint64 bytesPerSecond = 0)
    {
        Faults f;
        f.flood = pattern;
        f.floodBytes = bytes;
        f.floodRate = bytesPerSecond;
        return f;
    }
};

} // namespace Sim

Q_DECLARE_METATYPE(Sim::Faults) // for Qt Test data tables

namespace Sim {

// ---------------------------------------------------------------------------
// The simulator

class SimHost;

class Simulator
{
public:
    explicit Simulator(std::shared_ptr<Instrument> instrument);
    ~Simulator();

    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens a pseudo-terminal and returns the slave's path (empty on failure).
    // A second call drops the old one and opens a new one.
    QString startPty();
    // Listens on 127.0.0.1 and returns the port (0 on failure).
    quint16 startTcp();
    QString ptyPath() const;
    quint16 tcpPort() const;

    // A flood in the new faults starts at once (a new one also when one ran).
    void setFaults(const Faults &faults);
    Faults faults() const;
    // Bytes every flood so far has written, and whether one runs now (a flood
    // the faults no longer name has ended once this says false).
    qint64 floodedBytes() const;
    bool flooding() const;
    // Every byte written to the link so far: replies, injected bytes, floods.
    qint64 bytesSent() const;

    // Every request in arrival order (each once the instrument has taken it
    // in), and every byte received.
    QList<QByteArray> requests() const;
    int requestCount() const;
    QByteArray received() const;
    void clearRequests();
    // Waits (running the caller's event loop) until `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    // Drops the link now: the pty's master side is closed (the slave hangs up;
    // startPty() opens a new one), TCP clients are disconnected. `reset` aborts
    // the TCP connections instead of closing them.
    void dropLink(bool reset = false);
    // Stops accepting TCP connections (listening again with startTcp()): a
    // connection to the port is refused, and the port stays the simulator's,
    // bound without listening, so that nothing else takes it meanwhile.
    void stopListening();
    // The instrument switched off: it takes in nothing and answers nothing; its
    // TCP clients are dropped and new connections refused, while a pty stays
    // open as a serial adapter does. switchOn() starts it again with fresh
    // state (Instrument::powerCycle()), on the same TCP port when it listened.
    void switchOff();
    void switchOn();
    // Writes bytes to the link without a request (noise, a late tail): to the
    // pty when it is open, else to the newest TCP connection, also one that
    // the simulator's thread has not taken up yet (a peer whose connect has
    // returned has its bytes); with no link they go nowhere.
    void inject(const QByteArray &bytes);

    // When the last byte of the last reply was handed to the link: noted just
    // before it goes out, so that whoever has read the reply finds it. As
    // monotonic time (monotonicNs) and as wall-clock milliseconds since the
    // epoch (QDateTime::currentMSecsSinceEpoch); 0 before the first reply.
    qint64 lastReplyEndNs() const;
    qint64 lastReplyEndWallMs() const;
    // TCP connections accepted so far, and whether one is open now.
    int connectionCount() const;
    bool clientConnected() const;

    Instrument &instrument() { return *m_instrument; }

private:
    std::shared_ptr<Instrument> m_instrument;
    QThread m_thread;
    SimHost *m_host = nullptr;
};

// ---------------------------------------------------------------------------
// By hand

// Serves `sim` to a user until the process is stopped (Ctrl-C or SIGTERM): opens
// its pseudo-terminal and its TCP port, prints where they are under `title`,
// then every request as `show` renders it. For the simulators people start by
// hand to try the pages; returns the event loop's exit code.
int serveByHand(Simulator &sim, const QString &title, const std::function<QString(const QByteArray &)> &show);

// The command line of a simulator started by hand, read alike by every one.
// helpAsked: --help or -h is among `arguments` (the program's name left out);
// `usage` is then printed on stdout, and the simulator ends with exit code 0.
// refuse: an argument the simulator does not take; prints `message` and the
// usage on stderr and returns the exit code to end with (2).
bool helpAsked(const QStringList &arguments, const QString &usage);
int refuse(const QString &message, const QString &usage);

// ---------------------------------------------------------------------------
// Worker calls

// A call running on a worker thread. Start it, let the calling thread run its
// event loop (wait(), or QTest::qWait while acting on the simulator), read the result.
template <class R>
class WorkerCall
{
public:
    template <class F>
    explicit WorkerCall(F &&call)
    {
        m_thread.reset(QThread::create([this, call = std::forward<F>(call)]() mutable {
            if constexpr (std::is_void_v<R>)
                call();
            else
                m_result = call();
            m_done.store(true);
        }));
        m_thread->start();
    }
    ~WorkerCall() { wait(); }

    bool done() const { return m_done.load(); }
    // Runs the caller's event loop until the call has returned.
    void wait()
    {
        if (!m_thread->isFinished()) {
            QEventLoop loop;
            QObject::connect(m_thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
            if (!m_thread->isFinished())
                loop.exec();
        }
        m_thread->wait();
        QCoreApplication::processEvents(); // deliver what the call left queued
    }
    // The call's result (waits for it first).
    template <class T = R>
    std::enable_if_t<!std::is_void_v<T>, T> result()
    {
        wait();
        return m_result;
    }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_done{false};
    std::conditional_t<std::is_void_v<R>, char, R> m_result{};
};

// Runs `call` on a worker thread while the calling thread runs its event loop;
// returns the call's result.
template <class F>
auto onWorker(F &&call) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    WorkerCall<R> worker(std::forward<F>(call));
    worker.wait();
    if constexpr (!std::is_void_v<R>)
        return worker.result();
}

} // namespace Sim
