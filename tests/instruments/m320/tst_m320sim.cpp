/*
 * Feeds hex register requests straight to an M320Sim::Module, with no link, and compares the
 * replies byte for byte. The helper appends a CRC, low byte first, and hands the frame to the
 * module. It then requires the reply to scan as exactly one whole reply frame, and returns that
 * frame as hex. Table rows can send earlier requests first, so that writes are in place before the
 * request under test is sent.
 */
#include "testregistry.h"

#include "instruments/registerframe.h"
#include "m320sim.h"

#include <QTest>

namespace {

// What the simulated module at address 01 answers to a request (text after
// the address, CRC added here), as hex without the CRC; empty for silence.
QString answer(M320Sim::Module &module, const QString &request, const QString &to = QStringLiteral("01"))
{
    // A request that is not valid hex yields a text that no expected hex reply can equal, so the
    // row fails instead of sending a broken frame.
    QByteArray frame;
    if (!RegisterFrame::parseHex(to + request, frame))
        return QStringLiteral("bad request");
    const QByteArray reply = module.reply(RegisterFrame::withCrc(frame, RegisterFrame::Crc::LowFirst));
    if (reply.isEmpty())
        return {};
    const RegisterFrame::Found found = RegisterFrame::scan(reply, {}, RegisterFrame::Expect{});
    // Anything but one reply that uses every byte is returned as raw hex, so a failed comparison
    // shows what the module actually sent.
    if (found.status != RegisterFrame::Found::Reply || found.used != reply.size())
        return QStringLiteral("bad frame: ") + QString::fromLatin1(reply.toHex());
    return QString::fromLatin1(found.frame.toHex());
}

} // namespace

// The simulated module's dialect, byte for byte, without a link.
class TstM320Sim : public QObject
{
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QStringList>("before"); // requests sent first
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");

        // An empty request column stands for the probe: replies() sends 0300010001 to address 00,
        // and the module at 01 answers with a count of 01 and one data byte.
        QTest::newRow("probe to 00: one byte") << QStringList{} << "" << "01030101";
        QTest::newRow("baud register low byte first") << QStringList{} << "0300020001" << "0103020300";
        QTest::newRow("port") << QStringList{} << "0300030001" << "010302f601";
        QTest::newRow("baud write: read layout") << QStringList{} << "1000020001020600" << "0110020600";
        QTest::newRow("baud reads back") << QStringList{"1000020001020600"} << "0300020001" << "0103020600";
        QTest::newRow("speed write: standard echo") << QStringList{} << "06000e0003" << "0106000e0003";
        QTest::newRow("scan control: one byte") << QStringList{} << "0610180000" << "01060100";
        QTest::newRow("config word: read layout") << QStringList{} << "061020a700" << "010602a700";
        QTest::newRow("clock: echo") << QStringList{} << "101010000306180305070809" << "01101010000306180305070809";
        QTest::newRow("mask: read layout")
            << QStringList{} << "1010170004080000000000000005" << "0110080000000000000005";
        QTest::newRow("trigger before a mask: no values") << QStringList{} << "06101a0001" << "010600";
        // With setValue(0, 1.0f) from replies(), the first float is 0000803f, which is 1.0
        // little-endian, and the second is zero, so the count byte is 08 for the two floats.
        QTest::newRow("trigger: one float per enabled channel")
            << QStringList{"1010170004080000000000000005"} << "06101a0001" << "0106080000803f00000000";
        // Sets keyed by start and count: R0 and gain/offset at one start register stay apart.
        QTest::newRow("r0 and gain at one start")
            << QStringList{"1000100002040000c842", "1000100004080000803f00000000"} << "0300100002"
            << "0103040000c842";
        QTest::newRow("mask beside the trigger register")
            << QStringList{"1010170004080000000000000005", "06101a0001"} << "0310170004"
            << "0103080000000000000005";
        // The refusal sets the top bit of the function byte, so 0x2b becomes 0xab, followed by
        // code 01.
        QTest::newRow("unknown function") << QStringList{} << "2b0e010000" << "01ab01";
    }
    void replies()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, request);
        QFETCH(QString, reply);
        M320Sim::Module module(0x01);
        module.setValue(0, 1.0f);
        // Every setup request must get an answer, so a row whose setup the module ignores fails
        // here rather than at the comparison.
        for (const QString &r : before)
            QVERIFY(!answer(module, r).isEmpty());
        if (request.isEmpty())
            QCOMPARE(answer(module, "0300010001", "00"), reply);
        else
            QCOMPARE(answer(module, request), reply);
    }

    void addressChangesAtRestart()
    {
        M320Sim::Module module(0x01);
        QCOMPARE(answer(module, "1000010001020700"), QStringLiteral("0110020700"));
        QCOMPARE(module.address(), quint8(0x01));
        // The write answered at 01 leaves the address as it was; only restart() takes up the
        // written 0700, read low byte first as 7.
        module.restart();
        QCOMPARE(module.address(), quint8(0x07));
        QVERIFY(answer(module, "0300020001").isEmpty()); // no longer its address
    }
};

DAQ_TEST_CLASS(TstM320Sim)
#include "tst_m320sim.moc"
