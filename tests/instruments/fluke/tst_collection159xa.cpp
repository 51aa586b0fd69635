/*
 * Tests the 159x collection driver against the simulated readout, once for each transport named by
 * the global "transport" data. Each test builds a Rig, opens the driver, then runs driver calls on
 * the worker through Sim::onWorker. It checks either their results or the command lines the
 * readout recorded. Probe assignments and configuration commands expect no reply, so the settle
 * helpers wait until the readout has seen them before a test clears or inspects the recorded
 * requests.
 */
#include "testregistry.h"

#include "flukedrivertest.h"
#include "flukerecords.h"
#include "instruments/factory.h"
#include "instruments/fluke/collection159xa.h"
#include "instruments/fluke/protocol159x.h"
#include "store/timing.h"

#include <QTest>

using namespace FlukeTest;
using Rig159x = Rig<Collection159XA, FlukeSim::Readout159x>;

namespace {

// Builds "CH<from>" through "CH<to>" inclusive, so (1, 14) gives fourteen names; from greater than
// to gives an empty list.
QStringList probeNames(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString("CH%1").arg(i);
    return out;
}

// Keeps, in recorded order, the requests that begin with start, so one kind of command can be
// counted or compared among everything sent.
QStringList matching(const QStringList &requests, const QString &start)
{
    QStringList out;
    for (const QString &r : requests)
        if (r.startsWith(start))
            out << r;
    return out;
}

ChannelRecord thermistor(const QString &no)
{
    // Four coefficients; the configure test expects the first to reach the readout as B0
    // "1.5000000000e-03".
    return withCoefficients(channel(no, "热敏电阻", "R(T)"), {"1.5e-3", "2.5e-4", "0", "1e-7"});
}

ChannelRecord its90(const QString &no)
{
    // Seven coefficients; the coefficients test reads the fifth back as r0_c4, the first as a_c0
    // and the seventh as b4_c6.
    return withCoefficients(channel(no, "铂电阻", "ITS90", "四线制"),
                            {"-1.2e-4", "3.5e-5", "0", "0", "25.5", "-2e-4", "1e-5"});
}

// Opens the driver and waits until the readout has the open's last command:
// the probe assignments expect no reply, so the open returns while they may
// still be on their way.
bool openSettled(Rig159x &rig, const QString &transport)
{
    // The assignment for input 14 is the last of the fourteen the open sends
    // (openAddsOnlyMissingProbes checks this order), so once it has arrived every assignment has.
    const QByteArray last("INP14:PROB:IDEN \"CH14\"\r\n");
    return rig.open(transport) && QTest::qWaitFor([&] { return rig.sim.requests().contains(last); }, 5000);
}

// Configures the channels and waits until the readout has taken in every
// command of the configuration: they expect no reply either, so
// configureChannels returns while its last commands may still be on their way
// (and would arrive after a clearRequests() that follows).
bool configureSettled(Rig159x &rig, const QString &rate, const QList<ChannelRecord> &channels)
{
    Fluke159x::Configuration configuration;
    QString problem;
    // Builds the same command list the driver will send, only to know how many to wait for; a
    // configuration this refuses makes the helper fail before the driver is called.
    if (!Fluke159x::configurationCommands(rate, channels, configuration, problem))
        return false;
    // For example, with 3 requests already recorded and 12 configuration commands, it waits until
    // the readout holds 15.
    const int expected = rig.sim.requestCount() + configuration.commands.size();
    Collection159XA *d = rig.driver.get();
    return Sim::onWorker([&] { return d->configureChannels(rate, channels); })
        && rig.sim.waitForRequests(expected, 10000);
}

} // namespace

// The 159x driver against the simulated readout, over a pty and over TCP.
class TstCollection159XA : public TransportTest::TestClass
{
    Q_OBJECT

private slots:
    void openAddsOnlyMissingProbes_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("added");
        // CH1 to CH10 plus PT25 are eleven stored probes, so the open must add CH11 to CH14 and
        // nothing else.
        QTest::newRow("ten of fourteen") << probeNames(1, 10) + QStringList{"PT25"}
                                         << QStringList{"INP:PROB:ADD \"CH11\"\r\n", "INP:PROB:ADD \"CH12\"\r\n",
                                                        "INP:PROB:ADD \"CH13\"\r\n", "INP:PROB:ADD \"CH14\"\r\n"};
        // Every needed name already exists, so no ADD may be sent.
        QTest::newRow("all present") << QStringList{"PT25"} + probeNames(1, 14) << QStringList{};
    }
    void openAddsOnlyMissingProbes()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, added);
        Rig159x rig;
        rig.instrument->setProbes(stored);
        QVERIFY(openSettled(rig, transport));
        const QStringList requests = rig.requests();
        // The stored probes are listed with one FIRS? and then one NEXT? per stored name, for
        // example eleven NEXT? in the first row.
        QCOMPARE(matching(requests, "INP:PROB:FIRS?").size(), 1);
        QCOMPARE(matching(requests, "INP:PROB:NEXT?").size(), stored.size());
        QCOMPARE(matching(requests, "INP:PROB:ADD"), added);
        // The "INP" prefix catches both the ADD lines and the numbered IDEN lines; the last
        // fourteen must be the assignments for inputs 1 to 14 in order, so they come after any
        // ADD.
        const QStringList assigned = matching(requests, "INP");
        QCOMPARE(assigned.mid(assigned.size() - 14).first(), QString("INP1:PROB:IDEN \"CH1\"\r\n"));
        QCOMPARE(assigned.last(), QString("INP14:PROB:IDEN \"CH14\"\r\n"));
        // After the open, the readout holds every CH name, whether it was stored or added.
        for (const QString &name : probeNames(1, 14))
            QVERIFY(rig.instrument->probes().contains(name));
    }

    void identity()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig159x rig;
        QVERIFY(openSettled(rig, transport));
        Collection159XA *d = rig.driver.get();
        QString serial, version;
        QVERIFY(Sim::onWorker([&] { return d->readSerialNumber(serial); }));
        QCOMPARE(serial, QString("FLUKE,1595A,A12345,1.20"));
        HardwareParams params;
        QVERIFY(Sim::onWorker([&] { return d->readHardwareParams(params); }));
        // The version is the last field of the identity reply.
        QCOMPARE(params.version, QString("1.20"));
        // An identity naming another model makes readSerialNumber fail.
        rig.instrument->setIdentity("FLUKE,1586A,3954012,1.00");
        QVERIFY(!Sim::onWorker([&] { return d->readSerialNumber(serial); }));
    }

    void configureAndFetch()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig159x rig;
        rig.instrument->setProbes(probeNames(1, 14));
        QVERIFY(openSettled(rig, transport));
        rig.sim.clearRequests();
        Collection159XA *d = rig.driver.get();
        QVERIFY(configureSettled(rig, "中速", {thermistor("2"), its90("3")}));
        // With "中速" both aperture commands carry 2, and the scan list holds the configured channel
        // numbers 2 and 3.
        QCOMPARE(rig.requests().mid(0, 3), QStringList({"SENS:APER:SAMP 2\r\n", "SENS:APER[:DISP] 2\r\n",
                                                         "ROUTE:SCAN (@2,3)\r\n"}));
        QCOMPARE(rig.instrument->parameter("CH3", "TYPE"), QByteArray("PRT"));
        QCOMPARE(rig.instrument->parameter("CH2", "B0"), QByteArray("1.5000000000e-03"));

        rig.instrument->setReading(2, "0.123456789,OHM");
        rig.instrument->setReading(3, "-38.8344,C");
        rig.sim.clearRequests();
        QStringList values;
        QVERIFY(Sim::onWorker([&] { return d->fetchChannelData(values); }));
        // Readings are given with eight decimals and without their unit: 0.123456789 becomes
        // "0.12345679".
        QCOMPARE(values, QStringList({"0.12345679", "-38.83440000"}));
        QVERIFY(Sim::onWorker([&] { return d->readChannelData(values); }));
        QCOMPARE(values.size(), 2);
        // Continuous measurement is started once, by the first fetch.
        const QStringList requests = rig.requests();
        QCOMPARE(matching(requests, "INIT:CONT"), QStringList{"INIT:CONT 1\r\n"});
        QCOMPARE(requests.first(), QString("INIT:CONT 1\r\n"));
        // Two reads of two channels each: readChannelData sends FETCH? as fetchChannelData does.
        QCOMPARE(matching(requests, "FETCH?").size(), 4);
        QVERIFY(rig.instrument->continuous());

        // A channel that never answers fails the reading instead of giving 0.
        rig.instrument->clearReading(3);
        rig.sim.clearRequests();
        values = QStringList{"old"};
        // With no reading for channel 3, the fetch fails and empties the list rather than keeping
        // "old".
        QVERIFY(!Sim::onWorker([&] { return d->fetchChannelData(values); }));
        QVERIFY(values.isEmpty());
        // Channel 3 is asked three times before the fetch gives up.
        QCOMPARE(matching(rig.requests(), "FETCH? 3"), QStringList({"FETCH? 3\r\n", "FETCH? 3\r\n", "FETCH? 3\r\n"}));

        // Closing stops continuous measurement; the next open starts it again.
        QVERIFY(Sim::onWorker([&] { return d->close(); }));
        // Polls, because the readout may take in the stop after close has returned.
        QTRY_VERIFY(!rig.instrument->continuous());
    }

    void refusedTableSendsNothing()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig159x rig;
        rig.instrument->setProbes(probeNames(1, 14));
        QVERIFY(openSettled(rig, transport));
        rig.sim.clearRequests();
        ChannelRecord bad = thermistor("2");
        // A coefficient carrying a line end and a second command must be refused as a whole.
        bad.b_c1 = "1\r\nINP:PROB:ADD \"X\"";
        Collection159XA *d = rig.driver.get();
        QVERIFY(!Sim::onWorker([&] { return d->configureChannels("快速", {bad}); }));
        QList<ChannelRecord> five;
        for (int i = 1; i <= 5; ++i)
            five << thermistor(QString::number(i));
        // A table of five thermistor channels is refused as well.
        QVERIFY(!Sim::onWorker([&] { return d->configureChannels("快速", five); }));
        // Gives any command a refused call might have sent time to arrive before the check that
        // none did.
        QTest::qWait(30);
        QVERIFY(rig.requests().isEmpty());
    }

    void coefficients()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig159x rig;
        rig.instrument->setProbes(probeNames(1, 14));
        QVERIFY(openSettled(rig, transport));
        Collection159XA *d = rig.driver.get();
        QVERIFY(Sim::onWorker([&] { return d->writeCoefficients(its90("3")); }));
        ChannelRecord read = channel("3", "铂电阻", "ITS90", "四线制");
        // Gain and offset are preset to show what readCoefficients changes: gain comes back as 1
        // and offset stays at 2.
        read.gain = 7;
        read.offset = 2;
        QVERIFY(Sim::onWorker([&] { return d->readCoefficients(read); }));
        QCOMPARE(read.r0_c4, QString("25.5000000000"));
        QCOMPARE(read.a_c0, QString("-1.2000000000e-04"));
        QCOMPARE(read.b4_c6, QString("1.0000000000e-05"));
        QCOMPARE(read.gain, 1.0f);
        QCOMPARE(read.offset, 2.0f);

        // An unreadable B1 makes the thermistor read fail.
        rig.instrument->setParameter("CH2", "B1", "n/a");
        ChannelRecord t = channel("2", "热敏电阻", "R(T)");
        QVERIFY(!Sim::onWorker([&] { return d->readCoefficients(t); }));
        ChannelRecord fixed = channel("2", "铂电阻", "PT385");
        // A PT385 channel fails both reading and writing coefficients.
        QVERIFY(!Sim::onWorker([&] { return d->readCoefficients(fixed); }));
        QVERIFY(!Sim::onWorker([&] { return d->writeCoefficients(fixed); }));
    }

    void factoryRow()
    {
        // The factory key "159XA" builds this driver; nothing is opened here.
        std::unique_ptr<Collection> d(createCollection("159XA"));
        QVERIFY(qobject_cast<Collection159XA *>(d.get()));
        // The driver serves its protocol's lists, the same for every channel.
        QCOMPARE(d->channelNumberList(d->maxChannelCount()).size(), d->maxChannelCount());
        QCOMPARE(d->channelTypeList(7), Fluke159x::channelTypes());
        QCOMPARE(d->channelTypeList(1), Fluke159x::channelTypes());
        QStringList values{"x"};
        // The import calls succeed for any file name without an open transport.
        QVERIFY(d->openImportFile("any.csv", {}));
        QVERIFY(d->readImportRecord(QDateTime::currentDateTime(), values));
        QVERIFY(d->closeImportFile());
    }
};

DAQ_TEST_CLASS(TstCollection159XA)
#include "tst_collection159xa.moc"
