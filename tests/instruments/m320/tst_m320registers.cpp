/*
 * Checks the builders and decoders for single M320 register exchanges. Each builder fills an
 * Exchange with its request as hex after the module address, the number of hex digits of the reply
 * and the number of tries. When a value has no form on the wire, the builder returns false without
 * touching the exchange. The other tests cover how a scan interval is rounded into hour, minute,
 * second and hundredth fields, and how serial-number, baud, port, address and measurement replies
 * decode. A final cross-check frames a set of requests with address and CRC and has pymodbus
 * decode them in a system Python process.
 */
#include "testregistry.h"

#include "fixtures.h"
#include "instruments/m320/m320registers.h"
#include "instruments/modbushex.h"
#include "instruments/registerframe.h"
#include "m320records.h"

#include <QProcess>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

using namespace M320Test;
using M320::Exchange;

// Declaring the std::function type as a metatype lets builders sit in QTest data columns.
Q_DECLARE_METATYPE(std::function<bool(Exchange &)>)

namespace {

using Builder = std::function<bool(Exchange &)>;

// Adapts a builder that cannot fail, such as probe, to the Builder signature.
Builder always(Exchange (*make)())
{
    return [make](Exchange &e) {
        e = make();
        return true;
    };
}

} // namespace

class TstM320Registers : public QObject
{
    Q_OBJECT

private slots:
    // Every request after the module address, with the length of the reply
    // that answers it and the number of tries.
    void requests_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("replyDigits");
        QTest::addColumn<int>("tries");

        QTest::newRow("probe") << always(M320::probe) << "0300010001" << 12 << 1;
        // Every read here except the probe expects 6 digits of address, function and byte count, 4
        // per register and 4 of CRC. The five serial-number registers give 6 + 20 + 4 = 30.
        QTest::newRow("serial number") << always(M320::serialNumberRead) << "0310000005" << 30 << 1;
        QTest::newRow("baud read") << always(M320::baudRateRead) << "0300020001" << 14 << 1;
        QTest::newRow("port read") << always(M320::portRead) << "0300030001" << 14 << 1;
        QTest::newRow("ip read") << always(M320::ipRead) << "0300040002" << 18 << 1;
        QTest::newRow("mask read") << always(M320::maskRead) << "0300060002" << 18 << 1;
        QTest::newRow("its90 read 126") << Builder([](Exchange &e) { e = M320::its90Read(25); return true; })
                                        << "030042000c" << 58 << 1;
        QTest::newRow("rt read 101") << Builder([](Exchange &e) { e = M320::rtRead(0); return true; })
                                     << "0300100008" << 42 << 1;
        QTest::newRow("r0 read 102") << Builder([](Exchange &e) { e = M320::r0Read(1); return true; })
                                     << "0300120002" << 18 << 1;
        QTest::newRow("gain read 101") << Builder([](Exchange &e) { e = M320::gainOffsetRead(0); return true; })
                                       << "0300100004" << 26 << 1;

        // Writes get three tries, the speed and cold-junction writes get four, and reads and the
        // trigger get one.
        QTest::newRow("address 05") << Builder([](Exchange &e) { return M320::moduleAddressWrite("05", e); })
                                    << "1000010001020500" << 14 << 3;
        // The address is read as hex, so F7 goes out as f7.
        QTest::newRow("address F7") << Builder([](Exchange &e) { return M320::moduleAddressWrite("F7", e); })
                                    << "100001000102f700" << 14 << 3;
        QTest::newRow("baud 9600") << Builder([](Exchange &e) { return M320::baudRateWrite("9600", e); })
                                   << "1000020001020300" << 14 << 3;
        // Register values go out low byte first here: 502 is 0x01F6 and is sent as f601.
        QTest::newRow("port 502") << Builder([](Exchange &e) { return M320::portWrite("502", e); })
                                  << "100003000102f601" << 14 << 3;
        QTest::newRow("ip") << Builder([](Exchange &e) { return M320::ipWrite("127.0.0.10", e); })
                            << "1000040002047f00000a" << 18 << 3;
        QTest::newRow("mask") << Builder([](Exchange &e) { return M320::maskWrite("255.255.255.0", e); })
                              << "100006000204ffffff00" << 18 << 3;
        // The speed value is 3 for 快速, 1 for 慢速 and 0 for the unknown 极速.
        QTest::newRow("speed fast") << Builder([](Exchange &e) { e = M320::speedWrite("快速"); return true; })
                                    << "06000e0003" << 16 << 4;
        QTest::newRow("speed slow") << Builder([](Exchange &e) { e = M320::speedWrite("慢速"); return true; })
                                    << "06000e0001" << 16 << 4;
        QTest::newRow("speed unknown") << Builder([](Exchange &e) { e = M320::speedWrite("极速"); return true; })
                                       << "06000e0000" << 16 << 4;
        // Each clock field takes one byte: the year less 2000, then month, day, hour, minute and
        // second, as the 180305070809 of this row shows.
        QTest::newRow("clock 2024")
            << Builder([](Exchange &e) { return M320::clockWrite(QDateTime({2024, 3, 5}, {7, 8, 9}), e); })
            << "101010000306180305070809" << 30 << 3;
        QTest::newRow("clock 2031")
            << Builder([](Exchange &e) { return M320::clockWrite(QDateTime({2031, 12, 31}, {23, 59, 59}), e); })
            << "1010100003061f0c1f173b3b" << 30 << 3;
        // Bit n stands for channel 101 + n, and the mask is sent as 64 bits with the highest byte
        // first, so 5 sets 101 and 103.
        QTest::newRow("mask 101 and 103") << Builder([](Exchange &e) { e = M320::enableMaskWrite(5); return true; })
                                          << "1010170004080000000000000005" << 26 << 3;
        // Bit 63 (164) puts 80 in the first byte, and bit 25 (126) puts 02 in the fifth.
        QTest::newRow("mask 126 and 164")
            << Builder([](Exchange &e) { e = M320::enableMaskWrite((1ULL << 63) | (1ULL << 25)); return true; })
            << "1010170004088000000002000000" << 26 << 3;
        QTest::newRow("scan control") << always(M320::scanControlClear) << "0610180000" << 12 << 3;
        // 90.25 s is 0 h, 1 min, 30 s and 25 hundredths, one byte each: 00 01 1e 19.
        QTest::newRow("interval 90.25") << Builder([](Exchange &e) { return M320::scanIntervalWrite(90.25, e); })
                                        << "10101900020400011e19" << 18 << 3;
        // The trigger reply carries one float per channel: 6 + 26 × 8 + 4 = 218 digits.
        QTest::newRow("trigger, 26 channels") << Builder([](Exchange &e) { e = M320::trigger(26); return true; })
                                              << "06101a0001" << 218 << 1;
        // The configuration word goes to register 0x1020 plus the channel index, which is 0x1039
        // for 126.
        QTest::newRow("config word 126")
            << Builder([](Exchange &e) {
                   return M320::channelConfigWrite(channel("126", "直流电流", "100mA-24V", "二线制", "mA"), e);
               })
            << "0610391041" << 14 << 3;
        QTest::newRow("config word 101, lower case")
            << Builder([](Exchange &e) { return M320::channelConfigWrite(channel("101", "热电偶", "K"), e); })
            << "061020a700" << 14 << 3;
        // Floats go out little-endian: 25.5 is 0x41CC0000 and is sent as 0000cc41, at register
        // 0x01f0.
        QTest::newRow("cold junction 25.5") << Builder([](Exchange &e) { return M320::coldJunctionWrite(25.5f, e); })
                                            << "1001f00002040000cc41" << 26 << 4;
        // R0 100.0, which is 0x42C80000, goes to register 0x10 for channel 101.
        QTest::newRow("r0 101") << Builder([](Exchange &e) { return M320::r0Write(0, 100.0f, e); })
                                << "1000100002040000c842" << 26 << 3;
        // The gain pair of 102, index 1, starts at 0x12 and holds two floats in four registers.
        QTest::newRow("gain/offset 102") << Builder([](Exchange &e) { return M320::gainOffsetWrite(1, 1.0f, -0.5f, e); })
                                         << "1000120004080000803f000000bf" << 34 << 3;
        QTest::newRow("rt 126")
            << Builder([](Exchange &e) { return M320::rtWrite(25, {1.0f, 0.0f, 0.0f, -0.5f}, e); })
            << QStringLiteral("100042000810") + "0000803f" + "00000000" + "00000000" + "000000bf" << 50 << 3;
        // ITS90 writes six floats in twelve registers and 24 bytes; the four zero floats fill 32
        // hex digits.
        QTest::newRow("its90 101")
            << Builder([](Exchange &e) { return M320::its90Write(0, {100.0f, 1.0f, 0, 0, 0, 0}, e); })
            << QStringLiteral("10001000") + "0c18" + "0000c842" + "0000803f" + QString(32, '0') << 66 << 3;
    }
    void requests()
    {
        QFETCH(Builder, build);
        QFETCH(QString, request);
        QFETCH(int, replyDigits);
        QFETCH(int, tries);
        Exchange e;
        QVERIFY(build(e));
        QCOMPARE(e.request, request);
        QCOMPARE(e.replyDigits, replyDigits);
        QCOMPARE(e.tries, tries);
    }

    // Values without a form on the wire are refused before anything is framed.
    void refusedValues_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::newRow("address of one digit") << Builder([](Exchange &e) { return M320::moduleAddressWrite("5", e); });
        QTest::newRow("address of three digits")
            << Builder([](Exchange &e) { return M320::moduleAddressWrite("123", e); });
        QTest::newRow("address not hex") << Builder([](Exchange &e) { return M320::moduleAddressWrite("0g", e); });
        // Addresses run from 01 to F7: 00 and f8 are refused, as are one-digit, three-digit and
        // non-hex texts.
        QTest::newRow("address 00") << Builder([](Exchange &e) { return M320::moduleAddressWrite("00", e); });
        QTest::newRow("address f8") << Builder([](Exchange &e) { return M320::moduleAddressWrite("f8", e); });
        QTest::newRow("baud not offered") << Builder([](Exchange &e) { return M320::baudRateWrite("115200", e); });
        QTest::newRow("port 70000") << Builder([](Exchange &e) { return M320::portWrite("70000", e); });
        QTest::newRow("port 0") << Builder([](Exchange &e) { return M320::portWrite("0", e); });
        // Port text must be plain decimal digits: a line end, a sign, 0 and 70000 are all refused.
        QTest::newRow("port with line end") << Builder([](Exchange &e) { return M320::portWrite("502\n", e); });
        QTest::newRow("port signed") << Builder([](Exchange &e) { return M320::portWrite("+502", e); });
        // IP and mask texts need four decimal parts of at most 255, with nothing around them.
        QTest::newRow("ip of three parts") << Builder([](Exchange &e) { return M320::ipWrite("192.168.1", e); });
        QTest::newRow("ip part 300") << Builder([](Exchange &e) { return M320::ipWrite("192.168.1.300", e); });
        QTest::newRow("ip part not a number") << Builder([](Exchange &e) { return M320::ipWrite("a.1.2.3", e); });
        QTest::newRow("ip hex part") << Builder([](Exchange &e) { return M320::ipWrite("0x7f.0.0.1", e); });
        QTest::newRow("ip with blank") << Builder([](Exchange &e) { return M320::ipWrite("127.0.0.1 ", e); });
        QTest::newRow("mask empty part") << Builder([](Exchange &e) { return M320::maskWrite("255..255.0", e); });
        // The year must give 0 to 255 once 2000 is subtracted, so 1999 and 2256 fail, as does an
        // invalid date-time.
        QTest::newRow("clock 1999") << Builder([](Exchange &e) { return M320::clockWrite(QDateTime({1999, 12, 31}, {}), e); });
        QTest::newRow("clock 2256") << Builder([](Exchange &e) { return M320::clockWrite(QDateTime({2256, 1, 1}, {}), e); });
        QTest::newRow("clock invalid") << Builder([](Exchange &e) { return M320::clockWrite(QDateTime(), e); });
        // The hour field tops out at 255, so 256 hours is refused, along with negative and NaN
        // intervals.
        QTest::newRow("interval 256 h") << Builder([](Exchange &e) { return M320::scanIntervalWrite(256 * 3600.0, e); });
        QTest::newRow("interval negative") << Builder([](Exchange &e) { return M320::scanIntervalWrite(-1, e); });
        QTest::newRow("interval NaN")
            << Builder([](Exchange &e) { return M320::scanIntervalWrite(std::nan(""), e); });
        QTest::newRow("config of channel 127")
            << Builder([](Exchange &e) { return M320::channelConfigWrite(channel("127", "热电偶", "K"), e); });
        // No configuration word exists for thermocouple Q, so nothing is framed.
        QTest::newRow("config without word")
            << Builder([](Exchange &e) { return M320::channelConfigWrite(channel("101", "热电偶", "Q"), e); });
        QTest::newRow("gain infinite") << Builder([](Exchange &e) {
            return M320::gainOffsetWrite(0, std::numeric_limits<float>::infinity(), 0, e);
        });
        QTest::newRow("r0 of channel 127") << Builder([](Exchange &e) { return M320::r0Write(26, 100.0f, e); });
        QTest::newRow("cold junction NaN") << Builder([](Exchange &e) { return M320::coldJunctionWrite(std::nanf(""), e); });
    }
    void refusedValues()
    {
        QFETCH(Builder, build);
        // The exchange starts with a marker request so the test can see that a refusal framed
        // nothing.
        Exchange e{"untouched", 1, 1};
        QVERIFY(!build(e));
        QCOMPARE(e.request, QStringLiteral("untouched"));
    }

    // Hundredths are rounded as a whole and carry into the seconds.
    void scanInterval_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QList<int>>("fields");
        QTest::newRow("0.29") << 0.29 << QList<int>{0, 0, 0, 29};
        QTest::newRow("90.25") << 90.25 << QList<int>{0, 1, 30, 25};
        // 59.999 rounds to 6000 hundredths, which carry into one minute and zero seconds.
        QTest::newRow("59.999 carries") << 59.999 << QList<int>{0, 1, 0, 0};
        // 0.004 rounds to 0 hundredths.
        QTest::newRow("0.004 is nothing") << 0.004 << QList<int>{0, 0, 0, 0};
        // There is no day field, so 90000 s stays as 25 hours.
        QTest::newRow("25 hours") << 90000.0 << QList<int>{25, 0, 0, 0};
        // The largest accepted value, just under 256 hours, fills every field to its top.
        QTest::newRow("largest") << 256 * 3600.0 - 0.01 << QList<int>{255, 59, 59, 99};
    }
    void scanInterval()
    {
        QFETCH(double, seconds);
        QFETCH(QList<int>, fields);
        // Starting each field at -1 shows that every field was written.
        int got[4] = {-1, -1, -1, -1};
        QVERIFY(M320::scanIntervalFields(seconds, got));
        QCOMPARE((QList<int>{got[0], got[1], got[2], got[3]}), fields);
    }

    void decoding()
    {
        // After 01030a come ten bytes of text: trailing zero bytes are dropped, and a text of a
        // full ten characters is kept whole.
        QCOMPARE(M320::decodeSerialNumber(QString("01030a" + QString::fromLatin1(QByteArray("M320-7").toHex()) + "00000000")),
                 QStringLiteral("M320-7"));
        QCOMPARE(M320::decodeSerialNumber(QString("01030a" + QString::fromLatin1(QByteArray("ABCDEFGHIJ").toHex()))),
                 QStringLiteral("ABCDEFGHIJ"));
        QString baud;
        // The code 06 decodes to 57600; code 07 is refused and leaves baud as it was.
        QVERIFY(M320::decodeBaudRate(QString("0103020600"), baud));
        QCOMPARE(baud, QStringLiteral("57600"));
        QVERIFY(!M320::decodeBaudRate(QString("0103020700"), baud));
        QCOMPARE(baud, QStringLiteral("57600"));
        // Port bytes come back low byte first, mirroring portWrite, so f601 is 502.
        QCOMPARE(M320::decodePort(QString("010302f601")), QStringLiteral("502"));
        // The four bytes are printed as decimal octets in order, so c0 a8 01 96 is 192.168.1.150.
        QCOMPARE(M320::decodeOctets(QString("010304c0a80196")), QStringLiteral("192.168.1.150"));
    }

    // Measured values: one float per row, scaled by unit (and a current input
    // standing for a temperature or pressure by 1000 more).
    void measurement_data()
    {
        QTest::addColumn<ChannelRecord>("row");
        QTest::addColumn<float>("raw");
        QTest::addColumn<QString>("text");
        // A raw 0.0125 on a mV row shows as 12.5, so raw values are scaled from the base unit to
        // the row's unit.
        QTest::newRow("mV") << channel("101", "热电偶", "K", "二线制", "mV") << 0.0125f << "12.500000";
        QTest::newRow("current in ℃") << channel("125", "直流电流", "1mA", "二线制", "℃") << 0.0215f << "21.500000";
        QTest::newRow("current in mA") << channel("125", "直流电流", "1mA", "二线制", "mA") << 0.0215f << "21.500000";
        QTest::newRow("current in bar") << channel("125", "直流电流", "1mA", "二线制", "bar") << 0.004f << "4.000000";
        // μA scales by a million, so 2.5e-7 becomes 0.25.
        QTest::newRow("μA") << channel("125", "直流电流", "1μA", "二线制", "μA") << 2.5e-7f << "0.250000";
        QTest::newRow("kΩ") << channel("101", "电阻", "自动", "二线制", "kΩ") << 2500.0f << "2.500000";
        QTest::newRow("MΩ") << channel("101", "电阻", "自动", "二线制", "MΩ") << 2.5e6f << "2.500000";
        QTest::newRow("℃ unchanged") << channel("101", "热电偶", "K") << -12.25f << "-12.250000";
        QTest::newRow("V unchanged") << channel("101", "直流电压", "自动", "二线制", "V") << 1.5f << "1.500000";
        // NaN and infinity both come out as the text NaN.
        QTest::newRow("NaN stays no number") << channel("101", "热电偶", "K") << std::nanf("") << "NaN";
        QTest::newRow("overrange stays no number")
            << channel("101", "热电偶", "K") << std::numeric_limits<float>::infinity() << "NaN";
    }
    void measurement()
    {
        QFETCH(ChannelRecord, row);
        QFETCH(float, raw);
        QFETCH(QString, text);
        const ChannelRecord other = channel("102", "热电偶", "K");
        // The reply carries byte count 08 and two little-endian floats; the first is for the other
        // row and is shown with six decimals.
        const QString reply = "010608" + floatToHexLE(1.0f) + floatToHexLE(raw);
        QStringList values;
        QVERIFY(M320::decodeMeasurement(reply, {other, row}, values));
        QCOMPARE(values, (QStringList{"1.000000", text}));
        // One float more or less than rows: no values.
        QStringList untouched{"x"};
        // One row or three rows against two floats both fail and leave the list as it was.
        QVERIFY(!M320::decodeMeasurement(reply, {row}, untouched));
        QVERIFY(!M320::decodeMeasurement(reply, {row, row, row}, untouched));
        QCOMPARE(untouched, QStringList{"x"});
    }

    // The requests are standard Modbus RTU frames: an independent decoder reads
    // the same function, register, count and values out of the bytes.
    void requestsDecodeAsModbus()
    {
        QList<QPair<QString, QString>> cases; // request bytes as hex, expected decoding
        auto add = [&](const QString &request, const QString &expected) {
            QByteArray bytes;
            // Each request gets the module address 01 in front and a CRC with its low byte first,
            // making a full RTU frame.
            RegisterFrame::parseHex("01" + request, bytes);
            cases << qMakePair(QString::fromLatin1(RegisterFrame::withCrc(bytes, RegisterFrame::Crc::LowFirst).toHex()),
                               expected);
        };
        Exchange e;
        add(M320::probe().request, "3 1 1");
        add(M320::its90Read(25).request, "3 66 12");
        QVERIFY(M320::portWrite("502", e));
        // Decoded as a register, the low-byte-first port shows as 62977, which is 0xF601.
        add(e.request, "16 3 [62977]");
        QVERIFY(M320::clockWrite(QDateTime({2024, 3, 5}, {7, 8, 9}), e));
        // Each clock register holds two fields, high byte first: 6147 is 0x1803, 1287 is 0x0507
        // and 2057 is 0x0809.
        add(e.request, "16 4112 [6147, 1287, 2057]");
        add(M320::enableMaskWrite(5).request, "16 4119 [0, 0, 0, 5]");
        add(M320::trigger(3).request, "6 4122 1");
        QVERIFY(M320::channelConfigWrite(channel("101", "热电偶", "K"), e));
        // 42752 is 0xA700, the configuration word of the K thermocouple row.
        add(e.request, "6 4128 42752");
        add(M320::scanControlClear().request, "6 4120 0");

        QStringList frames;
        for (const auto &c : cases)
            frames << c.first;
        QProcess py;
        // The script asserts each frame's address byte and CRC, decodes the PDU, and prints the
        // function and address with the count, value or values, one line per frame.
        py.start(TestSupport::systemPython(),
                 {"-c", "import sys\n"
                        "from pymodbus.factory import ServerDecoder\n"
                        "from pymodbus.utilities import checkCRC\n"
                        "d = ServerDecoder()\n"
                        "for line in sys.stdin.read().split():\n"
                        "    b = bytes.fromhex(line)\n"
                        "    assert b[0] == 1 and checkCRC(b[:-2], int.from_bytes(b[-2:], 'big'))\n"
                        "    r = d.decode(b[1:-2])\n"
                        "    f = r.function_code\n"
                        "    if f == 3: print(f, r.address, r.count)\n"
                        "    elif f == 6: print(f, r.address, r.value)\n"
                        "    else: print(f, r.address, list(r.values))\n"});
        QVERIFY(py.waitForStarted());
        py.write(frames.join('\n').toLatin1());
        py.closeWriteChannel();
        // A failed assertion or import ends the script with a nonzero exit code.
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(py.exitCode(), 0);
        const QStringList theirs = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Checking the line count first keeps the loop below from reading past the script's
        // output.
        QCOMPARE(theirs.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i)
            QCOMPARE(theirs.at(i), cases.at(i).second);
    }
};

DAQ_TEST_CLASS(TstM320Registers)
#include "tst_m320registers.moc"
