/*
 * Checks the DeviceInfo helpers without a link: the hex payload of read and write requests, user
 * text turned into register data bytes or refused, and reply data bytes turned back into display
 * text. In inputs, a data of "-" marks a refused text; the helper's success must match it, and on
 * success its bytes must equal the hex given.
 */
#include "testregistry.h"

#include "instruments/registers/deviceinfo.h"

#include <QTest>

using namespace DeviceInfo;

// The device-information fields without a link: what a user's text becomes on
// the wire, and what a reply's data bytes show.
class TstDeviceInfoFields : public QObject
{
    Q_OBJECT

private slots:
    void requests()
    {
        // A read request is function 03 followed by register and count, four hex digits each.
        QCOMPARE(readRequest(0x0011, 5), QString("0300110005"));
        QCOMPARE(readRequest(0x000A, 1), QString("03000a0001"));
        // A write request is function 10, register, register count, byte count, then data: four
        // data bytes make two registers and byte count 04.
        QCOMPARE(writeRequest(0x0005, QByteArray::fromHex("c0a8010a")), QString("100005000204c0a8010a"));
        QCOMPARE(writeRequest(0x0009, QByteArray::fromHex("f601")), QString("100009000102f601"));
    }

    void inputs_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("data"); // "-": refused
        // An address takes exactly two hex digits in either case and becomes one byte followed by
        // 00; 00 is refused.
        QTest::newRow("address 0a") << "address" << "0a" << "0a00";
        QTest::newRow("address F7") << "address" << "F7" << "f700";
        QTest::newRow("address of one digit") << "address" << "5" << "-";
        QTest::newRow("address of three digits") << "address" << "123" << "-";
        QTest::newRow("broadcast address") << "address" << "00" << "-";
        QTest::newRow("address not hex") << "address" << "0g" << "-";
        // A baud rate becomes its index in the list: 9600 is entry 3, hence "0300".
        QTest::newRow("baud rate in the list") << "index" << "9600" << "0300";
        QTest::newRow("baud rate not in the list") << "index" << "115200" << "-";
        QTest::newRow("IP address") << "octets" << "192.168.1.10" << "c0a8010a";
        QTest::newRow("part above 255") << "octets" << "192.168.1.300" << "-";
        QTest::newRow("three parts") << "octets" << "10.0.0" << "-";
        QTest::newRow("part not a number") << "octets" << "a.1.2.3" << "-";
        QTest::newRow("empty part") << "octets" << "10..0.1" << "-";
        QTest::newRow("blank") << "octets" << " 10.0.0.1" << "-";
        QTest::newRow("line end") << "octets" << "10.0.0.1\n" << "-";
        QTest::newRow("mask") << "mask" << "255.255.240.0" << "fffff000";
        QTest::newRow("mask with a gap") << "mask" << "255.0.255.0" << "-";
        // 502 is 0x01F6, sent low byte first as f601; 0 and 65536 are out of range, and a sign,
        // letters or leading zeros are refused.
        QTest::newRow("port 502") << "port" << "502" << "f601";
        QTest::newRow("port 65535") << "port" << "65535" << "ffff";
        QTest::newRow("port 65536") << "port" << "65536" << "-";
        QTest::newRow("port 0") << "port" << "0" << "-";
        QTest::newRow("port with a sign") << "port" << "+502" << "-";
        QTest::newRow("port not a number") << "port" << "http" << "-";
        QTest::newRow("port of many zeros") << "port" << "0000000502" << "-";
    }
    void inputs()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, data);
        const QStringList bauds{"1200", "2400", "4800", "9600", "19200", "38400", "57600"};
        QByteArray got;
        bool ok = false;
        if (field == "address")
            ok = addressData(text, got);
        else if (field == "index")
            ok = indexData(bauds, text, got);
        else if (field == "octets")
            ok = octetData(text, got);
        else if (field == "mask")
            ok = maskData(text, got);
        else
            ok = portData(text, got);
        QCOMPARE(ok, data != "-");
        if (ok)
            QCOMPARE(QString::fromLatin1(got.toHex()), data);
    }

    void values()
    {
        const QStringList filters{"0", "1", "2"};
        QString entry = "untouched";
        QVERIFY(indexEntry(QByteArray::fromHex("0200"), filters, entry));
        QCOMPARE(entry, QString("2"));
        entry = "untouched";
        // An index beyond the list fails and leaves the entry as it was.
        QVERIFY(!indexEntry(QByteArray::fromHex("0300"), filters, entry)); // beyond the list
        QCOMPARE(entry, QString("untouched"));
        QCOMPARE(octets(QByteArray::fromHex("c0a8010a")), QString("192.168.1.10"));
        QCOMPARE(port(QByteArray::fromHex("f601")), QString("502"));
        // NUL padding at the end of the ten-byte serial field is dropped.
        QCOMPARE(serialNumber(QByteArray("M580\0\0\0\0\0\0", 10)), QString("M580"));
        QCOMPARE(serialNumber(QByteArray("M580123456")), QString("M580123456"));
        QCOMPARE(version(QByteArray::fromHex("0a1b"), HexCase::Lower), QString("0a1b"));
        QCOMPARE(version(QByteArray::fromHex("0a1b"), HexCase::Upper), QString("0A1B"));
    }
};

DAQ_TEST_CLASS(TstDeviceInfoFields)
#include "tst_deviceinfo.moc"
