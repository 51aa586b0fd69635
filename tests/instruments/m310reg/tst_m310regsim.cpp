#include "testregistry.h"

#include "m310regsim.h"
#include "pymodbuscrc.h"

#include <QTcpSocket>
#include <QTest>
#include <memory>

using M310RegSim::Module;
using M310RegSim::wire;

namespace {

// A client on the simulator's TCP port, talking raw bytes.
struct Client {
    std::shared_ptr<Module> module = std::make_shared<Module>(0x05);
    Sim::Simulator sim{module};
    QTcpSocket socket;

    bool connect()
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), sim.startTcp());
        return socket.waitForConnected(3000);
    }
    // The reply to one request: everything that arrives until 150 ms pass without a byte.
    QByteArray ask(const QByteArray &request)
    {
        socket.write(request);
        socket.flush();
        QByteArray reply;
        while (socket.waitForReadyRead(reply.isEmpty() ? 500 : 150))
            reply += socket.readAll();
        return reply;
    }
};

} // namespace

// The simulated module itself: its framing, its keyed register sets and its
// CRC order, checked against an independent CRC.
class TstM310RegSim : public QObject
{
    Q_OBJECT

private slots:
    void probeIsAnsweredFromAddress00()
    {
        Client c;
        QVERIFY(c.connect());
        QCOMPARE(c.ask(QByteArray::fromHex("0003000100011bd4")), wire("00030105"));
        c.module->setProbeFromOwnAddress(true);
        QCOMPARE(c.ask(wire("000300010001")), wire("05030105"));
    }

    void framesThatGetNoAnswer_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("CRC low byte first") << QByteArray::fromHex("000300010001d41b");
        QTest::newRow("broken CRC") << QByteArray::fromHex("0003000100011bd5");
        QTest::newRow("another address") << wire("060300020001");
    }
    void framesThatGetNoAnswer()
    {
        QFETCH(QByteArray, request);
        Client c;
        QVERIFY(c.connect());
        QVERIFY(c.ask(request).isEmpty());
        QCOMPARE(c.ask(wire("050300020001")), wire("0503020002")); // and the next request is answered
    }

    // Each write is a set under (start, count): the ITS-90 set of channel 101
    // does not reach into channel 102's sets, and a write is confirmed by the
    // whole request.
    void writesAreKeyedSets()
    {
        Client c;
        QVERIFY(c.connect());
        const QByteArray rt102 = "05100012000810" "0000803f" "0000003f" "00000000" "000080bf";
        QCOMPARE(c.ask(wire(rt102)), wire(rt102));
        const QByteArray its101 = "05100010000c18" "0000c842" "0000803f" "000080bf" "0000003f" "0000c841" "00000000";
        QCOMPARE(c.ask(wire(its101)), wire(its101));
        QCOMPARE(c.ask(wire("050300120008")),
                 wire("050310" "0000803f" "0000003f" "00000000" "000080bf"));
        QCOMPARE(c.ask(wire("05030010000c")),
                 wire("050318" "0000c842" "0000803f" "000080bf" "0000003f" "0000c841" "00000000"));
        QCOMPARE(c.ask(wire("050300100002")), wire("050304" "00000000")); // never written as a 2-register set
        QCOMPARE(c.module->floats(0x0012, 8), (QVector<float>{1.0f, 0.5f, 0.0f, -1.0f}));
        QCOMPARE(c.module->writes().size(), 2);
    }

    void settingsAndBlocks()
    {
        Client c;
        QVERIFY(c.connect());
        c.module->setTemperature(0, 21.5f);
        c.module->setTemperature(1, -1.0f);
        QCOMPARE(c.ask(wire("050301000004")), wire("050308" "0000ac41" "000080bf"));
        c.module->setSerial("AB12");
        QCOMPARE(c.ask(wire("050310000005")), wire("05030a" "41423132000000000000"));
        QCOMPARE(c.ask(wire("0506000e0003")), wire("0506000e0003"));
        QCOMPARE(c.module->setting(0x000E), 3);
        QCOMPARE(c.ask(wire("05060001000a")), wire("05060001000a"));
        QCOMPARE(c.module->address(), quint8(0x05)); // a new address counts after a restart
        c.module->restart();
        QCOMPARE(c.ask(wire("000300010001")), wire("0003010a"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("read outside the map") << wire("050300500002") << wire("058302");
        QTest::newRow("write outside the map") << wire("050600500001") << wire("058602");
        QTest::newRow("unknown function") << wire("050400000001") << wire("058401");
        QTest::newRow("byte count wrong") << wire("05100010000202" "0000") << wire("059003");
    }
    void refusals()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        Client c;
        QVERIFY(c.connect());
        QCOMPARE(c.ask(request), reply);
    }

    // pymodbus cannot serve the high-first order, but its CRC value is the
    // same: our two CRC bytes are its value's bytes swapped.
    void replyCrcAgreesWithPymodbus()
    {
        Client c;
        QVERIFY(c.connect());
        QList<QByteArray> replies{c.ask(wire("000300010001")), c.ask(wire("050301000020")),
                                  c.ask(wire("050310000005")), c.ask(wire("050300040002"))};
        QStringList bodies;
        for (const QByteArray &r : replies) {
            QVERIFY(r.size() > 4);
            bodies << QString::fromLatin1(r.left(r.size() - 2).toHex());
        }
        const QStringList theirs = M310RegTest::pymodbusCrcs(bodies);
        QCOMPARE(theirs.size(), replies.size());
        for (int i = 0; i < replies.size(); ++i) {
            const QByteArray low = QByteArray::fromHex(theirs[i].toLatin1());
            QCOMPARE(replies[i].right(2), low.right(1) + low.left(1));
        }
    }
};

DAQ_TEST_CLASS(TstM310RegSim)
#include "tst_m310regsim.moc"
