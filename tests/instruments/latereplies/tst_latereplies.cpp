#include "testregistry.h"

#include "../fluke/flukedrivertest.h"
#include "../k60/k60records.h"
#include "../k60/k60test.h"
#include "../m310/m310textrecords.h"
#include "../m310/m310textrig.h"
#include "../m310reg/m310regrecords.h"
#include "../m310reg/m310regrig.h"
#include "channelrecords.h"
#include "margins.h"
#include "passedon.h"
#include "transporthold.h"

#include "instruments/comm.h"
#include "instruments/factory.h"
#include "instruments/fluke/collection159xa.h"
#include "instruments/fluke/collection1586a.h"
#include "instruments/fluke/fluketiming.h"
#include "instruments/k60/k60timing.h"
#include "instruments/m310/m310timing.h"
#include "instruments/m320/m320timing.h"
#include "../m320/m420records.h"
#include "m320sim.h"
#include "m420sim.h"
#include "m450sim.h"
#include "m580records.h"
#include "m580sim.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

// A driver of one family with a one-channel table, against its simulated
// instrument, whose reading the test sets before each request: every reply
// then tells which request it answers.
struct Peer {
    virtual ~Peer() = default;
    virtual Sim::Simulator &sim() = 0;
    virtual Collection *driver() = 0;
    // Opens the link of the transport and sends the table.
    virtual bool open(const QString &transport) = 0;
    // The reading from the next request on, and the driver's value of it.
    virtual void setReading(int n) = 0;
    virtual QString value(int n) const = 0;
    // The reply line of reading n as the instrument sends it (text families).
    virtual QByteArray replyLine(int n) const = 0;
    // The answer to the last request again, as the instrument sends it with
    // reading n set: a late answer that comes whole.
    virtual QByteArray lateAnswer(int n) { return replyLine(n); }
    // Bytes of a reply that go out before the next request when it straddles
    // that request, and the pause before every reply meanwhile (text families
    // answer a while after the tail, as a slow instrument does).
    virtual int straddleHead() const = 0;
    virtual int replyDelayMs() const { return 100; }
    // The driver asks again within a read whose request got no reply.
    virtual bool asksAgain() const { return false; }
    // Tries of a read that go unanswered before the last but one, whose reply
    // is late: its tail then comes at the read's last try.
    virtual int triesBeforeTheLateOne() const { return 0; }
    // Text families: the reading n as the instrument's reply line holds it
    // (line end aside), and a reading of these bytes from the next request on.
    virtual QByteArray readingBytes(int) const { return {}; }
    virtual void setReadingBytes(const QByteArray &) {}
    // Opens the link of the last open again, as a reconnection does after
    // closing it (text families; the instrument keeps its table).
    bool openAgain()
    {
        Collection *d = driver();
        const QString t = linkType, a = linkAddress, p = linkThird;
        return Sim::onWorker([=] { return d->open(t, a, p); });
    }

protected:
    QString linkType, linkAddress, linkThird; // the link of the last open
};

class Scanner1586A : public Peer
{
public:
    Sim::Simulator &sim() override { return m_rig.sim; }
    Collection *driver() override { return m_rig.driver.get(); }
    bool open(const QString &transport) override
    {
        Collection1586A *d = m_rig.driver.get();
        const bool opened = m_rig.open(transport);
        linkType = m_rig.type, linkAddress = m_rig.address, linkThird = m_rig.third;
        return opened
               && Sim::onWorker([d] { return d->configureChannels("快速", {TestRecords::channel("101", "热电偶", "K")}); });
    }
    void setReading(int n) override { m_rig.instrument->setReadings(value(n).toLatin1()); }
    QByteArray readingBytes(int n) const override { return value(n).toLatin1(); }
    void setReadingBytes(const QByteArray &bytes) override { m_rig.instrument->setReadings(bytes); }
    QString value(int n) const override { return QStringLiteral("+%1.2345678900E+01").arg(n); }
    QByteArray replyLine(int n) const override { return value(n).toLatin1() + "\r\n"; }
    int straddleHead() const override { return 4; } // the tail "345678900E+01" reads as a number

private:
    FlukeTest::Rig<Collection1586A, FlukeSim::Scanner1586A> m_rig;
};

class Readout159x : public Peer
{
public:
    Readout159x()
    {
        QStringList probes;
        for (int i = 1; i <= 14; ++i)
            probes << QStringLiteral("CH%1").arg(i);
        m_rig.instrument->setProbes(probes);
    }
    Sim::Simulator &sim() override { return m_rig.sim; }
    Collection *driver() override { return m_rig.driver.get(); }
    bool open(const QString &transport) override
    {
        // The open's probe assignments want no reply: the table goes once the
        // last of them is in.
        const QByteArray last("INP14:PROB:IDEN \"CH14\"\r\n");
        Collection159XA *d = m_rig.driver.get();
        const ChannelRecord thermistor = TestRecords::withCoefficients(
            TestRecords::channel("2", "热敏电阻", "R(T)"), {"1.5e-3", "2.5e-4", "0", "1e-7"});
        const bool opened = m_rig.open(transport);
        linkType = m_rig.type, linkAddress = m_rig.address, linkThird = m_rig.third;
        return opened
               && QTest::qWaitFor([&] { return m_rig.sim.requests().contains(last); }, 5000)
               && Sim::onWorker([=] { return d->configureChannels("中速", {thermistor}); });
    }
    void setReading(int n) override { m_rig.instrument->setReading(2, readingBytes(n)); }
    QByteArray readingBytes(int n) const override { return QByteArray::number(20 + n) + ".5,C"; }
    void setReadingBytes(const QByteArray &bytes) override { m_rig.instrument->setReading(2, bytes); }
    QString value(int n) const override { return QStringLiteral("%1.50000000").arg(20 + n); }
    QByteArray replyLine(int n) const override { return QByteArray::number(20 + n) + ".5,C\r\n"; }
    int straddleHead() const override { return 1; } // the tail "1.5,C" reads as a number
    bool asksAgain() const override { return true; }

private:
    FlukeTest::Rig<Collection159XA, FlukeSim::Readout159x> m_rig;
};

// The M310 text dialect and the M450, which speaks it.
class TextModule : public Peer
{
public:
    explicit TextModule(const QString &model)
        : m_rig(model == QLatin1String("M450")
                    ? std::make_unique<M310TextTest::Rig>(model, std::make_shared<M310Sim::M450Module>())
                    : std::make_unique<M310TextTest::Rig>(model))
        , m_channel(model == QLatin1String("M450") ? M310TextTest::thermocouple("101")
                                                   : M310TextTest::thermistor("101"))
    {
    }
    Sim::Simulator &sim() override { return m_rig->sim; }
    Collection *driver() override { return m_rig->driver.get(); }
    bool open(const QString &transport) override
    {
        Collection *d = m_rig->driver.get();
        const ChannelRecord channel = m_channel;
        const bool opened = m_rig->open(transport);
        linkType = m_rig->type, linkAddress = m_rig->address, linkThird = m_rig->third;
        return opened && Sim::onWorker([=] { return d->configureChannels("中速", {channel}); });
    }
    void setReading(int n) override { m_rig->instrument->setReadingLine(readingBytes(n)); }
    QByteArray readingBytes(int n) const override { return QByteArray::number(20 + n) + ".2345"; }
    void setReadingBytes(const QByteArray &bytes) override { m_rig->instrument->setReadingLine(bytes); }
    QString value(int n) const override { return QStringLiteral("%1.234500").arg(20 + n); }
    QByteArray replyLine(int n) const override { return QByteArray::number(20 + n) + ".2345\r\n"; }
    int straddleHead() const override { return 3; } // the tail "2345" reads as a number

private:
    std::unique_ptr<M310TextTest::Rig> m_rig;
    const ChannelRecord m_channel;
};

// What the instrument answers now to the last request it took, framed for
// the link (a register family's late answer, whole).
QByteArray answerAgain(Sim::Simulator &sim)
{
    const QList<QByteArray> requests = sim.requests();
    return requests.isEmpty() ? QByteArray() : sim.instrument().reply(requests.last());
}

// The register families: no reply lines, a late answer is the module's
// frame again, and the driver asks again within a read (the M320 triggers a
// scan once more). The module answers at once, so that no reply is still
// coming when the driver asks again.
class RegisterPeer : public Peer
{
public:
    QByteArray replyLine(int) const override { return {}; }
    QByteArray lateAnswer(int) override { return answerAgain(sim()); }
    int straddleHead() const override { return 5; }
    int replyDelayMs() const override { return 0; }
    bool asksAgain() const override { return true; }
};

// The M310 register family.
class M310RegModule : public RegisterPeer
{
public:
    Sim::Simulator &sim() override { return m_rig.sim; }
    Collection *driver() override { return m_rig.driver.get(); }
    bool open(const QString &transport) override
    {
        Collection *d = m_rig.driver.get();
        return m_rig.open(transport) && Sim::onWorker([d] {
                   return d->configureChannels("快速", {M310RegTest::channel("101", "热敏电阻", "R(T)")});
               });
    }
    void setReading(int n) override { m_rig.module->setTemperature(0, 20.5f + float(n)); }
    QString value(int n) const override { return QStringLiteral("%1.500000").arg(20 + n); }
    int triesBeforeTheLateOne() const override { return 2; } // four tries a read

private:
    M310RegTest::Rig m_rig;
};

// A K60-NTC with a °C channel; `withOhms`: and an Ω channel, so that each
// reading is a block of temperatures and, 30 ms later, one of resistances,
// of one length.
class K60Module : public RegisterPeer
{
public:
    explicit K60Module(const QString &transport, bool withOhms = false)
        : m_rig(transport, K60Test::moduleOf("K60-NTC"), std::unique_ptr<Collection>(createCollection("K60-NTC")))
        , m_withOhms(withOhms)
    {
    }
    Sim::Simulator &sim() override { return m_rig.sim; }
    Collection *driver() override { return m_rig.driver.get(); }
    bool open(const QString &) override
    {
        QList<ChannelRecord> table{K60Test::channel("101", "10kΩ")};
        if (m_withOhms)
            table << K60Test::channel("102", "10kΩ", QStringLiteral("Ω"));
        return m_rig.open() && m_rig.call([table](Collection &d) { return d.configureChannels("标准", table); });
    }
    void setReading(int n) override
    {
        m_rig.module->setDouble(0x0019, 20.0 + n);
        m_rig.module->setDouble(0x0059 + 4, 10400.0 + n);
    }
    QString value(int n) const override
    {
        const QString celsius = QStringLiteral("%1.0000000000").arg(20 + n);
        return m_withOhms ? celsius + QStringLiteral(",%1.0000000000").arg(10400 + n) : celsius;
    }
    int triesBeforeTheLateOne() const override { return 1; } // three tries a read

private:
    K60Test::Rig<Collection> m_rig;
    const bool m_withOhms;
};

// A module of a register family behind a driver from the factory, opened with
// a one-channel table over a pty (9600 baud) or loopback TCP.
template <class Module>
class FactoryModule : public RegisterPeer
{
public:
    FactoryModule(const QString &model, quint8 address, const QString &rate, const ChannelRecord &channel)
        : m_module(std::make_shared<Module>(address))
        , m_driver(createCollection(model))
        , m_rate(rate)
        , m_channel(channel)
    {
    }
    ~FactoryModule() override
    {
        if (m_driver->isOpen())
            m_driver->closeNow();
    }
    Sim::Simulator &sim() override { return m_sim; }
    Collection *driver() override { return m_driver.get(); }
    bool open(const QString &transport) override
    {
        const bool pty = transport == QLatin1String("pty");
        const QString type = pty ? QStringLiteral("串口") : QStringLiteral("网络");
        const QString address = pty ? m_sim.startPty() : QStringLiteral("127.0.0.1");
        const QString third = pty ? QStringLiteral("9600") : QString::number(m_sim.startTcp());
        Collection *d = m_driver.get();
        const QString rate = m_rate;
        const ChannelRecord channel = m_channel;
        return Sim::onWorker([=] { return d->open(type, address, third) && d->configureChannels(rate, {channel}); });
    }
    // The device-information families' value text.
    QString value(int n) const override { return QStringLiteral("%1.5000000000").arg(20 + n); }

protected:
    std::shared_ptr<Module> m_module;

private:
    Sim::Simulator m_sim{m_module};
    std::unique_ptr<Collection> m_driver;
    const QString m_rate;
    const ChannelRecord m_channel;
};

class M320Module : public FactoryModule<M320Sim::Module>
{
public:
    M320Module()
        : FactoryModule(QStringLiteral("M320"), 0x01, QStringLiteral("快速"), TestRecords::channel("101", "热电偶", "K"))
    {
    }
    void setReading(int n) override { m_module->setValue(0, 20.5f + float(n)); }
    QString value(int n) const override { return QStringLiteral("%1.500000").arg(20 + n); }
};

// The M420 (reached over a serial port only) and the M580, at address 5.
class M420Module : public FactoryModule<M420Sim::Module>
{
public:
    M420Module()
        : FactoryModule(QStringLiteral("M420"), 0x05, QStringLiteral("标准"), M420Test::channel(QStringLiteral("101")))
    {
    }
    void setReading(int n) override { m_module->setValue(1, 20.5f + float(n)); }
};

class M580Module : public FactoryModule<M580Sim::Module>
{
public:
    M580Module()
        : FactoryModule(QStringLiteral("M580"), 0x05, QStringLiteral("标准"), M580Test::channel(QStringLiteral("101")))
    {
    }
    void setReading(int n) override { m_module->setTemperature(1, 20.5 + n); }
};

std::unique_ptr<Peer> peerFor(const QString &model, const QString &transport)
{
    if (model == QLatin1String("M420"))
        return std::make_unique<M420Module>();
    if (model == QLatin1String("M580"))
        return std::make_unique<M580Module>();
    if (model == QLatin1String("1586A"))
        return std::make_unique<Scanner1586A>();
    if (model == QLatin1String("159XA"))
        return std::make_unique<Readout159x>();
    if (model == QLatin1String("M310-NTC-V2") || model == QLatin1String("M450"))
        return std::make_unique<TextModule>(model);
    if (model == QLatin1String("M320"))
        return std::make_unique<M320Module>();
    if (model == QLatin1String("M310-NTC-V1"))
        return std::make_unique<M310RegModule>();
    if (model == QString::fromUtf8("K60-NTC ℃ and Ω"))
        return std::make_unique<K60Module>(transport, true);
    return std::make_unique<K60Module>(transport);
}

// How long a link stays quiet after noise that has stopped before the next
// request goes out, against the link's quiet time pinned in the rows
// (CommLineQuiet): a stall only makes the quiet longer.
constexpr int LineQuietMs = 20;
constexpr int NoiseStoppedMs = 10 * LineQuietMs;

// Holds the GUI thread, which hands a driver its link state, until the
// driver's transport has passed on `bytes` bytes and the link has been quiet
// for NoiseStoppedMs: what the instrument says as the link comes up is then
// in, and has stopped, before the driver's first request can go.
void holdOpenUntilReceived(Collection *d, quint64 bytes)
{
    QTimer::singleShot(0, [d, bytes] {
        TestSupport::waitPassedOn(d->transportObject(), bytes);
        QThread::msleep(NoiseStoppedMs);
    });
}

// How far apart a late reply's tail and the next request's own reply come,
// and how late every reply comes while the transport holds bytes unread:
// well within a read's wait (a second), well beyond a driver's next request.
constexpr int TailGapMs = 300;
constexpr int HeldReplyDelayMs = 300;

// Bytes without a line end that are no reply.
const QByteArray Noise("~*");

// Bytes that are no frame of any register family's framing, long enough for a
// Modbus TCP header.
const QByteArray FrameNoise = QByteArray::fromHex("ff00a5c3d2e1");
// Where a request's reply comes behind bytes that are no reply: how far
// behind, and how long the module takes between answers from then on.
constexpr int BehindMs = 20;
// How long a register try reads on after what is no reply, until the line is
// quiet, in the rows where a reply comes behind it: far beyond BehindMs and a
// loaded machine's stall.
constexpr int SettleMs = 1000;

// A register frame as another unit sends it, and one whose check fails, made
// from a frame of the link's framing: Modbus TCP (a header announcing the
// rest) or RTU with its CRC in either byte order.
bool isMbap(const QByteArray &frame)
{
    return frame.size() > 7 && frame.startsWith(QByteArray(2, '\0'))
           && ((quint8(frame.at(4)) << 8) | quint8(frame.at(5))) == frame.size() - 6;
}
QByteArray withCrcAs(const QByteArray &body, const QByteArray &like)
{
    const quint16 likeCrc = Sim::crc16(like.left(like.size() - 2));
    const bool lowFirst = quint8(like.at(like.size() - 2)) == (likeCrc & 0xFF);
    const quint16 crc = Sim::crc16(body);
    QByteArray out = body;
    out.append(char(lowFirst ? crc & 0xFF : crc >> 8));
    out.append(char(lowFirst ? crc >> 8 : crc & 0xFF));
    return out;
}
QByteArray fromOtherUnit(QByteArray frame)
{
    if (isMbap(frame)) {
        frame[6] = char(quint8(frame.at(6)) + 1);
        return frame;
    }
    const QByteArray like = frame;
    frame.chop(2);
    frame[0] = char(quint8(frame.at(0)) + 1);
    return withCrcAs(frame, like);
}
QByteArray failingCheck(QByteArray frame)
{
    const int at = isMbap(frame) ? 3 : frame.size() - 1; // the protocol id, or the CRC's last byte
    frame[at] = char(quint8(frame.at(at)) ^ 0x01);
    return frame;
}
// `size` bytes of noise: any byte but a line feed (zero bytes among them).
QByteArray noiseOf(int size)
{
    return Sim::noise(size, "\n");
}

} // namespace

// Bytes that are no reply to the request a driver waits for: a reply that
// misses its driver's wait and is still coming when the driver asks again,
// and noise (bytes at the start of a link, after an answered exchange, after
// every reply). No fragment of a late reply is ever a reading, noise costs
// no reading, and every read after them gives its own request's reading.
// Reads that run out wait a second.
class TstLateReplies : public TransportTest::TestClass
{
    Q_OBJECT

    // A read that is answered ends as soon as its reply is in; the reply waits
    // (at least a second in tests) run out only where a row wants them to.
    void pinWaits()
    {
        Timing::override(Timing::Fluke1586FetchWait, 1000);
        Timing::override(Timing::Fluke1586FetchMargin, 0);
        Timing::override(Timing::M320ScanWait, 1000);
        Timing::override(Timing::Fluke159xSettle, 10);
        Timing::override(Timing::Fluke159xContinuousStart, 10);
        Timing::override(Timing::K60ReadRetryPause, 20);
        Timing::override(Timing::CommLineQuiet, LineQuietMs);
        Timing::override(Timing::RegisterSettle, SettleMs);
    }

    // The script of a row, step by step, against the peer; each read's step
    // says what it returns: "v" its own request's reading, "?" its own
    // reading where the driver asks again within a read whose request got no
    // reply (the 159x and the register families), none elsewhere; "zero N":
    // the reply line holds a zero byte at N (-1: just before its line end),
    // and the read fails. The other steps: "~" noise arrives (two bytes without a line
    // end); "~N": N bytes of noise arrive and stop, the link quiet for
    // NoiseStoppedMs; "straddle": the next reply misses its read's wait and
    // its tail comes after the next request; "apart": the same at the last
    // but one try of a read (the tries before go unanswered), its tail
    // TailGapMs ahead of the last try's own reply; "unread": a read
    // ("v") while the answer to the last request comes again whole and waits
    // unread at the link as the read's request goes out (replies come
    // HeldReplyDelayMs late from then on); "silent": the next request gets
    // no answer; "late": the answer the last read missed comes whole;
    // "reopen": the link is closed and opened again (a new TCP connection
    // brings the greeting again, and it stops before the first request);
    // "noise first", "other unit first", "bad frame first" (register
    // families): the next request's reply comes BehindMs behind noise,
    // another unit's frame or a frame whose check fails, and from then on the
    // module takes BehindMs between answers; "silent, then noise first": the
    // next request gets noise alone, the one after it noise and its reply
    // BehindMs behind.
    void runScript(const QString &model, const Sim::Faults &atStart, const QStringList &script)
    {
        QFETCH_GLOBAL(QString, transport);
        pinWaits();
        const std::unique_ptr<Peer> peer = peerFor(model, transport);
        Collection *d = peer->driver();
        peer->sim().setFaults(atStart);
        if (!atStart.greeting.isEmpty())
            holdOpenUntilReceived(d, quint64(atStart.greeting.size()));
        QVERIFY(peer->open(transport));
        const auto allReceived = [&] {
            return QTest::qWaitFor([&] { return d->transportObject()->bytesPassedOn() == quint64(peer->sim().bytesSent()); });
        };
        QVERIFY(allReceived());

        QStringList got, wanted;
        int n = 0;
        for (const QString &step : script) {
            if (step == QLatin1String("~")) {
                peer->sim().inject(Noise);
                QVERIFY(allReceived());
            } else if (step.startsWith(QLatin1Char('~'))) {
                peer->sim().inject(noiseOf(step.mid(1).toInt()));
                QVERIFY(allReceived());
                QTest::qWait(NoiseStoppedMs);
            } else if (step == QLatin1String("reopen")) {
                QVERIFY(Sim::onWorker([d] { return d->close(); }));
                const int accepted = peer->sim().connectionCount();
                if (transport == QLatin1String("tcp") && !atStart.greeting.isEmpty())
                    holdOpenUntilReceived(d, quint64(peer->sim().bytesSent() + atStart.greeting.size()));
                QVERIFY(peer->openAgain());
                // The instrument sends on the new connection only once it has
                // taken it in (the old one may still be open on its side).
                if (transport == QLatin1String("tcp"))
                    QVERIFY(QTest::qWaitFor([&] { return peer->sim().connectionCount() > accepted; }, 10000));
                QVERIFY(allReceived());
            } else if (step.startsWith(QLatin1String("zero "))) {
                QByteArray bytes = peer->readingBytes(++n);
                const int at = step.mid(5).toInt();
                bytes.insert(at < 0 ? bytes.size() : at, '\0');
                peer->setReadingBytes(bytes);
                QStringList values;
                got << (Sim::onWorker([&] { return d->readChannelData(values); }) ? values.join(',') : "-");
                wanted << QStringLiteral("-");
            } else if (step == QLatin1String("straddle") || step == QLatin1String("apart")) {
                Sim::Faults faults = atStart;
                faults.straddleNext = 1;
                faults.straddleHead = peer->straddleHead();
                if (step == QLatin1String("apart")) {
                    faults.replyDelayMs = TailGapMs;
                    faults.ignoreNext = peer->triesBeforeTheLateOne();
                } else {
                    faults.replyDelayMs = peer->replyDelayMs();
                }
                peer->sim().setFaults(faults);
            } else if (step == QLatin1String("unread")) {
                // The answer to the last request comes again, whole, and
                // waits unread at the link when the next request goes out.
                Sim::Faults faults = atStart;
                faults.replyDelayMs = HeldReplyDelayMs;
                peer->sim().setFaults(faults);
                const QByteArray late = peer->lateAnswer(n);
                QVERIFY(!late.isEmpty());
                peer->setReading(++n);
                Comm *comm = d->transportObject();
                TestSupport::TransportHold hold(comm);
                QVERIFY(hold.waitHeld());
                peer->sim().inject(late);
                QVERIFY(QTest::qWaitFor([&] { return TestSupport::unreadAtLink(comm) >= late.size(); }, 10000));
                TestSupport::WriteCount written(d);
                QStringList values;
                Sim::WorkerCall<bool> read([&] { return d->readChannelData(values); });
                QVERIFY(QTest::qWaitFor([&] { return written.writes() > 0; }, 10000));
                hold.release();
                got << (read.result() ? values.join(',') : "-");
                wanted << peer->value(n);
            } else if (step.endsWith(QLatin1String(" first"))) {
                // The next request's reply comes behind bytes that are no
                // reply of its own, and the module takes its time between
                // answers from now on.
                const QByteArray frame = answerAgain(peer->sim());
                QVERIFY(!frame.isEmpty());
                Sim::Faults faults = atStart;
                faults.lead = step.endsWith(QLatin1String("noise first"))  ? FrameNoise
                              : step == QLatin1String("other unit first") ? fromOtherUnit(frame)
                                                                          : failingCheck(frame);
                faults.leadNext = 1;
                faults.replyDelayMs = BehindMs;
                faults.replyGapMs = BehindMs;
                if (step.startsWith(QLatin1String("silent"))) {
                    faults.ignoreNext = 1;
                    faults.leadNext = 2;
                }
                peer->sim().setFaults(faults);
            } else if (step == QLatin1String("silent")) {
                Sim::Faults faults = atStart;
                faults.ignoreNext = 1;
                peer->sim().setFaults(faults);
            } else if (step == QLatin1String("late")) {
                peer->sim().inject(peer->replyLine(n));
                QVERIFY(allReceived());
            } else {
                peer->setReading(++n);
                QStringList values;
                got << (Sim::onWorker([&] { return d->readChannelData(values); }) ? values.join(',') : "-");
                const bool answered = step == QLatin1String("v") || (step == QLatin1String("?") && peer->asksAgain());
                wanted << (answered ? peer->value(n) : QStringLiteral("-"));
            }
        }
        QCOMPARE(got, wanted);
    }

    // The rows both kinds of family share.
    static void commonRows(const QStringList &models, bool registers)
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<Sim::Faults>("atStart");
        QTest::addColumn<QStringList>("script");
        for (const QString &model : models) {
            const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(model + ": " + what)) << model; };
            row("noise at the link's start") << Sim::Faults::greeted(Noise) << QStringList{"v", "v", "v"};
            row("noise after an answered exchange") << Sim::Faults() << QStringList{"v", "~", "v", "~", "~", "v"};
            // Every reply ends with a stray byte; one request goes unanswered.
            // The M320's scan reply is any length its checksum closes, so a
            // byte glued to it makes it no frame, as on a Modbus line, where
            // only a silence ends a frame.
            if (model != QLatin1String("M320"))
                row("a stray byte after every reply and a silence")
                    << Sim::Faults::trailing("~") << QStringList{"v", "silent", "?", "v", "v"};
            // The late reply's head comes before the next request, its tail
            // after it; then noise.
            row("a late reply across the next request")
                << Sim::Faults() << QStringList{"straddle", "?", "v", "~", "v"};
            // The tail comes well before the next request's own reply, and
            // the next read follows at once (the text families' tails come
            // apart from the reply in the row above already).
            if (registers)
                row("a late tail apart from the next reply") << Sim::Faults() << QStringList{"apart", "?", "v", "v"};
            // A late answer has reached the link, but waits unread there,
            // when the next request goes out.
            row("a late answer unread at the next request") << Sim::Faults() << QStringList{"v", "unread", "v"};
            // A read's reply comes behind what is no reply of its own, and
            // the module takes its time between answers: the read takes it,
            // and reads back to back each give their own reading; so does a
            // read whose first try's wait ran out on noise alone.
            if (registers) {
                for (const char *first : {"noise first", "other unit first", "bad frame first"})
                    row(qPrintable(QStringLiteral("%1, reads back to back").arg(QLatin1String(first))))
                        << Sim::Faults() << QStringList{"v", first, "v", "v", "v"};
                row("a try's wait ran out on noise, the next try's reply behind noise")
                    << Sim::Faults() << QStringList{"v", "silent, then noise first", "?", "v"};
            }
        }
    }

private slots:
    // The text-line families share one rule: bytes before a request are the
    // head of a late reply only while a reply is owed (a read gave up since the
    // link opened, and no line has ended since); otherwise they are noise.
    void textFamilies_data()
    {
        commonRows({"1586A", "159XA", "M310-NTC-V2", "M450"}, false);
        for (const QString model : {"1586A", "159XA", "M310-NTC-V2", "M450"}) {
            // The answer a read missed came whole: the debt is paid, and
            // noise after it is noise.
            QTest::newRow(qPrintable(model + ": noise after a late reply that ended"))
                << model << Sim::Faults() << QStringList{"v", "silent", "?", "late", "~", "v", "v"};
            // A new link owes nothing: a stray byte after the reopen is noise.
            QTest::newRow(qPrintable(model + ": a silence, a reopen, then a stray byte"))
                << model << Sim::Faults() << QStringList{"v", "silent", "?", "reopen", "~", "v", "v"};
            // Noise that stopped before a request costs nothing, however long:
            // at the link's start, after an answered exchange and at a reopen.
            for (const int size : {30, 300, 2000}) {
                const QString noise = QStringLiteral("~%1").arg(size);
                QTest::newRow(qPrintable(model + QStringLiteral(": %1 bytes of noise that stopped").arg(size)))
                    << model << Sim::Faults::greeted(noiseOf(size))
                    << QStringList{"v", "v", noise, "v", "reopen", noise, "v", "v"};
            }
            // A zero byte (a framing error or a break) in a reply makes it no
            // reply, wherever it stands; the next reads are right.
            QTest::newRow(qPrintable(model + ": a zero byte at a reply's start"))
                << model << Sim::Faults() << QStringList{"v", "zero 0", "v", "v"};
            QTest::newRow(qPrintable(model + ": a zero byte inside a value"))
                << model << Sim::Faults() << QStringList{"v", "zero 2", "v", "v"};
            QTest::newRow(qPrintable(model + ": a zero byte just before the line end"))
                << model << Sim::Faults() << QStringList{"v", "zero -1", "v", "v"};
        }
    }
    void textFamilies()
    {
        QFETCH(QString, model);
        QFETCH(Sim::Faults, atStart);
        QFETCH(QStringList, script);
        runScript(model, atStart, script);
    }

    // A reply line holding a control byte ends a fetch at once: the 1586A's
    // and the M310 text dialect's (the M450 speaks it), which otherwise wait
    // for a measurement's whole time, here pinned far longer than "at once".
    // The next fetch is right.
    void garbledReplyEndsTheFetch_data()
    {
        QTest::addColumn<QString>("model");
        for (const char *model : {"1586A", "M310-NTC-V2", "M450"})
            QTest::newRow(model) << QString::fromLatin1(model);
    }
    void garbledReplyEndsTheFetch()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        pinWaits();
        const std::unique_ptr<Peer> peer = peerFor(model, transport);
        Collection *d = peer->driver();
        QVERIFY(peer->open(transport));
        Timing::override(Timing::Fluke1586FetchWait, TestSupport::AvoidedWaitMs);
        Timing::override(Timing::TextReplyWait, TestSupport::AvoidedWaitMs);
        QByteArray garbled = peer->readingBytes(1);
        garbled.insert(2, '\0');
        peer->setReadingBytes(garbled);
        QStringList values;
        QElapsedTimer took;
        took.start();
        QVERIFY(!Sim::onWorker([&] { return d->triggerRead() && d->fetchChannelData(values); }));
        QVERIFY2(took.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(took.elapsed())));
        peer->setReading(2);
        QVERIFY(Sim::onWorker([&] { return d->triggerRead() && d->fetchChannelData(values); }));
        QCOMPARE(values.join(','), peer->value(2));
    }

    // Register frames carry their own length and check: the same bytes are
    // never a reading either.
    void registerFamilies_data() { commonRows({"K60-NTC", "M320", "M310-NTC-V1", "M420", "M580"}, true); }
    void registerFamilies()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(Sim::Faults, atStart);
        QFETCH(QStringList, script);
        if (model == QLatin1String("M420") && transport != QLatin1String("pty"))
            QSKIP("the M420 is reached over a serial port");
        runScript(model, atStart, script);
    }

    // A reply spoiled on the way (once, or one in every four; in its check,
    // or where its first bytes do not tell: a bit flipped in its address or
    // function, a byte lost) and one under another unit's address each cost
    // a read one more exchange and the settle time, never a wait (the reply
    // waits pinned far longer here): every read gives its own reading at once.
    void aSpoiledAnswerCostsNoWait_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("fault");
        for (const char *model : {"K60-NTC", "M320", "M310-NTC-V1", "M420", "M580"})
            for (const char *fault : {"a reply spoiled once", "one reply in every four spoiled",
                                      "a reply under another unit's address",
                                      "one reply in every four with a bit of its address flipped",
                                      "a bit of a reply's function flipped", "a byte of a reply lost"})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(model, fault))) << model << fault;
    }
    void aSpoiledAnswerCostsNoWait()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(QString, fault);
        if (model == QLatin1String("M420") && transport != QLatin1String("pty"))
            QSKIP("the M420 is reached over a serial port");
        pinWaits();
        const std::unique_ptr<Peer> peer = peerFor(model, transport);
        Collection *d = peer->driver();
        QVERIFY(peer->open(transport));
        for (const Timing::Key wait : {Timing::RegisterReplyWait, Timing::M320ScanWait, Timing::K60BlockReplyWait})
            Timing::override(wait, TestSupport::AvoidedWaitMs);
        Timing::override(Timing::RegisterSettle, -1); // as the program has it
        int n = 0;
        const auto read = [&]() -> QString {
            peer->setReading(++n);
            QStringList values;
            QElapsedTimer took;
            took.start();
            const bool ok = Sim::onWorker([&] { return d->readChannelData(values); });
            if (took.elapsed() >= TestSupport::AtOnceMs)
                return QStringLiteral("read %1 took %2 ms").arg(n).arg(took.elapsed());
            return ok ? values.join(',') : QStringLiteral("-");
        };
        QStringList got, wanted;
        got << read();
        wanted << peer->value(n);
        Sim::Faults faults;
        if (fault == QLatin1String("a reply spoiled once")) {
            faults.spoilNext = 1;
        } else if (fault == QLatin1String("one reply in every four spoiled")) {
            faults.spoilEvery = 4;
        } else if (fault.endsWith(QLatin1String("address flipped"))) {
            faults.garbleEvery = 4;
        } else if (fault.endsWith(QLatin1String("function flipped"))) {
            faults = Sim::Faults::garbled(1);
        } else if (fault == QLatin1String("a byte of a reply lost")) {
            faults = Sim::Faults::garbled(3, Sim::Faults::Garble::Lose);
        } else {
            const QByteArray frame = answerAgain(peer->sim());
            QVERIFY(!frame.isEmpty());
            faults = Sim::Faults::led(fromOtherUnit(frame));
            faults.ignoreNext = 1; // what was led is the only answer
        }
        peer->sim().setFaults(faults);
        for (int i = 0; i < 8; ++i) {
            got << read();
            wanted << peer->value(n);
        }
        QCOMPARE(got, wanted);
    }

    // A module that answers every request a while after it, noise right
    // after each request: the reply behind the noise is its try's own,
    // however late within its wait, and reads back to back each give their
    // own reading (the settle time and the families' pauses between tries as
    // the program has them; the reply waits far beyond the module's delay
    // and a loaded machine's stall, as a late reply is the next request's).
    // A K60-NTC with a °C and an Ω channel reads two blocks of one length
    // for each reading. Noise as long as the reply on the wire looks like its
    // answer spoiled by how many bytes it is: a try takes it for that only
    // once the module could have answered, as its first read, at its pace,
    // has timed it.
    void aSlowAnswerBehindNoise_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("asLongAsTheReply");
        for (const char *model : {"K60-NTC", "K60-NTC ℃ and Ω", "M320", "M310-NTC-V1", "M420", "M580"}) {
            for (const int delay : {150, 600})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2 ms").arg(QString::fromUtf8(model)).arg(delay)))
                    << QString::fromUtf8(model) << delay << false;
            QTest::newRow(qPrintable(QStringLiteral("%1: 450 ms, noise as long as the reply").arg(QString::fromUtf8(model))))
                << QString::fromUtf8(model) << 450 << true;
        }
    }
    void aSlowAnswerBehindNoise()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(int, delayMs);
        QFETCH(bool, asLongAsTheReply);
        if (model == QLatin1String("M420") && transport != QLatin1String("pty"))
            QSKIP("the M420 is reached over a serial port");
        pinWaits();
        const std::unique_ptr<Peer> peer = peerFor(model, transport);
        Collection *d = peer->driver();
        QVERIFY(peer->open(transport));
        for (const Timing::Key key : {Timing::RegisterSettle, Timing::RegisterFirstAnswer, Timing::RegisterPieceQuiet,
                                      Timing::K60ReadRetryPause, Timing::K60BlockRetryPause})
            Timing::override(key, -1); // as the program has them
        for (const Timing::Key wait : {Timing::RegisterReplyWait, Timing::M320ScanWait, Timing::K60BlockReplyWait})
            Timing::override(wait, 10000);
        QStringList got, wanted;
        int n = 0;
        const auto read = [&] {
            peer->setReading(++n);
            QStringList values;
            got << (Sim::onWorker([&] { return d->readChannelData(values); }) ? values.join(',') : "-");
            wanted << peer->value(n);
        };
        QByteArray noise = FrameNoise;
        if (asLongAsTheReply) {
            peer->sim().setFaults(Sim::Faults::late(delayMs));
            read();
            noise = QByteArray(answerAgain(peer->sim()).size(), '\xff');
        }
        Sim::Faults faults = Sim::Faults::led(noise, 1 << 20);
        faults.replyDelayMs = delayMs;
        peer->sim().setFaults(faults);
        while (n < 4)
            read();
        QCOMPARE(got, wanted);
    }
};

DAQ_TEST_CLASS(TstLateReplies)
#include "tst_latereplies.moc"
