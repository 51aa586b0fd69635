#include "linedriver.h"
#include "margins.h"
#include "simkit.h"
#include "testregistry.h"

#include "instruments/comm.h"
#include "instruments/fluke/fluketiming.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kSerial = QStringLiteral("串口");
const QString kNetwork = QStringLiteral("网络");

std::shared_ptr<Sim::TextInstrument> meter()
{
    auto m = std::make_shared<Sim::TextInstrument>();
    m->answer("*IDN?\r\n", "FLUKE,1586A,12345,1.0\r\n");
    m->setHandler([](const QByteArray &line) -> QByteArray {
        if (line.startsWith("ECHO "))
            return line.mid(5);
        return {};
    });
    return m;
}

// Type, address and baud rate or port of the simulator's link of that kind.
QStringList target(Sim::Simulator &sim, const QString &kind)
{
    if (kind == QLatin1String("pty"))
        return {kSerial, sim.startPty(), QStringLiteral("9600")};
    return {kNetwork, QStringLiteral("127.0.0.1"), QString::number(sim.startTcp())};
}

bool openOnWorker(LineDriver &driver, const QStringList &t)
{
    return Sim::onWorker([&] { return driver.open(t[0], t[1], t[2]); });
}

// A TCP listener whose accept queue is full, so a connection attempt hangs
// until release() makes room: the next SYN retry (about a second later) then
// gets through.
class SlowListener
{
public:
    SlowListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 0);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    ~SlowListener()
    {
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (int fd : {m_fd, m_filler, m_accepted[0], m_accepted[1]})
            if (fd >= 0)
                ::close(fd);
    }
    quint16 port() const { return m_port; }
    // Accepts the filler after `ms`, then the next connection.
    void releaseAfter(int ms)
    {
        m_acceptor = std::thread([this, ms] {
            ::usleep(useconds_t(ms) * 1000);
            for (int i = 0; i < 2; ++i) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0)
                    return;
                m_accepted[i] = ::accept(m_fd, nullptr, nullptr);
            }
        });
    }
    // True when the accepted driver connection is closed by the driver within `ms`.
    bool driverClosedWithin(int ms)
    {
        if (m_acceptor.joinable())
            m_acceptor.join();
        if (m_accepted[1] < 0)
            return false;
        pollfd p{m_accepted[1], POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        char c;
        return ::recv(m_accepted[1], &c, 1, 0) == 0;
    }
    bool driverConnected()
    {
        if (m_acceptor.joinable())
            m_acceptor.join();
        return m_accepted[1] >= 0;
    }

private:
    int m_fd = -1;
    int m_filler = -1;
    int m_accepted[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_acceptor;
};

} // namespace

class TstComm : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
        Timing::override(Timing::TextCommandPause, 20);
        Timing::override(Timing::TextReplyWait, 1000);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("serial over pty") << "pty";
        QTest::newRow("tcp on loopback") << "tcp";
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        Sim::Simulator sim(meter());
        const QStringList t = target(sim, kind);
        LineDriver driver;
        QVERIFY(openOnWorker(driver, t));
        QVERIFY(driver.isOpen());
        QCOMPARE(driver.transport()->transport.load(), kind == "pty" ? int(Comm::Serial) : int(Comm::Tcp));

        QString id;
        QVERIFY(Sim::onWorker([&] { return driver.readSerialNumber(id); }));
        QCOMPARE(id, QStringLiteral("FLUKE,1586A,12345,1.0"));

        // Bytes pass through unchanged both ways, also the ones text would
        // mangle (a control byte makes a line no text reply: the echo is
        // looked at in the receive buffer).
        const QByteArray raw("ECHO \x01\xff\xe2\x84\x83 x\r\n", 14);
        QVERIFY2(Sim::onWorker([&] { return driver.sendCommand(QString::fromLatin1(raw)); }),
                 qPrintable(sim.received().toHex()));
        QTRY_COMPARE(driver.buffer(), raw.mid(5));
        QCOMPARE(sim.requests(), (QList<QByteArray>{"*IDN?\r\n", raw}));

        QVERIFY(Sim::onWorker([&] { return driver.close(); }));
        QVERIFY(!driver.isOpen());
        QCOMPARE(driver.transport()->transport.load(), int(Comm::None));
        if (kind == "tcp")
            QTRY_VERIFY(!sim.clientConnected());
    }

    // A command sent right before close (a scanner's stop, say) still reaches
    // the instrument: closing drops stale input, never output not yet sent.
    void lastCommandBeforeCloseIsSent_data() { roundTrip_data(); }
    void lastCommandBeforeCloseIsSent()
    {
        QFETCH(QString, kind);
        Timing::override(Timing::TextCommandPause, 0);
        Sim::Simulator sim(meter());
        const QStringList t = target(sim, kind);
        LineDriver driver;
        QVERIFY(openOnWorker(driver, t));
        QVERIFY(Sim::onWorker([&] { return driver.sendCommand(QStringLiteral("STOP\r\n")) && driver.close(); }));
        QTRY_COMPARE(sim.requests(), (QList<QByteArray>{"STOP\r\n"}));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("param");
        QTest::newRow("missing serial port") << kSerial << "/dev/no-such-port" << "9600";
        QTest::newRow("empty serial port") << kSerial << "" << "9600";
        QTest::newRow("serial baud rate 0") << kSerial << "PTY" << "0";
        QTest::newRow("serial baud rate not a number") << kSerial << "PTY" << "fast";
        QTest::newRow("three dotted parts") << kNetwork << "127.0.1" << "PORT";
        QTest::newRow("five dotted parts") << kNetwork << "127.0.0.0.1" << "PORT";
        QTest::newRow("host name") << kNetwork << "localhost.localdomain.a.b" << "PORT";
        QTest::newRow("part above 255") << kNetwork << "127.0.0.256" << "PORT";
        QTest::newRow("empty part") << kNetwork << "127..0.1" << "PORT";
        QTest::newRow("ipv6") << kNetwork << "::1" << "PORT";
        QTest::newRow("tcp port 0") << kNetwork << "127.0.0.1" << "0";
        QTest::newRow("nobody listening") << kNetwork << "127.0.0.1" << "CLOSED";
        QTest::newRow("unknown type") << "USB" << "127.0.0.1" << "PORT";
        QTest::newRow("canonical word translated") << "Serial" << "PTY" << "9600";
    }
    void refusals()
    {
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(QString, param);
        Sim::Simulator sim(meter());
        if (address == "PTY")
            address = sim.startPty();
        if (param == "PORT")
            param = QString::number(sim.startTcp());
        if (param == "CLOSED") {
            param = QString::number(sim.startTcp());
            sim.stopListening();
        }
        LineDriver driver;
        QSignalSpy states(driver.transport(), &Comm::State_signals);
        Timing::override(Timing::CommTcpConnect, TestSupport::AvoidedWaitMs);
        QElapsedTimer t;
        t.start();
        QVERIFY(!openOnWorker(driver, {type, address, param}));
        // Far before a connect attempt could time out.
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, "a refused open ends with the transport's answer");
        QVERIFY(!driver.isOpen());
        QCOMPARE(driver.transport()->transport.load(), int(Comm::None));
        QCOMPARE(driver.transport()->serialPort, nullptr);
        QCOMPARE(driver.transport()->tcpSocket, nullptr);
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.first().first().toBool(), false);
        QCOMPARE(sim.connectionCount(), 0);
    }

    // A link that goes down under the driver is reported at once, not only at
    // the next write.
    void droppedLinkIsReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reset");
        QTest::newRow("tcp peer closes") << "tcp" << false;
        QTest::newRow("tcp peer resets") << "tcp" << true;
        QTest::newRow("serial adapter gone") << "pty" << false;
    }
    void droppedLinkIsReported()
    {
        QFETCH(QString, kind);
        QFETCH(bool, reset);
        Sim::Simulator sim(meter());
        const QStringList t = target(sim, kind);
        LineDriver driver;
        QVERIFY(openOnWorker(driver, t));
        sim.dropLink(reset);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.isOpen(), 3000);
        QVERIFY(!driver.transport()->connected.load());

        // A command on the dead link is refused, and a new open gets a fresh link.
        QVERIFY(!Sim::onWorker([&] { return driver.sendCommand("*IDN?\r\n"); }));
        const QStringList again = target(sim, kind);
        QVERIFY(openOnWorker(driver, again));
        QString id;
        QVERIFY(Sim::onWorker([&] { return driver.readSerialNumber(id); }));
        QVERIFY(id.startsWith("FLUKE"));
        QVERIFY(driver.closeNow());
    }

    void openElsewhereSwitchesTarget()
    {
        Sim::Simulator first(meter());
        auto other = std::make_shared<Sim::TextInstrument>();
        other->answer("*IDN?\r\n", "FLUKE,159X,777,2.0\r\n");
        Sim::Simulator second(other);
        LineDriver driver;
        // The simulator counts a connection when it accepts it, which may be
        // after the open returned; a reply on the link says it has.
        QString id;
        const QStringList a = target(first, "tcp");
        QVERIFY(openOnWorker(driver, a));
        QVERIFY(openOnWorker(driver, a)); // the same target: nothing new is opened
        QVERIFY(Sim::onWorker([&] { return driver.readSerialNumber(id); }));
        QCOMPARE(id, QStringLiteral("FLUKE,1586A,12345,1.0"));
        QCOMPARE(first.connectionCount(), 1);

        QVERIFY(openOnWorker(driver, target(second, "tcp")));
        QVERIFY(Sim::onWorker([&] { return driver.readSerialNumber(id); }));
        QCOMPARE(id, QStringLiteral("FLUKE,159X,777,2.0"));
        QCOMPARE(second.connectionCount(), 1);
        QTRY_VERIFY(!first.clientConnected());
        QCOMPARE(first.connectionCount(), 1);

        // Switching to a target that fails leaves no link open.
        QVERIFY(!openOnWorker(driver, {kSerial, "/dev/no-such-port", "9600"}));
        QTRY_VERIFY(!second.clientConnected());
        QVERIFY(!driver.isOpen());
    }

    // The driver waits for the transport's own attempt, however long it
    // takes: made room for after 2.5 s, the listener takes the connect about
    // 3 s after its start, three times the wait for the state.
    void openWaitsForSlowConnect()
    {
        SlowListener listener;
        LineDriver driver;
        Timing::override(Timing::FlukeOpenStateWait, 1000);
        listener.releaseAfter(2500);
        QElapsedTimer t;
        t.start();
        QVERIFY(openOnWorker(driver, {kNetwork, "127.0.0.1", QString::number(listener.port())}));
        QVERIFY2(t.elapsed() > 2500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(driver.isOpen());
        QVERIFY(listener.driverConnected());
        QVERIFY(driver.closeNow());
        QVERIFY(listener.driverClosedWithin(2000));
    }

    // An owner closing while a connect hangs (the peer does not answer the
    // connection request) stops the attempt and gets its answer at once,
    // instead of waiting out 3 s per local address; the open fails.
    void closeAbortsPendingConnect()
    {
        SlowListener listener; // never makes room: the connect hangs
        LineDriver driver;
        Timing::override(Timing::CommTcpConnect, TestSupport::AvoidedWaitMs);
        Sim::WorkerCall<bool> open(
            [&] { return driver.open(kNetwork, "127.0.0.1", QString::number(listener.port())); });
        QTest::qWait(200);
        QVERIFY(!open.done());
        // Both far before the attempt would have run out.
        QElapsedTimer t;
        t.start();
        QVERIFY(driver.closeNow());
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!open.result());
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!driver.isOpen());
        QCOMPARE(driver.transport()->tcpSocket, nullptr);
    }

    // An open that gives up (the attempt outlasts its limit) closes the link
    // that comes up afterwards: made room for after 2.5 s, the listener takes
    // the connect about 3 s after its start.
    void openGivingUpClosesLateLink()
    {
        Timing::override(Timing::CommOpenLimit, 300);
        SlowListener listener;
        LineDriver driver;
        listener.releaseAfter(2500);
        QElapsedTimer t;
        t.start();
        QVERIFY(!openOnWorker(driver, {kNetwork, "127.0.0.1", QString::number(listener.port())}));
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(listener.driverConnected());
        QVERIFY(listener.driverClosedWithin(3000));
        QTRY_VERIFY(!driver.transport()->connected.load());
        QTest::qWait(50);
        QVERIFY(!driver.isOpen());
    }

    // Owners close on the GUI thread: the close does not wait out its polls
    // and reports the truth.
    void closeOnOwnerThread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pty") << "pty";
        QTest::newRow("tcp") << "tcp";
    }
    void closeOnOwnerThread()
    {
        QFETCH(QString, kind);
        Sim::Simulator sim(meter());
        LineDriver driver;
        QVERIFY(openOnWorker(driver, target(sim, kind)));
        QElapsedTimer t;
        t.start();
        QVERIFY(driver.close());
        QVERIFY2(t.elapsed() < Timing::ms(Timing::CommCloseWait) / 2, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!driver.isOpen());
        QVERIFY(!driver.transport()->connected.load());
        if (kind == "tcp")
            QTRY_VERIFY(!sim.clientConnected());
        QVERIFY(driver.closeNow()); // nothing open: still true
    }

    // The transport thread starts with the first open: a driver only asked
    // for its lists, or closed and deleted without an open, runs none; the
    // close and the delete return at once either way.
    void transportThreadStartsAtOpen()
    {
        Sim::Simulator sim(meter());
        auto driver = std::make_unique<LineDriver>();
        QThread *transport = driver->transport()->thread();
        QVERIFY(transport && transport != QThread::currentThread());
        QVERIFY(!transport->isRunning());
        QVERIFY(driver->closeNow());
        QVERIFY(Sim::onWorker([&] { return driver->close(); }));
        QVERIFY(!transport->isRunning());
        QVERIFY(openOnWorker(*driver, target(sim, "tcp")));
        QVERIFY(transport->isRunning());
        QVERIFY(driver->closeNow());
        QPointer<Comm> comm = driver->transport();
        driver.reset();
        QVERIFY(comm.isNull());

        auto unopened = std::make_unique<LineDriver>();
        comm = unopened->transport();
        QElapsedTimer t;
        t.start();
        unopened.reset();
        QVERIFY(comm.isNull());
        QVERIFY2(t.elapsed() < Timing::ms(Timing::CommCloseWait) / 2, qPrintable(QString::number(t.elapsed())));
    }

    void closedDriverRefusesCommands()
    {
        LineDriver driver;
        QSignalSpy writes(&driver, &Collection::Write_signals);
        QString reply;
        QVERIFY(!Sim::onWorker([&] { return driver.sendCommand("*IDN?\r\n"); }));
        QVERIFY(writes.isEmpty());
        // A close with nothing open is true at the first poll.
        QElapsedTimer t;
        t.start();
        QVERIFY(Sim::onWorker([&] { return driver.close(); }));
        QVERIFY2(t.elapsed() < Timing::ms(Timing::CommCloseWait) / 2, qPrintable(QString::number(t.elapsed())));
    }

    // Drivers side by side keep their own links, buffers and flags.
    // Bytes that arrive while the receiver is busy wait for it and are handed
    // over together: one hand-over for a reply of many small reads, the bytes
    // and their order unchanged.
    void busyReceiverTakesTheBytesTogether_data() { roundTrip_data(); }
    void busyReceiverTakesTheBytesTogether()
    {
        QFETCH(QString, kind);
        Sim::Simulator sim(meter());
        const QStringList t = target(sim, kind);
        LineDriver driver;
        QVERIFY(openOnWorker(driver, t));
        QSignalSpy handOvers(driver.transport(), &Comm::Read_signals);
        Sim::Faults faults = Sim::Faults::chunked({1}, 2);
        faults.replyDelayMs = 100;
        sim.setFaults(faults);
        const QByteArray text = "ECHO 0123456789abcdefghijklmnopqrstuvwxyz\r\n";
        Sim::WorkerCall<QString> call([&] {
            QString reply;
            return driver.sendCommand(QString::fromLatin1(text)) && driver.readReply(reply) ? reply : QString("-");
        });
        // This thread, which takes the hand-overs, is busy while the reply arrives.
        const quint64 reply = text.size() - 5; // echoed without "ECHO "
        QElapsedTimer busy;
        busy.start();
        while (driver.transport()->bytesPassedOn() < reply && busy.elapsed() < 10000)
            QThread::msleep(5);
        QCOMPARE(driver.transport()->bytesPassedOn(), reply);
        QCOMPARE(call.result(), QString("0123456789abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(handOvers.count(), 1);
    }

    void twoDriversSideBySide()
    {
        Sim::Simulator a(meter());
        auto otherMeter = std::make_shared<Sim::TextInstrument>();
        otherMeter->answer("*IDN?\r\n", "FLUKE,159X,2\r\n");
        Sim::Simulator b(otherMeter);
        LineDriver one, two;
        QVERIFY(openOnWorker(one, target(a, "pty")));
        QVERIFY(openOnWorker(two, target(b, "tcp")));
        QString idOne, idTwo;
        Sim::WorkerCall<bool> first([&] { return one.readSerialNumber(idOne); });
        Sim::WorkerCall<bool> second([&] { return two.readSerialNumber(idTwo); });
        QVERIFY(first.result());
        QVERIFY(second.result());
        QCOMPARE(idOne, QStringLiteral("FLUKE,1586A,12345,1.0"));
        QCOMPARE(idTwo, QStringLiteral("FLUKE,159X,2"));
        QVERIFY(one.closeNow());
        QVERIFY(two.isOpen());
        QVERIFY(two.closeNow());
    }
};

DAQ_TEST_CLASS(TstComm)
#include "tst_comm.moc"
