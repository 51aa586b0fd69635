#include "testregistry.h"

#include "flukedrivertest.h"
#include "flukerecords.h"
#include "margins.h"
#include "instruments/factory.h"
#include "instruments/fluke/collection1586a.h"
#include "instruments/instrumenttiming.h"
#include "instruments/fluke/fluketiming.h"
#include "instruments/fluke/protocol1586a.h"
#include "instruments/comm.h"
#include "../../store/logcapture.h"

#include <QFile>
#include <QElapsedTimer>
#include <QTest>

using namespace FlukeTest;
using Rig1586 = Rig<Collection1586A, FlukeSim::Scanner1586A>;

namespace {

ChannelRecord thermocouple(const QString &no)
{
    return channel(no, "热电偶", "K");
}

ChannelRecord its90(const QString &no)
{
    return withCoefficients(channel(no, "铂电阻", "ITS90", "四线制"),
                            {"-1.2e-4", "3.5e-5", "0", "0", "25.5", "-2e-4", "1e-5"});
}

double number(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : qQNaN();
}

} // namespace

// The 1586A driver against the simulated scanner, over a pty and over TCP.
class TstCollection1586A : public TransportTest::TestClass
{
    Q_OBJECT

private slots:
    void identity_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1586A") << QByteArray("FLUKE,1586A,3954012,1.00/1.10") << true;
        QTest::newRow("another Fluke") << QByteArray("FLUKE,1594A,A1,1.20") << false;
        QTest::newRow("maker in lower case") << QByteArray("fluke,1586A,3954012,1.00") << false;
        QTest::newRow("another maker") << QByteArray("OTHER,1586A,1,1") << false;
    }
    void identity()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, line);
        QFETCH(bool, accepted);
        Rig1586 rig;
        rig.instrument->setIdentity(line);
        QVERIFY(rig.open(transport));
        QVERIFY(rig.requests().isEmpty()); // opening sends nothing
        Collection1586A *d = rig.driver.get();
        QString serial;
        QCOMPARE(Sim::onWorker([&] { return d->readSerialNumber(serial); }), accepted);
        QCOMPARE(rig.requests(1), QStringList{"*IDN?\r\n"});
        if (line.startsWith("FLUKE"))
            QCOMPARE(serial, QString::fromUtf8(line));
    }

    void configuration()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        ChannelRecord unset = channel("102", "直流电压", "10V", "二线制", "V");
        unset.gain = ChannelRecord::GainNotSet;
        Collection1586A *d = rig.driver.get();
        QVERIFY(Sim::onWorker([&] { return d->configureChannels("快速", {thermocouple("101"), channel("103", "空", ""), unset}); }));
        const QStringList expected{
            "*RST\r\n", "RATE FAST\r\n", "UNIT:TEMP C\r\n", "ROUT:CHAN:STAT ON,(@101)\r\n",
            "TEMP:TC:TYPE K,(@101)\r\n", "TEMP:TC:RJUN:TYPE INT,(@101)\r\n", "CALC:SCAL:STAT ON,(@101)\r\n",
            "CALC:SCAL:GAIN 1,(@101)\r\n", "CALC:SCAL:OFFS 0,(@101)\r\n",
            "ROUT:CHAN:STAT ON,(@102)\r\n", "VOLT:RANG 10,(@102)\r\n"};
        QCOMPARE(rig.requests(expected.size()), expected);
        QCOMPARE(rig.instrument->setting("TEMP:TC:TYPE", "101"), QByteArray("K"));
        QCOMPARE(rig.instrument->setting("CALC:SCAL:GAIN", "102"), QByteArray());
    }

    // Nothing switched on: the table is refused and no reading is attempted,
    // since the scanner would never answer "READ?".
    void noChannelInUseFailsAtOnce()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        Collection1586A *d = rig.driver.get();
        const QList<ChannelRecord> none{channel("101", "空", ""), channel("102", "空", "")};
        Timing::override(Timing::Fluke1586FetchWait, TestSupport::AvoidedWaitMs); // what a reading attempted would take
        QElapsedTimer took;
        took.start();
        QVERIFY(!Sim::onWorker([&] { return d->configureChannels("快速", none); }));
        QStringList values{"kept"};
        QVERIFY(!Sim::onWorker([&] { return d->readChannelData(values); }));
        QVERIFY(!Sim::onWorker([&] { return d->triggerRead(); }));
        QVERIFY(!Sim::onWorker([&] { return d->fetchChannelData(values); }));
        QVERIFY2(took.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(values, QStringList{"kept"});
        QTest::qWait(50);
        QVERIFY(rig.requests().isEmpty());
    }

    void refusedTableSendsNothing()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        ChannelRecord bad = its90("102");
        bad.r0_c4 = "25.5,(@102)\r\n*RST";
        Collection1586A *d = rig.driver.get();
        QVERIFY(!Sim::onWorker([&] { return d->configureChannels("快速", {thermocouple("101"), bad}); }));
        QTest::qWait(50);
        QVERIFY(rig.requests().isEmpty());
    }

    void linkDroppedMidTable()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        // A pause after each command long enough for the drop to be seen
        // before the sixth goes out, however busy the machine.
        Timing::override(Timing::TextCommandPause, 400);
        rig.sim.setFaults(Sim::Faults::dropOn(5));
        QList<ChannelRecord> table;
        for (const char *no : {"101", "102", "103", "104"})
            table << thermocouple(no);
        Collection1586A *d = rig.driver.get();
        QVERIFY(!Sim::onWorker([&] { return d->configureChannels("快速", table); }));
        QVERIFY(!d->isOpen());
        // What arrived is the start of the table, up to the drop.
        QStringList all;
        QString problem;
        QVERIFY(Fluke1586::configurationCommands("快速", table, all, problem));
        const QStringList got = rig.requests();
        QVERIFY(got.size() >= 5 && got.size() < all.size());
        QCOMPARE(got, all.mid(0, got.size()));
    }

    // A peer that floods the link (a device streaming on the port, a wrong
    // port) fails the readings while it lasts: its bytes are never values, the
    // receive buffer stays within its bound and every log line is short. Once
    // it answers properly again a reading is right (the first may still meet
    // the flood's unfinished last line, and fail: that is no reading either).
    void floodThenProperReplies_data()
    {
        QTest::addColumn<QByteArray>("flood");
        QTest::newRow("bytes without line ends") << Sim::noise(64 * 1024, "\n");
        QTest::newRow("1,000-character lines") << Sim::textLines(1000, 64);
    }
    void floodThenProperReplies()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, flood);
        // A flood is a line still coming whenever the driver asks; the tests'
        // shrunk timing would make a quiet time short enough for a stalled
        // simulator thread to look like a flood that stopped.
        Timing::override(Timing::CommLineQuiet, TestSupport::AvoidedWaitMs);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        Collection1586A *d = rig.driver.get();
        QVERIFY(Sim::onWorker([&] {
            return d->configureChannels("快速", {thermocouple("101"), thermocouple("102"), thermocouple("103")});
        }));
        rig.instrument->setReadings("23.1,24.2,25.3");
        const QStringList right{"23.1", "24.2", "25.3"};
        const auto read = [d] {
            QStringList values;
            return d->readChannelData(values) ? values : QStringList{"-"};
        };
        QCOMPARE(Sim::onWorker(read), right);

        LogCapture log;
        int largest = 0; // the receive buffer, looked at every millisecond
        rig.sim.setFaults(Sim::Faults::flooding(flood));
        QElapsedTimer waited;
        waited.start();
        while (rig.sim.floodedBytes() < 16 * d->receiveBound() && waited.elapsed() < 10000) {
            largest = qMax(largest, d->receiveBuffer().size());
            QTest::qWait(1);
        }
        Sim::WorkerCall<QStringList> reads([&] { return read() + read() + read(); });
        while (!reads.done()) {
            largest = qMax(largest, d->receiveBuffer().size());
            QTest::qWait(1);
        }
        QCOMPARE(reads.result(), (QStringList{"-", "-", "-"}));
        QVERIFY2(rig.sim.floodedBytes() >= 16 * d->receiveBound(), qPrintable(QString::number(rig.sim.floodedBytes())));
        QVERIFY(largest <= d->receiveBound());
        QVERIFY(d->bytesDropped() > 0);
        for (const QString &line : log.lines())
            QVERIFY2(line.size() <= 320, qPrintable(line.left(400)));

        rig.sim.setFaults(Sim::Faults::none());
        QTRY_VERIFY(!rig.sim.flooding());
        QTRY_COMPARE(d->transportObject()->bytesPassedOn(), quint64(rig.sim.bytesSent()));
        const QStringList first = Sim::onWorker(read);
        if (first != right) {
            QCOMPARE(first, QStringList{"-"});
            QCOMPARE(Sim::onWorker(read), right);
        }
    }

    // A link that drops while a measurement is awaited ends the wait: the
    // reading fails when the link is lost, not when the long fetch wait ends.
    void linkDroppedDuringReading()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        Timing::override(Timing::Fluke1586FetchWait, 20000);
        rig.sim.setFaults(Sim::Faults::dropOn(1));
        Collection1586A *d = rig.driver.get();
        QStringList got;
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!Sim::onWorker([&] { return d->readChannelData(got); }));
        QVERIFY2(waited.elapsed() < 5000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!d->isOpen());
        QCOMPARE(rig.requests(1), QStringList{"READ?\r\n"});

        // A reading that came in before the link dropped is still collected.
        QVERIFY(rig.open(transport));
        rig.sim.setFaults(Sim::Faults::none());
        rig.instrument->setReadings("23.1,24.2");
        QVERIFY(Sim::onWorker([&] { return d->triggerRead(); }));
        QTRY_COMPARE(d->receiveBuffer(), QByteArray("23.1,24.2\r\n"));
        rig.sim.dropLink();
        QTRY_VERIFY(!d->isOpen());
        QVERIFY(Sim::onWorker([&] { return d->fetchChannelData(got); }));
        QCOMPARE(got, QStringList({"23.1", "24.2"}));
    }

    void readings_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("fault"); // 0 none, 1 chunks, 2 across a reply time-out
        QTest::addColumn<QStringList>("values");
        QTest::newRow("whole") << QByteArray("23.1,24.2,25.3") << 0 << QStringList{"23.1", "24.2", "25.3"};
        QTest::newRow("empty field") << QByteArray("23.1,,24.5") << 0 << QStringList{"23.1", "", "24.5"};
        QTest::newRow("chunks") << QByteArray("+2.31E+01,+2.42E+01") << 1 << QStringList{"+2.31E+01", "+2.42E+01"};
        QTest::newRow("across a time-out") << QByteArray("23.1,24.2,25.3") << 2 << QStringList{"23.1", "24.2", "25.3"};
    }
    void readings()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, line);
        QFETCH(int, fault);
        QFETCH(QStringList, values);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        rig.instrument->setReadings(line);
        if (fault == 1)
            rig.sim.setFaults(Sim::Faults::chunked({3}, 15));
        else if (fault == 2) // the head before one reply wait ends, the rest after it
            rig.sim.setFaults(Sim::Faults::splitAt(6, int(Timing::ms(Timing::TextReplyWait) * 2)));
        Collection1586A *d = rig.driver.get();
        QStringList got{"stale"};
        QVERIFY(Sim::onWorker([&] { return d->readChannelData(got); }));
        QCOMPARE(got, values);
        QCOMPARE(rig.requests(1), QStringList{"READ?\r\n"});
    }

    void triggerThenFetch()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        Timing::override(Timing::Fluke1586FetchWait, 400);
        Collection1586A *d = rig.driver.get();
        QVERIFY(Sim::onWorker([&] { return d->triggerRead(); }));
        QStringList got;
        QVERIFY(Sim::onWorker([&] { return d->fetchChannelData(got); }));
        QCOMPARE(got, QStringList({"23.1", "24.2", "25.3"}));
        // No new trigger, no new reading: the last one is not handed out twice.
        QStringList again{"kept"};
        QVERIFY(!Sim::onWorker([&] { return d->fetchChannelData(again); }));
        QCOMPARE(again, QStringList{"kept"});
        QCOMPARE(rig.requests(1), QStringList{"READ?\r\n"});
    }

    // The reply wait follows the scan time of the configured table.
    void fetchWaitFollowsTable()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        Collection1586A *d = rig.driver.get();
        const double scale = Timing::scale();
        QCOMPARE(d->fetchWaitMs(), Timing::ms(Timing::Fluke1586FetchWait));

        QList<ChannelRecord> slow44;
        for (const QString &no : Fluke1586::channelNumberList(44))
            slow44 << channel(no, "直流电压", "自动", "二线制", "V");
        Timing::override(Timing::TextCommandPause, 0);
        QVERIFY(Sim::onWorker([&] { return d->configureChannels("慢速", slow44); }));
        QCOMPARE(d->fetchWaitMs(), qint64(176000 * scale) + Timing::ms(Timing::Fluke1586FetchMargin));

        // A reply four times later than the shortest wait still arrives in time
        // for a slow table, within a quarter of its wait.
        Timing::override(Timing::Fluke1586FetchWait, 500);
        Timing::override(Timing::Fluke1586FetchMargin, 100);
        QCOMPARE(d->fetchWaitMs(), qint64(176000 * scale) + 100); // 8.9 s at this scale
        rig.sim.setFaults(Sim::Faults::late(2000));
        QStringList got;
        QVERIFY(Sim::onWorker([&] { return d->readChannelData(got); }));
        QCOMPARE(got.size(), 3);
        // The same late reply is too late for a fast table, whose scan and
        // margin are shorter than the shortest wait.
        QVERIFY(Sim::onWorker([&] { return d->configureChannels("快速", slow44); }));
        QCOMPARE(d->fetchWaitMs(), qint64(500));
        QVERIFY(!Sim::onWorker([&] { return d->readChannelData(got); }));
    }

    void scanInterval()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        Collection1586A *d = rig.driver.get();
        // Whole seconds, truncated toward zero.
        QVERIFY(Sim::onWorker([&] { return d->setScanInterval(0.5, 0); }));
        QCOMPARE(rig.requests(4),
                 QStringList({"TRIG:SOUR TIM\r\n", "TRIG:TIM 0\r\n", "TRIG:COUN 0\r\n", "DATA:CLE\r\n"}));
        rig.sim.clearRequests();
        QVERIFY(Sim::onWorker([&] { return d->setScanInterval(2.9, 5); }));
        QCOMPARE(rig.requests(4),
                 QStringList({"TRIG:SOUR TIM\r\n", "TRIG:TIM 2\r\n", "TRIG:COUN 5\r\n", "DATA:CLE\r\n"}));
        rig.sim.clearRequests();
        QVERIFY(!Sim::onWorker([&] { return d->setScanInterval(qQNaN(), 0); }));
        const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
        QVERIFY(Sim::onWorker([&] { return d->syncTime(now); }));
        QCOMPARE(rig.requests(2), QStringList({"SYST:DATE 2024,05,06\r\n", "SYST:TIME 07,08,09\r\n"}));
    }

    void coefficients()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        QVERIFY(rig.open(transport));
        Collection1586A *d = rig.driver.get();

        // Written, then read back into a record holding other values.
        const ChannelRecord written = its90("102");
        QVERIFY(Sim::onWorker([&] { return d->writeCoefficients(written); }));
        ChannelRecord read = channel("102", "铂电阻", "ITS90", "四线制");
        read.a_c0 = "9";
        read.offset = 3;
        QVERIFY(Sim::onWorker([&] { return d->readCoefficients(read); }));
        for (int i = 0; i < 7; ++i)
            QCOMPARE(number(read.coefficient(i)), number(written.coefficient(i)));
        QCOMPARE(read.gain, 1.0f);
        QCOMPARE(read.offset, 0.0f);

        // A reply with the wrong number of parts.
        rig.instrument->setQueryReply("TEMP:THER:RPOL:COEF?(@105)", "1,2,3");
        ChannelRecord thermistor = channel("105", "热敏电阻", "R(T)");
        QVERIFY(!Sim::onWorker([&] { return d->readCoefficients(thermistor); }));
        QCOMPARE(thermistor.a_c0, QString("0"));

        // No coefficients to ask for: nothing is sent.
        rig.sim.clearRequests();
        ChannelRecord fixedCurve = channel("105", "热敏电阻", "10kΩ");
        QVERIFY(!Sim::onWorker([&] { return d->readCoefficients(fixedCurve); }));
        ChannelRecord tc = withCoefficients(thermocouple("101"), {"5", "5"});
        tc.gain = 2;
        QVERIFY(Sim::onWorker([&] { return d->readCoefficients(tc); }));
        QCOMPARE(tc.a_c0, QString("0"));
        QCOMPARE(tc.gain, 1.0f);
        QTest::qWait(30);
        QVERIFY(rig.requests().isEmpty());
    }

    // Resistance thermometers read raw (unit "Ohm", as a calibration run asks
    // for them) are measured as resistances, two- or four-wire, with the
    // scaling of the record and none of the sensor's curve or coefficients:
    // the scanner reports ohms, not the temperature its sensor setting would
    // give. A wiring that measures no resistance is refused before anything
    // is sent, and named by the raw check.
    void resistanceThermometersReadOhms()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        rig.instrument->setMeasure([](int channel) { return channel == 101 ? 10532.25 : 109.73451; });
        rig.instrument->setSensorTemperature([](int) { return 25.0; });
        QVERIFY(rig.open(transport));
        Collection1586A *d = rig.driver.get();
        ChannelRecord thermistor = withCoefficients(channel("101", "热敏电阻", "R(T)", "二线制", "Ohm"),
                                                    {"1.1e-3", "2.4e-4", "0", "9.8e-8"});
        ChannelRecord prt = its90("102");
        prt.unit = "Ohm";
        const QList<ChannelRecord> table{thermistor, prt};
        QString error;
        QVERIFY(d->validateRawChannels(table, error));
        QVERIFY(Sim::onWorker([&] { return d->configureChannels("快速", table); }));
        const QStringList expected{
            "*RST\r\n", "RATE FAST\r\n",
            "ROUT:CHAN:STAT ON,(@101)\r\n", "RES:RANG:AUTO ON,(@101)\r\n", "CALC:SCAL:STAT ON,(@101)\r\n",
            "CALC:SCAL:GAIN 1,(@101)\r\n", "CALC:SCAL:OFFS 0,(@101)\r\n",
            "ROUT:CHAN:STAT ON,(@102)\r\n", "FRES:RANG:AUTO ON,(@102)\r\n", "CALC:SCAL:STAT ON,(@102)\r\n",
            "CALC:SCAL:GAIN 1,(@102)\r\n", "CALC:SCAL:OFFS 0,(@102)\r\n"};
        QCOMPARE(rig.requests(expected.size()), expected);
        QStringList values;
        QVERIFY(Sim::onWorker([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList({"10532.25000", "109.73451"}));

        // Read as temperature sensors, the same inputs give the sensors' temperature.
        ChannelRecord asSensor = prt;
        asSensor.unit = "℃";
        QVERIFY(Sim::onWorker([&] { return d->configureChannels("快速", {asSensor}); }));
        QVERIFY(Sim::onWorker([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList({"25.00000"}));

        ChannelRecord threeWire = withCoefficients(channel("103", "铂电阻", "PT385", "三线制", "Ohm"), {"0", "0", "0", "0", "100"});
        QVERIFY(!d->validateRawChannels({thermistor, threeWire}, error));
        QCOMPARE(error, QString("通道103：三线制无法测量电阻，不能校准！"));
        rig.sim.clearRequests();
        QVERIFY(!Sim::onWorker([&] { return d->configureChannels("快速", {thermistor, threeWire}); }));
        QTest::qWait(30);
        QVERIFY(rig.requests().isEmpty());
    }

    // A gain and offset typed into the coefficient dialog reach the scanner:
    // its readings of a channel configured without scaling (gain not set, as
    // the lite editor stores it) follow them. The scanner is not asked for
    // its scaling, so a read gives gain 1 and offset 0 as before.
    void gainAndOffsetReachTheScanner()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig1586 rig;
        rig.instrument->setMeasure([](int channel) { return channel == 101 ? 10.0 : 20.0; });
        QVERIFY(rig.open(transport));
        Collection1586A *d = rig.driver.get();
        ChannelRecord k = thermocouple("101");
        k.gain = ChannelRecord::GainNotSet;
        ChannelRecord v = channel("102", "直流电压", "自动", "二线制", "V");
        v.gain = ChannelRecord::GainNotSet;
        QVERIFY(Sim::onWorker([&] { return d->configureChannels("快速", {k, v}); }));
        QStringList values;
        QVERIFY(Sim::onWorker([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList({"10.00000", "20.00000"}));
        QVERIFY(!rig.instrument->scaling(101).on);

        ChannelRecord scaled = k;
        scaled.gain = 2.0f;
        scaled.offset = -0.5f;
        QVERIFY(Sim::onWorker([&] { return d->writeCoefficients(scaled); }));
        // The scanner answers no setting: wait until the last one has arrived.
        QTRY_COMPARE(rig.instrument->scaling(101).offset, -0.5);
        const FlukeSim::Scanner1586A::Scaling s = rig.instrument->scaling(101);
        QVERIFY(s.on);
        QCOMPARE(s.gain, 2.0);
        QVERIFY(Sim::onWorker([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList({"19.50000", "20.00000"}));

        // Not set: nothing is sent and the scanner keeps what it has. A gain
        // of 0, which would zero the readings, is refused before anything goes.
        rig.sim.clearRequests();
        QVERIFY(Sim::onWorker([&] { return d->writeCoefficients(k); }));
        ChannelRecord zero = withCoefficients(channel("102", "热敏电阻", "R(T)"), {"1", "2", "3", "4"});
        zero.gain = 0.0f;
        QVERIFY(!Sim::onWorker([&] { return d->writeCoefficients(zero); }));
        QTest::qWait(30);
        QVERIFY(rig.requests().isEmpty());
        QCOMPARE(rig.instrument->scaling(101).gain, 2.0);

        ChannelRecord back = k;
        QVERIFY(Sim::onWorker([&] { return d->readCoefficients(back); }));
        QCOMPARE(back.gain, 1.0f);
        QCOMPARE(back.offset, 0.0f);
    }
};

// Record files exported by the scanner (no link needed).
class TstImport1586AFile : public QObject
{
    Q_OBJECT

    QString write(const QByteArray &text)
    {
        static int n = 0;
        const QString path = QStringLiteral("record%1.csv").arg(++n);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        return path;
    }
    static QDateTime at(int s, int ms = 0) { return QDateTime(QDate(2024, 5, 6), QTime(12, 0, s, ms)); }

    const QByteArray header = "Record,Time,Ch 101 (C),Ch 102 (C),Ch 103 (C)\r\n";

private slots:
    void matchingTimes()
    {
        const QString path = write(header + "1,2024-05-06 12:00:00.000,1.0,2.0,3.0\r\n"
                                            "2,2024-05-06 12:00:01.000,1.1,2.1,3.1\r\n"
                                            "3,2024-05-06 12:00:02.000,1.2,2.2,3.2\r\n");
        Collection1586A d;
        QVERIFY(d.openImportFile(path, {channel("103", "热电偶", "K"), channel("101", "热电偶", "K")}));
        QStringList values;
        // 12:00:00 is 1.5 s away and skipped for good.
        QVERIFY(d.readImportRecord(at(1, 500), values));
        QCOMPARE(values, QStringList({"3.1", "1.1"}));
        // Read forward only: the next record within 1000 ms is 12:00:02.
        QVERIFY(d.readImportRecord(at(1), values));
        QCOMPARE(values, QStringList({"3.2", "1.2"}));
        QVERIFY(!d.readImportRecord(at(5), values));
        QVERIFY(values.isEmpty());
        QVERIFY(d.closeImportFile());
        QVERIFY(!d.readImportRecord(at(0), values));
        // Another file can be opened after closing; it is read from its start.
        QVERIFY(d.openImportFile(path, {channel("102", "热电偶", "K")}));
        QVERIFY(d.readImportRecord(at(0), values));
        QCOMPARE(values, QStringList{"2.0"});
    }

    void lastLineWithoutLineEnd()
    {
        const QString path = write(header + "1,2024-05-06 12:00:00.000,1.0,2.0,3.0");
        Collection1586A d;
        QVERIFY(d.openImportFile(path, {channel("103", "热电偶", "K")}));
        QStringList values;
        QVERIFY(d.readImportRecord(at(0, 800), values));
        QCOMPARE(values, QStringList{"3.0"});
        QVERIFY(!d.readImportRecord(at(0, 800), values));
    }

    void refusals()
    {
        Collection1586A d;
        QStringList values{"x"};
        QVERIFY(!d.readImportRecord(at(0), values)); // nothing open
        QVERIFY(values.isEmpty());
        QVERIFY(!d.openImportFile("missing.csv", {channel("101", "热电偶", "K")}));
        QVERIFY(!d.openImportFile(write(""), {channel("101", "热电偶", "K")}));
        d.closeImportFile();
        // "101" twice and no "102": the table's 102 has no column.
        QVERIFY(!d.openImportFile(write("Record,Time,Ch 101 (C),Ch 101 (C),Ch 103 (C)\n"),
                                  {channel("101", "热电偶", "K"), channel("102", "热电偶", "K")}));
        QVERIFY(!d.readImportRecord(at(0), values));
        d.closeImportFile();
        // A record with fewer fields than the header.
        const QString shortRecord = write(header + "1,2024-05-06 12:00:00.000,1.0,2.0\n");
        QVERIFY(d.openImportFile(shortRecord, {channel("101", "热电偶", "K")}));
        QVERIFY(!d.openImportFile(shortRecord, {channel("101", "热电偶", "K")})); // still open
        QVERIFY(!d.readImportRecord(at(0), values));
        d.closeImportFile();
        // A time stamp that does not parse.
        QVERIFY(d.openImportFile(write(header + "1,2024-05-06 12:00,1.0,2.0,3.0\n"), {channel("101", "热电偶", "K")}));
        QVERIFY(!d.readImportRecord(at(0), values));
    }

    void factoryRows()
    {
        std::unique_ptr<Collection> a(createCollection("1586A"));
        QVERIFY(qobject_cast<Collection1586A *>(a.get()));
        QCOMPARE(a->maxChannelCount(), a->channelNumberList(a->maxChannelCount()).size());
        QVERIFY(!std::unique_ptr<Collection>(createCollection("1586a")));
        QVERIFY(!std::unique_ptr<Collection>(createCollection(" 1586A")));
        QString message;
        QVERIFY(a->writeHardwareParams(HardwareParams(), message));
        QCOMPARE(message, QString("当前设备不支持设备设置。"));
        QCOMPARE(a->hardwareParamsMask(), QList<bool>({false, false, false, false, false, false}));
    }
};

DAQ_TEST_CLASS(TstCollection1586A)
DAQ_TEST_CLASS(TstImport1586AFile)
#include "tst_collection1586a.moc"
