#include "testregistry.h"

#include "../fluke/flukedrivertest.h"
#include "../k60/k60records.h"
#include "../k60/k60test.h"
#include "../m310/m310textrecords.h"
#include "../m310/m310textrig.h"
#include "channelrecords.h"

#include "instruments/factory.h"
#include "instruments/fluke/collection1586a.h"
#include "instruments/fluke/fluketiming.h"
#include "instruments/k60/k60timing.h"

#include <QTest>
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
};

class Scanner1586A : public Peer
{
public:
    Sim::Simulator &sim() override { return m_rig.sim; }
    Collection *driver() override { return m_rig.driver.get(); }
    bool open(const QString &transport) override
    {
        Collection1586A *d = m_rig.driver.get();
        return m_rig.open(transport)
               && Sim::onWorker([d] { return d->configureChannels("快速", {TestRecords::channel("101", "热电偶", "K")}); });
    }
    void setReading(int n) override { m_rig.instrument->setReadings(value(n).toLatin1()); }
    QString value(int n) const override { return QStringLiteral("+%1.2345678900E+01").arg(n); }

private:
    FlukeTest::Rig<Collection1586A, FlukeSim::Scanner1586A> m_rig;
};

class M310Text : public Peer
{
public:
    Sim::Simulator &sim() override { return m_rig.sim; }
    Collection *driver() override { return m_rig.driver.get(); }
    bool open(const QString &transport) override
    {
        Collection *d = m_rig.driver.get();
        return m_rig.open(transport)
               && Sim::onWorker([d] { return d->configureChannels("中速", {M310TextTest::thermistor("101")}); });
    }
    void setReading(int n) override { m_rig.instrument->setReadingLine(QByteArray::number(20 + n) + ".2345"); }
    QString value(int n) const override { return QStringLiteral("%1.234500").arg(20 + n); }

private:
    M310TextTest::Rig m_rig{QStringLiteral("M310-NTC-V2")};
};

class K60Module : public Peer
{
public:
    explicit K60Module(const QString &transport)
        : m_rig(transport, K60Test::moduleOf("K60-NTC"), std::unique_ptr<Collection>(createCollection("K60-NTC")))
    {
    }
    Sim::Simulator &sim() override { return m_rig.sim; }
    Collection *driver() override { return m_rig.driver.get(); }
    bool open(const QString &) override
    {
        return m_rig.open() && m_rig.call([](Collection &d) {
            return d.configureChannels("标准", {K60Test::channel("101", "10kΩ")});
        });
    }
    void setReading(int n) override { m_rig.module->setDouble(0x0019, 20.0 + n); }
    QString value(int n) const override { return QStringLiteral("%1.0000000000").arg(20 + n); }

private:
    K60Test::Rig<Collection> m_rig;
};

std::unique_ptr<Peer> peerFor(const QString &model, const QString &transport)
{
    if (model == QLatin1String("1586A"))
        return std::make_unique<Scanner1586A>();
    if (model == QLatin1String("M310-NTC-V2"))
        return std::make_unique<M310Text>();
    return std::make_unique<K60Module>(transport);
}

} // namespace

// A reply that misses its driver's wait and is still coming when the driver
// asks again: its head before the next request, its tail after it, then that
// request's own reply. No fragment of it is ever a reading, and every read
// after it gives its own request's reading. Reads wait 1 s here, ten times
// the delay of a reply.
class TstLateReplies : public TransportTest::TestClass
{
    Q_OBJECT

private slots:
    void replyAcrossTheNextRequest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("headBytes");      // of the late reply, before the next request
        QTest::addColumn<int>("replyDelayMs");   // of every reply; the tail goes at once
        QTest::addColumn<bool>("firstAnswered"); // the family asks again within a read
        // The tails "345678900E+01" and "2345" would read as numbers. The
        // reply comes a while after the tail, as from a slow instrument.
        QTest::newRow("1586A") << "1586A" << 4 << 100 << false;
        QTest::newRow("M310 text") << "M310-NTC-V2" << 3 << 100 << false;
        // The frame's tail is no frame: the try fails at once and the next one
        // is answered. The module answers at once, so that no reply is still
        // coming when the driver asks again within a read.
        QTest::newRow("K60 registers") << "K60-NTC" << 5 << 0 << true;
    }
    void replyAcrossTheNextRequest()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(int, headBytes);
        QFETCH(int, replyDelayMs);
        QFETCH(bool, firstAnswered);
        Timing::override(Timing::Fluke1586FetchWait, 1000);
        Timing::override(Timing::TextReplyWait, 1000);
        Timing::override(Timing::RegisterReplyWait, 1000);
        Timing::override(Timing::K60ReadRetryPause, 20);
        const std::unique_ptr<Peer> peer = peerFor(model, transport);
        QVERIFY(peer->open(transport));
        Collection *d = peer->driver();
        const auto read = [d] {
            QStringList values;
            return d->readChannelData(values) ? values : QStringList{"-"};
        };

        peer->setReading(1);
        Sim::Faults faults = Sim::Faults::straddling(headBytes);
        faults.replyDelayMs = replyDelayMs;
        peer->sim().setFaults(faults);
        QCOMPARE(Sim::onWorker(read), firstAnswered ? QStringList{peer->value(1)} : QStringList{"-"});
        for (int n = 2; n <= 4; ++n) {
            peer->setReading(n);
            QCOMPARE(Sim::onWorker(read), QStringList{peer->value(n)});
        }
    }
};

DAQ_TEST_CLASS(TstLateReplies)
#include "tst_latereplies.moc"
