#include "margins.h"
#include "passedon.h"
#include "simkit.h"
#include "testregistry.h"
#include "transporthold.h"

#include "instruments/comm.h"

#include "instruments/instrumenttiming.h"
#include "instruments/registercollection.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

using RegisterFrame::Crc;
using RegisterFrame::Expect;
using RegisterFrame::Found;

// Frames built with the simulator kit's own CRC, not the code under test.
QByteArray rtu(const char *hex, Crc order = Crc::LowFirst)
{
    QByteArray bytes = QByteArray::fromHex(hex);
    const quint16 crc = Sim::crc16(bytes);
    const char low = char(crc & 0xFF), high = char(crc >> 8);
    bytes.append(order == Crc::LowFirst ? low : high);
    bytes.append(order == Crc::LowFirst ? high : low);
    return bytes;
}

QByteArray mbap(const char *hex)
{
    const QByteArray pdu = QByteArray::fromHex(hex);
    QByteArray out = QByteArray::fromHex("00000000");
    out.append(char(pdu.size() >> 8));
    out.append(char(pdu.size() & 0xFF));
    return out + pdu;
}

QString statusName(Found::Status s)
{
    switch (s) {
    case Found::NeedMore: return "NeedMore";
    case Found::Reply: return "Reply";
    case Found::Stale: return "Stale";
    case Found::Foreign: return "Foreign";
    case Found::Refused: return "Refused";
    case Found::Corrupt: return "Corrupt";
    case Found::Unclosed: return "Unclosed";
    case Found::Noise: return "Noise";
    case Found::Incomplete: return "Incomplete";
    case Found::Held: return "Held";
    }
    return "?";
}

// A read of two registers from unit 5.
Expect readOfTwo()
{
    Expect e;
    e.address = 5;
    e.function = 3;
    e.length = 7;
    e.byteCount = true;
    return e;
}

} // namespace

Q_DECLARE_METATYPE(RegisterFrame::Expect)

// Register frames without a link: strict hex fields and the reply scanner.
class TstRegisterFrame : public QObject
{
    Q_OBJECT

private slots:
    void hexFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes"); // "-": refused
        QTest::newRow("request") << "0503001000 02" << "-";
        QTest::newRow("clean") << "050300100002" << "050300100002";
        QTest::newRow("either case") << "0aBc" << "0abc";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("odd digit count") << "123" << "-";
        QTest::newRow("not a digit") << "0g" << "-";
        QTest::newRow("line end") << "0102\r\n" << "-";
        QTest::newRow("prefix") << "0x01" << "-";
    }
    void hexFields()
    {
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        QByteArray got;
        const bool ok = RegisterFrame::parseHex(text, got);
        QCOMPARE(ok, bytes != "-");
        if (ok)
            QCOMPARE(QString::fromLatin1(got.toHex()), bytes);
    }

    void unitAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address"); // -1: refused
        QTest::newRow("01") << "01" << 1;
        QTest::newRow("f7 is the last") << "F7" << 247;
        QTest::newRow("broadcast") << "00" << -1;
        QTest::newRow("reserved") << "f8" << -1;
        QTest::newRow("one digit") << "5" << -1;
        QTest::newRow("three digits") << "123" << -1;
        QTest::newRow("blank") << " 5" << -1;
        QTest::newRow("not hex") << "0g" << -1;
    }
    void unitAddresses()
    {
        QFETCH(QString, text);
        QFETCH(int, address);
        int got = -7;
        QCOMPARE(RegisterFrame::parseUnitAddress(text, got), address >= 0);
        QCOMPARE(got, address >= 0 ? address : -7);
    }

    // The length of the answer a request asks for, as the standard functions answer.
    void replyLengths_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("bytes");
        QTest::newRow("read 2 registers") << "050300100002" << false << 9;
        QTest::newRow("read input registers") << "050400100003" << false << 11;
        QTest::newRow("read 256 registers (a K60 block)") << "010300190100" << false << 517;
        QTest::newRow("write one") << "050600200007" << false << 8;
        QTest::newRow("write several") << "0510003000020400010002" << false << 8;
        QTest::newRow("another function") << "050100100002" << false << -1;
        QTest::newRow("a read of another length") << "0503001000" << false << -1;
        QTest::newRow("Modbus TCP") << "050300100002" << true << -1;
    }
    void replyLengths()
    {
        QFETCH(QString, frame);
        QFETCH(bool, tcp);
        QFETCH(int, bytes);
        QByteArray raw;
        QVERIFY(RegisterFrame::parseHex(frame, raw));
        RegisterFrame::Framing framing;
        framing.tcp = tcp;
        QCOMPARE(RegisterFrame::replyWireBytes(raw, framing), bytes);
    }

    void wireFrames()
    {
        const QByteArray probe = QByteArray::fromHex("000300010001");
        QCOMPARE(RegisterFrame::wireFrame(probe, {Crc::LowFirst, false}).toHex(), QByteArray("000300010001d41b"));
        QCOMPARE(RegisterFrame::wireFrame(probe, {Crc::HighFirst, false}).toHex(), QByteArray("0003000100011bd4"));
        QCOMPARE(RegisterFrame::wireFrame(probe, {Crc::LowFirst, true}).toHex(), QByteArray("000000000006000300010001"));
        QCOMPARE(RegisterFrame::hex16(0x0102) + RegisterFrame::hex16LowFirst(502), QString("0102f601"));
    }

    // Each row: the bytes received, the framing, what the reply must be, and
    // what scanning finds, step by step (a stale frame is dropped and the
    // rest scanned again).
    void scan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("crc");
        QTest::addColumn<RegisterFrame::Expect>("expect");
        QTest::addColumn<QStringList>("steps"); // status:used

        const QByteArray reply = rtu("050304000a0014");
        const Expect read = readOfTwo();
        const int low = int(Crc::LowFirst), high = int(Crc::HighFirst);
        QTest::newRow("read reply") << reply << false << low << read << QStringList{"Reply:9"};
        QTest::newRow("split: the head only") << reply.left(5) << false << low << read << QStringList{"NeedMore:0"};
        QTest::newRow("split: all but the CRC") << reply.left(7) << false << low << read << QStringList{"NeedMore:0"};
        QTest::newRow("CRC high byte first") << rtu("050304000a0014", Crc::HighFirst) << false << high << read
                                             << QStringList{"Reply:9"};
        QTest::newRow("CRC in the other order") << rtu("050304000a0014", Crc::HighFirst) << false << low << read
                                                << QStringList{"Corrupt:9"};
        QByteArray broken = reply;
        broken[8] = char(broken.at(8) ^ 0x01);
        QTest::newRow("wrong CRC") << broken << false << low << read << QStringList{"Corrupt:9"};
        QTest::newRow("refusal") << rtu("058302") << false << low << read << QStringList{"Refused:5"};
        QByteArray badRefusal = rtu("058302");
        badRefusal[4] = char(badRefusal.at(4) ^ 0x01);
        QTest::newRow("refusal whose CRC fails") << badRefusal << false << low << read << QStringList{"Noise:1"};
        // Another unit's frame is the reply misaddressed where it has the
        // reply's shape and its CRC closes; until it is whole it may still
        // become one. Anything else from another address begins no frame of
        // the try's.
        QTest::newRow("another unit") << rtu("060304000a0014") << false << low << read << QStringList{"Foreign:9"};
        QTest::newRow("another unit, not yet whole") << rtu("060304000a0014").left(8) << false << low << read
                                                     << QStringList{"NeedMore:0"};
        QTest::newRow("another unit, its CRC failing")
            << QByteArray(broken).replace(0, 1, "\x06") << false << low << read
                                                       << QStringList{"Noise:1"};
        QTest::newRow("another unit, another length") << rtu("0603020005") << false << low << read
                                                      << QStringList{"Noise:1"};
        QTest::newRow("noise") << QByteArray::fromHex("ff00a5c3d2e1") << false << low << read
                               << QStringList{"Noise:1"};
        // The unit's address, then what is no frame of its: whole, it is no
        // reply spoiled either.
        QTest::newRow("the unit's address, then noise") << QByteArray::fromHex("05ff00a5c3d2e1a5c3") << false << low
                                                        << read << QStringList{"Noise:1"};
        QTest::newRow("late write answer ahead") << rtu("0506000a0001") + reply << false << low << read
                                                 << QStringList{"Stale:8", "Reply:9"};
        QTest::newRow("late read answer ahead") << rtu("05030200ff") + reply << false << low << read
                                                << QStringList{"Stale:7", "Reply:9"};
        QTest::newRow("same length, other function") << rtu("050404000a0014") << false << low << read
                                                      << QStringList{"Stale:9", "NeedMore:0"};
        QTest::newRow("byte count disagrees") << rtu("050306000a0014") << false << low << read
                                              << QStringList{"Stale:9", "NeedMore:0"};
        QTest::newRow("noise after the reply") << reply + QByteArray::fromHex("00ff") << false << low << read
                                               << QStringList{"Reply:9"};
        // Answers come in order: the reply with a whole answer of the unit's
        // behind it is an earlier one; bytes behind it that may still become
        // one hold it (the reply once the line is quiet); bytes that cannot
        // leave it the reply.
        QTest::newRow("an earlier reply, its own behind") << rtu("050304006300c8") + reply << false << low << read
                                                          << QStringList{"Stale:9", "Reply:9"};
        QTest::newRow("the reply, a refusal behind") << reply + rtu("058302") << false << low << read
                                                     << QStringList{"Stale:9", "Refused:5"};
        QTest::newRow("the reply, the unit and 03 behind") << reply + QByteArray::fromHex("0503") << false << low
                                                           << read << QStringList{"Held:9"};
        QTest::newRow("the reply, the unit's head behind") << reply + rtu("050304006300c8").left(6) << false << low
                                                           << read << QStringList{"Held:9"};
        QTest::newRow("the reply, a frame of its kind whose check fails behind")
            << reply + broken << false << low << read << QStringList{"Reply:9"};

        Expect any;
        any.address = 5;
        QTest::newRow("any length") << rtu("0506000a0001") << false << low << any << QStringList{"Reply:8"};
        QTest::newRow("any length: two frames") << rtu("05030200ff") + rtu("0506000a0001") << false << low << any
                                                << QStringList{"Stale:7", "Reply:8"};
        QTest::newRow("any length: the unit and a function behind")
            << rtu("0506000a0001") + QByteArray::fromHex("0506") << false << low << any << QStringList{"Held:8"};
        // No frame is longer than 256 bytes with its CRC: more is no reply,
        // whether a CRC closes it or not.
        const QByteArray longest = "0503fb" + QByteArray("00").repeated(251);
        QTest::newRow("any length: the longest frame") << rtu(longest.constData()) << false << low << any << QStringList{"Reply:256"};
        QTest::newRow("any length: longer than a frame") << rtu((longest + "00").constData()) << false << low << any
                                                         << QStringList{"Noise:1"};
        QTest::newRow("any length: a flood") << QByteArray::fromHex("05") + QByteArray(4096, '\x11') << false << low << any
                                             << QStringList{"Noise:1"};
        // A reply that may come behind either of two function codes (the
        // M320's scan: 06 as triggered, or 03 in the read layout).
        Expect either;
        either.address = 5;
        either.function = 6;
        either.otherFunction = 3;
        QTest::newRow("either function: the first") << rtu("050604000a0014") << false << low << either
                                                    << QStringList{"Reply:9"};
        QTest::newRow("either function: the second") << reply << false << low << either << QStringList{"Reply:9"};
        QTest::newRow("either function: a third") << rtu("050404000a0014") << false << low << either
                                                  << QStringList{"Stale:9", "NeedMore:0"};
        QTest::newRow("either function: refusal of the second") << rtu("058304") << false << low << either
                                                                << QStringList{"Refused:5"};
        QTest::newRow("either function: late answer ahead") << rtu("0506000a0001") + reply << false << low << either
                                                            << QStringList{"Stale:8", "Reply:9"};
        // A reply of any length never repeats its request: on a line that
        // echoes, the request given back is passed over, also ahead of the
        // reply. Not a frame that differs from it in a byte.
        Expect trigger = either;
        trigger.sentRequest = QByteArray::fromHex("0506101a0001");
        QTest::newRow("either function: the request's echo") << rtu("0506101a0001") << false << low << trigger
                                                             << QStringList{"Stale:8", "NeedMore:0"};
        QTest::newRow("either function: the request's echo, the reply behind")
            << rtu("0506101a0001") + rtu("050604000a0014") << false << low << trigger
            << QStringList{"Stale:8", "Reply:9"};
        QTest::newRow("either function: a frame as long as the request") << rtu("0506101a0002") << false << low
                                                                         << trigger << QStringList{"Reply:8"};
        QTest::newRow("tcp: the request's echo") << mbap("0506101a0001") << true << low << trigger
                                                 << QStringList{"Stale:12", "NeedMore:0"};
        // With the length a reply has when all is well: one of that length
        // whose CRC fails is known as soon as it is in; one of another length
        // is still taken when its CRC closes.
        Expect typical = either;
        typical.typicalLength = 7;
        QByteArray spoiled = rtu("050604000a0014");
        spoiled[8] = char(spoiled.at(8) ^ 0x01);
        QTest::newRow("typical length: the reply") << rtu("050604000a0014") << false << low << typical
                                                   << QStringList{"Reply:9"};
        QTest::newRow("typical length: all but the CRC") << spoiled.left(7) << false << low << typical
                                                         << QStringList{"NeedMore:0"};
        QTest::newRow("typical length: its CRC fails") << spoiled << false << low << typical
                                                       << QStringList{"Unclosed:0"};
        QTest::newRow("typical length: another function, no CRC closing")
            << QByteArray::fromHex("05ff04000a0014ffff") << false << low << typical << QStringList{"Noise:1"};
        QTest::newRow("typical length: a longer reply") << rtu("050608000a00140000001e") << false << low << typical
                                                        << QStringList{"Reply:13"};
        QTest::newRow("typical length: a shorter reply") << rtu("0506020005") << false << low << typical
                                                         << QStringList{"Reply:7"};

        Expect probe;
        probe.function = 3;
        probe.length = 5;
        probe.byteCount = true;
        QTest::newRow("probe from any unit") << rtu("0903020900") << false << low << probe << QStringList{"Reply:7"};

        Expect echo;
        echo.address = 5;
        echo.function = 6;
        echo.length = 6;
        echo.echo = QByteArray::fromHex("0506000a0001");
        QTest::newRow("echo") << rtu("0506000a0001") << false << low << echo << QStringList{"Reply:8"};
        QTest::newRow("echo of another value") << rtu("0506000a0002") << false << low << echo
                                               << QStringList{"Stale:8", "NeedMore:0"};

        QTest::newRow("tcp reply") << mbap("050304000a0014") << true << low << read << QStringList{"Reply:13"};
        QTest::newRow("tcp: header only") << mbap("050304000a0014").left(6) << true << low << read
                                          << QStringList{"NeedMore:0"};
        // Modbus TCP has no checksum: the reply spoiled is one whose header
        // names another protocol; of another length, or not the reply's
        // shape, it is no frame of the try's.
        QTest::newRow("tcp: not protocol 0") << QByteArray::fromHex("000000010007050304000a0014") << true << low
                                             << read << QStringList{"Corrupt:13"};
        QTest::newRow("tcp: not protocol 0, another length") << QByteArray::fromHex("0000000100050503020005") << true
                                                             << low << read << QStringList{"Noise:1"};
        QTest::newRow("tcp: not protocol 0, another unit's frame of the reply's length")
            << QByteArray::fromHex("000000010007060304000a0014") << true << low << read << QStringList{"Noise:1"};
        QTest::newRow("tcp: not protocol 0, another function")
            << QByteArray::fromHex("000000010007050404000a0014") << true << low << read << QStringList{"Noise:1"};
        QTest::newRow("tcp: not transaction 0") << QByteArray::fromHex("000100000007050304000a0014") << true << low
                                                << read << QStringList{"Noise:1"};
        QTest::newRow("tcp: noise") << QByteArray::fromHex("ff00a5c3d2e1") << true << low << read
                                    << QStringList{"Noise:1"};
        // A header announcing another length than the reply's may be a late
        // answer still coming, or no header at all.
        QTest::newRow("tcp: a header announcing more than came") << QByteArray::fromHex("000000000080050304000a")
                                                                 << true << low << read << QStringList{"Incomplete:0"};
        QTest::newRow("tcp: the reply's header, not all of it come") << mbap("050304000a0014").left(10) << true << low
                                                                     << read << QStringList{"NeedMore:0"};
        QTest::newRow("tcp refusal") << mbap("058302") << true << low << read << QStringList{"Refused:9"};
        QTest::newRow("tcp refusal of another length") << mbap("05830200") << true << low << read
                                                       << QStringList{"Noise:10"};
        QTest::newRow("tcp late answer ahead") << mbap("0506000a0001") + mbap("050304000a0014") << true << low << read
                                               << QStringList{"Stale:12", "Reply:13"};
        QTest::newRow("tcp: another unit") << mbap("070304000a0014") << true << low << read
                                           << QStringList{"Foreign:13"};
        QTest::newRow("tcp: another unit, another shape") << mbap("06030e000000000007050304006300c800") << true
                                                          << low << read << QStringList{"Noise:23"};
    }
    void scan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tcp);
        QFETCH(int, crc);
        QFETCH(RegisterFrame::Expect, expect);
        QFETCH(QStringList, steps);
        const RegisterFrame::Framing framing{Crc(crc), tcp};
        QStringList got;
        for (;;) {
            const Found f = RegisterFrame::scan(bytes, framing, expect);
            got << statusName(f.status) + ":" + QString::number(f.used);
            if (f.status != Found::Stale)
                break;
            bytes.remove(0, f.used);
        }
        QCOMPARE(got, steps);
    }

    // Behind bytes that are no answer, the stricter look: the reply of its
    // own length; with another of the same kind right behind it, an earlier
    // answer; the reply spoiled or misaddressed, and a refusal, only whole
    // and checked; anything else is no frame of the try's.
    void scanBehind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("found"); // status:used
        const QByteArray reply = rtu("050304000a0014");
        QByteArray spoiled = reply;
        spoiled[8] = char(spoiled.at(8) ^ 0x01);
        QByteArray badRefusal = rtu("058302");
        badRefusal[4] = char(badRefusal.at(4) ^ 0x01);
        QTest::newRow("the reply") << reply << false << "Reply:9";
        QTest::newRow("an earlier reply, its own behind") << rtu("050304006300c8") + reply << false << "Stale:9";
        QTest::newRow("the reply spoiled") << spoiled << false << "Corrupt:9";
        QTest::newRow("another unit's reply") << rtu("060304006300c8") << false << "Foreign:9";
        QTest::newRow("another unit's head") << rtu("060304006300c8").left(5) << false << "NeedMore:0";
        QTest::newRow("another unit, its CRC failing") << QByteArray(spoiled).replace(0, 1, "\x06") << false
                                                       << "Noise:1";
        QTest::newRow("a refusal") << rtu("058302") << false << "Refused:5";
        QTest::newRow("a refusal whose CRC fails") << badRefusal + reply << false << "Noise:1";
        QTest::newRow("the unit and another function") << QByteArray::fromHex("0506") + reply << false << "Noise:1";
        QTest::newRow("another byte count") << rtu("0503020005") << false << "Noise:1";
        QTest::newRow("tcp: the reply") << mbap("050304000a0014") << true << "Reply:13";
        QTest::newRow("tcp: an earlier reply, its own behind") << mbap("050304006300c8") + mbap("050304000a0014")
                                                               << true << "Stale:13";
        QTest::newRow("tcp: another unit's reply") << mbap("060304006300c8") << true << "Foreign:13";
        QTest::newRow("the reply, the unit and 03 behind") << reply + QByteArray::fromHex("0503") << false
                                                           << "Held:9";
        QTest::newRow("the reply, a frame of its kind whose check fails behind") << reply + spoiled << false
                                                                                << "Reply:9";
        QTest::newRow("tcp: the reply, a header of its own behind")
            << mbap("050304000a0014") + mbap("050304006300c8").left(8) << true << "Held:13";
        QTest::newRow("tcp: the reply, a header of another protocol behind")
            << mbap("050304000a0014") + QByteArray::fromHex("0000000100070503") << true << "Reply:13";
    }
    void scanBehind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tcp);
        QFETCH(QString, found);
        const Found f = RegisterFrame::scanBehind(bytes, {Crc::LowFirst, tcp}, readOfTwo());
        QCOMPARE(statusName(f.status) + ":" + QString::number(f.used), found);
    }

    // The request's echo behind bytes that are no answer is passed over as
    // it is at the front (an M320's scan: any length, its typical one known),
    // whether its reply has come behind it or not.
    void echoPastStray_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("found"); // skipped, status:used
        const QByteArray noise = QByteArray::fromHex("ffffff");
        QTest::newRow("noise, the echo") << noise + rtu("0506101a0001") << false << "3 Stale:8";
        QTest::newRow("noise, the echo, the reply") << noise + rtu("0506101a0001") + rtu("050604000a0014") << false
                                                    << "3 Stale:8";
        QTest::newRow("noise, a frame as long that differs") << noise + rtu("0506101a0002") << false
                                                             << "3 NeedMore:0";
        QTest::newRow("tcp: noise, the echo") << noise + mbap("0506101a0001") << true << "3 Stale:12";
    }
    void echoPastStray()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tcp);
        QFETCH(QString, found);
        const RegisterFrame::Framing framing{Crc::LowFirst, tcp};
        Expect trigger;
        trigger.address = 5;
        trigger.function = 6;
        trigger.otherFunction = 3;
        trigger.typicalLength = 7;
        trigger.sentRequest = QByteArray::fromHex("0506101a0001");
        const RegisterFrame::PastStray p = RegisterFrame::pastStray(
            bytes, [&](const QByteArray &b) { return RegisterFrame::scan(b, framing, trigger); },
            [&](const QByteArray &b) { return RegisterFrame::scanBehind(b, framing, trigger); });
        QCOMPARE(QString::number(p.skipped) + " " + statusName(p.found.status) + ":" + QString::number(p.found.used),
                 found);
    }

    // Past what is no frame of the try's, from each byte: the first position
    // that is anything else, and how many bytes came before it.
    void pastStray_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("found"); // skipped, status:used
        const QByteArray reply = rtu("050304000a0014");
        QTest::newRow("nothing") << QByteArray() << "0 NeedMore:0";
        QTest::newRow("the reply") << reply << "0 Reply:9";
        QTest::newRow("noise, the reply") << QByteArray::fromHex("ff00a5") + reply << "3 Reply:9";
        QTest::newRow("noise, another unit's head") << QByteArray::fromHex("ff00") + rtu("060304006300c8").left(4)
                                                   << "2 NeedMore:0";
        QTest::newRow("noise alone") << QByteArray::fromHex("ff00a5") << "2 NeedMore:0";
        QTest::newRow("a flood of the unit's address, the reply") << QByteArray(5000, '\x05') + reply
                                                                  << "5000 Reply:9";
    }
    void pastStray()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, found);
        const RegisterFrame::Framing framing{Crc::LowFirst, false};
        const Expect read = readOfTwo();
        const RegisterFrame::PastStray p = RegisterFrame::pastStray(
            bytes, [&](const QByteArray &b) { return RegisterFrame::scan(b, framing, read); },
            [&](const QByteArray &b) { return RegisterFrame::scanBehind(b, framing, read); });
        QCOMPARE(QString::number(p.skipped) + " " + statusName(p.found.status) + ":" + QString::number(p.found.used),
                 found);
    }

    // The frames that began before a request, found in the bytes kept from
    // before it and the first bytes after it: each complete one counts and
    // goes whole, also where its rest came after the request; a position no
    // frame can begin at goes by one byte; one that may still be completing
    // waits for more bytes after the request. Nothing after the request is
    // taken but the rest of a frame begun before it.
    void earlierFrames_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<RegisterFrame::Expect>("expect");
        QTest::addColumn<QString>("found"); // frames, before used, after used, "pending" or "done"

        const QByteArray reply = rtu("050304000a0014");
        const QByteArray noise = QByteArray::fromHex("ff00a5");
        const Expect read = readOfTwo();
        QTest::newRow("nothing before") << QByteArray() << reply << false << read << "0 0 0 done";
        QTest::newRow("noise before") << noise << reply << false << read << "0 3 0 done";
        QTest::newRow("a reply before") << noise + reply << reply << false << read << "1 12 0 done";
        QTest::newRow("two replies before") << reply + noise + reply << reply << false << read << "2 21 0 done";
        QTest::newRow("a reply across the request") << reply.left(5) << reply.mid(5) + reply << false << read
                                                    << "1 5 4 done";
        QTest::newRow("a reply across the request, its rest not yet in") << reply.left(5) << reply.mid(5, 2) << false
                                                                         << read << "0 0 0 pending";
        QTest::newRow("a reply across the request after noise") << noise + reply.left(2) << reply.mid(2) << false
                                                                << read << "1 5 7 done";
        // The reply's own head, where nothing came of it before the request.
        QTest::newRow("a head that came to nothing") << reply.left(2) << reply << false << read << "0 2 0 done";
        QTest::newRow("a refusal across the request") << rtu("058302").left(2) << rtu("058302").mid(2) + reply
                                                      << false << read << "1 2 3 done";
        QTest::newRow("a late answer of another shape") << rtu("0506000a0001") << reply << false << read
                                                        << "1 8 0 done";
        QTest::newRow("another unit's frame") << rtu("060304000a0014") << reply << false << read << "0 9 0 done";
        QByteArray broken = reply;
        broken[8] = char(broken.at(8) ^ 0x01);
        QTest::newRow("a frame whose CRC fails") << broken << reply << false << read << "0 9 0 done";
        QTest::newRow("the unit's address over and over") << QByteArray(1024, '\x05') << reply << false << read
                                                           << "0 1024 0 done";
        QTest::newRow("tcp: a reply across the request")
            << mbap("050304000a0014").left(8) << mbap("050304000a0014").mid(8) + mbap("050304000a0014") << true << read
            << "1 8 5 done";
        QTest::newRow("tcp: zeros") << QByteArray(600, '\0') << mbap("050304000a0014") << true << read
                                    << "0 600 0 done";
        // What may begin a frame just before the request, where a whole frame
        // of its own begins right after it: a header in a frame's data, an
        // unclosed frame of any length.
        QTest::newRow("tcp: a header in the data, then a frame of its own")
            << QByteArray::fromHex("00000000003540") << mbap("050304000a0014") << true << read << "0 7 0 done";
        QTest::newRow("tcp: a header in the data, then more data")
            << QByteArray::fromHex("00000000003540") << QByteArray::fromHex("00000000") << true << read
            << "0 0 0 pending";
        Expect any;
        any.address = 5;
        QTest::newRow("any length: an unclosed frame, then a frame of its own")
            << broken << rtu("0506000a0001") << false << any << "0 9 0 done";
        // A frame of the typical length whose CRC fails, across the request:
        // no frame begins there, whatever comes after it. (The reply's
        // function known, as a scan's is: the bytes inside it begin no frame
        // of another unit either.)
        Expect typical = any;
        typical.function = 3;
        typical.typicalLength = 7;
        QTest::newRow("typical length: a frame whose CRC fails, across the request")
            << broken.left(5) << broken.mid(5) + QByteArray::fromHex("01") << false << typical << "0 5 0 done";
    }
    void earlierFrames()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, tcp);
        QFETCH(RegisterFrame::Expect, expect);
        QFETCH(QString, found);
        const RegisterFrame::Framing framing{Crc::LowFirst, tcp};
        const auto scanAt = [&](const QByteArray &b) { return RegisterFrame::scan(b, framing, expect); };
        const RegisterFrame::Earlier e =
            RegisterFrame::earlierFrames(before, after, scanAt, RegisterFrame::LongestWireFrame);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(e.frames.size())
                     .arg(e.beforeUsed)
                     .arg(e.afterUsed)
                     .arg(e.pending ? "pending" : "done"),
                 found);
    }
};

namespace {

// A register driver made of the base alone: the K60-like probe (two data bytes).
class RegisterDriver : public RegisterCollection
{
public:
    explicit RegisterDriver(Crc crc)
        : RegisterCollection(ModelDescription{}, RegisterLink{crc, 2, Timing::RegisterReplyWait, Timing::CommOpenStateWait})
    {
    }
    bool readSerialNumber(QString &) override { return false; }

    using RegisterCollection::moduleAddress;
    using RegisterCollection::transact;
    bool tcpFraming = false;

    // The request on the wire with the length of its answer, then a wait
    // whose reader holds what came as no reply yet (Settling) until `bytes`
    // bytes are in: what ends it before its wait is a quiet line alone.
    bool settleUntil(const QString &requestHex, int bytes, qint64 waitMs)
    {
        QByteArray request;
        if (!RegisterFrame::parseHex(requestHex, request) || !sendFrame(request))
            return false;
        const auto reader = [bytes](QByteArray &buffer) {
            if (buffer.size() < bytes)
                return buffer.isEmpty() ? Scan::Pending : Scan::Settling;
            buffer.remove(0, bytes);
            return Scan::Complete;
        };
        return waitForReply(reader, QDeadlineTimer(waitMs), {}, {}, Timing::ms(Timing::RegisterSettle))
               == Reply::Complete;
    }

protected:
    bool learnAddress() override
    {
        framing.tcp = tcpFraming;
        return RegisterCollection::learnAddress();
    }
};

using Shape = RegisterCollection::ReplyShape;

// The kit's Modbus instrument, busy for a while: it answers the next `busy`
// requests with exception 06 (server busy).
class BusyModule : public Sim::ModbusInstrument
{
public:
    using Sim::ModbusInstrument::ModbusInstrument;
    std::atomic<int> busy{0};

    QByteArray handle(const QByteArray &pdu) override
    {
        if (busy.load() > 0 && !pdu.isEmpty()) {
            --busy;
            return exception(quint8(pdu.at(0)), 6);
        }
        return Sim::ModbusInstrument::handle(pdu);
    }
};

} // namespace

// The register link against the kit's Modbus instrument (unit 5).
class TstRegisterLink : public QObject
{
    Q_OBJECT

    std::shared_ptr<BusyModule> module;
    std::unique_ptr<Sim::Simulator> sim;
    std::unique_ptr<RegisterDriver> driver;

    void makeModule(Crc crc, bool tcpFraming)
    {
        module = std::make_shared<BusyModule>(
            5, crc == Crc::LowFirst ? Sim::ModbusInstrument::CrcOrder::LowFirst : Sim::ModbusInstrument::CrcOrder::HighFirst,
            tcpFraming ? Sim::ModbusInstrument::Framing::Tcp : Sim::ModbusInstrument::Framing::Rtu);
        module->registers().set(0x0001, 0x0500); // the address, low byte first
        for (int r = 0; r < 100; ++r)
            module->registers().set(quint16(0x10 + r), quint16(10 * (r + 1)));
        sim = std::make_unique<Sim::Simulator>(module);
        driver = std::make_unique<RegisterDriver>(crc);
        driver->tcpFraming = tcpFraming;
    }

    bool openPty(const QString &baud = QStringLiteral("9600"))
    {
        const QString port = sim->startPty();
        return Sim::onWorker([&] { return driver->open(QStringLiteral("串口"), port, baud); });
    }
    bool openTcp()
    {
        const quint16 port = sim->startTcp();
        return Sim::onWorker([&] { return driver->open(QStringLiteral("网络"), "127.0.0.1", QString::number(port)); });
    }
    QString exchange(const QString &request, const Shape &shape, int tries = 1)
    {
        return Sim::onWorker([&] {
            QByteArray reply;
            return driver->transact(request, shape, reply, tries) ? QString::fromLatin1(reply.toHex()) : QString("-");
        });
    }

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
        // A reply wait that a busy machine's stall does not reach; the probe at
        // open keeps its production length.
        Timing::override(Timing::RegisterReplyWait, 1000);
    }
    void cleanup()
    {
        if (driver)
            driver->closeNow();
        driver.reset();
        sim.reset();
        module.reset();
    }

    void exchanges_data()
    {
        QTest::addColumn<int>("crc");
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<bool>("overTcp");
        QTest::newRow("RTU, CRC low first, pty") << int(Crc::LowFirst) << false << false;
        QTest::newRow("RTU, CRC high first, TCP") << int(Crc::HighFirst) << false << true;
        QTest::newRow("Modbus TCP") << int(Crc::LowFirst) << true << true;
    }
    // The address learnt at open; a read, a single and a multiple write, each
    // judged on its reply.
    void exchanges()
    {
        QFETCH(int, crc);
        QFETCH(bool, tcpFraming);
        QFETCH(bool, overTcp);
        makeModule(Crc(crc), tcpFraming);
        QVERIFY(overTcp ? openTcp() : openPty());
        QCOMPARE(driver->moduleAddress, QString("05"));
        QCOMPARE(exchange("0503001000 02", Shape::read(4)), QString("-")); // not clean hex: nothing sent
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000a0014"));
        QCOMPARE(exchange("050600200007", Shape::echo(6), 3), QString("050600200007"));
        QCOMPARE(module->registers().get(0x20), quint16(7));
        QCOMPARE(exchange("0510003000020400010002", Shape::echo(6), 3), QString("051000300002"));
        QCOMPARE(module->registers().get(0x31), quint16(2));
        QCOMPARE(sim->requestCount(), 4); // the probe and three exchanges
    }

    // Every open learns the address again: a module that was given another one
    // is found under it.
    void reopenAfterAddressChange()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty());
        QCOMPARE(driver->moduleAddress, QString("05"));
        QVERIFY(driver->closeNow());
        module->setAddress(9);
        module->registers().set(0x0001, 0x0900);
        QVERIFY(Sim::onWorker([&] { return driver->open(QStringLiteral("串口"), sim->ptyPath(), "9600"); }));
        QCOMPARE(driver->moduleAddress, QString("09"));
        QCOMPARE(exchange("090300100001", Shape::read(2)), QString("090302000a"));
    }

    // No answer to the probe, or no unit address in it: the open fails and
    // the link is closed.
    void openWithoutAddressFails()
    {
        makeModule(Crc::LowFirst, false);
        module->registers().set(0x0001, 0x0000); // unit 0 is no address
        QVERIFY(!openPty());
        QVERIFY(driver->moduleAddress.isEmpty());
        QTRY_VERIFY(!driver->isOpen());

        sim->setFaults(Sim::Faults::silence());
        Timing::override(Timing::RegisterProbeWait, 150); // the probe runs out
        QVERIFY(!Sim::onWorker([&] { return driver->open(QStringLiteral("串口"), sim->ptyPath(), "9600"); }));
        QTRY_VERIFY(!driver->isOpen());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<Sim::Faults>("faults");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("requests");
        Sim::Faults twoIgnored;
        twoIgnored.ignoreNext = 2;
        QTest::newRow("unanswered twice, third try answered")
            << "050600200007" << twoIgnored << 3 << "050600200007" << 3;
        QTest::newRow("unanswered every time") << "050600200007" << Sim::Faults::silence() << 3 << "-" << 3;
        QTest::newRow("wrong CRC every time") << "050300100002" << Sim::Faults::badCrc() << 2 << "-" << 2;
        QTest::newRow("refused every time: each try sent") << "050300f00001" << Sim::Faults() << 3 << "-" << 3;
        QTest::newRow("reply in pieces") << "050300100002" << Sim::Faults::chunked({1}, 5) << 1 << "050304000a0014"
                                         << 1;
    }
    void failures()
    {
        QFETCH(QString, request);
        QFETCH(Sim::Faults, faults);
        QFETCH(int, tries);
        QFETCH(QString, reply);
        QFETCH(int, requests);
        makeModule(Crc::LowFirst, false);
        module->registers().restrictTo(0x0001, 0x60);
        QVERIFY(openPty());
        sim->clearRequests();
        sim->setFaults(faults);
        if (faults.silent)
            Timing::override(Timing::RegisterReplyWait, 150); // each try runs out
        // A reply in pieces is no answer spoiled while the gaps stay far
        // shorter than the settle time, a loaded machine's stall too.
        if (faults.chunkGapMs > 0)
            Timing::override(Timing::RegisterSettle, 5000);
        const Shape shape = request.mid(2, 2) == "03" ? Shape::read(4) : Shape::echo(6);
        QCOMPARE(exchange(request, shape, tries), reply);
        QCOMPARE(sim->requestCount(), requests);
    }

    // The answer spoiled or misaddressed (a spoiled reply, one under another
    // unit's address) costs the exchange one more try and the settle time,
    // never a try's wait (pinned far longer), also after a try whose wait ran
    // out; the next exchange at once gets its own reply. Over Modbus TCP a
    // spoiled frame is one whose header names another protocol.
    void aSpoiledAnswerCostsOnlyTheSettle_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reply");
        for (const bool tcp : {false, true}) {
            const QString framing = tcp ? "Modbus TCP: " : "RTU: ";
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(framing + what)) << tcp << QString::fromLatin1(what);
            };
            row("a spoiled reply") << "050304000a0014";
            row("a reply under another unit's address") << "050304000a0014";
            row("a spoiled reply after a time-out") << "050304000a0014";
            row("every reply spoiled") << "-";
        }
    }
    void aSpoiledAnswerCostsOnlyTheSettle()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(QString, what);
        QFETCH(QString, reply);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(openTcp());
        if (what.endsWith("after a time-out")) {
            Timing::override(Timing::RegisterReplyWait, 150);
            sim->setFaults(Sim::Faults::silence());
            QCOMPARE(exchange("050300100002", Shape::read(4)), QString("-"));
        }
        sim->clearRequests();
        Sim::Faults faults;
        if (what.startsWith("a spoiled reply"))
            faults.spoilNext = 1;
        else if (what == "every reply spoiled")
            faults.badChecksum = true;
        else
            faults = Sim::Faults::led(tcpFraming ? mbap("060304000a0014") : rtu("060304000a0014"));
        faults.ignoreNext = faults.lead.isEmpty() ? 0 : 1; // the led frame is the only answer
        sim->setFaults(faults);
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        QElapsedTimer t;
        t.start();
        QCOMPARE(exchange("050300100002", Shape::read(4), 2), reply);
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(sim->requestCount(), 2);
        sim->setFaults(Sim::Faults());
        module->registers().set(0x10, 11);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000b0014"));
    }

    // A reply spoiled on the line anywhere (a bit flipped in any byte, its
    // first bytes too, a byte lost or doubled) is its try's answer, known by
    // when and how much came: it costs the exchange one more try, never a
    // try's wait (pinned far longer), and the next exchange at once gets its
    // own reply. Modbus TCP carries no check of its data: a bit flipped there
    // is not seen, so its rows flip the header, the unit, the function and
    // the byte count.
    // What the retry waits for: on a link that has timed no reply of the
    // kind, the first answer time; over a network link, where the frame on
    // hand may still be a reply whose last piece a gateway holds (over RTU
    // every spoiled frame of the reply's length may), the piece quiet. Once
    // a clean read has timed the kind, a serial link, and a Modbus TCP frame
    // whose header tells it whole, wait only the settle time: those rows pin
    // the first answer time and the piece quiet far longer, so a try that
    // waited for either would run out of "at once".
    void aReplySpoiledAnywhereCostsOneRetry_data()
    {
        using Garble = Sim::Faults::Garble;
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<bool>("pty");
        QTest::addColumn<bool>("timed"); // a clean read first; then only the settle time
        QTest::addColumn<Sim::Faults>("faults");
        QTest::addColumn<int>("requests");
        const auto rtuRows = [](const QString &prefix, bool pty, bool timed) {
            const auto row = [&](const QString &what, const Sim::Faults &f, int requests) {
                QTest::newRow(qPrintable(prefix + what)) << false << pty << timed << f << requests;
            };
            for (int at = 0; at < 9; ++at) // address, function, byte count, 4 data bytes, CRC
                row(QStringLiteral("a bit flipped in byte %1").arg(at), Sim::Faults::garbled(at), 2);
            row("the function's top bit flipped (a refusal's code, unchecked)",
                Sim::Faults::garbled(1, Garble::Flip, 0x80), 2);
            for (const int at : {0, 1, 4})
                row(QStringLiteral("byte %1 lost").arg(at), Sim::Faults::garbled(at, Garble::Lose), 2);
            row("byte 1 doubled", Sim::Faults::garbled(1, Garble::Double), 2);
            row("byte 4 doubled", Sim::Faults::garbled(4, Garble::Double), 2);
            // The address twice: a stray byte, then the reply whole.
            row("the address doubled", Sim::Faults::garbled(0, Garble::Double), 1);
        };
        const auto tcpRows = [](const QString &prefix, bool timed) {
            const auto row = [&](const QString &what, const Sim::Faults &f) {
                QTest::newRow(qPrintable(prefix + what)) << true << false << timed << f << 2;
            };
            for (int at = -6; at < 3; ++at) // MBAP header, unit, function, byte count
                row(QStringLiteral("a bit flipped in byte %1").arg(at + 6), Sim::Faults::garbled(at));
            row("the length announcing more", Sim::Faults::garbled(-1, Garble::Flip, 0x08));
            row("the length announcing less", Sim::Faults::garbled(-1, Garble::Flip, 0x02));
            // A byte lost leaves a frame that may yet complete: it waits for a
            // late piece.
            if (!timed)
                for (const int at : {0, 1, 4})
                    row(QStringLiteral("byte %1 lost").arg(at), Sim::Faults::garbled(at, Garble::Lose));
            row("byte 1 doubled", Sim::Faults::garbled(1, Garble::Double));
        };
        rtuRows("RTU: ", false, false);
        tcpRows("Modbus TCP: ", false);
        rtuRows("timed, RTU on a pty: ", true, true);
        tcpRows("timed, Modbus TCP: ", true);
    }
    void aReplySpoiledAnywhereCostsOneRetry()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(bool, pty);
        QFETCH(bool, timed);
        QFETCH(Sim::Faults, faults);
        QFETCH(int, requests);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(pty ? openPty() : openTcp());
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        if (timed) {
            QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000a0014"));
            Timing::override(Timing::RegisterFirstAnswer, 2 * TestSupport::AtOnceMs);
            Timing::override(Timing::RegisterPieceQuiet, 2 * TestSupport::AtOnceMs);
        }
        sim->clearRequests();
        sim->setFaults(faults);
        QElapsedTimer t;
        t.start();
        QCOMPARE(exchange("050300100002", Shape::read(4), 2), QString("050304000a0014"));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(sim->requestCount(), requests);
        module->registers().set(0x10, 11);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000b0014"));
    }

    // Bytes that are no answer (noise, a frame that never closes, a Modbus
    // TCP header announcing more than comes) never end a try: one whose reply
    // never comes runs its wait, as a silent module's does, and costs no
    // later exchange its reply.
    void noiseWhoseReplyNeverComesCostsTheWait_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<QByteArray>("lead");
        QTest::newRow("RTU: noise") << false << QByteArray::fromHex("ff00a5c3d2e1");
        QTest::newRow("RTU: the unit's head") << false << QByteArray::fromHex("050304");
        QTest::newRow("Modbus TCP: noise") << true << QByteArray::fromHex("ff00a5c3d2e1");
        QTest::newRow("Modbus TCP: a header announcing more") << true << QByteArray::fromHex("0000000000800503");
    }
    void noiseWhoseReplyNeverComesCostsTheWait()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(QByteArray, lead);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterReplyWait, 1500); // far beyond the settle time
        Sim::Faults faults = Sim::Faults::led(lead);
        faults.ignoreNext = 1;
        sim->setFaults(faults);
        sim->clearRequests();
        QElapsedTimer t;
        t.start();
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("-"));
        QVERIFY2(t.elapsed() >= 1500, qPrintable(QString::number(t.elapsed())));
        module->registers().set(0x10, 11);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000b0014"));
        module->registers().set(0x10, 12);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000c0014"));
        QCOMPARE(sim->requestCount(), 3);
    }

    // A module that answers every request a while after it, here with
    // noise right after the first request: that request's reply
    // (however late within its wait, and whether its read asks once or three
    // times) is its own, and the reads that follow at once, of other
    // registers, each get their own. Every reply tells by its values which
    // registers it holds.
    void aSlowReplyBehindNoiseIsItsTrysOwn_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<bool>("pty");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QByteArray>("noise");
        // Over Modbus TCP bytes enough for a header, which the two do not make.
        const QByteArray rtuNoise = QByteArray::fromHex("ff00"), tcpNoise = QByteArray::fromHex("ff00a5c3d2e1");
        for (const int tries : {1, 3}) {
            for (const int delay : {50, 150, 300})
                QTest::newRow(qPrintable(QStringLiteral("RTU over TCP, %1 ms, %2 tries").arg(delay).arg(tries)))
                    << false << false << delay << tries << rtuNoise;
            for (const int delay : {150, 300})
                QTest::newRow(qPrintable(QStringLiteral("Modbus TCP, %1 ms, %2 tries").arg(delay).arg(tries)))
                    << true << false << delay << tries << tcpNoise;
            QTest::newRow(qPrintable(QStringLiteral("pty at 9600 baud, 200 ms, %1 tries").arg(tries)))
                << false << true << 200 << tries << rtuNoise;
        }
        // Noise two bytes shorter or longer than the reply on the wire (9
        // bytes, 13 over Modbus TCP) is no answer spoiled.
        for (const int size : {7, 11})
            QTest::newRow(qPrintable(QStringLiteral("RTU over TCP, 300 ms, %1 bytes of noise").arg(size)))
                << false << false << 300 << 3 << QByteArray(size, '\xff');
        for (const int size : {11, 15})
            QTest::newRow(qPrintable(QStringLiteral("Modbus TCP, 300 ms, %1 bytes of noise").arg(size)))
                << true << false << 300 << 3 << QByteArray(size, '\xff');
    }
    void aSlowReplyBehindNoiseIsItsTrysOwn()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(bool, pty);
        QFETCH(int, delayMs);
        QFETCH(int, tries);
        QFETCH(QByteArray, noise);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(pty ? openPty() : openTcp());
        Sim::Faults faults = Sim::Faults::led(noise);
        faults.replyDelayMs = delayMs;
        sim->setFaults(faults);
        const auto read = [&](int first) {
            const QString request = QStringLiteral("0503%1").arg(first, 4, 16, QLatin1Char('0')) + "0002";
            return exchange(request, Shape::read(4), tries);
        };
        // Registers 0x10 + r hold 10 (r + 1).
        QStringList got{read(0x10), read(0x20), read(0x30)};
        QCOMPARE(got, QStringList({"050304000a0014", "05030400aa00b4", "050304014a0154"}));
    }

    // The waits that judge an answer as the program has them: the settle
    // time, the first answer time and a network link's quiet for a late last
    // piece; the reply wait far beyond every delay of the rows and a stall.
    static void answerWaitsAsInTheProgram()
    {
        for (const Timing::Key key : {Timing::RegisterSettle, Timing::RegisterFirstAnswer, Timing::RegisterPieceQuiet})
            Timing::override(key, -1);
        Timing::override(Timing::RegisterReplyWait, 10000);
    }
    // A read of two registers from `first` on, and the reply it must get
    // (register 0x10 + r holds 10 (r + 1)).
    QString readTwo(int first, int tries = 1)
    {
        return exchange(QStringLiteral("0503%1").arg(first, 4, 16, QLatin1Char('0')) + "0002", Shape::read(4), tries);
    }
    static QString replyOfTwo(int first)
    {
        const int r = first - 0x10;
        return QStringLiteral("050304%1%2").arg(10 * (r + 1), 4, 16, QLatin1Char('0')).arg(10 * (r + 2), 4, 16, QLatin1Char('0'));
    }

    // Bytes right after a request that look like its answer by how many
    // they are (noise as long as the reply on the wire, a byte more or less;
    // the request's own echo, as an adapter that hears its own line gives
    // it; a whole late answer of another shape), then the module's own reply
    // later than the settle time: the try takes its own reply, and reads back
    // to back each get their own. A try takes bytes for its answer spoiled
    // only once its module could have answered: before the link has timed a
    // reply of that kind, 300 ms after the request and more; then within the
    // module's answer time as measured (reads first at the module's pace,
    // `timed`): the longest of its last few replies, not the last one alone.
    // What a link timed is forgotten when the link is opened again (here
    // after a read at once: then the module is slow). Over RTU a whole frame
    // whose check closes is no answer spoiled at all, nor are several: behind
    // the echo or a late answer, or both as a paced line hands them on, the
    // reply is taken however late (the module timed at once, then answering
    // in 300 ms).
    void aReplyBehindBytesAsLongAsIt_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<bool>("pty");
        QTest::addColumn<QList<int>>("timed"); // the delays of reads first
        QTest::addColumn<bool>("reopen");      // the link opened again after them
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QByteArray>("lead");
        const QList<int> first, atOnce{0};
        for (const bool tcp : {false, true}) {
            const QString framing = tcp ? "Modbus TCP: " : "RTU over TCP: ";
            const int wire = tcp ? 13 : 9;
            for (const int more : {-1, 0, 1})
                QTest::newRow(qPrintable(framing + QStringLiteral("%1 bytes of noise, 150 ms, first reads").arg(wire + more)))
                    << tcp << false << first << false << 150 << 3 << QByteArray(wire + more, '\xff');
            QTest::newRow(qPrintable(framing + QStringLiteral("%1 bytes of noise, 300 ms, first reads, 1 try").arg(wire)))
                << tcp << false << first << false << 300 << 1 << QByteArray(wire, '\xff');
            for (const int tries : {1, 3})
                QTest::newRow(qPrintable(framing + QStringLiteral("%1 bytes of noise, 450 ms, timed, %2 tries").arg(wire).arg(tries)))
                    << tcp << false << QList<int>{450} << false << 450 << tries << QByteArray(wire, '\xff');
            QTest::newRow(qPrintable(framing + QStringLiteral("%1 bytes of noise, timed at 400 ms and at once, then 400 ms").arg(wire)))
                << tcp << false << QList<int>{400, 0} << false << 400 << 1 << QByteArray(wire, '\xff');
        }
        QTest::newRow("pty: 9 bytes of noise, timed at once, reopened, then 200 ms")
            << false << true << atOnce << true << 200 << 1 << QByteArray(9, '\xff');
        const QByteArray echo = rtu("050300100002"), late = rtu("050404006300c8");
        QTest::newRow("RTU over TCP: the echo, 150 ms, first reads, 1 try") << false << false << first << false << 150 << 1 << echo;
        QTest::newRow("RTU over TCP: the echo, 300 ms, first reads, 3 tries") << false << false << first << false << 300 << 3 << echo;
        QTest::newRow("RTU over TCP: the echo, timed at once, then 300 ms") << false << false << atOnce << false << 300 << 1 << echo;
        QTest::newRow("pty at 9600 baud: the echo, 200 ms, first reads") << false << true << first << false << 200 << 1 << echo;
        QTest::newRow("pty at 9600 baud: the echo, timed at once, then 300 ms") << false << true << atOnce << false << 300 << 1 << echo;
        QTest::newRow("RTU over TCP: a late answer of function 04, timed at once, then 300 ms")
            << false << false << atOnce << false << 300 << 3 << late;
        QTest::newRow("pty at 9600 baud: the echo and a late answer, timed at once, then 300 ms")
            << false << true << atOnce << false << 300 << 1 << echo + late;
    }
    void aReplyBehindBytesAsLongAsIt()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(bool, pty);
        QFETCH(QList<int>, timed);
        QFETCH(bool, reopen);
        QFETCH(int, delayMs);
        QFETCH(int, tries);
        QFETCH(QByteArray, lead);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(pty ? openPty() : openTcp());
        answerWaitsAsInTheProgram();
        QStringList got, wanted;
        for (const int ms : timed) {
            sim->setFaults(Sim::Faults::late(ms));
            got << readTwo(0x40, tries);
            wanted << replyOfTwo(0x40);
        }
        if (reopen) { // on a pty: the line made anew
            QVERIFY(pty);
            QVERIFY(driver->closeNow());
            sim->setFaults(Sim::Faults());
            QVERIFY(openPty());
        }
        Sim::Faults faults = Sim::Faults::led(lead);
        faults.replyDelayMs = delayMs;
        faults.baudRate = pty ? 9600 : 0;
        sim->setFaults(faults);
        for (const int first : {0x10, 0x20, 0x30}) {
            got << readTwo(first, tries);
            wanted << replyOfTwo(first);
        }
        QCOMPARE(got, wanted);
    }

    // Over a network link a gateway may hand a reply on in pieces, its last
    // piece up to 300 ms after the rest (a packing length with a long
    // forwarding timer): the reply is read with its one request, and the
    // link opens through such a gateway (the probe's reply held back too);
    // also where the link has timed its replies coming whole at once. The
    // quiet a late piece gets counts from the piece before it, however late
    // the module began its reply. A gateway that holds every reply (the
    // probe's whole, here 700 ms) gives a kind of request not yet timed the
    // time the link has timed for another.
    void aReplyWhoseLastPieceComesLate_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<int>("registers");
        QTest::addColumn<Sim::Faults>("faults");
        QTest::addColumn<Sim::Faults>("probe"); // the probe's reply at open
        QTest::addColumn<bool>("timed");        // a read whole at once first
        for (const bool tcp : {false, true}) {
            const QString framing = tcp ? "Modbus TCP: " : "RTU over TCP: ";
            const int wire = tcp ? 13 : 9, probeWire = tcp ? 11 : 7; // the probe reads one register
            for (const int gap : {120, 200, 300})
                QTest::newRow(qPrintable(framing + QStringLiteral("the last byte %1 ms late").arg(gap)))
                    << tcp << 2 << Sim::Faults::splitAt(wire - 1, gap) << Sim::Faults() << false;
            QTest::newRow(qPrintable(framing + "the probe's and every reply's last byte 300 ms late"))
                << tcp << 2 << Sim::Faults::splitAt(wire - 1, 300) << Sim::Faults::splitAt(probeWire - 1, 300) << false;
            QTest::newRow(qPrintable(framing + "timed whole at once, then the last byte 300 ms late"))
                << tcp << 2 << Sim::Faults::splitAt(wire - 1, 300) << Sim::Faults() << true;
            Sim::Faults slow = Sim::Faults::splitAt(wire - 1, 200);
            slow.replyDelayMs = 300;
            QTest::newRow(qPrintable(framing + "a module at 300 ms, the last byte 200 ms later"))
                << tcp << 2 << slow << Sim::Faults() << false;
            QTest::newRow(qPrintable(framing + "the probe's reply whole 700 ms late, every reply's last byte"))
                << tcp << 2 << Sim::Faults::splitAt(wire - 1, 700) << Sim::Faults::late(700) << false;
        }
        QTest::newRow("RTU over TCP: 8-byte pieces 150 ms apart, 2 registers")
            << false << 2 << Sim::Faults::chunked({8}, 150) << Sim::Faults() << false;
        QTest::newRow("RTU over TCP: 64-byte pieces 150 ms apart, 30 registers")
            << false << 30 << Sim::Faults::chunked({64}, 150) << Sim::Faults() << false;
    }
    void aReplyWhoseLastPieceComesLate()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(int, registers);
        QFETCH(Sim::Faults, faults);
        QFETCH(Sim::Faults, probe);
        QFETCH(bool, timed);
        makeModule(Crc::LowFirst, tcpFraming);
        answerWaitsAsInTheProgram();
        sim->setFaults(probe);
        QVERIFY(openTcp());
        sim->clearRequests();
        const auto read = [&] {
            return exchange(QStringLiteral("05030010%1").arg(registers, 4, 16, QLatin1Char('0')), Shape::read(2 * registers));
        };
        const auto wanted = [&] {
            QString hex = QStringLiteral("0503%1").arg(2 * registers, 2, 16, QLatin1Char('0'));
            for (int r = 0; r < registers; ++r)
                hex += QStringLiteral("%1").arg(module->registers().get(quint16(0x10 + r)), 4, 16, QLatin1Char('0'));
            return hex;
        };
        if (timed) {
            sim->setFaults(Sim::Faults());
            QCOMPARE(read(), wanted());
        }
        sim->setFaults(faults);
        QCOMPARE(read(), wanted());
        module->registers().set(0x10, 11);
        QCOMPARE(read(), wanted());
        QCOMPARE(sim->requestCount(), timed ? 3 : 2);
    }

    // A try whose wait ran out leaves its reply late; the rest of it that
    // comes after the next request belongs to an earlier answer, none of that
    // request's, however many bytes it and noise behind it make (here as many
    // as a reply, from a module timed at once, on a serial line): the next
    // try takes its own reply 300 ms later, and the read after it its own.
    void theRestOfAnEarlierAnswerCountsForNothing()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty());
        answerWaitsAsInTheProgram();
        QCOMPARE(readTwo(0x40), replyOfTwo(0x40));
        Timing::override(Timing::RegisterReplyWait, 300);
        sim->setFaults(Sim::Faults::straddling(5)); // its head now, its 4 last bytes at the next request
        QCOMPARE(readTwo(0x10), QString("-"));
        Timing::override(Timing::RegisterReplyWait, 10000);
        Sim::Faults faults = Sim::Faults::led(QByteArray(5, '\xff'));
        faults.replyDelayMs = 300;
        sim->setFaults(faults);
        QCOMPARE(readTwo(0x20), replyOfTwo(0x20));
        QCOMPARE(readTwo(0x30), replyOfTwo(0x30));
    }

    // An earlier answer of the reply's shape with the first bytes of the own
    // reply right behind it, the rest of the reply 50 ms later: the earlier
    // answer is held while a whole frame may still complete behind it, then
    // passed over, and the own reply taken.
    void anEarlierAnswerWithTheReplysStartBehind()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterSettle, 2000); // far beyond the 50 ms and a stall
        const QByteArray own = rtu("050304000a0014");
        Sim::Faults faults = Sim::Faults::led(rtu("050304006300c8") + own.left(3));
        faults.ignoreNext = 1;
        sim->setFaults(faults);
        sim->clearRequests();
        Sim::WorkerCall<QString> call([&] {
            QByteArray reply;
            return driver->transact("050300100002", Shape::read(4), reply) ? QString::fromLatin1(reply.toHex())
                                                                           : QString("-");
        });
        QVERIFY(sim->waitForRequests(1, 10000));
        QTest::qWait(50);
        sim->inject(own.mid(3));
        QCOMPARE(call.result(), QString::fromLatin1(own.left(7).toHex()));
        module->registers().set(0x10, 11);
        QCOMPARE(readTwo(0x10), QString("050304000b0014"));
    }

    // A try goes on reading behind what is no reply of its own (noise,
    // another unit's frame, a frame whose check fails) and takes its own
    // reply that comes behind it, here 300 ms later, with its one request;
    // exchanges that follow at once get their own replies. A frame whose
    // header tells its length goes whole: one of another unit holding what
    // reads as a frame of ours is no reply.
    void aReplyBehindWhatIsNoReplyIsTaken_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<QByteArray>("lead");
        QByteArray badCrc = rtu("050304000a0014");
        badCrc[8] = char(badCrc.at(8) ^ 0x01);
        const QByteArray badHeader = QByteArray::fromHex("000000010007050304000a0014");
        const QByteArray noise = QByteArray::fromHex("ff00a5c3d2e1");
        QTest::newRow("RTU: noise") << false << noise;
        QTest::newRow("RTU: another unit's frame") << false << rtu("060304006300c8");
        QTest::newRow("RTU: a frame whose check fails") << false << badCrc;
        QTest::newRow("RTU: the unit's address, then noise") << false << QByteArray::fromHex("05") + noise;
        QByteArray badRefusal = rtu("058302");
        badRefusal[4] = char(badRefusal.at(4) ^ 0x01);
        QTest::newRow("RTU: a refusal whose check fails") << false << badRefusal;
        // Behind bytes that are no answer, the frame ahead of the reply is
        // judged as at the front: unit 6's reply (other values) is no reply
        // of unit 5's, nor is a refusal whose check fails its refusal.
        const QByteArray noise2 = QByteArray::fromHex("ff00");
        QTest::newRow("RTU: noise, then another unit's frame") << false << noise2 + rtu("060304006300c8");
        QTest::newRow("RTU: noise, then a refusal whose check fails") << false << noise2 + badRefusal;
        QTest::newRow("Modbus TCP: noise, then another unit's frame") << true << noise2 + mbap("060304006300c8");
        QTest::newRow("Modbus TCP: noise") << true << noise;
        QTest::newRow("Modbus TCP: another unit's frame") << true << mbap("060304006300c8");
        QTest::newRow("Modbus TCP: a frame whose check fails") << true << badHeader;
        QTest::newRow("Modbus TCP: another unit's frame holding one of ours")
            << true << mbap("06030e000000000007050304006300c800");
    }
    void aReplyBehindWhatIsNoReplyIsTaken()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(QByteArray, lead);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterSettle, 2000); // far beyond the 300 ms and a stall
        Timing::override(Timing::RegisterReplyWait, 10000);
        sim->clearRequests();
        Sim::Faults faults = Sim::Faults::led(lead);
        faults.replyDelayMs = 300;
        sim->setFaults(faults);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000a0014"));
        QCOMPARE(sim->requestCount(), 1);
        module->registers().set(0x10, 11);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000b0014"));
        module->registers().set(0x10, 12);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000c0014"));
    }

    // A refusal behind what is no reply is the module's answer: the try ends
    // there, never waiting for the line to go quiet (pinned far longer).
    void aRefusalBehindNoiseEndsTheTry()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        Timing::override(Timing::RegisterSettle, TestSupport::AvoidedWaitMs);
        Sim::Faults faults = Sim::Faults::led(QByteArray::fromHex("ff00a5") + rtu("058302"));
        faults.ignoreNext = 1;
        sim->setFaults(faults);
        QElapsedTimer t;
        t.start();
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("-"));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // Behind what is no reply, a frame of the reply's shape with another of
    // them right behind it is an earlier answer, and passed over: the three
    // reach the driver in one piece here.
    void anEarlierReplyAheadOfItsOwnIsPassedOver_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::newRow("RTU") << false;
        QTest::newRow("Modbus TCP") << true;
    }
    void anEarlierReplyAheadOfItsOwnIsPassedOver()
    {
        QFETCH(bool, tcpFraming);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(openTcp());
        sim->clearRequests();
        sim->setFaults(Sim::Faults::silence());
        Sim::WorkerCall<QString> call([&] {
            QByteArray got;
            return driver->transact("050300100002", Shape::read(4), got) ? QString::fromLatin1(got.toHex())
                                                                          : QString("-");
        });
        QVERIFY(sim->waitForRequests(1));
        Comm *comm = driver->transportObject();
        TestSupport::TransportHold hold(comm);
        QVERIFY(hold.waitHeld());
        const auto frame = [&](const char *hex) { return tcpFraming ? mbap(hex) : rtu(hex); };
        const QByteArray bytes = QByteArray::fromHex("ff00a5") + frame("050304006300c8") + frame("050304000a0014");
        sim->inject(bytes);
        QVERIFY(QTest::qWaitFor([&] { return TestSupport::unreadAtLink(comm) >= bytes.size(); }, 10000));
        hold.release();
        QCOMPARE(call.result(), QString("050304000a0014"));
    }

    // Bytes behind the reply, in the same piece, that only begin another
    // answer of the unit's (its address and function; over Modbus TCP a
    // header of its own): the reply is its try's once the line is quiet,
    // never a try's wait (pinned far longer); reads back to back each get
    // their own.
    void aReplyWithTheStartOfAnotherBehind_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<QByteArray>("trailer");
        QTest::newRow("RTU") << false << QByteArray::fromHex("0503");
        QTest::newRow("Modbus TCP") << true << mbap("050304006300c8").left(8);
    }
    void aReplyWithTheStartOfAnotherBehind()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(QByteArray, trailer);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        sim->setFaults(Sim::Faults::trailing(trailer));
        sim->clearRequests();
        QElapsedTimer t;
        t.start();
        QStringList got;
        for (int value : {10, 11, 12}) {
            module->registers().set(0x10, quint16(value));
            got << exchange("050300100002", Shape::read(4));
        }
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(got, QStringList({"050304000a0014", "050304000b0014", "050304000c0014"}));
        QCOMPARE(sim->requestCount(), 3);
    }

    // A flood of bytes that are no answer ends no try: the reply behind it is
    // the try's, the next exchange at once gets its own, and a flood of the
    // unit's address (which can begin a frame) costs about what one of a
    // byte that cannot does.
    void aFloodThenTheReply_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<QByteArray>("flood");
        for (const bool tcp : {false, true}) {
            const QString framing = tcp ? "Modbus TCP, " : "RTU, ";
            QTest::newRow(qPrintable(framing + "a byte that begins no frame")) << tcp << QByteArray(60000, '\xff');
            QTest::newRow(qPrintable(framing + "the unit's address")) << tcp << QByteArray(60000, '\x05');
            QTest::newRow(qPrintable(framing + "zeros")) << tcp << QByteArray(60000, '\0');
            QTest::newRow(qPrintable(framing + "the unit and 03"))
                << tcp << QByteArray::fromHex("0503").repeated(30000);
        }
    }
    void aFloodThenTheReply()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(QByteArray, flood);
        makeModule(Crc::LowFirst, tcpFraming);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterReplyWait, 10000);
        Sim::Faults faults = Sim::Faults::led(flood);
        faults.replyDelayMs = 100;
        sim->setFaults(faults);
        sim->clearRequests();
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000a0014"));
        module->registers().set(0x10, 11);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000b0014"));
        QCOMPARE(sim->requestCount(), 2);
    }

    // The line is quiet only once what the transport passed on has reached
    // the driver: while the event loop that delivers it is held (this thread
    // takes no event) for several settle times, the reply that came behind
    // the spoiled answer meanwhile is not given up on, and is taken once in.
    void quietOnlyOnceAllIsIn()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty());
        Timing::override(Timing::RegisterSettle, 1000); // far beyond the 200 ms and a stall
        Timing::override(Timing::RegisterReplyWait, 20000);
        QByteArray spoiled = rtu("050304006300c8");
        spoiled[8] = char(spoiled.at(8) ^ 0x01);
        Sim::Faults faults = Sim::Faults::led(spoiled);
        faults.replyDelayMs = 200;
        sim->setFaults(faults);
        Comm *comm = driver->transportObject();
        const quint64 passed = comm->bytesPassedOn();
        Sim::WorkerCall<QString> call([&] {
            QByteArray got;
            return driver->transact("050300100002", Shape::read(4), got) ? QString::fromLatin1(got.toHex())
                                                                          : QString("-");
        });
        QVERIFY(QTest::qWaitFor([&] { return comm->bytesPassedOn() >= passed + spoiled.size(); }, 10000));
        QCoreApplication::processEvents(); // the spoiled answer reaches the driver, no more
        QVERIFY(TestSupport::waitPassedOn(comm, passed + spoiled.size() + 9));
        QThread::msleep(3500);
        QCOMPARE(call.result(), QString("050304000a0014"));
    }

    // The quiet counts from the last byte that came, not from the spoiled
    // answer: the own reply right behind it, in pieces 150 ms apart (longer
    // in all than the settle time, each gap far shorter), is taken.
    void quietCountsFromTheLastByte()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterSettle, 600);
        Timing::override(Timing::RegisterReplyWait, 20000);
        QByteArray spoiled = rtu("050304006300c8");
        spoiled[8] = char(spoiled.at(8) ^ 0x01);
        Sim::Faults faults = Sim::Faults::led(spoiled);
        faults.chunkSizes = {1};
        faults.chunkGapMs = 150;
        sim->setFaults(faults);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000a0014"));
    }

    // Bytes held at a serial port while a reply of known length arrives are
    // on their way: no quiet line. At 1200 baud the transport holds the rest
    // of a read of 20 registers (45 bytes, 375 ms on the line) far longer
    // than the settle time, while the driver has only its first bytes; and
    // where the transport, its hold ended, is kept busy (here 1.5 s) before
    // it reads the bytes waiting at the port, they are still on their way.
    void bytesHeldAtThePortAreNoQuiet_data()
    {
        QTest::addColumn<bool>("busyAfterTheHold");
        QTest::newRow("while the transport holds") << false;
        QTest::newRow("after the hold, the transport busy") << true;
    }
    void bytesHeldAtThePortAreNoQuiet()
    {
        QFETCH(bool, busyAfterTheHold);
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty("1200"));
        sim->setFaults(Sim::Faults::paced(1200));
        Comm *comm = driver->transportObject();
        const quint64 passed = comm->bytesPassedOn();
        Sim::WorkerCall<bool> call([&] { return driver->settleUntil("050300100014", 45, 10000); });
        if (busyAfterTheHold) {
            // Posted once the first bytes are passed on: the transport takes
            // it when its hold for the rest has ended.
            QVERIFY(QTest::qWaitFor([&] { return comm->bytesPassedOn() > passed; }, 10000));
            TestSupport::TransportHold hold(comm);
            QVERIFY(hold.waitHeld());
            QTest::qWait(1500); // what was passed on reaches the driver meanwhile
        }
        QVERIFY(call.result());
    }

    // A serial link closed while bytes wait at its port after a hold leaves
    // none on their way: on the next link (here Modbus TCP framing over
    // loopback) a spoiled answer still costs only the settle time, never the
    // wait (pinned far longer).
    void aClosedLinkLeavesNoBytesOnTheirWay()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty("1200"));
        sim->setFaults(Sim::Faults::paced(1200));
        Comm *comm = driver->transportObject();
        const quint64 passed = comm->bytesPassedOn();
        Sim::WorkerCall<bool> call([&] { return driver->settleUntil("050300100014", 45, 10000); });
        QVERIFY(QTest::qWaitFor([&] { return comm->bytesPassedOn() > passed; }, 10000));
        {
            TestSupport::TransportHold hold(comm);
            QVERIFY(hold.waitHeld());
            QVERIFY(QTest::qWaitFor([&] { return TestSupport::unreadAtLink(comm) > 0; }, 10000));
            // Taken before the transport reads what waits at the port.
            QMetaObject::invokeMethod(comm, "Close_slots", Qt::QueuedConnection);
        }
        call.result();
        QTRY_VERIFY(!driver->isOpen());
        sim->setFaults(Sim::Faults());
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        Sim::Faults faults;
        faults.spoilNext = 1;
        sim->setFaults(faults);
        QElapsedTimer t;
        t.start();
        QCOMPARE(exchange("050300100002", Shape::read(4), 2), QString("050304000a0014"));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // Noise in one piece ahead of a reply paced by a slow line, while the
    // transport holds what arrives for the rest of the reply: every read of
    // three tries, back to back, gets its own registers.
    void aPacedReplyBehindNoise_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("registers");
        for (const int registers : {20, 60, 125})
            QTest::newRow(qPrintable(QStringLiteral("1200 baud, %1 registers").arg(registers))) << 1200 << registers;
        QTest::newRow("9600 baud, 60 registers") << 9600 << 60;
        QTest::newRow("9600 baud, 125 registers") << 9600 << 125;
        QTest::newRow("19200 baud, 125 registers") << 19200 << 125;
    }
    void aPacedReplyBehindNoise()
    {
        QFETCH(int, baud);
        QFETCH(int, registers);
        makeModule(Crc::LowFirst, false);
        for (int r = 0; r < 256; ++r)
            module->registers().set(quint16(0x100 + r), quint16(r));
        QVERIFY(openPty(QString::number(baud)));
        Sim::Faults faults = Sim::Faults::paced(baud);
        faults.lead = QByteArray::fromHex("ff00a5");
        faults.leadNext = 1;
        faults.leadWhole = true;
        sim->setFaults(faults);
        QStringList got, wanted;
        for (const int first : {0x100, 0x101, 0x102}) {
            const QString request = QStringLiteral("0503%1%2")
                                        .arg(first, 4, 16, QLatin1Char('0'))
                                        .arg(registers, 4, 16, QLatin1Char('0'));
            const QString reply = exchange(request, Shape::read(2 * registers), 3);
            got << reply.left(10);
            wanted << QStringLiteral("0503%1%2")
                          .arg(2 * registers, 2, 16, QLatin1Char('0'))
                          .arg(first - 0x100, 4, 16, QLatin1Char('0'));
        }
        QCOMPARE(got, wanted);
    }

    // A Modbus TCP header that announces more than comes (here the tail of a
    // late reply, which reads as a header of 128 bytes) holds its position
    // while it may still complete; each time the line has been quiet for the
    // settle time, the bytes behind it are looked at, and the own reply
    // among them is taken: right behind the header, or 300 ms later (the
    // line quiet before it came too). The answer spoiled behind it (a header
    // naming another protocol) with no reply after it ends the try once the
    // line is quiet.
    void behindAHeaderAnnouncingMore_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QByteArray>("behind");
        QTest::addColumn<QString>("reply");
        QTest::newRow("right behind it") << 0 << QByteArray() << "050304000a0014";
        QTest::newRow("300 ms behind it") << 300 << QByteArray() << "050304000a0014";
        QTest::newRow("the answer spoiled behind it, no reply")
            << 0 << QByteArray::fromHex("000000010007050304000a0014") << "-";
    }
    void behindAHeaderAnnouncingMore()
    {
        QFETCH(int, delayMs);
        QFETCH(QByteArray, behind);
        QFETCH(QString, reply);
        makeModule(Crc::LowFirst, true);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        Sim::Faults faults = Sim::Faults::led(QByteArray::fromHex("00000000008000") + behind);
        faults.replyDelayMs = delayMs;
        faults.ignoreNext = behind.isEmpty() ? 0 : 1;
        sim->setFaults(faults);
        QElapsedTimer t;
        t.start();
        QCOMPARE(exchange("050300100002", Shape::read(4)), reply);
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        module->registers().set(0x10, 11);
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("050304000b0014"));
    }

    // A late reply whose head reached the transport before the next request
    // went out, but whose delivery to the driver waits for this thread (which
    // takes no event) until after the request: the reader, woken meanwhile
    // (as by a state change), waits until all that came before the request is
    // in, then passes the late reply over, its tail after the request too,
    // and takes its own.
    void aLateHeadDeliveredAfterTheRequest()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty());
        Timing::override(Timing::RegisterReplyWait, 150);
        Sim::Faults faults = Sim::Faults::straddling(5);
        faults.replyDelayMs = 400; // the head comes after the try's wait
        sim->setFaults(faults);
        Comm *comm = driver->transportObject();
        const quint64 passed = comm->bytesPassedOn();
        QCOMPARE(exchange("050300100002", Shape::read(4)), QString("-"));
        QVERIFY(TestSupport::waitPassedOn(comm, passed + 5));
        Timing::override(Timing::RegisterReplyWait, 1000);
        module->registers().set(0x10, 11);
        const quint64 handled = comm->writesHandled();
        Sim::WorkerCall<QString> call([&] {
            QByteArray got;
            return driver->transact("050300100002", Shape::read(4), got) ? QString::fromLatin1(got.toHex())
                                                                          : QString("-");
        });
        const QDeadlineTimer written(10000);
        while (comm->writesHandled() <= handled && !written.hasExpired())
            QThread::msleep(2);
        QVERIFY(comm->writesHandled() > handled);
        QThread::msleep(50);
        driver->State_slots(true);
        QThread::msleep(50);
        QCOMPARE(call.result(), QString("050304000b0014"));
    }

    // A right reply that comes in pieces is taken, whatever its data look like
    // and whatever was owed before its request (here a try whose wait ran
    // out): its first piece ends where its data hold what reads as a whole
    // frame of its own, behind a Modbus TCP header announcing two bytes (the
    // unit and function 03), or a checked refusal on an RTU link.
    void aReplyInPiecesIsTaken_data()
    {
        QTest::addColumn<bool>("tcpFraming");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("firstPiece");
        QTest::newRow("Modbus TCP: a header, the unit and 03 in the data")
            << true << QByteArray::fromHex("000000000002050302030400") << 6 + 3 + 8;
        QTest::newRow("RTU: a refusal in the data")
            << false << QByteArray(1, '\0') + rtu("058302") + QByteArray(6, '\0') << 3 + 6;
    }
    void aReplyInPiecesIsTaken()
    {
        QFETCH(bool, tcpFraming);
        QFETCH(QByteArray, data);
        QFETCH(int, firstPiece);
        makeModule(Crc::LowFirst, tcpFraming);
        module->registers().setBytes(0x10, data);
        QVERIFY(openTcp());
        Timing::override(Timing::RegisterReplyWait, 150);
        sim->setFaults(Sim::Faults::silence());
        QCOMPARE(exchange("050300100006", Shape::read(12)), QString("-"));
        Timing::override(Timing::RegisterReplyWait, 1000);
        sim->setFaults(Sim::Faults::chunked({firstPiece, 1 << 20}, 100));
        QCOMPARE(exchange("050300100006", Shape::read(12)), QString::fromLatin1("05030c" + data.toHex()));
    }

    // A family's pause between tries comes after each try that got no fitting
    // reply, a refused one too; the refusal itself ends its try at once.
    void pauseBetweenTries()
    {
        makeModule(Crc::LowFirst, false);
        module->registers().restrictTo(0x0001, 0x60);
        QVERIFY(openPty());
        sim->clearRequests();
        sim->setFaults(Sim::Faults::silence());
        QElapsedTimer t;
        t.start();
        QVERIFY(!Sim::onWorker([&] {
            QByteArray reply;
            return driver->transact("050300100002", Shape::read(4), reply, 3, 50, 200);
        }));
        QVERIFY2(t.elapsed() >= 3 * 50 + 2 * 200, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(sim->requestCount(), 3);

        sim->setFaults(Sim::Faults());
        sim->clearRequests();
        t.restart();
        QVERIFY(!Sim::onWorker([&] {
            QByteArray reply;
            return driver->transact("050300f00001", Shape::read(2), reply, 3, TestSupport::AvoidedWaitMs, 200);
        }));
        QVERIFY2(t.elapsed() >= 2 * 200 && t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(sim->requestCount(), 3);
    }

    // An exception reply is known at once and ends its try, never waiting out
    // the reply's time; the request is sent again up to its tries, so a write
    // to a busy module gets its next try at once. A read sent once stays
    // sent once.
    void exceptionsUseTheTries_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("busy"); // exceptions before the module answers
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("requests");
        QTest::newRow("write refused three times") << "050600200007" << 3 << 0 << 3 << "-" << 3;
        QTest::newRow("write refused once, then confirmed") << "050600200007" << 3 << 0 << 1 << "050600200007" << 2;
        QTest::newRow("multiple write refused twice, then confirmed")
            << "0510003000020400010002" << 3 << 0 << 2 << "051000300002" << 3;
        QTest::newRow("read of one try") << "050300100002" << 1 << 0 << 3 << "-" << 1;
        QTest::newRow("read of three tries with its pause") << "050300100002" << 3 << 100 << 2 << "050304000a0014" << 3;
    }
    void exceptionsUseTheTries()
    {
        QFETCH(QString, request);
        QFETCH(int, tries);
        QFETCH(int, pauseMs);
        QFETCH(int, busy);
        QFETCH(QString, reply);
        QFETCH(int, requests);
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty());
        sim->clearRequests();
        module->busy = busy;
        const Shape shape = request.mid(2, 2) == "03" ? Shape::read(4) : Shape::echo(6);
        const qint64 waitMs = TestSupport::AvoidedWaitMs;
        QElapsedTimer t;
        t.start();
        const QString got = Sim::onWorker([&] {
            QByteArray bytes;
            return driver->transact(request, shape, bytes, tries, waitMs, pauseMs) ? QString::fromLatin1(bytes.toHex())
                                                                                  : QString("-");
        });
        const qint64 took = t.elapsed();
        QCOMPARE(got, reply);
        QCOMPARE(sim->requestCount(), requests);
        QVERIFY2(took >= qint64(pauseMs) * (requests - 1) && took < TestSupport::AtOnceMs, qPrintable(QString::number(took)));
    }

    // A frame the transport received before the request went out (a late
    // answer, still waiting in the GUI thread's queue) is not the reply: the
    // reply that follows is taken, and without one the read fails.
    void lateFrameIsNotTheReply_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("reply");
        QTest::newRow("the reply follows") << true << "050304000a0014";
        QTest::newRow("no reply follows") << false << "-";
    }
    void lateFrameIsNotTheReply()
    {
        QFETCH(bool, answered);
        QFETCH(QString, reply);
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty());
        if (!answered)
            sim->setFaults(Sim::Faults::silence());
        const QByteArray late = rtu("050304006300c8"); // looks like the reply, values 99 and 200
        sim->inject(late);
        // The transport reads it; its delivery waits for this thread, which takes no event meanwhile.
        QVERIFY(TestSupport::waitPassedOn(driver->transportObject(), quint64(late.size())));
        Sim::WorkerCall<QString> call([&] {
            QByteArray got;
            return driver->transact("050300100002", Shape::read(4), got) ? QString::fromLatin1(got.toHex())
                                                                          : QString("-");
        });
        if (answered) // the request went out and its reply came, still undelivered
            QVERIFY(TestSupport::waitPassedOn(driver->transportObject(), 2 * quint64(late.size())));
        else
            QVERIFY(sim->waitForRequests(2)); // the probe and the request
        QCOMPARE(call.result(), reply);
    }

    // The reply wait grows with the line: 60 registers at 600 baud take
    // about 2.2 s on the line, far longer than the reply limit set here, and
    // still arrive in time.
    void waitScalesWithTheLine()
    {
        Timing::override(Timing::RegisterReplyWait, 100);
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty("600"));
        sim->setFaults(Sim::Faults::paced(600));
        QElapsedTimer t;
        t.start();
        const QString reply = exchange("05030010003c", Shape::read(120));
        QVERIFY2(t.elapsed() > 2000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(reply.left(10), QString("050378000a"));
        QCOMPARE(reply.size(), 2 * 123);
    }

    // A reply paced by a slow serial line comes in a piece or two, not a
    // hand-over per byte: the transport holds for the rest of a reply whose
    // length the request tells; the reply is the same.
    void slowLineHandsTheReplyOverWhole()
    {
        makeModule(Crc::LowFirst, false);
        QVERIFY(openPty("2400"));
        sim->setFaults(Sim::Faults::paced(2400));
        QSignalSpy handOvers(driver->transportObject(), &Comm::Read_signals);
        const QString reply = exchange("05030010003c", Shape::read(120));
        QCOMPARE(reply.left(10), QString("050378000a"));
        QCOMPARE(reply.size(), 2 * 123);
        QVERIFY2(handOvers.count() <= 3, qPrintable(QString::number(handOvers.count())));

        // A refusal is far shorter than the reply asked for: it is not held
        // for the length the reply would have had (120 registers at 600 baud:
        // 4 s here, the hold's longest pinned beyond it), only for the first
        // hold, a quarter of that.
        QVERIFY(driver->closeNow());
        Timing::override(Timing::SerialReplyGather, 10000);
        QVERIFY(openPty("600"));
        sim->setFaults(Sim::Faults::paced(600));
        module->registers().restrictTo(0x0001, 1);
        QElapsedTimer t;
        t.start();
        QCOMPARE(exchange("05030010003c", Shape::read(120)), QString("-"));
        QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
    }

    // A link that drops while a reply is awaited ends the wait at once.
    void droppedLinkEndsTheWait()
    {
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        makeModule(Crc::LowFirst, false);
        QVERIFY(openTcp());
        sim->setFaults(Sim::Faults::dropOn(sim->requestCount() + 1));
        QElapsedTimer t;
        t.start();
        QCOMPARE(exchange("050300100002", Shape::read(4), 3), QString("-"));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }
};

DAQ_TEST_CLASS(TstRegisterFrame)
DAQ_TEST_CLASS(TstRegisterLink)
#include "tst_registerlink.moc"
