/*
 * Checks the Modbus hex helpers: the CRC-16 of a hex string in both byte orders, and conversions
 * between floats or doubles and their little-endian hex text. CRC results are checked against
 * fixed values, and then against pymodbus run as a child Python process on fixed and seeded random
 * frames. Float and double rows are given as bit patterns, so NaN payloads and signed zeros are
 * compared exactly and survive both directions of conversion.
 */
#include "fixtures.h"
#include "testregistry.h"

#include "instruments/modbushex.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// The bit patterns are copied through memcpy rather than cast, which reads a float's bytes as an
// integer without breaking aliasing rules; four and eight bytes are the sizes of IEEE single and
// double.
quint32 floatBits(float v)
{
    quint32 b;
    std::memcpy(&b, &v, 4);
    return b;
}
float floatOf(quint32 b)
{
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}
quint64 doubleBits(double v)
{
    quint64 b;
    std::memcpy(&b, &v, 8);
    return b;
}
double doubleOf(quint64 b)
{
    double v;
    std::memcpy(&v, &b, 8);
    return v;
}
} // namespace

class TstModbusHex : public QObject
{
    Q_OBJECT

private slots:
    void crc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("highFirst");
        // "0A84" is the CRC with its high byte first; on the wire, low byte first, the frame ends
        // 84 0A.
        QTest::newRow("read one register") << "010300000001" << "0A84";
        QTest::newRow("check value of 123456789") << "313233343536373839" << "4B37";
        // With no bytes fed, the result is the CRC's starting value.
        QTest::newRow("empty") << "" << "FFFF";
        QTest::newRow("lower case and blanks") << "01 03 00 00 00 01" << "0A84";
        QTest::newRow("stray characters skipped") << "01-03:00g00 00.01" << "0A84";
        // The two adjacent literals join into the 11 digits "10300000001"; the empty expected
        // value sends this row to the comparison branch in crc().
        QTest::newRow("odd digits: first stands alone") << "1030000" "0001" << QString(); // checked below
    }
    void crc()
    {
        QFETCH(QString, text);
        QFETCH(QString, highFirst);
        if (highFirst.isEmpty()) {
            // "10300000001" pairs up from the end: 01 03 00 00 00 01.
            QCOMPARE(hexCrc16(text), hexCrc16("010300000001"));
            return;
        }
        QCOMPARE(hexCrc16(text), highFirst);
        // The low-first form is the high-first form with its two bytes swapped, e.g. "0A84"
        // becomes "840A".
        QCOMPARE(hexCrc16LowFirst(text), highFirst.mid(2, 2) + highFirst.left(2));
    }

    // Frames checked against an independent Modbus implementation.
    void crcAgreesWithPymodbus()
    {
        QStringList frames{"010300000001", "313233343536373839", "110300000002", "0A10000100020400010002"};
        // The fixed seed makes the 40 random frames the same on every run, so a mismatch can be
        // reproduced.
        QRandomGenerator rng(4100);
        for (int i = 0; i < 40; ++i) {
            QByteArray bytes;
            // bounded(40) yields 0 to 39, so each frame holds 1 to 40 bytes.
            const int n = 1 + int(rng.bounded(40));
            for (int k = 0; k < n; ++k)
                bytes.append(char(rng.bounded(256)));
            frames << QString::fromLatin1(bytes.toHex());
        }
        QProcess py;
        // The Python script splits its input on whitespace and prints one four-digit upper-case
        // hex CRC per frame, in input order, so line i of its output belongs to frame i.
        py.start(TestSupport::systemPython(),
                 {"-c", "import sys\nfrom pymodbus.utilities import computeCRC\n"
                        "for line in sys.stdin.read().split():\n"
                        "    print('%04X' % computeCRC(bytes.fromhex(line)))\n"});
        QVERIFY(py.waitForStarted());
        py.write(frames.join('\n').toLatin1());
        py.closeWriteChannel();
        // A 30-second limit covers the interpreter's start-up and the pymodbus import.
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(py.exitCode(), 0);
        const QStringList theirs = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(theirs.size(), frames.size());
        // pymodbus gives the CRC as the number whose big-endian bytes are the wire order.
        for (int i = 0; i < frames.size(); ++i)
            QCOMPARE(hexCrc16LowFirst(frames[i]), theirs[i]);
    }

    void floats_data()
    {
        QTest::addColumn<quint32>("bits");
        QTest::addColumn<QString>("hex");
        // 1.0f is 0x3f800000; written low byte first that gives "0000803f".
        QTest::newRow("1.0") << floatBits(1.0f) << "0000803f";
        QTest::newRow("25.5") << floatBits(25.5f) << "0000cc41";
        QTest::newRow("-0.0") << floatBits(-0.0f) << "00000080";
        QTest::newRow("smallest subnormal") << quint32(1) << "01000000";
        QTest::newRow("+inf") << floatBits(std::numeric_limits<float>::infinity()) << "0000807f";
        QTest::newRow("-inf") << floatBits(-std::numeric_limits<float>::infinity()) << "000080ff";
        // NaN rows check that payload bits and the signalling bit are neither quietened nor
        // dropped on the way to or from hex.
        QTest::newRow("quiet NaN with payload") << quint32(0x7fc12345) << "4523c17f";
        QTest::newRow("signalling NaN") << quint32(0x7f800001) << "0100807f";
        QTest::newRow("negative NaN") << quint32(0xffc00000) << "0000c0ff";
    }
    void floats()
    {
        QFETCH(quint32, bits);
        QFETCH(QString, hex);
        QCOMPARE(floatToHexLE(floatOf(bits)), hex);
        QCOMPARE(floatBits(hexLEToFloat(hex)), bits);
        // Upper-case hex digits decode to the same bits as lower-case ones.
        QCOMPARE(floatBits(hexLEToFloat(hex.toUpper())), bits);
    }

    void doubles_data()
    {
        QTest::addColumn<quint64>("bits");
        QTest::addColumn<QString>("hex");
        QTest::newRow("1.0") << doubleBits(1.0) << "000000000000f03f";
        // -273.15 has bits 0xc071126666666666, whose bytes reversed read "66666666661271c0".
        QTest::newRow("-273.15") << doubleBits(-273.15) << "66666666661271c0";
        QTest::newRow("+inf") << doubleBits(std::numeric_limits<double>::infinity()) << "000000000000f07f";
        QTest::newRow("-inf") << doubleBits(-std::numeric_limits<double>::infinity()) << "000000000000f0ff";
        QTest::newRow("NaN with payload") << quint64(0x7ff8000000000123ULL) << "230100000000f87f";
        QTest::newRow("signalling NaN") << quint64(0x7ff0000000000001ULL) << "010000000000f07f";
    }
    void doubles()
    {
        QFETCH(quint64, bits);
        QFETCH(QString, hex);
        QCOMPARE(doubleToHexLE(doubleOf(bits)), hex);
        QCOMPARE(doubleBits(hexLEToDouble(hex)), bits);
    }

    // Blanks are removed first; of the rest only the first 8 (16) characters
    // count, and they must all be hex digits: anything else is the value of bit
    // pattern 0.
    void decodingRules_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<bool>("isDouble");
        QTest::addColumn<quint64>("bits");
        QTest::newRow("blanks between groups") << "00 00 80 3f" << false << quint64(floatBits(1.0f));
        // Seven digits fall short of the eight a float needs, so the result is bit pattern 0, i.e.
        // +0.0.
        QTest::newRow("7 digits") << "0000803" << false << quint64(0);
        // Only the first eight characters count, so the trailing "7" is never looked at.
        QTest::newRow("a 9th digit is ignored") << "0000803f7" << false << quint64(floatBits(1.0f));
        QTest::newRow("the rest of a frame is ignored") << "0000cc41ffff" << false << quint64(floatBits(25.5f));
        QTest::newRow("not hex") << "zzzzzzzz" << false << quint64(0);
        QTest::newRow("empty") << QString() << false << quint64(0);
        // Only blanks are removed, so a tab stays among the first eight characters and makes them
        // invalid.
        QTest::newRow("tab inside") << "0\t00803f" << false << quint64(0);
        QTest::newRow("line end inside") << "0000\n803f" << false << quint64(0);
        QTest::newRow("0x inside") << "00803f0x" << false << quint64(0);
        // Eight characters, but the sign is not a hex digit.
        QTest::newRow("sign") << "+0000803" << false << quint64(0);
        // A full-width digit is not an ASCII hex digit, so the eighth character fails.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("0000803\uff10") << false << quint64(0);
        QTest::newRow("double with blanks") << "00 00 00 00 00 00 f0 3f" << true << doubleBits(1.0);
        QTest::newRow("double 15 digits") << "000000000000f03" << true << quint64(0);
        QTest::newRow("double with x") << "0000000000x0f03f" << true << quint64(0);
        QTest::newRow("double with 0x") << "000000000000f00x" << true << quint64(0);
        QTest::newRow("double with tab") << "000000000000f0\t3f" << true << quint64(0);
    }
    void decodingRules()
    {
        QFETCH(QString, hex);
        QFETCH(bool, isDouble);
        QFETCH(quint64, bits);
        // Both kinds share the quint64 column; float bits are widened, so a float row expecting 0
        // compares against 0.
        if (isDouble)
            QCOMPARE(doubleBits(hexLEToDouble(hex)), bits);
        else
            QCOMPARE(quint64(floatBits(hexLEToFloat(hex))), bits);
    }
};

DAQ_TEST_CLASS(TstModbusHex)
#include "tst_modbushex.moc"
