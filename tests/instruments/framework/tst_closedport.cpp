#include "closedport.h"
#include "testregistry.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The port a test gives a driver when nothing is to answer it
// (TestSupport::ClosedPort): a connection to it is refused, and while it is
// held no server can listen on it.
class TstClosedPort : public QObject
{
    Q_OBJECT

private slots:
    void connectionIsRefused()
    {
        const TestSupport::ClosedPort closed;
        QVERIFY(closed.isHeld());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, closed.port());
        QVERIFY(!client.waitForConnected(5000));
        QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);
    }

    // A server that asks for the port by number (as QTcpServer does, with the
    // address reusable) is turned away, on 127.0.0.1 and on every address.
    void noServerTakesThePort_data()
    {
        QTest::addColumn<int>("address"); // a QHostAddress::SpecialAddress
        QTest::newRow("127.0.0.1") << int(QHostAddress::LocalHost);
        QTest::newRow("0.0.0.0") << int(QHostAddress::AnyIPv4);
        QTest::newRow("any, both families") << int(QHostAddress::Any);
    }
    void noServerTakesThePort()
    {
        QFETCH(int, address);
        const TestSupport::ClosedPort closed;
        QVERIFY(closed.isHeld());
        QTcpServer intruder;
        QVERIFY(!intruder.listen(QHostAddress::SpecialAddress(address), closed.port()));
        QCOMPARE(intruder.serverError(), QAbstractSocket::AddressInUseError);
    }
};

DAQ_TEST_CLASS(TstClosedPort)
#include "tst_closedport.moc"
