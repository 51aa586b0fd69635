#include "fixtures.h"
#include "k60test.h"
#include "margins.h"
#include "passedon.h"
#include "testregistry.h"
#include "transporthold.h"

#include "instruments/comm.h"
#include "instruments/k60/k60link.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace {

// The link alone, its helpers made reachable.
class LinkDriver : public K60Link
{
public:
    LinkDriver()
        : K60Link(ModelDescription{})
    {
    }

    using K60Link::moduleAddress;
    using K60Link::readVersion;
    using K60Link::readBlock;
    using K60Link::readRegisters;
    using K60Link::writeRegisters;
};

using Rig = K60Test::Rig<LinkDriver>;

// Frames built here, with the kit's CRC, not the code under test.
QByteArray rtu(const QByteArray &frame)
{
    const quint16 crc = Sim::crc16(frame);
    QByteArray out = frame;
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}

QByteArray mbap(const QByteArray &frame)
{
    QByteArray out(4, '\0');
    out.append(char(frame.size() >> 8));
    out.append(char(frame.size() & 0xFF));
    return out + frame;
}

// A module with a table of 64 doubles from 0x0019 (256 registers), the size of
// the largest value block of the family.
std::shared_ptr<K60Sim::Module> blockModule(quint8 address, K60Test::Framing framing)
{
    auto module = std::make_shared<K60Sim::Module>(address, framing);
    module->addValueTable(0x0019, 64, 4);
    return module;
}

std::unique_ptr<Rig> rig(const QString &link, quint8 address = 1,
                         const K60Test::ModuleMaker &make = K60Test::moduleOf(QStringLiteral("K60")))
{
    auto r = std::make_unique<Rig>(link, make, std::make_unique<LinkDriver>(), address);
    r->module->setSerialNumber("K60A000123");
    r->module->setVersion(0x13, 0x02);
    return r;
}

QString hexOf(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex());
}

} // namespace

// The K60-family link against the simulated module: framing found at open,
// register exchanges and value blocks, over a pty and loopback TCP.
class TstK60Link : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
        // A reply wait that a busy machine's stall does not reach; the probe at
        // open and the block wait keep their production lengths. A test whose
        // waits must run out pins them short.
        Timing::override(Timing::RegisterReplyWait, 1000);
        Timing::override(Timing::K60BlockRetryPause, 20);
    }

    // Every open probes unit 00 as RTU; a module that does not answer is probed
    // with Modbus TCP framing. The address comes from the probe's reply.
    void openFindsFramingAndAddress_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("address");
        for (const char *link : {"pty", "tcp-rtu", "tcp"})
            for (int address : {0x01, 0x0A, 0xF7})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(link).arg(address, 2, 16, QLatin1Char('0'))))
                    << QString::fromLatin1(link) << address;
    }
    void openFindsFramingAndAddress()
    {
        QFETCH(QString, link);
        QFETCH(int, address);
        auto r = rig(link, quint8(address));
        QVERIFY(r->open());
        QCOMPARE(r->driver->moduleAddress, QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')));
        const bool tcp = link == "tcp";
        QCOMPARE(r->driver->rtuFraming(), !tcp);
        const QByteArray probe = QByteArray::fromHex("000300010001");
        QCOMPARE(hexOf(r->sim.received()), hexOf(tcp ? rtu(probe) + mbap(probe) : rtu(probe) + rtu(probe)));
        QCOMPARE(r->call([](LinkDriver &d) {
            QString serial;
            return d.readSerialNumber(serial) ? serial : QString("-");
        }),
                 QString("K60A000123"));
    }

    // Nothing answers either probe: the open fails and the link is closed.
    void openWithoutModuleFails()
    {
        Timing::override(Timing::RegisterReplyWait, 150); // both probes run out
        Timing::override(Timing::RegisterProbeWait, 150);
        auto r = rig("tcp");
        r->sim.setFaults(Sim::Faults::silence());
        QVERIFY(!r->open());
        QTRY_VERIFY(!r->driver->isOpen());
        QVERIFY(r->driver->moduleAddress.isEmpty());
        QCOMPARE(r->sim.requestCount(), 1); // the TCP probe; the RTU probe is no Modbus TCP request
    }

    // An open on a connected driver is refused before it changes anything: the
    // framing found before stays, and the module is still read.
    void openWhileConnectedChangesNothing()
    {
        auto r = rig("tcp", 7);
        QVERIFY(r->open());
        r->sim.clearRequests();
        QVERIFY(!r->open());
        QCOMPARE(r->driver->rtuFraming(), false);
        QCOMPARE(r->sim.requestCount(), 0);
        QCOMPARE(r->call([](LinkDriver &d) {
            QString version;
            return d.readVersion(version) ? version : QString("-");
        }),
                 QString("1302"));
    }

    // A module given another address is found under it at the next open.
    void reopenAfterAddressChange()
    {
        auto r = rig("pty", 1);
        QVERIFY(r->open());
        QVERIFY(r->call([](LinkDriver &d) { return d.writeRegisters(0x0001, K60::word(0x0A)); }));
        QCOMPARE(r->module->address(), quint8(1)); // applied at the restart
        QVERIFY(r->driver->closeNow());
        r->module->restart();
        QVERIFY(r->open());
        QCOMPARE(r->driver->moduleAddress, QString("0a"));
        QVERIFY(r->call([](LinkDriver &d) {
            QByteArray data;
            return d.readRegisters(0x0001, 1, data) && data == QByteArray::fromHex("0a00");
        }));
    }

    // Before any open no helper sends anything.
    void nothingSentWithoutAddress()
    {
        auto r = rig("pty");
        r->sim.startPty();
        QVERIFY(r->call([](LinkDriver &d) {
            QString text;
            QByteArray data;
            return !d.readSerialNumber(text) && !d.readVersion(text) && !d.readRegisters(0x0011, 5, data)
                   && !d.writeRegisters(0x000B, K60::word(1)) && !d.readBlock(0x0019, 4, data);
        }));
        QCOMPARE(r->sim.requestCount(), 0);
    }

    // Reads and writes as the family confirms them, and the faults that must
    // end an exchange: each row on every link where it applies. A refusal
    // ends its try at once and the read goes on with its next try.
    void exchanges_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("requests"); // sent for a read with three tries
        QTest::addColumn<QString>("logged");
        for (const char *l : {"pty", "tcp-rtu", "tcp"}) {
            const QString link = QString::fromLatin1(l);
            auto row = [&](const char *name) { return qPrintable(link + QStringLiteral(": ") + QLatin1String(name)); };
            QTest::newRow(row("plain")) << link << "" << true << 1 << "";
            QTest::newRow(row("in one-byte pieces")) << link << "chunked" << true << 1 << "";
            QTest::newRow(row("paced at 9600 baud")) << link << "paced" << true << 1 << "";
            QTest::newRow(row("exception reply")) << link << "exception" << false << 3 << "读取失败：";
            QTest::newRow(row("another unit answers")) << link << "foreign" << false << 3 << "读取失败：";
            QTest::newRow(row("silent")) << link << "silent" << false << 3 << "读取失败：";
            if (link != "tcp")
                QTest::newRow(row("wrong CRC")) << link << "crc" << false << 3 << "Crc失败：";
        }
    }
    void exchanges()
    {
        QFETCH(QString, link);
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        QFETCH(int, requests);
        QFETCH(QString, logged);
        auto r = rig(link, 0x0A);
        r->module->setDouble(0x0019 + 4, 0.0039083);
        QVERIFY(r->open());
        r->sim.clearRequests();
        // A reply in pieces: about as long as the reply with its last piece
        // still to come is no answer spoiled while the gaps stay far shorter
        // than the settle time, a loaded machine's stall of the simulator too.
        if (fault == "chunked" || fault == "last apart")
            Timing::override(Timing::RegisterSettle, 5000);
        if (fault == "chunked")
            r->sim.setFaults(Sim::Faults::chunked({1}, 3));
        else if (fault == "paced")
            r->sim.setFaults(Sim::Faults::paced(9600));
        else if (fault == "exception")
            r->module->setException(2);
        else if (fault == "foreign")
            r->module->setReplyUnit(0x0B);
        else if (fault == "silent")
            r->sim.setFaults(Sim::Faults::silence());
        else if (fault == "crc")
            r->sim.setFaults(Sim::Faults::badCrc());
        // A refusal, another unit and a bad frame end the wait at once: with a
        // long reply wait their three tries still end quickly. Silence runs
        // each try's wait out, whatever its length.
        const bool fast = fault == "exception" || fault == "foreign" || fault == "crc";
        if (fast)
            Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        else if (fault == "silent")
            Timing::override(Timing::RegisterReplyWait, 150);
        K60Test::LogCatcher log;
        QElapsedTimer t;
        t.start();
        const QByteArray data = r->call([](LinkDriver &d) {
            QByteArray got;
            return d.readRegisters(0x0019, 16, got, 3, 0) ? got : QByteArray("-");
        });
        QCOMPARE(data == "-", !ok);
        if (ok)
            QCOMPARE(K60::doubleAt(data, 8), 0.0039083);
        QCOMPARE(r->sim.requestCount(), requests);
        if (!logged.isEmpty())
            QVERIFY2(log.has(logged), qPrintable(log.all().join('\n')));
        if (fast)
            QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // A write counts on the confirmation in read-reply layout (6 + 4k
    // characters); the standard 12-character echo is not it.
    void writeConfirmations_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("registers");
        for (const char *l : {"pty", "tcp"})
            for (int k : {1, 2, 16, 24}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 registers").arg(QLatin1String(l)).arg(k)))
                    << QString::fromLatin1(l) << k;
            }
    }
    void writeConfirmations()
    {
        QFETCH(QString, link);
        QFETCH(int, registers);
        auto r = rig(link, 1, [=](quint8 address, K60Test::Framing framing) {
            auto module = std::make_shared<K60Sim::Module>(address, framing);
            module->addSet(0x0100, registers);
            return module;
        });
        QVERIFY(r->open());
        QByteArray data;
        for (int i = 0; i < 2 * registers; ++i)
            data.append(char(i + 1));
        QVERIFY(r->call([=](LinkDriver &d) { return d.writeRegisters(0x0100, data); }));
        QCOMPARE(r->module->written(0x0100, registers), data);
        QCOMPARE(r->module->writes().size(), 1);

        r->module->setConfirmation(K60Sim::Module::Confirmation::StandardEcho);
        r->module->clearWrites();
        Timing::override(Timing::RegisterReplyWait, 150); // each try waits for a confirmation that never comes
        QVERIFY(!r->call([=](LinkDriver &d) { return d.writeRegisters(0x0100, data); }));
        QCOMPARE(r->module->writes().size(), 3); // three tries, none confirmed
    }

    // Value blocks of up to 256 registers, as the binary block reader takes
    // them, whole or in pieces (also with the CRC's last byte, or the last
    // data byte over Modbus TCP, apart); a block from another unit, refused
    // or with a bad CRC fails its try, and the read fails once its three tries
    // did. A refusal is the module's answer: the next try takes its block. A
    // block whose data hold a whole refusal, in pieces split right after it,
    // is the block, also after a try whose wait ran out.
    void blocks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("logged");
        for (const char *l : {"pty", "tcp-rtu", "tcp"}) {
            const QString link = QString::fromLatin1(l);
            auto row = [&](const char *name) { return qPrintable(link + QStringLiteral(": ") + QLatin1String(name)); };
            QTest::newRow(row("256 registers")) << link << "" << true << 1 << "";
            QTest::newRow(row("in pieces")) << link << "chunked" << true << 1 << "";
            QTest::newRow(row("the last byte apart")) << link << "last apart" << true << 1 << "";
            QTest::newRow(row("another unit")) << link << "foreign" << false << 3 << "读取失败：";
            QTest::newRow(row("refused")) << link << "exception" << false << 3 << "设备拒绝请求：";
            QTest::newRow(row("refused once")) << link << "exception once" << true << 2 << "设备拒绝请求：";
            QTest::newRow(row("a refusal in the data, in pieces, after a time-out"))
                << link << "refusal in the data" << true << 2 << "";
            QTest::newRow(row("silent")) << link << "silent" << false << 3 << "读取失败：";
            // Behind the block in the same piece, bytes that only begin
            // another: the block is the reply once the line is quiet.
            QTest::newRow(row("the start of another block behind it")) << link << "start behind" << true << 1 << "";
            // Behind it a block of the unit's whose check fails: no earlier
            // answer is ahead of that, so the block is the reply.
            if (link != "tcp")
                QTest::newRow(row("a spoiled block behind it")) << link << "spoiled behind" << true << 1 << "";
            // Bytes ahead of the block that begin another unit's block (its
            // address and 03): no answer, unless a whole block of its checks.
            QTest::newRow(row("another unit's address and 03 ahead of it")) << link << "other ahead" << true << 1 << "";
            // A register read whose wait ran out: its reply comes late,
            // across the block's request, and the block behind it is taken.
            QTest::newRow(row("a late reply of another length across the request"))
                << link << "late across" << true << 2 << "";
            // A block spoiled where its first bytes do not tell (over Modbus
            // TCP in its header), or with a byte lost: one more try, at once.
            QTest::newRow(row("spoiled in its first bytes")) << link << "garbled head" << true << 2 << "";
            QTest::newRow(row("a byte lost")) << link << "byte lost" << true << 2 << "";
            if (link != "tcp") {
                QTest::newRow(row("wrong CRC")) << link << "crc" << false << 3 << "Crc失败：";
                // Bytes that read as the unit's refusal but whose check
                // fails are no answer: the block behind them is the try's.
                QTest::newRow(row("a refusal whose check fails, the block behind it"))
                    << link << "unchecked refusal" << true << 1 << "";
            }
        }
    }
    // (The pty at 115200 baud: the block wait scaled to the line stays short.)
    void blocks()
    {
        QFETCH(QString, link);
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        QFETCH(int, requests);
        QFETCH(QString, logged);
        auto r = rig(link, 0x21, blockModule);
        for (int i = 0; i < 64; ++i)
            r->module->setDouble(quint16(0x0019 + 4 * i), 20.0 + i / 8.0);
        QVERIFY(r->open("115200"));
        r->sim.clearRequests();
        const bool tcp = link == "tcp";
        const int wireBytes = (tcp ? 6 : 2) + K60::replyBytes(256);
        if (fault == "chunked" || fault == "last apart") // as in exchanges()
            Timing::override(Timing::RegisterSettle, 5000);
        if (fault == "chunked")
            r->sim.setFaults(Sim::Faults::chunked({100}, 10));
        else if (fault == "last apart")
            r->sim.setFaults(Sim::Faults::chunked({wireBytes - 1, 1}, 50));
        else if (fault == "exception once")
            r->module->setException(2, 1);
        else if (fault == "refusal in the data") {
            // The first try goes unanswered and runs out; the second try's
            // block has the unit, 0x83, an exception code and its check (in
            // the link's framing) as its first data bytes, and its first
            // piece ends with them.
            const QByteArray refusal = tcp ? mbap(QByteArray::fromHex("218302")) : rtu(QByteArray::fromHex("218302"));
            r->module->setBytes(0x0019, refusal + QByteArray(16 - refusal.size(), '\0'));
            Sim::Faults faults = Sim::Faults::chunked({(tcp ? 6 : 0) + 3 + int(refusal.size()), 1 << 20}, 50);
            faults.ignoreNext = 1;
            r->sim.setFaults(faults);
            Timing::override(Timing::K60BlockReplyWait, 300);
        }
        else if (fault == "start behind") {
            // The unit and 03; over Modbus TCP behind a block's header.
            const QByteArray start = QByteArray::fromHex("2103");
            const QByteArray header = mbap(QByteArray(K60::replyBytes(256), '\0')).left(6);
            r->sim.setFaults(Sim::Faults::trailing(tcp ? header + start : start));
        } else if (fault == "spoiled behind") {
            QByteArray spoiled = rtu(QByteArray::fromHex("2103") + QByteArray(K60::replyBytes(256) - 2, '\0'));
            spoiled[spoiled.size() - 1] = char(~quint8(spoiled.at(spoiled.size() - 1)));
            r->sim.setFaults(Sim::Faults::trailing(spoiled));
        } else if (fault == "other ahead")
            r->sim.setFaults(Sim::Faults::led(QByteArray::fromHex("0703")));
        else if (fault == "foreign")
            r->module->setReplyUnit(0x01);
        else if (fault == "exception")
            r->module->setException(2);
        else if (fault == "silent") {
            r->sim.setFaults(Sim::Faults::silence());
            Timing::override(Timing::K60BlockReplyWait, 100); // each try runs out
        } else if (fault == "crc") {
            r->sim.setFaults(Sim::Faults::badCrc());
        } else if (fault == "late across") {
            Sim::Faults faults = Sim::Faults::straddling(5);
            faults.replyDelayMs = 400; // the head after the read's wait
            r->sim.setFaults(faults);
            Timing::override(Timing::RegisterReplyWait, 150);
            QVERIFY(!r->call([](LinkDriver &d) {
                QByteArray got;
                return d.readRegisters(0x0019, 4, got, 1, 0);
            }));
            QVERIFY(TestSupport::waitPassedOn(r->driver->transportObject(), r->driver->transportObject()->bytesPassedOn() + 5));
            r->sim.setFaults(Sim::Faults());
            Timing::override(Timing::RegisterSettle, 2000);
        } else if (fault == "unchecked refusal") {
            QByteArray refusal = rtu(QByteArray::fromHex("218302"));
            refusal[4] = char(quint8(refusal.at(4)) ^ 0x01);
            Sim::Faults faults = Sim::Faults::led(refusal);
            faults.replyDelayMs = 300;
            r->sim.setFaults(faults);
            Timing::override(Timing::RegisterSettle, 2000); // far beyond the 300 ms
        } else if (fault == "garbled head" || fault == "byte lost") {
            for (const Timing::Key key : {Timing::RegisterSettle, Timing::RegisterFirstAnswer, Timing::RegisterPieceQuiet})
                Timing::override(key, -1); // as the program has them
            Timing::override(Timing::K60BlockReplyWait, TestSupport::AvoidedWaitMs);
            r->sim.setFaults(fault == "byte lost" ? Sim::Faults::garbled(100, Sim::Faults::Garble::Lose)
                                                  : Sim::Faults::garbled(tcp ? -2 : 1, Sim::Faults::Garble::Flip, 0x04));
        }
        K60Test::LogCatcher log;
        QElapsedTimer took;
        took.start();
        const QByteArray data = r->call([](LinkDriver &d) {
            QByteArray got;
            return d.readBlock(0x0019, 256, got) ? got : QByteArray("-");
        });
        if (fault == "garbled head" || fault == "byte lost")
            QVERIFY2(took.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(data == "-", !ok);
        if (ok && fault == "refusal in the data") {
            QCOMPARE(data.size(), 512);
            QCOMPARE(K60::doubleAt(data, 16), 20.0 + 2 / 8.0);
        } else if (ok) {
            QCOMPARE(data.size(), 512);
            QCOMPARE(K60::doubleAt(data, 0), 20.0);
            QCOMPARE(K60::doubleAt(data, 8 * 63), 20.0 + 63 / 8.0);
        }
        QCOMPARE(r->sim.requestCount(), requests);
        if (!logged.isEmpty())
            QVERIFY2(log.has(logged), qPrintable(log.all().join('\n')));
    }

    // Noise, an earlier block of the same length and the block's own reply
    // reach the driver in one piece: answers come in order, so the earlier
    // block is passed over and the own one taken.
    void anEarlierBlockBehindNoiseIsPassedOver_data() { K60Test::addLinks(); }
    void anEarlierBlockBehindNoiseIsPassedOver()
    {
        QFETCH(QString, link);
        auto r = rig(link, 1, blockModule);
        r->module->setDouble(0x0019, 1.0);
        QVERIFY(r->open("115200"));
        r->sim.setFaults(Sim::Faults::silence());
        const int requests = r->sim.requestCount();
        LinkDriver *d = r->driver.get();
        Sim::WorkerCall<double> call([d] {
            QByteArray got;
            return d->readBlock(0x0019, 8, got, 1) ? K60::doubleAt(got, 0) : 0.0;
        });
        QVERIFY(r->sim.waitForRequests(requests + 1));
        Comm *comm = r->driver->transportObject();
        TestSupport::TransportHold hold(comm);
        QVERIFY(hold.waitHeld());
        const auto frame = [&](double value) {
            const QByteArray body = QByteArray::fromHex("010310") + K60::doubles({value, value});
            return link == "tcp" ? mbap(body) : rtu(body);
        };
        const QByteArray bytes = QByteArray::fromHex("ff00a5") + frame(-99.0) + frame(1.0);
        r->sim.inject(bytes);
        QVERIFY(QTest::qWaitFor([&] { return TestSupport::unreadAtLink(comm) >= bytes.size(); }, 10000));
        hold.release();
        QCOMPARE(call.result(), 1.0);
    }

    // A Modbus TCP header of the unit's announcing more than any frame of its
    // can hold is no frame: the block right behind it is taken at once, not
    // once the line has been quiet (the settle and the wait pinned far longer).
    void aHeaderLongerThanAnyFrameIsNoFrame()
    {
        auto r = rig("tcp", 1, blockModule);
        r->module->setDouble(0x0019, 1.0);
        QVERIFY(r->open("115200"));
        Timing::override(Timing::K60BlockReplyWait, TestSupport::AvoidedWaitMs);
        Timing::override(Timing::RegisterSettle, TestSupport::AvoidedWaitMs);
        r->sim.setFaults(Sim::Faults::led(QByteArray::fromHex("00000000fff00103")));
        QElapsedTimer t;
        t.start();
        QCOMPARE(r->call([](LinkDriver &d) {
            QByteArray got;
            return d.readBlock(0x0019, 8, got, 1) ? K60::doubleAt(got, 0) : 0.0;
        }),
                 1.0);
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // A block that reached the driver before the request went out (the late
    // answer to an earlier request) is never taken as the reply.
    void lateBlockIsNotTheReply_data() { K60Test::addLinks(); }
    void lateBlockIsNotTheReply()
    {
        QFETCH(QString, link);
        auto r = rig(link, 1, blockModule);
        r->module->setDouble(0x0019, 1.0);
        QVERIFY(r->open("115200"));
        QByteArray old = QByteArray::fromHex("010310") + K60::doubles({-99.0, -99.0});
        const QByteArray late = link == "tcp" ? mbap(old) : rtu(old);
        r->sim.inject(late);
        // The transport reads it; its delivery waits for this thread, which takes no event meanwhile.
        QVERIFY(TestSupport::waitPassedOn(r->driver->transportObject(), quint64(late.size())));
        QCOMPARE(r->call([](LinkDriver &d) {
            QByteArray got;
            return d.readBlock(0x0019, 8, got, 1) ? K60::doubleAt(got, 0) : 0.0;
        }),
                 1.0);
    }

    // The block wait grows with the line: 517 bytes at 2400 baud take about
    // 2.2 s, far longer than the block limit set here, and still arrive.
    void blockWaitScalesWithTheLine()
    {
        Timing::override(Timing::K60BlockReplyWait, 100);
        auto r = rig("pty", 1, blockModule);
        QVERIFY(r->open("2400"));
        r->sim.setFaults(Sim::Faults::paced(2400));
        r->sim.clearRequests();
        QElapsedTimer t;
        t.start();
        QVERIFY(r->call([](LinkDriver &d) {
            QByteArray got;
            return d.readBlock(0x0019, 256, got, 1);
        }));
        QVERIFY2(t.elapsed() >= 2100, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(r->sim.requestCount(), 1);
    }

    // readReply: the module's reply as upper-case hex without CRC or header.
    void readReplyText_data() { K60Test::addLinks(); }
    void readReplyText()
    {
        QFETCH(QString, link);
        auto r = rig(link, 0x0A);
        QVERIFY(r->open());
        QCOMPARE(r->call([](LinkDriver &d) {
            QString reply;
            return d.sendCommand("0a0300160001") && d.readReply(reply) ? reply : QString("-");
        }),
                 QString("0A03021302"));
    }

    // python3-pymodbus as the independent peer: its client reads the
    // simulated module's standard registers, and its framers build the
    // requests the driver sent, byte for byte.
    void pymodbusAgrees_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("pty") << "pty";
        QTest::newRow("tcp") << "tcp";
    }
    void pymodbusAgrees()
    {
        QFETCH(QString, link);
        const bool tcp = link == "tcp";
        auto r = rig(link, 0x05);
        r->module->setDouble(0x0019, 21.25);
        QVERIFY(r->open());
        r->sim.clearRequests();
        QVERIFY(r->call([](LinkDriver &d) {
            QString serial, version;
            QByteArray data;
            return d.readSerialNumber(serial) && d.readVersion(version) && d.readRegisters(0x0019, 4, data)
                   && d.writeRegisters(0x000B, K60::word(3)) && d.writeRegisters(0x0003, K60::mask({0, 1, 2}, 4));
        }));
        const QByteArray sent = r->sim.received();

        const QString client = tcp ? QStringLiteral("ModbusTcpClient('127.0.0.1', port=%1)").arg(r->sim.tcpPort())
                                   : QStringLiteral("ModbusSerialClient(port='%1', baudrate=9600, timeout=2)")
                                         .arg(r->sim.ptyPath());
        r->driver->closeNow();
        const QString script =
            QStringLiteral("from pymodbus.client import ModbusTcpClient, ModbusSerialClient\n"
                           "from pymodbus.framer.rtu_framer import ModbusRtuFramer\n"
                           "from pymodbus.framer.socket_framer import ModbusSocketFramer\n"
                           "from pymodbus.register_read_message import ReadHoldingRegistersRequest\n"
                           "from pymodbus.register_write_message import WriteMultipleRegistersRequest\n"
                           "import struct\n"
                           "framer = %1(None)\n"
                           "frames = b''\n"
                           "for req in [ReadHoldingRegistersRequest(0x11, 5, unit=5),\n"
                           "            ReadHoldingRegistersRequest(0x16, 1, unit=5),\n"
                           "            ReadHoldingRegistersRequest(0x19, 4, unit=5),\n"
                           "            WriteMultipleRegistersRequest(0x0B, [0x0300], unit=5),\n"
                           "            WriteMultipleRegistersRequest(0x03, [0x0700, 0x0000], unit=5)]:\n"
                           "    req.transaction_id = 0\n"
                           "    frames += framer.buildPacket(req)\n"
                           "print(frames.hex())\n"
                           "c = %2\n"
                           "assert c.connect()\n"
                           "s = c.read_holding_registers(0x11, 5, slave=5)\n"
                           "print(b''.join(struct.pack('>H', v) for v in s.registers).decode())\n"
                           "v = c.read_holding_registers(0x19, 4, slave=5)\n"
                           "print(struct.unpack('<d', b''.join(struct.pack('>H', x) for x in v.registers))[0])\n"
                           "c.close()\n")
                .arg(tcp ? QStringLiteral("ModbusSocketFramer") : QStringLiteral("ModbusRtuFramer"), client);
        QProcess py;
        py.start(TestSupport::systemPython(), {"-c", script});
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(py.readAllStandardError()), QString());
        const QStringList lines = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), hexOf(sent));
        QCOMPARE(lines.mid(1), (QStringList{"K60A000123", "21.25"}));
    }
};

DAQ_TEST_CLASS(TstK60Link)
#include "tst_k60link.moc"
