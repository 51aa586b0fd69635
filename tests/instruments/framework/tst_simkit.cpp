#include "fixtures.h"
#include "simkit.h"
#include "testregistry.h"

#include "instruments/modbushex.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

// The simulator kit's Modbus instrument, checked byte for byte and against an
// independent Modbus client (pymodbus) over both of its links.
namespace {

QByteArray rtu(const QString &hexWithoutCrc, bool lowFirst = true)
{
    return QByteArray::fromHex((hexWithoutCrc + (lowFirst ? hexCrc16LowFirst(hexWithoutCrc) : hexCrc16(hexWithoutCrc)))
                                   .toLatin1());
}

// Sends raw bytes over TCP and collects what comes back within `ms`.
QByteArray exchange(quint16 port, const QByteArray &request, int ms = 300)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(2000))
        return "no connection";
    s.write(request);
    s.flush();
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        s.waitForReadyRead(20);
        got += s.readAll();
    }
    return got;
}

std::shared_ptr<Sim::ModbusInstrument> module(Sim::ModbusInstrument::CrcOrder order,
                                              Sim::ModbusInstrument::Framing framing = Sim::ModbusInstrument::Framing::Rtu)
{
    auto m = std::make_shared<Sim::ModbusInstrument>(1, order, framing);
    m->registers().set(0, 0x1234);
    m->registers().setFloatLE(2, 25.5f);
    return m;
}

} // namespace

class TstSimKit : public QObject
{
    Q_OBJECT

private slots:
    void rtuFrames_data()
    {
        QTest::addColumn<bool>("lowFirst");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Sim::Faults>("faults");
        const auto none = Sim::Faults::none();
        QTest::newRow("read, CRC low first") << true << rtu("010300000001") << rtu("0103021234") << none;
        QTest::newRow("read, CRC high first") << false << rtu("010300000001", false) << rtu("0103021234", false) << none;
        QTest::newRow("float registers least significant byte first")
            << true << rtu("010300020002") << rtu("0103040000cc41") << none;
        QTest::newRow("request with a bad CRC gets no reply")
            << true << QByteArray::fromHex("0103000000010A84") << QByteArray() << none;
        QTest::newRow("other address gets no reply") << true << rtu("020300000001") << QByteArray() << none;
        QTest::newRow("unknown register") << true << rtu("010300640001") << rtu("018302") << none;
        QTest::newRow("unknown function") << true << rtu("0141") << rtu("01C101") << none;
        QTest::newRow("write one register echoes") << true << rtu("010600070042") << rtu("010600070042") << none;
        QTest::newRow("bad CRC fault") << true << rtu("010300000001") << QByteArray() << Sim::Faults::badCrc();
    }
    void rtuFrames()
    {
        QFETCH(bool, lowFirst);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(Sim::Faults, faults);
        auto instrument = module(lowFirst ? Sim::ModbusInstrument::CrcOrder::LowFirst
                                          : Sim::ModbusInstrument::CrcOrder::HighFirst);
        instrument->registers().restrictTo(0, 16);
        Sim::Simulator sim(instrument);
        sim.setFaults(faults);
        const QByteArray got = exchange(sim.startTcp(), request);
        if (faults.badChecksum) {
            const QByteArray good = rtu("0103021234");
            QCOMPARE(got.size(), good.size());
            QCOMPARE(got.left(5), good.left(5));
            QVERIFY(got.right(2) != good.right(2));
        } else {
            QCOMPARE(got.toHex(), reply.toHex());
        }
        QCOMPARE(sim.requests(), QList<QByteArray>{request});
    }

    // A request split over several writes is still one request.
    void requestInPieces()
    {
        auto instrument = module(Sim::ModbusInstrument::CrcOrder::LowFirst);
        Sim::Simulator sim(instrument);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, sim.startTcp());
        QVERIFY(s.waitForConnected(2000));
        const QByteArray request = rtu("011000100002040001000A");
        for (char c : request) {
            s.write(&c, 1);
            s.flush();
            QTest::qWait(2);
        }
        QVERIFY(sim.waitForRequests(1));
        QTRY_COMPARE(s.bytesAvailable(), qint64(8));
        QCOMPARE(s.readAll().toHex(), rtu("011000100002").toHex());
        QCOMPARE(instrument->registers().get(0x10), quint16(1));
        QCOMPARE(instrument->registers().get(0x11), quint16(10));
    }

    void pymodbusAgrees_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("Modbus TCP") << "tcp";
        QTest::newRow("Modbus RTU over a pseudo-terminal") << "rtu";
    }
    void pymodbusAgrees()
    {
        QFETCH(QString, link);
        const bool tcp = link == "tcp";
        auto instrument = module(Sim::ModbusInstrument::CrcOrder::LowFirst,
                                 tcp ? Sim::ModbusInstrument::Framing::Tcp : Sim::ModbusInstrument::Framing::Rtu);
        Sim::Simulator sim(instrument);
        const QString client =
            tcp ? QStringLiteral("ModbusTcpClient('127.0.0.1', port=%1)").arg(sim.startTcp())
                : QStringLiteral("ModbusSerialClient(port='%1', baudrate=9600, timeout=2)").arg(sim.startPty());
        const QString script = QStringLiteral(
                                   "from pymodbus.client import ModbusTcpClient, ModbusSerialClient\n"
                                   "import struct\n"
                                   "c = %1\n"
                                   "assert c.connect()\n"
                                   "r = c.read_holding_registers(0, 4, slave=1)\n"
                                   "print(' '.join('%04x' % v for v in r.registers))\n"
                                   "w = c.write_registers(10, [0xBEEF, 7], slave=1)\n"
                                   "print(w.isError())\n"
                                   "c.close()\n")
                                   .arg(client);
        QProcess py;
        py.start(TestSupport::systemPython(), {"-c", script});
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(py.readAllStandardError()), QString());
        const QStringList lines = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"1234 0000 0000 cc41", "False"}));
        QCOMPARE(instrument->registers().get(10), quint16(0xBEEF));
        QCOMPARE(instrument->registers().get(11), quint16(7));
        QCOMPARE(instrument->registers().floatLE(2), 25.5f);
    }

    // Faults the driver tests rely on: pacing and chunking shape the timing,
    // a dropped link ends the connection, ignored requests are still recorded.
    // A shaped reply never ends early. Its upper bound is what one byte's
    // pacing or one pause adds, the least that a byte paced twice or a pause
    // too many would add: over a second and a half of room for a loaded
    // machine, while such a fault lands on the bound or beyond.
    void faultTiming()
    {
        auto meter = std::make_shared<Sim::TextInstrument>();
        meter->answer("Q\n", QByteArray(96, 'x') + "\n");
        meter->answer("S\n", "x\n");
        Sim::Simulator sim(meter);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, sim.startTcp());
        QVERIFY(s.waitForConnected(2000));
        auto timeReply = [&](const char *request) {
            QElapsedTimer t;
            t.start();
            s.write(request);
            s.flush();
            QByteArray got;
            while (!got.endsWith('\n') && t.elapsed() < 20000) {
                s.waitForReadyRead(5);
                got += s.readAll();
            }
            return t.elapsed();
        };
        sim.setFaults(Sim::Faults::paced(6)); // 2 bytes at 1667 ms each
        const qint64 paced = timeReply("S\n");
        QVERIFY2(paced >= 3333 && paced < 3333 + 1667, qPrintable(QString::number(paced)));
        sim.setFaults(Sim::Faults::chunked({40}, 1500)); // 97 bytes: three chunks, two pauses
        const qint64 chunked = timeReply("Q\n");
        QVERIFY2(chunked >= 3000 && chunked < 3000 + 1500, qPrintable(QString::number(chunked)));

        Sim::Faults ignore;
        ignore.ignoreNext = 1;
        sim.setFaults(ignore);
        s.write("Q\n");
        s.flush();
        QVERIFY(sim.waitForRequests(3));
        QVERIFY(!s.waitForReadyRead(200));
        QCOMPARE(timeReply("Q\n") < 5000, true); // only the next one was ignored

        sim.setFaults(Sim::Faults::dropOn(5));
        s.write("Q\n");
        s.flush();
        QVERIFY(s.waitForDisconnected(2000));
        QCOMPARE(sim.requestCount(), 5);
    }

    // A straddling reply goes out as far as its head; its rest waits for the
    // next request and comes just ahead of that request's own reply. Only the
    // replies named are cut, and a dropped link forgets a rest still held.
    void straddle()
    {
        auto meter = std::make_shared<Sim::TextInstrument>();
        int asked = 0; // the simulator's thread only
        meter->setHandler([&asked](const QByteArray &) { return QByteArray("reply ") + QByteArray::number(++asked) + "\n"; });
        Sim::Simulator sim(meter);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, sim.startTcp());
        QVERIFY(s.waitForConnected(2000));
        auto ask = [&](int expected) {
            s.write("Q\n");
            s.flush();
            QByteArray got;
            QElapsedTimer t;
            t.start();
            while (got.size() < expected && t.elapsed() < 3000) {
                s.waitForReadyRead(20);
                got += s.readAll();
            }
            if (!s.waitForReadyRead(150)) // nothing beyond what is expected
                return got;
            return got + s.readAll();
        };
        sim.setFaults(Sim::Faults::straddling(3, 2));
        QCOMPARE(ask(3), QByteArray("rep"));
        QCOMPARE(ask(11), QByteArray("ly 1\nrep"));
        QCOMPARE(ask(13), QByteArray("ly 2\nreply 3\n"));
        QCOMPARE(ask(8), QByteArray("reply 4\n"));

        sim.setFaults(Sim::Faults::straddling(0));
        QCOMPARE(ask(0), QByteArray());
        sim.dropLink();
        QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(2000));
        s.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
        QVERIFY(s.waitForConnected(2000));
        QCOMPARE(ask(8), QByteArray("reply 6\n"));
        QCOMPARE(sim.requestCount(), 6);
    }

    // A flood streams its pattern, asked or not, and answers nothing; once its
    // bytes are out (or the faults change) the instrument answers again.
    void flood()
    {
        auto meter = std::make_shared<Sim::TextInstrument>();
        meter->answer("Q\n", "A\n");
        Sim::Simulator sim(meter);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, sim.startTcp());
        QVERIFY(s.waitForConnected(2000));
        QTRY_VERIFY(sim.clientConnected());
        qint64 total = 0; // every byte the client received
        auto readUntil = [&](qint64 size) {
            QByteArray got;
            QElapsedTimer t;
            t.start();
            while (got.size() < size && t.elapsed() < 5000) {
                s.waitForReadyRead(20);
                got += s.readAll();
            }
            total += got.size();
            return got;
        };

        sim.setFaults(Sim::Faults::flooding("0123456789", 300007));
        QCOMPARE(readUntil(300007), QByteArray("0123456789").repeated(30001).left(300007));
        QTRY_VERIFY(!sim.flooding());
        QCOMPARE(sim.floodedBytes(), 300007);
        s.write("Q\n");
        s.flush();
        QCOMPARE(readUntil(2), QByteArray("A\n"));

        // Without an end it lasts until the faults change; a request meanwhile
        // goes unanswered.
        sim.setFaults(Sim::Faults::flooding("x"));
        QCOMPARE(readUntil(100000).left(100000), QByteArray(100000, 'x'));
        s.write("Q\n");
        s.flush();
        QVERIFY(sim.waitForRequests(2));
        QVERIFY(sim.flooding());
        sim.setFaults(Sim::Faults::none());
        QTRY_VERIFY(!sim.flooding());
        const QByteArray rest = readUntil(sim.bytesSent() - total);
        QCOMPARE(rest, QByteArray(rest.size(), 'x'));
        s.write("Q\n");
        s.flush();
        QCOMPARE(readUntil(2), QByteArray("A\n"));
        QTRY_COMPARE(sim.bytesSent(), sim.floodedBytes() + 4); // counted once written
    }

    // Injected bytes go to the newest connection, also one whose connect has
    // returned while the simulator's thread was busy (here with a request on
    // an older connection) and that it has not taken up yet.
    void injectReachesAConnectionNotYetTakenUp()
    {
        QAtomicInt busy(0), release(0), injecting(0);
        auto meter = std::make_shared<Sim::TextInstrument>();
        meter->setHandler([&](const QByteArray &) {
            busy.storeRelease(1);
            const QDeadlineTimer deadline(20000);
            while (!release.loadAcquire() && !deadline.hasExpired())
                QThread::msleep(5);
            return QByteArray();
        });
        Sim::Simulator sim(meter);
        QTcpSocket older;
        older.connectToHost(QHostAddress::LocalHost, sim.startTcp());
        QVERIFY(older.waitForConnected(10000));
        QVERIFY(QTest::qWaitFor([&] { return sim.clientConnected(); }, 10000));
        older.write("BUSY\n");
        older.flush();
        QVERIFY(QTest::qWaitFor([&] { return busy.loadAcquire() == 1; }, 10000));

        QTcpSocket newest;
        newest.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
        QVERIFY(newest.waitForConnected(10000));
        Sim::WorkerCall<void> call([&] {
            injecting.storeRelease(1);
            sim.inject("LATE\n");
        });
        QVERIFY(QTest::qWaitFor([&] { return injecting.loadAcquire() == 1; }, 10000));
        QTest::qWait(200); // the injection queues up behind the request being answered
        QCOMPARE(sim.connectionCount(), 1); // the newest is not taken up yet
        release.storeRelease(1);
        call.wait();

        QByteArray got;
        const QDeadlineTimer deadline(10000);
        while (got.size() < 5 && !deadline.hasExpired()) {
            newest.waitForReadyRead(20);
            got += newest.readAll();
        }
        QCOMPARE(got, QByteArray("LATE\n"));
        QCOMPARE(sim.connectionCount(), 2);
        QVERIFY(!older.waitForReadyRead(150));
    }
};

DAQ_TEST_CLASS(TstSimKit)
#include "tst_simkit.moc"
