/*
 * Drives M310Sim::TextModule directly with request bytes and checks its replies and the state they
 * leave. answers sends one request to a fresh eight-channel module and expects the exact reply,
 * plus a log holding just that request. stateAsAddressed sends a sequence in which later replies
 * depend on earlier ones, then checks reset, reading lines and reply overrides.
 */
#include "testregistry.h"

#include "m310textsim.h"

#include <QTest>

// The simulated instrument answers as the dialect prescribes, so a driver that
// sends a malformed command gets a refusal in the driver tests.
class TstM310TextSim : public QObject
{
    Q_OBJECT

private slots:
    // A setting command needs one value per listed channel, a comma before "(@", channels within
    // the module's eight, and numbers where numbers are due. The NTC coefficient command needs
    // four values. Any mismatch, an empty rate, an unknown type, month 13 or a three-part address
    // answers ERR. A gain query on a channel never set answers 1.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("identity") << QByteArray("*IDN?\r\n") << QByteArray("M310,TEXT,SN20240501,V2.1\r\n");
        QTest::newRow("wiring") << QByteArray("WIRE 2,4,(@1,2)\r\n") << QByteArray("SET OK\r\n");
        QTest::newRow("one value short") << QByteArray("WIRE 2,(@1,2)\r\n") << QByteArray("ERR\r\n");
        QTest::newRow("no comma before list") << QByteArray("WIRE 2,4(@1,2)\r\n") << QByteArray("ERR\r\n");
        QTest::newRow("channel not there") << QByteArray("WIRE 2,(@9)\r\n") << QByteArray("ERR\r\n");
        QTest::newRow("not a number") << QByteArray("CALC:SCAL:GAIN x,(@1)\r\n") << QByteArray("ERR\r\n");
        QTest::newRow("four coefficients") << QByteArray("TEMP:NTC:COEF 0.00100000,0,0,-5.8e-07,(@2)\r\n")
                                           << QByteArray("SET OK\r\n");
        QTest::newRow("three coefficients") << QByteArray("TEMP:NTC:COEF 1,2,3,(@2)\r\n") << QByteArray("ERR\r\n");
        QTest::newRow("empty rate") << QByteArray("RATE \r\n") << QByteArray("ERR\r\n");
        QTest::newRow("thermocouple type") << QByteArray("TEMP:TC:TYPE K\r\n") << QByteArray("SET OK\r\n");
        QTest::newRow("unknown type") << QByteArray("TEMP:TC:TYPE ??\r\n") << QByteArray("ERR\r\n");
        QTest::newRow("clock") << QByteArray("SYST:DATE 2024,03,05,08,09,10\r\n") << QByteArray("SET OK\r\n");
        QTest::newRow("bad clock") << QByteArray("SYST:DATE 2024,13,05,08,09,10\r\n") << QByteArray("ERR\r\n");
        QTest::newRow("network") << QByteArray("SYST:NET:IP 10.0.0.2;255.0.0.0;502\r\n") << QByteArray("SET OK\r\n");
        QTest::newRow("three-part address") << QByteArray("SYST:NET:IP 10.0.2;255.0.0.0;502\r\n") << QByteArray("ERR\r\n");
        QTest::newRow("gain never set") << QByteArray("CALC:SCAL:GAIN?(@3)\r\n") << QByteArray("1\r\n");
        QTest::newRow("unknown") << QByteArray("FOO\r\n") << QByteArray("ERR\r\n");
    }
    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        // The module is built with 8 channels, which is why "(@9)" is refused.
        M310Sim::TextModule module(8);
        QCOMPARE(module.reply(request), reply);
        QCOMPARE(module.logged(), QList<QByteArray>{request});
    }

    void stateAsAddressed()
    {
        M310Sim::TextModule module(8);
        // The coefficient texts are stored and returned as sent, not reformatted. Channel 4, never
        // written, reads six zeros.
        QCOMPARE(module.reply("TEMP:RTD:COEF 100.00000000,0.0039,-5.775e-07,-4.183e-12,0,0,(@3)\r\n"),
                 QByteArray("SET OK\r\n"));
        QCOMPARE(module.reply("TEMP:RTD:COEF?(@3)\r\n"), QByteArray("100.00000000,0.0039,-5.775e-07,-4.183e-12,0,0\r\n"));
        QCOMPARE(module.reply("TEMP:RTD:COEF?(@4)\r\n"), QByteArray("0,0,0,0,0,0\r\n"));
        QCOMPARE(module.reply("ROUT:CHAN:STAT 1,1,(@2,5)\r\n"), QByteArray("SET OK\r\n"));
        module.setReading(5, "-1.25");
        // Only channels 2 and 5 are on, so the reading line has two fields. Channel 2, given no
        // reading, reports 25.000, and channel 5 reports the -1.25 set just above.
        QCOMPARE(module.reply("DATA:OFFS?\r\n"), QByteArray("25.000,-1.25\r\n"));
        QCOMPARE(module.reply("*RST\r\n"), QByteArray("SET OK\r\n"));
        // After *RST the stored coefficients and the enabled channels are gone.
        QCOMPARE(module.setting("TEMP:RTD:COEF", 3), QByteArray());
        QVERIFY(module.enabledChannels().isEmpty());
        module.overrideReply("SYST:KLOC", QByteArray());
        // An overridden command gets the override, here no reply at all, and is not acted on: the
        // keys stay unlocked.
        QCOMPARE(module.reply("SYST:KLOC 1\r\n"), QByteArray());
        QVERIFY(!module.keysLocked());
    }
};

DAQ_TEST_CLASS(TstM310TextSim)
#include "tst_m310textsim.moc"
