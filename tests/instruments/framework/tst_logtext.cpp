/*
 * Checks how LogText renders the bytes received from a link for a log line, as lower, upper and
 * spaced hex and as text. One data table drives all four calls, so each row fixes the head length,
 * the count suffix and the escaping for every form at once.
 */
#include "testregistry.h"

#include "instruments/logtext.h"

#include <QTest>

// Bytes from a link in a log line: at most their head, and their count when
// there were more.
class TstLogText : public QObject
{
    Q_OBJECT

private slots:
    void received_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("count"); // -1: the bytes' own
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("spaced");
        QTest::addColumn<QString>("text");
        // A 64-byte run is the longest input shown without a suffix; the "one more" row, at 65
        // bytes, is the first to gain the count.
        const QByteArray full(64, 'a');
        const QString hexA = QString("61").repeated(64);
        const QString spacedA = QString("61 ").repeated(64).chopped(1);
        QTest::newRow("empty") << QByteArray() << qint64(-1) << "" << "" << "";
        // A control byte becomes a backslash escape in the text form, while every hex form shows
        // the raw byte values.
        QTest::newRow("short") << QByteArray("\x01\xab") << qint64(-1) << "01ab" << "01 ab" << "\\x01\xef\xbf\xbd";
        QTest::newRow("exactly the head") << full << qint64(-1) << hexA << spacedA << QString(full);
        QTest::newRow("one more") << full + "b" << qint64(-1) << hexA + "…（共65字节）" << spacedA + "…（共65字节）"
                                  << QString(full) + "…（共65字节）";
        // Only 64 bytes are passed, but the count says 1 << 30 = 1073741824; the suffix reports
        // the count given, not the size of the bytes.
        QTest::newRow("a head of many") << full << (qint64(1) << 30) << hexA + "…（共1073741824字节）"
                                        << spacedA + "…（共1073741824字节）" << QString(full) + "…（共1073741824字节）";
        QTest::newRow("line ends shown as escapes") << QByteArray("OK\r\n") << qint64(-1) << "4f4b0d0a" << "4f 4b 0d 0a"
                                                    << "OK\\r\\n";
    }
    void received()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, count);
        QFETCH(QString, hex);
        QFETCH(QString, spaced);
        QFETCH(QString, text);
        QCOMPARE(LogText::receivedHex(bytes, LogText::Hex::Lower, count), hex);
        // The Upper form must equal the lower one upper-cased, the suffix included.
        QCOMPARE(LogText::receivedHex(bytes, LogText::Hex::Upper, count), hex.toUpper());
        QCOMPARE(LogText::receivedHex(bytes, LogText::Hex::Spaced, count), spaced);
        QCOMPARE(LogText::receivedText(bytes, count), text);
    }
};

DAQ_TEST_CLASS(TstLogText)
#include "tst_logtext.moc"
