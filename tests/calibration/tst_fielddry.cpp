/*
 * Drives FieldDry and FieldDryR against the dry-well simulator through CalTest::Rig, over a pty
 * and, in rows from addRows, over loopback TCP. Each test first sets the simulated instrument's
 * answers, handler or faults, then opens the rig and runs source calls through rig.run. It checks
 * both the results and the exact requests the simulator recorded. Timing overrides set inside a
 * test decide how long a read waits for its reply.
 */
#include "caltest.h"
#include "testregistry.h"
#include "transporttest.h"

#include "calibration/fielddry.h"

#include <QElapsedTimer>
#include <QTest>

using DryRig = CalTest::Rig<FieldDry, CalSim::DryWell>;

using TransportTest::addRows;

// The dry well against its simulator over a pty and loopback TCP.
class TstFieldDry : public QObject
{
    Q_OBJECT

private slots:
    void init() { CalTest::shortSourceTiming(); }

    // addRows fills the transport column that the test fetches.
    void identifiesAndStarts_data() { addRows(); }
    void identifiesAndStarts()
    {
        QFETCH(QString, transport);
        DryRig rig;
        QVERIFY(rig.open(transport));
        QVERIFY(rig.source->isOpen());
        QString serial;
        QVERIFY(rig.run([&](FieldDry &s) { return s.readSerialNumber(serial); }));
        QCOMPARE(serial, QString("NORVALE-ELEC,NVKA-1,2204518,1.02"));
        // The identification requests are cleared so only those from startSource are compared.
        rig.sim.clearRequests();
        QVERIFY(rig.run([](FieldDry &s) { return s.startSource(); }));
        QVERIFY(rig.sim.waitForRequests(2));
        // Output is switched on before the unit is set to C.
        QCOMPARE(rig.requests(), (QStringList{"OUTP:STAT 1\r\n", "u C\r\n"}));
        QVERIFY(rig.instrument->outputOn());
        QCOMPARE(rig.instrument->unit(), QByteArray("C"));
    }

    void openIsRefusedWhileOpen_data() { addRows(); }
    void openIsRefusedWhileOpen()
    {
        QFETCH(QString, transport);
        DryRig rig;
        // target gives the three open arguments for the chosen transport.
        const QStringList t = rig.target(transport);
        const auto open = [&] { return rig.run([&](FieldDry &s) { return s.open(t[0], t[1], t[2]); }); };
        QVERIFY(open());
        // A second open is refused but leaves the first link working. Over TCP the simulator still
        // counts one connection, so the refused open connected nothing.
        QVERIFY(!open());
        QVERIFY(rig.source->isOpen());
        double value = 0;
        QVERIFY(rig.run([&](FieldDry &s) { return s.readTemperature(value); }));
        if (transport == QLatin1String("tcp"))
            QCOMPARE(rig.sim.connectionCount(), 1);
    }

    void manualOpensNothing()
    {
        DryRig rig;
        // The manual word makes open succeed without connecting anything.
        QVERIFY(rig.run([](FieldDry &s) { return s.open("手动", "", ""); }));
        QVERIFY(!rig.source->isOpen());
        double value = 0;
        // The || chain is false only if the reading, the start and the command all fail.
        QVERIFY(!rig.run([&](FieldDry &s) { return s.readTemperature(value) || s.startSource() || s.sendCommand("t"); }));
        // close reports false when nothing is open.
        QVERIFY(!rig.source->close());
    }

    void identificationIsCaseSensitive()
    {
        DryRig rig;
        // The maker's name is in lower case, so identification is expected to fail.
        rig.instrument->answer("*IDN?\r\n", "norvale-elec,NVKA-1,2204518,1.02\r\n");
        QVERIFY(rig.open("pty"));
        QString serial;
        QVERIFY(!rig.run([&](FieldDry &s) { return s.readSerialNumber(serial); }));
        // The identification is asked three times before the call gives up.
        QCOMPARE(rig.requests(), (QStringList{"*IDN?\r\n", "*IDN?\r\n", "*IDN?\r\n"}));
    }

    // The well's reading "t" as the link delivers it.
    void readings_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Sim::Faults>("faults");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // Faults shape how the reply is delivered. The row names give each delivery pattern.
        QTest::newRow("one line") << QByteArray("25.31\r\n") << Sim::Faults() << true << 25.31;
        QTest::newRow("two chunks: 25.3, then 1 with the line end")
            << QByteArray("25.31\r\n") << Sim::Faults::splitAt(4, 60) << true << 25.31;
        QTest::newRow("byte by byte") << QByteArray("25.31\r\n") << Sim::Faults::chunked({1}, 5) << true << 25.31;
        // When two lines arrive together, the later value, 25.31, is taken.
        QTest::newRow("two lines in one chunk: the last counts")
            << QByteArray("24.00\r\n25.31\r\n") << Sim::Faults() << true << 25.31;
        QTest::newRow("blank line first") << QByteArray("\r\n25.31\r\n") << Sim::Faults() << true << 25.31;
        QTest::newRow("spaces") << QByteArray(" 25.31 \r\n") << Sim::Faults() << true << 25.31;
        QTest::newRow("line feed only") << QByteArray("25.31\n") << Sim::Faults() << true << 25.31;
        QTest::newRow("late but within the wait") << QByteArray("25.31\r\n") << Sim::Faults::late(1000) << true << 25.31;
        // Failing rows leave the output at its starting value of -999.
        QTest::newRow("not a number") << QByteArray("Err 7\r\n") << Sim::Faults() << false << 0.0;
        QTest::newRow("no line end") << QByteArray("25.31") << Sim::Faults() << false << 0.0;
        QTest::newRow("silent") << QByteArray() << Sim::Faults::silence() << false << 0.0;
    }
    void readings()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Sim::Faults, faults);
        QFETCH(bool, ok);
        QFETCH(double, value);
        DryRig rig;
        rig.instrument->answer("t\r\n", reply);
        QVERIFY(rig.open("pty"));
        rig.sim.setFaults(faults);
        if (ok) // the reply ends the wait: one four times the latest reply's delay
            Timing::override(Timing::FieldReplyWait, 4000);
        // The -999 sentinel shows that a failed read does not write its output.
        double got = -999;
        QCOMPARE(rig.run([&](FieldDry &s) { return s.readTemperature(got); }), ok);
        QCOMPARE(got, ok ? value : -999.0);
    }

    // A reply that comes after its read gave up is not read as, or mixed
    // into, the answer to the next command: neither when the next answer
    // follows it at once nor when the late reply arrives alone first.
    void lateReplyStaysWithItsCommand_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("nextDelay"); // ms before the next command's reply
        for (const char *transport : {"pty", "tcp"}) {
            QTest::addRow("%s, next reply at once", transport) << QString(transport) << 0;
            QTest::addRow("%s, next reply slow", transport) << QString(transport) << 2000;
        }
    }
    void lateReplyStaysWithItsCommand()
    {
        QFETCH(QString, transport);
        QFETCH(int, nextDelay);
        DryRig rig;
        int count = 0;
        // Every command after the first is answered with 21.00. A second reading of 21.0 therefore
        // proves the late 20.00 was neither taken as the answer nor mixed into it.
        rig.instrument->setHandler([&count](const QByteArray &) -> QByteArray {
            return ++count == 1 ? QByteArray("20.00\r\n") : QByteArray("21.00\r\n");
        });
        QVERIFY(rig.open(transport));
        double first = 0, second = 0;
        bool firstOk = true, secondOk = false;
        // Both reads share one run call so they follow each other on the worker. The run's own
        // result is ignored.
        rig.run([&](FieldDry &s) {
            // Due 1.3 s after the command: four times after the read gave up
            // (about 325 ms).
            Timing::override(Timing::FieldReplyWait, 300);
            rig.sim.setFaults(Sim::Faults::late(1300));
            firstOk = s.readTemperature(first);
            // The next read waits twice as long as its reply's delay.
            Timing::override(Timing::FieldReplyWait, 4000);
            // A nextDelay of zero means no fault, so the next reply comes at once.
            rig.sim.setFaults(nextDelay > 0 ? Sim::Faults::late(nextDelay) : Sim::Faults());
            secondOk = s.readTemperature(second);
            return true;
        });
        // The first reply is due 1300 ms after its command, long past the 300 ms wait, so that
        // read fails.
        QVERIFY(!firstOk);
        QVERIFY(secondOk);
        QCOMPARE(second, 21.0);
    }

    void setpoints_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<QByteArray>("readBack"); // empty: the simulator's own
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("tries");
        // tries counts set-and-query pairs. The source tries three times when the read-back never
        // matches.
        QTest::newRow("read back by the well") << 25.004 << QByteArray() << true << 1;
        QTest::newRow("read back with one decimal") << 25.004 << QByteArray("25.0\r\n") << true << 1;
        // The 25.004 set point is sent as 25.00, so 25.0 matches but 25.01 does not.
        QTest::newRow("read back a hundredth off") << 25.004 << QByteArray("25.01\r\n") << false << 3;
        QTest::newRow("read back no number") << 25.0 << QByteArray("S?\r\n") << false << 3;
        // NaN is refused before any request, so nothing is recorded.
        QTest::newRow("not a number is never sent") << qQNaN() << QByteArray() << false << 0;
    }
    void setpoints()
    {
        QFETCH(double, temperature);
        QFETCH(QByteArray, readBack);
        QFETCH(bool, ok);
        QFETCH(int, tries);
        DryRig rig;
        if (!readBack.isEmpty())
            rig.instrument->answer("s\r\n", readBack);
        QVERIFY(rig.open("pty"));
        QCOMPARE(rig.run([=](FieldDry &s) { return s.setSetpoint(temperature); }), ok);
        QStringList expected;
        for (int i = 0; i < tries; ++i)
            expected << QString("s %1\r\n").arg(temperature, 0, 'f', 2) << "s\r\n";
        QCOMPARE(rig.requests(), expected);
    }

    void stabilityAnswers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("stable");
        // Any nonzero integer counts as stable. A failed answer leaves the flag at the true it
        // starts with.
        QTest::newRow("0") << QByteArray("0\r\n") << true << false;
        QTest::newRow("1") << QByteArray("1\r\n") << true << true;
        QTest::newRow("2") << QByteArray("2\r\n") << true << true;
        QTest::newRow("not an integer leaves the flag") << QByteArray("YES\r\n") << false << true;
        QTest::newRow("no reply leaves the flag") << QByteArray() << false << true;
    }
    void stabilityAnswers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(bool, stable);
        DryRig rig;
        rig.instrument->answer("SOUR1:STAB:TEST?\r\n", reply);
        // An empty reply row means the instrument stays silent.
        if (reply.isEmpty())
            rig.sim.setFaults(Sim::Faults::silence());
        QVERIFY(rig.open("pty"));
        bool flag = true;
        QCOMPARE(rig.run([&](FieldDry &s) { return s.readStability(flag); }), ok);
        QCOMPARE(flag, stable);
    }

    // A set point followed by stability questions as the run asks them: not
    // stable while the well heats, stable once it has settled at the set
    // point, with readings near it.
    void settlesAtTheSetpoint_data() { addRows(); }
    void settlesAtTheSetpoint()
    {
        QFETCH(QString, transport);
        DryRig rig;
        ThermalModel::Settings settings;
        settings.start = 20;
        settings.ratePerSecond = 100; // 0.4 s to 60 degrees
        // Readings scatter by noise around the temperature, and band sets how near the set point
        // counts as settled.
        settings.noise = 0.03;
        settings.band = 0.05;
        settings.settleMs = 150;
        rig.instrument->model().setSettings(settings);
        QVERIFY(rig.open(transport));
        int notStable = 0;
        double reading = 0;
        const bool stable = rig.run([&](FieldDry &s) { return CalTest::settle(s, 60.0, notStable, reading); });
        QVERIFY(stable);
        // At least one answer must have said not stable while the well was still heating.
        QVERIFY(notStable >= 1);
        // The last reading must be within the noise of the 60-degree set point.
        QVERIFY(qAbs(reading - 60.0) <= 0.031);
    }

    void builtInReferenceReads_data() { addRows(); }
    void builtInReferenceReads()
    {
        QFETCH(QString, transport);
        CalTest::Rig<FieldDryR, CalSim::DryWell> rig;
        // The well answers both "READ?" and "t". The result equals the READ? value, and only READ?
        // is sent, so FieldDryR reads its built-in reference and not the well's own reading.
        rig.instrument->answer("READ?\r\n", "30.1234\r\n");
        rig.instrument->answer("t\r\n", "30.10\r\n");
        QVERIFY(rig.open(transport));
        double value = 0;
        QVERIFY(rig.run([&](FieldDry &s) { return s.readTemperature(value); }));
        QCOMPARE(value, 30.1234);
        QCOMPARE(rig.requests(), QStringList{"READ?\r\n"});
    }
};

DAQ_TEST_CLASS(TstFieldDry)
#include "tst_fielddry.moc"
