/*
 * Tests the decoder that rebuilds 24-byte frames of a Bluetooth thermometer from notifications and
 * yields temperature readings. It also tests the helpers that turn hex command text into bytes
 * with a check byte appended. Frames come from the CalSim::y56Frame simulator, and each row lists
 * what the decoder must yield after every notification.
 */
#include "testregistry.h"
#include "y56sim.h"

#include "calibration/y56protocol.h"

#include <QTest>

// Frames and commands of the Bluetooth thermometer.
class TstY56Protocol : public QObject
{
    Q_OBJECT

private slots:
    // Each row feeds notifications in turn; `readings` lists what each one
    // completes ("-" for none).
    void frames_data()
    {
        QTest::addColumn<QList<QByteArray>>("notifications");
        QTest::addColumn<QStringList>("readings");

        const QByteArray frame25 = CalSim::y56Frame(25.0f);
        // Pins the simulator: bytes 18 to 21 hold the float reading, most significant byte first,
        // 41c80000 being 25.0 in IEEE 754 single precision.
        QCOMPARE(frame25.mid(18, 4), QByteArray::fromHex("41c80000"));
        QTest::newRow("one notification") << QList<QByteArray>{frame25} << QStringList{"25"};
        QTest::newRow("two halves")
            << QList<QByteArray>{frame25.left(12), frame25.mid(12)} << QStringList{"-", "25"};
        QTest::newRow("byte by byte until complete")
            << QList<QByteArray>{frame25.left(1), frame25.mid(1, 22), frame25.mid(23)} << QStringList{"-", "-", "25"};
        // A notification longer than a frame yields that frame's reading, with the surplus
        // consumed along with it, so the next whole frame still decodes on its own.
        QTest::newRow("30 bytes: the extra 6 go with the frame")
            << QList<QByteArray>{CalSim::y56Frame(-12.5f) + QByteArray(6, '\x17'), CalSim::y56Frame(31.25f)}
            << QStringList{"-12.5", "31.25"};
        // Twenty bytes of a frame with other start bytes are held, then completed to 24 by four
        // zeros and rejected; the following good frame decodes.
        QTest::newRow("another start: held, then dropped")
            << QList<QByteArray>{CalSim::y56Frame(25.0f, 0x16, 0x01).left(20), QByteArray(4, '\0'), frame25}
            << QStringList{"-", "-", "25"};
        QTest::newRow("not a number")
            << QList<QByteArray>{CalSim::y56Frame(qQNaN())} << QStringList{"-"};
        QTest::newRow("infinite") << QList<QByteArray>{CalSim::y56Frame(qInf())} << QStringList{"-"};
    }
    void frames()
    {
        QFETCH(QList<QByteArray>, notifications);
        QFETCH(QStringList, readings);
        Y56::FrameDecoder decoder;
        QStringList got;
        for (const QByteArray &bytes : notifications) {
            double value = 0;
            got << (decoder.add(bytes, value) ? QString::number(value) : QStringLiteral("-"));
        }
        QCOMPARE(got, readings);
    }

    void checkBytes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sent");
        // The check byte is the XOR of the payload bytes: 04^05^02^00 = 03 is appended. In the
        // long row only the first eight bytes are XORed, giving 08, and FF is ignored.
        QTest::newRow("probe set-up") << Y56::setupCommand() << "0405020003";
        QTest::newRow("close") << Y56::closeCommand() << "0405010101";
        QTest::newRow("upper-case digits") << "0A0B" << "0A0B01";
        QTest::newRow("only the first eight bytes count") << "0102030405060708FF" << "0102030405060708FF08";
        // Text that is not whole hex pairs yields an empty string rather than a partial command.
        QTest::newRow("not hexadecimal") << "04zz" << "";
        QTest::newRow("odd length") << "040" << "";
    }
    void checkBytes()
    {
        QFETCH(QString, command);
        QFETCH(QString, sent);
        QCOMPARE(Y56::withCheckByte(command), sent);
    }

    void hexText()
    {
        QByteArray bytes;
        QVERIFY(Y56::hexToBytes("0405020003", bytes));
        QCOMPARE(bytes, QByteArray::fromHex("0405020003"));
        // hexToBytes takes bare digit pairs only; a blank or a 0x prefix fails.
        QVERIFY(!Y56::hexToBytes("04 05", bytes));
        QVERIFY(!Y56::hexToBytes("0x04", bytes));
    }
};

DAQ_TEST_CLASS(TstY56Protocol)
#include "tst_y56protocol.moc"
