/*
 * Tests the address checks used for network settings. They parse dotted IPv4 text into a 32-bit
 * value, tell whether partial text could still become an address, recognise subnet masks and parse
 * port numbers. Each check is driven by a data table of accepted and refused texts.
 */
#include "testregistry.h"

#include "store/netaddress.h"

#include <QTest>

class TstNetAddress : public QObject
{
    Q_OBJECT

private slots:
    void ipv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value"); // -1: refused
        QTest::addColumn<bool>("prefix");  // may still grow into an address while typing
        QTest::newRow("plain") << "192.168.1.150" << qint64(0xC0A80196) << true;
        QTest::newRow("loopback") << "127.0.0.1" << qint64(0x7F000001) << true;
        QTest::newRow("edges") << "0.0.0.0" << qint64(0) << true;
        QTest::newRow("all ones") << "255.255.255.255" << qint64(0xFFFFFFFF) << true;
        // Each part may have up to three digits, leading zeros included, and is read as decimal:
        // 010 is 10, giving 0x0A.
        QTest::newRow("leading zeros") << "010.001.000.009" << qint64(0x0A010009) << true;
        QTest::newRow("part above 255") << "192.168.1.256" << qint64(-1) << false;
        QTest::newRow("four digits") << "192.168.1.0150" << qint64(-1) << false;
        // Text that stops early or has an empty part is not an address yet but can still be
        // completed while typing, so only the prefix check accepts it.
        QTest::newRow("three parts") << "192.168.1" << qint64(-1) << true;
        QTest::newRow("empty part") << "192..1.1" << qint64(-1) << true;
        QTest::newRow("trailing dot") << "192.168.1." << qint64(-1) << true;
        QTest::newRow("five parts") << "1.2.3.4.5" << qint64(-1) << false;
        QTest::newRow("empty") << "" << qint64(-1) << true;
        // Text that can never become an address fails both checks. Examples are a name,
        // whitespace, a sign, a non-ASCII digit, a fifth part, or a part over 255 or with four
        // digits.
        QTest::newRow("host name") << "localhost" << qint64(-1) << false;
        QTest::newRow("line end") << "10.0.0.1\n" << qint64(-1) << false;
        QTest::newRow("blank") << " 10.0.0.1" << qint64(-1) << false;
        QTest::newRow("sign") << "+10.0.0.1" << qint64(-1) << false;
        QTest::newRow("other digits") << QStringLiteral("１0.0.0.1") << qint64(-1) << false;
        QTest::newRow("IPv6") << "::1" << qint64(-1) << false;
    }
    void ipv4()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QFETCH(bool, prefix);
        const std::optional<quint32> parsed = NetAddress::parseIpv4(text);
        QCOMPARE(parsed ? qint64(*parsed) : qint64(-1), value);
        QCOMPARE(NetAddress::isIpv4(text), value >= 0);
        QCOMPARE(NetAddress::isIpv4Prefix(text), prefix);
    }

    void subnetMask_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mask");
        // A mask is accepted only when its set bits run unbroken from the top bit down; the
        // all-zero and all-one masks both count.
        QTest::newRow("/24") << "255.255.255.0" << true;
        QTest::newRow("/17") << "255.255.128.0" << true;
        QTest::newRow("/0") << "0.0.0.0" << true;
        QTest::newRow("/32") << "255.255.255.255" << true;
        QTest::newRow("gap") << "255.0.255.0" << false;
        QTest::newRow("low bits") << "0.0.0.255" << false;
        QTest::newRow("no address") << "255.255.255" << false;
    }
    void subnetMask()
    {
        QFETCH(QString, text);
        QFETCH(bool, mask);
        QCOMPARE(NetAddress::isSubnetMask(text), mask);
    }

    void port_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port"); // 0: refused
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("65535") << "65535" << 65535;
        // Up to five characters are accepted with leading zeros, so 08080 is 8080. Six characters
        // are refused even when the value fits, and zero is refused as a port.
        QTest::newRow("leading zero") << "08080" << 8080;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("65536") << "65536" << 0;
        QTest::newRow("six digits") << "000080" << 0;
        QTest::newRow("sign") << "-1" << 0;
        QTest::newRow("line end") << "5000\n" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void port()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        const std::optional<quint16> parsed = NetAddress::parsePort(text);
        QCOMPARE(parsed ? int(*parsed) : 0, port);
        QCOMPARE(NetAddress::isPort(text), port > 0);
    }
};

DAQ_TEST_CLASS(TstNetAddress)
#include "tst_netaddress.moc"
