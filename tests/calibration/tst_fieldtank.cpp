/*
 * Checks the FieldTank bath driver against a simulated bath reached over a pseudo-terminal, with
 * each driver call run through the rig. The tests cover opening, serial number and start-up
 * settings, set points with their read-back check, temperature and stability queries with retries,
 * and settling under a thermal model. The set-point and query tests are data-driven: each row
 * gives the simulator's reply, the expected result and how many requests the bath must receive.
 */
#include "caltest.h"
#include "testregistry.h"

#include "calibration/fieldtank.h"

#include <QTest>

using BathRig = CalTest::Rig<FieldTank, CalSim::Bath>;

// The bath against its simulator over a pty.
class TstFieldTank : public QObject
{
    Q_OBJECT

private slots:
    void init() { CalTest::shortSourceTiming(); }

    void identifiesAndStarts()
    {
        BathRig rig;
        const QStringList t = rig.target("pty");
        // The same open is made twice, so the second call must fail because the link is already
        // open.
        const auto open = [&] { return rig.run([&](FieldTank &s) { return s.open(t[0], t[1], t[2]); }); };
        QVERIFY(open());
        QVERIFY(!open());
        QString serial;
        QVERIFY(rig.run([&](FieldTank &s) { return s.readSerialNumber(serial); }));
        QCOMPARE(serial, QString("NVLB2-0456"));
        QVERIFY(rig.run([](FieldTank &s) { return s.startSource(); }));
        // The test blocks until the simulator has counted seven requests from startSource, so the
        // settings it then checks are complete.
        QVERIFY(rig.sim.waitForRequests(7));
        // These are the settings the simulated instrument holds after start-up, in the order it
        // recorded them.
        QCOMPARE(rig.instrument->settings(), (QStringList{"lf=on", "u=C", "sa=n", "pc=s", "co=au", "hg=auto"}));
    }

    // Every open of a bath is a serial port, whatever type it is given.
    void opensOnlySerialPorts()
    {
        BathRig rig;
        const QString port = rig.sim.startPty();
        // The "网络" (network) type is ignored here: a pty path still opens as a serial port.
        QVERIFY(rig.run([&](FieldTank &s) { return s.open("网络", port, "9600"); }));
        QVERIFY(rig.source->close());
        QCoreApplication::processEvents();
        const quint16 tcp = rig.sim.startTcp();
        // With the network type and a TCP address, the open fails because the string is taken as a
        // serial port, so the TCP simulator must record no connection.
        QVERIFY(!rig.run([&](FieldTank &s) { return s.open("网络", "127.0.0.1", QString::number(tcp)); }));
        QCOMPARE(rig.sim.connectionCount(), 0);
    }

    void setpoints_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<QByteArray>("readBack"); // empty: the simulator's own
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("requests");
        QTest::newRow("read back by the bath") << 25.004 << QByteArray() << true << 2;
        QTest::newRow("0.006 away") << 25.004 << QByteArray("set: 25.01 C\r\n") << true << 2;
        // 25.02 is 0.016 from 25.004 and is rejected. Each of three writes is followed by three
        // read-backs, so there are 3 × 4 = 12 requests.
        QTest::newRow("0.016 away: three writes of three reads")
            << 25.004 << QByteArray("set: 25.02 C\r\n") << false << 12;
        QTest::newRow("no prefix") << 25.0 << QByteArray("25.00\r\n") << false << 12;
        QTest::newRow("no number") << 25.0 << QByteArray("set: ?? C\r\n") << false << 12;
    }
    void setpoints()
    {
        QFETCH(double, temperature);
        QFETCH(QByteArray, readBack);
        QFETCH(bool, ok);
        QFETCH(int, requests);
        BathRig rig;
        if (!readBack.isEmpty())
            rig.instrument->answer("s\r\n", readBack);
        QVERIFY(rig.open("pty"));
        QCOMPARE(rig.run([=](FieldTank &s) { return s.setSetpoint(temperature); }), ok);
        const QStringList sent = rig.requests();
        QCOMPARE(sent.size(), requests);
        // The command carries the temperature rounded to two decimals: 25.004 is sent as
        // "s=25.00\r\n".
        QCOMPARE(sent.first(), QString("s=%1\r\n").arg(temperature, 0, 'f', 2));
        // Each write is followed by at most three reads. So 12 requests hold (12+3)/4 = 3 writes,
        // and 2 requests hold (2+3)/4 = 1 write.
        QCOMPARE(sent.count(sent.first()), (requests + 3) / 4);
    }

    // Readings and stability answers; a reply without its prefix is asked
    // again, three times in all.
    void queries_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value"); // the reading, or 1/0 for stable/not stable
        QTest::addColumn<int>("requests");
        QTest::newRow("reading") << QByteArray("r\r\n") << QByteArray("r: 25.312 C\r\n") << true << 25.312 << 1;
        QTest::newRow("reading without prefix") << QByteArray("r\r\n") << QByteArray("25.312\r\n") << false << 0.0 << 3;
        QTest::newRow("reading no number") << QByteArray("r\r\n") << QByteArray("r: --- C\r\n") << false << 0.0 << 3;
        QTest::newRow("st:0") << QByteArray("st\r\n") << QByteArray("st:0\r\n") << true << 0.0 << 1;
        QTest::newRow("st:1") << QByteArray("st\r\n") << QByteArray("st:1\r\n") << true << 1.0 << 1;
        QTest::newRow("stability without prefix")
            << QByteArray("st\r\n") << QByteArray("1\r\n") << false << 0.0 << 3;
        QTest::newRow("stability not 0 or 1") << QByteArray("st\r\n") << QByteArray("st:7\r\n") << false << 0.0 << 3;
    }
    void queries()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QFETCH(int, requests);
        BathRig rig;
        rig.instrument->answer(request, reply);
        QVERIFY(rig.open("pty"));
        // This sentinel shows that a failed query leaves the output untouched.
        double got = -999;
        const bool result = rig.run([&](FieldTank &s) {
            if (request == "r\r\n")
                return s.readTemperature(got);
            bool stable = false;
            const bool answered = s.readStability(stable);
            if (answered)
                got = stable ? 1.0 : 0.0;
            return answered;
        });
        QCOMPARE(result, ok);
        QCOMPARE(got, ok ? value : -999.0);
        // Each request is the same query, repeated once per try.
        QCOMPARE(rig.requests(), QVector<QString>(requests, QString::fromLatin1(request)).toList());
    }

    void settlesAtTheSetpoint()
    {
        // The simulated bath here runs a thermal model, so readings move toward the set point over
        // time and stability depends on staying in the band.
        CalTest::Rig<FieldTankR, CalSim::Bath> rig;
        ThermalModel::Settings settings;
        settings.start = 20;
        // The reading ramps at 60 per second from 20 and carries noise of 0.004. It counts as
        // stable after 100 ms within 0.01 of the set point.
        settings.ratePerSecond = 60;
        settings.noise = 0.004;
        settings.band = 0.01;
        settings.settleMs = 100;
        rig.instrument->model().setSettings(settings);
        QVERIFY(rig.open("pty"));
        int notStable = 0;
        double reading = 0;
        QVERIFY(rig.run([&](FieldTank &s) { return CalTest::settle(s, -5.5, notStable, reading); }));
        // At least one "not stable" answer shows that settle waited rather than taking the first
        // reading.
        QVERIFY(notStable >= 1);
        // The reading must lie within 0.0045 of -5.5: the model's 0.004 noise plus a small margin.
        QVERIFY(qAbs(reading + 5.5) <= 0.0045);
    }
};

DAQ_TEST_CLASS(TstFieldTank)
#include "tst_fieldtank.moc"
