/*
 * Checks the register protocol's request builders, setting refusals, channel-to-register mapping,
 * reply decoders and coefficient text handling against fixed byte frames and round trips. Each
 * data-driven check pairs a _data slot that fills a table with a slot that fetches one row and
 * compares. Request rows are built through the local helpers, so a refused build still yields a
 * row, one whose request cannot match. CRC checks hand the built frames to pymodbusCrcs and
 * compare its values, byte-swapped, with hexCrc16.
 */
#include "testregistry.h"

#include "instruments/m310/m310regprotocol.h"
#include "instruments/modbushex.h"
#include "instruments/valuetext.h"
#include "m310regrecords.h"
#include "pymodbuscrc.h"

#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

using namespace M310Reg;

namespace {

// Module address for every built request; it is the leading "05" of each expected frame.
const QString kAddr = QStringLiteral("05");

// A failed build becomes a placeholder with request "refused", readBytes -1 and tries 0, so the
// row fails its request and tries comparisons instead of comparing whatever the builder left
// behind.
Exchange built(bool ok, const Exchange &e)
{
    return ok ? e : Exchange{QStringLiteral("refused"), -1, 0};
}

// Adapts the text-taking setting writers, which report success through a bool and a problem text,
// to a plain Exchange for the request table.
Exchange setting(bool (*make)(const QString &, const QString &, Exchange &, QString &), const QString &value)
{
    Exchange e;
    QString problem;
    return built(make(kAddr, value, e, problem), e);
}

// Concatenates each float's four little-endian bytes, decoded from floatToHexLE's hex text; 21.5f,
// for example, becomes 00 00 ac 41.
QByteArray floatsLE(std::initializer_list<float> values)
{
    QByteArray out;
    for (float v : values)
        out += QByteArray::fromHex(floatToHexLE(v).toLatin1());
    return out;
}

} // namespace

// Request frames, reply layouts and value encodings of the register protocol.
class TstM310RegProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Every request the family sends, byte for byte, with the reply it waits for.
    void requests_data()
    {
        // Requests are hex text without the CRC; readBytes and tries are taken from the built
        // exchange as is.
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("readBytes");
        QTest::addColumn<int>("tries");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("replyChars"); // the reply as hex text with its CRC
        QTest::addColumn<int>("expectedTries");

        auto row = [](const char *name, const Exchange &e, const char *expected, int replyChars, int tries) {
            QTest::newRow(name) << e.request << e.readBytes << e.tries << QString::fromLatin1(expected)
                                << replyChars << tries;
        };
        // Reads take 2 registers per channel, so 8 temperatures ask for 0x0010 registers at
        // 0x0100: the reply is 3 header bytes, 32 data bytes and 2 CRC bytes, 37 bytes or 74 hex
        // characters.
        row("temperatures of 8", valueRead(kAddr, true, 8), "050301000010", 74, 4);
        row("raw values of 16", valueRead(kAddr, false, 16), "050302000020", 138, 4);
        // Five registers are 10 bytes of serial text, so the reply is 3 + 10 + 2 = 15 bytes, 30
        // characters.
        row("serial number", serialRead(kAddr), "050310000005", 30, 1);
        row("baud rate", baudRead(kAddr), "050300020001", 14, 1);
        row("IP address", ipRead(kAddr), "050300040002", 18, 1);
        row("subnet mask", maskRead(kAddr), "050300060002", 18, 1);
        row("port", portRead(kAddr), "050300030001", 14, 1);
        // Coefficient sets start at 0x0010 + 2 × channel index: index 15 gives 0x002e and index 2
        // gives 0x0014; ITS-90 reads 12 registers, A-D 8, R0 2, gain and offset 4.
        row("ITS-90 of 101", coefficientRead(kAddr, 0, CoefficientSet::Its90), "05030010000c", 58, 1);
        row("A-D of 116", coefficientRead(kAddr, 15, CoefficientSet::Rt), "0503002e0008", 42, 1);
        row("R0 of 102", coefficientRead(kAddr, 1, CoefficientSet::R0), "050300120002", 18, 1);
        row("gain, offset of 103", coefficientRead(kAddr, 2, CoefficientSet::GainOffset), "050300140004", 26, 1);

        // Single-register writes (function 06) are answered by an echo of the 6-byte frame plus
        // CRC, 16 characters. The baud rate is sent as a code, 38400 as 4.
        row("address 0x0a", setting(addressWrite, "0A"), "05060001000a", 16, 3);
        row("baud 38400", setting(baudWrite, "38400"), "050600020004", 16, 3);
        row("port 65535", setting(portWrite, "65535"), "05060003ffff", 16, 3);
        // Address and mask go out as one multi-register write of 2 registers, 4 bytes, one byte
        // per dotted part: c0 a8 01 96. The expected reply of 26 characters is the whole 11-byte
        // request echoed with its CRC.
        row("IP address", setting(ipWrite, "192.168.1.150"), "05100004000204c0a80196", 26, 3);
        row("subnet mask", setting(maskWrite, "255.255.255.0"), "05100006000204ffffff00", 26, 3);
        {
            Exchange e;
            QString problem;
            const bool ok = clockWrite(kAddr, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), e, problem);
            // The clock goes to 0x1010 as six bytes: year minus 2000, month, day, hour, minute,
            // second, so 2024-03-05 14:07:09 gives 18 03 05 0e 07 09.
            row("clock", built(ok, e), "05101010000306180305" "0e0709", 30, 3);
        }
        // Speed goes to register 0x000e; the three speed texts give 3, 2 and 1, while an
        // unrecognised text such as "fast" is still built, with 0.
        row("speed fast", speedWrite(kAddr, "快速"), "0506000e0003", 16, 4);
        row("speed middle", speedWrite(kAddr, "中速"), "0506000e0002", 16, 4);
        row("speed slow", speedWrite(kAddr, "慢速"), "0506000e0001", 16, 4);
        row("speed unknown", speedWrite(kAddr, "fast"), "0506000e0000", 16, 4);
        // Wiring goes to 0x000c, with the two-wire text giving 0.
        row("three-wire", wiringWrite(kAddr, "三线制"), "0506000c0001", 16, 4);
        row("four-wire", wiringWrite(kAddr, "四线制"), "0506000c0002", 16, 4);
        row("two-wire", wiringWrite(kAddr, "二线制"), "0506000c0000", 16, 4);
        // Thermocouple and thermistor types share register 0x000d; the lookup is case-sensitive,
        // since "k" gives 0 where "K" gives 8.
        row("type K", thermocoupleWrite(kAddr, "K"), "0506000d0008", 16, 4);
        row("type Pt_Pd", thermocoupleWrite(kAddr, "Pt_Pd"), "0506000d0014", 16, 4);
        row("type unknown", thermocoupleWrite(kAddr, "k"), "0506000d0000", 16, 4);
        row("thermistor 10k", thermistorWrite(kAddr, "10kΩ"), "0506000d0003", 16, 4);
        row("thermistor R(T)", thermistorWrite(kAddr, "R(T)"), "0506000d0000", 16, 4);
        // Six floats become 12 registers, 0x18 bytes, each float little-endian (100.0f is
        // 0000c842). The 66-character reply is the 31-byte request echoed plus CRC.
        row("ITS-90 of 101", coefficientWrite(kAddr, 0, CoefficientSet::Its90, {100.0f, 1.0f, -1.0f, 0.5f, 0, 25.0f}),
            "05100010000c18" "0000c842" "0000803f" "000080bf" "0000003f" "00000000" "0000c841", 66, 3);
        row("A-D of 102", coefficientWrite(kAddr, 1, CoefficientSet::Rt, {1.0f, 0.5f, 0, -1.0f}),
            "05100012000810" "0000803f" "0000003f" "00000000" "000080bf", 50, 3);
        row("R0 of 116", coefficientWrite(kAddr, 15, CoefficientSet::R0, {100.0f}), "0510002e000204" "0000c842", 26, 3);
        row("gain, offset of 101", coefficientWrite(kAddr, 0, CoefficientSet::GainOffset, {1.0f, -1.0f}),
            "05100010000408" "0000803f" "000080bf", 34, 3);
    }
    void requests()
    {
        QFETCH(QString, request);
        QFETCH(int, readBytes);
        QFETCH(int, tries);
        QFETCH(QString, expected);
        QFETCH(int, replyChars);
        QFETCH(int, expectedTries);
        QCOMPARE(request, expected);
        QCOMPARE(tries, expectedTries);
        const Exchange e{request, readBytes, tries};
        // replyBytes counts the reply without its CRC; adding 2 CRC bytes and doubling for hex
        // characters must give the table's length, e.g. 2 × (35 + 2) = 74.
        QCOMPARE(2 * (e.replyBytes() + 2), replyChars);
    }

    // The CRC value of every kind of request agrees with pymodbus, which knows
    // only the low-first order: our high-first bytes are its value's bytes swapped.
    void crcAgreesWithPymodbus()
    {
        Exchange clock;
        QString problem;
        QVERIFY(clockWrite(kAddr, QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)), clock, problem));
        // One frame from each builder path: a raw register read at broadcast address 00, a block
        // read, the serial read, a single write, the clock write and a multi-register coefficient
        // write.
        const QList<Exchange> requests{
            readRegisters("00", AddressRegister, 1), valueRead("f7", true, 16), serialRead("01"), writeRegister("22", SpeedRegister, 3, 1), clock,
            coefficientWrite("05", 7, CoefficientSet::Its90, {100.0f, 3.9083e-3f, -5.775e-7f, -4.183e-12f, 0, 0})};
        QStringList frames;
        for (const Exchange &e : requests)
            frames << e.request;
        const QStringList theirs = M310RegTest::pymodbusCrcs(frames);
        QCOMPARE(theirs.size(), frames.size());
        for (int i = 0; i < frames.size(); ++i)
            QCOMPARE(hexCrc16(frames[i]), (theirs[i].mid(2, 2) + theirs[i].left(2)).toUpper());
        QCOMPARE(hexCrc16("000300010001"), QStringLiteral("1BD4")); // the address probe: 00 03 00 01 00 01 1B D4
    }

    // Values a setting write cannot carry are refused before any frame exists.
    void refusedSettings_data()
    {
        QTest::addColumn<int>("kind"); // 0 address, 1 baud, 2 port, 3 IP, 4 mask
        QTest::addColumn<QString>("value");
        // Address rows show that only exactly two hex digits pass, that 00 and F8 are refused and
        // that a trailing line end is not trimmed.
        QTest::newRow("address one digit") << 0 << "5";
        QTest::newRow("address not hex") << 0 << "g1";
        QTest::newRow("address 00 (broadcast)") << 0 << "00";
        QTest::newRow("address f8 (reserved)") << 0 << "F8";
        QTest::newRow("address with line end") << 0 << "05\n";
        QTest::newRow("address three digits") << 0 << "105";
        QTest::newRow("baud not offered") << 1 << "115200";
        QTest::newRow("baud empty") << 1 << "";
        // Ports must be plain decimal digits from 1 to 65535: no sign, no blank.
        QTest::newRow("port 0") << 2 << "0";
        QTest::newRow("port 65536") << 2 << "65536";
        QTest::newRow("port signed") << 2 << "+80";
        QTest::newRow("port with blank") << 2 << "80 ";
        // An IP needs four decimal parts of 0 to 255, with no hex, empty part or surrounding
        // whitespace.
        QTest::newRow("IP three parts") << 3 << "192.168.1";
        QTest::newRow("IP five parts") << 3 << "1.2.3.4.5";
        QTest::newRow("IP part above 255") << 3 << "256.0.0.1";
        QTest::newRow("IP hex part") << 3 << "0x7f.0.0.1";
        QTest::newRow("IP empty part") << 3 << "1..3.4";
        QTest::newRow("IP with line end") << 3 << "1.2.3.4\n";
        QTest::newRow("IP with blank") << 3 << " 1.2.3.4";
        QTest::newRow("mask four digits") << 4 << "0255.255.255.0";
        QTest::newRow("mask with a gap") << 4 << "255.0.255.0";
    }
    void refusedSettings()
    {
        QFETCH(int, kind);
        QFETCH(QString, value);
        // Indexed by the kind column: 0 address, 1 baud, 2 port, 3 IP, 4 mask.
        bool (*makers[])(const QString &, const QString &, Exchange &, QString &) = {addressWrite, baudWrite, portWrite,
                                                                                      ipWrite, maskWrite};
        Exchange e;
        QString problem;
        QVERIFY(!makers[kind](kAddr, value, e, problem));
        // An empty request shows that refusal happens before any frame is written into the
        // exchange.
        QVERIFY(e.request.isEmpty());
        QVERIFY(!problem.isEmpty());
    }

    void clockOutsideTheModulesYears()
    {
        Exchange e;
        QString problem;
        // The year travels as one byte above 2000, so only 2000 to 2255 fit: 1999 and 2256 are
        // refused, as is an invalid QDateTime.
        QVERIFY(!clockWrite(kAddr, QDateTime(QDate(1999, 12, 31), QTime(23, 59)), e, problem));
        QVERIFY(!clockWrite(kAddr, QDateTime(QDate(2256, 1, 1), QTime(0, 0)), e, problem));
        QVERIFY(!clockWrite(kAddr, QDateTime(), e, problem));
    }

    void channelIndexes_data()
    {
        QTest::addColumn<QString>("channelNo");
        QTest::addColumn<int>("index");
        // Channels 101 to 116 map to indexes 0 to 15; the text must be exactly those digits, with
        // no sign, blank or leading zero.
        QTest::newRow("101") << "101" << 0;
        QTest::newRow("116") << "116" << 15;
        QTest::newRow("100") << "100" << -1;
        QTest::newRow("117") << "117" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("signed") << "+101" << -1;
        QTest::newRow("blank") << "101 " << -1;
        QTest::newRow("leading zero") << "0101" << -1;
    }
    void channelIndexes()
    {
        QFETCH(QString, channelNo);
        QFETCH(int, index);
        QCOMPARE(channelIndex(channelNo), index);
        // An invalid index gives register -1 rather than a computed address.
        QCOMPARE(coefficientRegister(index), index < 0 ? -1 : 0x0010 + 2 * index);
    }

    // A measurement: the masked channels in channel order, 6 decimals; a
    // register without a finite number is handed on as "NaN", never as 0.
    void measuredValues()
    {
        // NaN and infinity both count as having no finite number.
        const QByteArray data = floatsLE({21.5f, std::numeric_limits<float>::quiet_NaN(), -0.25f,
                                          std::numeric_limits<float>::infinity(), 1000.125f});
        // The mask selects by position: entry 2 is false, so -0.25 is skipped. Channels past the
        // end of the mask are skipped too, which is why the three-entry mask gives one value.
        QCOMPARE(decodeValues(data, {true, true, false, true, true}),
                 (QStringList{"21.500000", "NaN", "NaN", "1000.125000"}));
        QCOMPARE(decodeValues(data, {false, false, true}), QStringList{"-0.250000"});
    }

    void deviceInformation()
    {
        QCOMPARE(decodeSerial(QByteArray("M310260001")), QStringLiteral("M310260001"));
        // Trailing NUL bytes of the 10-byte serial field are dropped.
        QCOMPARE(decodeSerial(QByteArray("AB12\0\0\0\0\0\0", 10)), QStringLiteral("AB12"));
        QString baud;
        // Baud code 5 decodes to 57600; code 6 has no rate and is refused.
        QVERIFY(decodeBaud(QByteArray::fromHex("0005"), &baud));
        QCOMPARE(baud, QStringLiteral("57600"));
        QVERIFY(!decodeBaud(QByteArray::fromHex("0006"), &baud));
        QCOMPARE(decodeIpv4(QByteArray::fromHex("c0a80196")), QStringLiteral("192.168.1.150"));
        QCOMPARE(decodePort(QByteArray::fromHex("ffff")), QStringLiteral("65535"));
    }

    void coefficientTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // Empty or blank text means 0; otherwise only a complete finite decimal number in float
        // range is accepted.
        QTest::newRow("empty is 0") << "" << true;
        QTest::newRow("blanks are 0") << "  " << true;
        QTest::newRow("decimal") << "-0.0039083" << true;
        QTest::newRow("exponent") << "-5.775e-07" << true;
        QTest::newRow("word") << "abc" << false;
        QTest::newRow("inf") << "inf" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("too large for a float") << "1e39" << false;
        QTest::newRow("comma") << "1,5" << false;
        QTest::newRow("two points") << "1.2.3" << false;
    }
    void coefficientTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // Starts at 123 so that an accepted empty text proves parseCoefficient writes 0.
        float v = 123.0f;
        QCOMPARE(parseCoefficient(text, &v), accepted);
        if (accepted)
            QCOMPARE(v, text.trimmed().isEmpty() ? 0.0f : float(text.toDouble()));
    }

    void coefficientTextsRoundTrip()
    {
        // A linear congruential sequence from a fixed seed, reinterpreted as float bit patterns,
        // covers every exponent range, subnormals included; non-finite patterns are skipped.
        quint32 seed = 4100;
        for (int i = 0; i < 20000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            float v;
            std::memcpy(&v, &seed, sizeof v);
            if (!std::isfinite(v))
                continue;
            float back = 0.0f;
            // ValueText::coefficient must print enough digits for the text to parse back to the
            // identical float.
            QVERIFY2(parseCoefficient(ValueText::coefficient(v), &back) && back == v, qPrintable(ValueText::coefficient(v)));
        }
    }

    // Gain and offset: a gain of 0 or a value that is no finite number is
    // refused; the texts of a set are parsed strictly.
    void recordValues_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<bool>("accepted");
        using namespace M310RegTest;
        const ChannelRecord tc = channel("101", "热电偶", "K");
        // The seven texts fill the record's coefficient fields in order; the fourth (9) is D and
        // the fifth (100) is R0.
        const ChannelRecord rtd = withCoefficients(channel("101", "铂电阻", "ITS90"),
                                                   {"1e-3", "2", "3", "9", "100", "-4", "5"});
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("gain 1.5 offset -0.5") << int(CoefficientSet::GainOffset) << withGain(tc, 1.5f, -0.5f) << true;
        QTest::newRow("gain 0") << int(CoefficientSet::GainOffset) << withGain(tc, 0.0f, 0.0f) << false;
        QTest::newRow("gain NaN") << int(CoefficientSet::GainOffset) << withGain(tc, nan, 0.0f) << false;
        QTest::newRow("offset infinite")
            << int(CoefficientSet::GainOffset) << withGain(tc, 1.0f, std::numeric_limits<float>::infinity()) << false;
        QTest::newRow("ITS-90") << int(CoefficientSet::Its90) << rtd << true;
        ChannelRecord bad = rtd;
        // Trailing characters after a number make the whole set refused.
        bad.b4_c6 = "5;";
        QTest::newRow("ITS-90 B4 no number") << int(CoefficientSet::Its90) << bad << false;
        // The unparsable fifth text does not refuse the A-D set.
        QTest::newRow("A-D ignores R0") << int(CoefficientSet::Rt) << withCoefficients(rtd, {"1", "2", "3", "4", "x"})
                                        << true;
    }
    void recordValues()
    {
        QFETCH(int, set);
        QFETCH(ChannelRecord, record);
        QFETCH(bool, accepted);
        QVector<float> values;
        QString problem;
        QCOMPARE(valuesFromRecord(record, CoefficientSet(set), values, problem), accepted);
        // A problem text is set exactly when the record is refused.
        QCOMPARE(problem.isEmpty(), accepted);
        if (CoefficientSet(set) == CoefficientSet::Its90 && accepted)
            QCOMPARE(values, (QVector<float>{100.0f, 1e-3f, 2.0f, 3.0f, -4.0f, 5.0f})); // R0 first, D left out
    }

    void storedReadBack()
    {
        ChannelRecord r = M310RegTest::channel("101", "铂电阻", "ITS90");
        // Values land in the order the set is sent, R0 first. Ordinary magnitudes are stored with
        // 12 decimals, while -4.183e-12, which that fixed form would round away, is stored in
        // exponent form.
        storeIntoRecord(CoefficientSet::Its90, {100.0f, 1.0f, -4.183e-12f, 0.0f, 2.0f, 3.0f}, r);
        QCOMPARE(r.r0_c4, QStringLiteral("100.000000000000"));
        QCOMPARE(r.a_c0, QStringLiteral("1.000000000000"));
        QCOMPARE(r.b_c1, QStringLiteral("-4.183e-12"));
        QCOMPARE(r.d_c3, QStringLiteral("0")); // not part of the set
        QCOMPARE(r.b4_c6, QStringLiteral("3.000000000000"));
        // Gain and offset are kept as floats, not texts.
        storeIntoRecord(CoefficientSet::GainOffset, {1.25f, -0.5f}, r);
        QCOMPARE(r.gain, 1.25f);
        QCOMPARE(r.offset, -0.5f);
    }
};

DAQ_TEST_CLASS(TstM310RegProtocol)
#include "tst_m310regprotocol.moc"
