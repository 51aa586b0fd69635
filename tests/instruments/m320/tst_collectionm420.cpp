#include "fixtures.h"
#include "m420records.h"
#include "m420rig.h"
#include "margins.h"
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "instruments/m320/m320timing.h"
#include "instruments/modbushex.h"
#include "instruments/m320/socketmemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTextCodec>
#include <limits>

using M420Test::channel;
using M420Test::Rig;

namespace {

using Image = QByteArray;

// Channel 101's memory as the test starts: a thermistor with its text field,
// date and kept bytes, which every write must carry over.
const QByteArray kText = "SN-77421";
const QByteArray kDate = QByteArray::fromHex("170b1e");
const QByteArray kKept = QByteArray::fromHex("0102030405060708");
Image startImage()
{
    return M420Sim::Module::image(0x02, 0x01, {1.1e-3, 2.2e-4, 3.3e-8, 0.0}, kText, kDate, kKept);
}

QString withCrc(const QString &request)
{
    return request + hexCrc16LowFirst(request);
}

QStringList coefficients(const ChannelRecord &c)
{
    return {c.a_c0, c.b_c1, c.c_c2, c.d_c3, c.r0_c4, c.a4_c5, c.b4_c6};
}

const QStringList kKept7{"a", "b", "c", "d", "r0", "a4", "b4"};

} // namespace

// The M420 driver as the factory builds it ("M420"), against the simulated
// module over a pseudo-terminal and over Bluetooth LE on the scripted back-end.
class TstCollectionM420 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { M420Test::addTransports(); }
    void initTestCase() { Timing::setScale(0.05); }
    void cleanupTestCase() { TransportTest::restoreTiming(); }
    void cleanup() { Timing::resetOverrides(); }

    // What the model offers.
    void model()
    {
        std::unique_ptr<Collection> d(createCollection("M420"));
        QVERIFY(d);
        QCOMPARE(d->rateList(), QStringList{"标准"});
        QCOMPARE(d->commTypeList(), (QStringList{"串口", "蓝牙"}));
        QCOMPARE(d->compensationList(), QStringList{"内部补偿"});
        QCOMPARE(d->unitList("铂电阻"), QStringList{"℃"});
        QCOMPARE(d->wiringList("热电偶"), QStringList{"自动"});
        QCOMPARE(d->channelTypeList(2), (QStringList{"自动", "铂电阻", "热敏电阻", "热电偶"}));
        QCOMPARE(d->channelFunctionList("铂电阻"), (QStringList{"ITS90", "PT100", "CVD"}));
        QCOMPARE(d->channelNumberList(1), QStringList{"101"});
        QCOMPARE(d->channelNumberList(2), (QStringList{"101", "102"}));
        QCOMPARE(d->maxChannelCount(), 2);
        QCOMPARE(d->coefficientMask("CVD"), QList<bool>({true, true, true, false, true, false, false, false, false}));
        QCOMPARE(d->minScanInterval("标准", {channel("101")}), 1.0);
        QCOMPARE(d->baudRateList(), QStringList{"115200"});
        QCOMPARE(d->filterCountList().size(), 16);
        QCOMPARE(d->hardwareParamsMask(), QList<bool>({true, false, false, false, false, true}));
        QString error;
        QVERIFY(!d->validateChannels({channel("102"), channel("101")}, error));
        QCOMPARE(error, QString("通道号需要递增！"));
        QVERIFY(d->triggerRead());
        QVERIFY(d->setScanInterval(5, 1));
        // Nothing is learnt without an instrument: the register operations fail without sending.
        QString serial;
        QStringList values{"kept"};
        QVERIFY(!d->readSerialNumber(serial));
        QVERIFY(!d->readChannelData(values));
    }

    // Every open learns the address from the probe of register 0x0016; a module
    // given another address is found under it; a probe answered with any other
    // length, or not at all, closes the link again.
    void openLearnsTheAddress()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        QCOMPARE(rig.registerRequests(), QStringList{"000300160001"});
        QString serial;
        QVERIFY(rig.call([&] { return rig.d()->readSerialNumber(serial); }));
        QCOMPARE(serial, QString("M420A00001"));
        QCOMPARE(rig.registerRequests(), (QStringList{"000300160001", "050300010005"}));

        QVERIFY(rig.d()->closeNow());
        rig.module->setAddress(0x21);
        rig.clearRequests();
        QVERIFY(rig.open());
        QVERIFY(rig.call([&] { return rig.d()->readSerialNumber(serial); }));
        QCOMPARE(rig.registerRequests(), (QStringList{"000300160001", "210300010005"}));

        QVERIFY(rig.d()->closeNow());
        rig.module->setProbeDataBytes(3); // a 12-digit reply with a correct CRC
        QVERIFY(!rig.open());
        QTRY_VERIFY(!rig.d()->isOpen());
        rig.module->setProbeDataBytes(2);
        rig.module->setAddress(0); // no unit address: never learnt
        QVERIFY(!rig.open());
        QTRY_VERIFY(!rig.d()->isOpen());
    }

    // The Device interface: sendCommand sends the bytes as they stand (the
    // caller adds the CRC); readReply takes a reply when its layout is
    // complete, whatever the pieces it arrives in, and gives it in upper-case
    // hex without its CRC. A foreign address or a refusal ends the wait at once.
    void deviceInterface()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport, 0x05, 1); // Bluetooth notifies one byte at a time
        if (transport == QLatin1String("pty"))
            rig.sim.setFaults(Sim::Faults::chunked({1}, 2));
        QVERIFY(rig.open());
        Collection *d = rig.d();
        rig.clearRequests();
        QString reply;
        QVERIFY(rig.call([&] { return d->sendCommand(withCrc("0503001D0001")) && d->readReply(reply); }));
        QCOMPARE(reply, QString("050302010A"));
        QVERIFY(rig.call([&] { return d->sendCommand(withCrc("051000150001020700")) && d->readReply(reply); }));
        QCOMPARE(reply, QString("0510020700"));
        QCOMPARE(rig.requests().first(), withCrc("0503001D0001").toLower());
        QCOMPARE(rig.module->written(0x0015, 1), QByteArray::fromHex("0700"));
        // A probe's memory in single bytes too.
        rig.module->setImage(1, startImage());
        ChannelRecord probe = channel("101");
        QVERIFY(rig.call([&] { return d->readCoefficients(probe); }));
        QCOMPARE(probe.function, QString("R(T)"));
        QCOMPARE(probe.b_c1.toDouble(), 2.2e-4);

        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs); // what a reply that waits would take
        QElapsedTimer clock;
        clock.start();
        reply = "kept";
        QVERIFY(!rig.call([&] { return d->sendCommand(withCrc("0504001D0001")) && d->readReply(reply); }));
        QVERIFY2(clock.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(clock.elapsed())));
        rig.module->setAddress(0x06);
        clock.restart();
        QVERIFY(!rig.call([&] { return d->sendCommand(withCrc("0603001D0001")) && d->readReply(reply); }));
        QVERIFY2(clock.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(reply, QString("kept"));
        QVERIFY(!rig.call([&] { return d->sendCommand("05030g"); }));
    }

    // A reading gives socket 1's value, then socket 2's, of the channels the
    // table names; a value that is no number stays text.
    void readings()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        rig.module->setValue(1, 21.5f);
        rig.module->setValue(2, -3.25f);
        QVERIFY(rig.open());
        Collection *d = rig.d();
        QStringList values{"stale"};
        QVERIFY(rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList{}); // nothing configured: no channel to report

        QVERIFY(rig.call([&] { return d->configureChannels("标准", {channel("101"), channel("102")}); }));
        rig.clearRequests();
        QVERIFY(rig.call([&] { return d->triggerRead() && d->fetchChannelData(values); }));
        QCOMPARE(values, (QStringList{"21.5000000000", "-3.2500000000"}));
        QCOMPARE(rig.registerRequests(), QStringList{"0503004b000c"});

        QVERIFY(rig.call([&] { return d->configureChannels("标准", {channel("102")}); }));
        rig.module->setValue(2, std::numeric_limits<float>::quiet_NaN());
        QVERIFY(rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList{"NaN"});

        // A table the instrument cannot report in its order is refused.
        QVERIFY(!rig.call([&] { return d->configureChannels("标准", {channel("102"), channel("101")}); }));
        QVERIFY(rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList{"NaN"});
    }

    // Three attempts, the pause between them; a silent module fails the reading.
    void readingTries()
    {
        QFETCH_GLOBAL(QString, transport);
        if (transport != QLatin1String("pty"))
            QSKIP("fault modes of the kit's link");
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.d();
        QVERIFY(rig.call([&] { return d->configureChannels("标准", {channel("101")}); }));
        rig.clearRequests();
        Sim::Faults f;
        f.ignoreNext = 2;
        rig.sim.setFaults(f);
        QStringList values;
        QVERIFY(rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(rig.requests().size(), 3);
        QCOMPARE(values.size(), 1);

        rig.clearRequests();
        rig.sim.setFaults(Sim::Faults::silence());
        QVERIFY(!rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(rig.requests().size(), 3);
    }

    // A write of every probe kind and its read-back give the record's type,
    // function and coefficients (with their full precision); the socket keeps
    // its text field, date and kept bytes.
    void writeReadRoundTrip_data()
    {
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<int>("doubles");
        const QStringList its90{"3.9083e-3", "-5.775e-7", "-4.183e-12", "0", "25.4987", "1.5e-5", "-2e-7"};
        QTest::newRow("ITS90") << channel("101", "铂电阻", "ITS90", its90) << 6;
        QTest::newRow("PT100") << channel("101", "铂电阻", "PT100", {"0", "0", "0", "0", "100.0041"}) << 1;
        QTest::newRow("CVD") << channel("101", "铂电阻", "CVD", {"3.9083e-3", "-5.775e-7", "-4.183e-12", "0", "99.98"})
                             << 4;
        QTest::newRow("R(T)") << channel("101", "热敏电阻", "R(T)", {"1.28e-3", "2.36e-4", "9.31e-8", "1.2e-12"}) << 4;
        QTest::newRow("S") << channel("101", "热电偶", "S", {"0.5", "-1.25e-3", "3e-6", "-7e-10"}) << 4;
        for (const char *letter : {"B", "C", "E", "J", "K", "M", "N", "R", "T", "L", "U"})
            QTest::newRow(qPrintable(QString("thermocouple ") + letter)) << channel("101", "热电偶", letter) << 0;
    }
    void writeReadRoundTrip()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(ChannelRecord, record);
        QFETCH(int, doubles);
        Rig rig(transport);
        rig.module->setImage(1, startImage());
        QVERIFY(rig.open());
        Collection *d = rig.d();
        QVERIFY(rig.call([&] { return d->writeCoefficients(record); }));
        const QList<QByteArray> frames = rig.module->memoryRequests();
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.first(), QByteArray::fromHex("030b0109"));
        QCOMPARE(int(quint8(frames.last().at(0))), 24 + 8 * doubles);
        const QByteArray image = rig.module->imageOf(1);
        QCOMPARE(image.mid(2, 11), kText + kDate);
        QCOMPARE(image.right(8), kKept);

        ChannelRecord read = TestRecords::withCoefficients(channel("101"), kKept7);
        QVERIFY(rig.call([&] { return d->readCoefficients(read); }));
        QCOMPARE(read.type, record.type);
        QCOMPARE(read.function, record.function);
        QCOMPARE(read.gain, 1.0f);
        const QList<bool> mask = d->coefficientMask(record.function);
        const QStringList written = coefficients(record), back = coefficients(read);
        for (int i = 0; i < 7; ++i) {
            if (doubles == 0)
                QCOMPARE(back.at(i), kKept7.at(i)); // no coefficients: the record's stay
            else if (mask.at(i))
                QCOMPARE(back.at(i).toDouble(), written.at(i).toDouble());
            else
                QCOMPARE(back.at(i), QString("0"));
        }
    }

    // Socket 2 through configureChannels; automatic rows write nothing.
    void configureWritesProbeRows()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        rig.module->setImage(2, startImage());
        QVERIFY(rig.open());
        Collection *d = rig.d();
        rig.clearRequests();
        QVERIFY(rig.call([&] { return d->configureChannels("标准", {channel("101"), channel("102")}); }));
        QVERIFY(rig.requests().isEmpty());

        const ChannelRecord pt100 = channel("102", "铂电阻", "PT100", {"0", "0", "0", "0", "100.25"});
        QVERIFY(rig.call([&] { return d->configureChannels("标准", {channel("101"), pt100}); }));
        QCOMPARE(rig.module->memoryRequests().size(), 2);
        QCOMPARE(rig.module->doublesOf(2), QVector<double>{100.25});
        QCOMPARE(quint8(rig.module->imageOf(2).at(1)), quint8(0x02));

        // A row that cannot be written refuses the table before anything is sent.
        rig.clearRequests();
        const ChannelRecord bad = channel("102", "铂电阻", "CVD", {"1", "x", "1", "0", "100"});
        QVERIFY(!rig.call([&] { return d->configureChannels("标准", {channel("101", "热电偶", "K"), bad}); }));
        QVERIFY(rig.requests().isEmpty());
        QCOMPARE(rig.module->memoryRequests().size(), 2);
    }

    // A damaged answer (its check byte does not close it) fails the read and
    // the write, and nothing of it goes back into the probe.
    void damagedAnswerChangesNothing()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        const QByteArray probe = M420Sim::Module::image(0x01, 0x02, {100.0});
        rig.module->setImage(1, probe);
        QVERIFY(rig.open());
        Collection *d = rig.d();

        QByteArray damaged = M420Sim::Module::memoryFrame(QByteArray::fromHex("0b01") + startImage());
        damaged[20] = char(damaged.at(20) ^ 0x10); // one flipped bit in a coefficient
        const ChannelRecord k = channel("101", "热电偶", "K");
        rig.module->answerMemoryRequests({damaged});
        QVERIFY(!rig.call([&] { return d->writeCoefficients(k); }));
        QCOMPARE(rig.module->memoryRequests().size(), 1); // the query; no write followed
        QCOMPARE(rig.module->imageOf(1), probe);

        ChannelRecord record = TestRecords::withCoefficients(channel("101"), kKept7);
        const ChannelRecord before = record;
        rig.module->answerMemoryRequests({damaged});
        QVERIFY(!rig.call([&] { return d->readCoefficients(record); }));
        QCOMPARE(record, before);

        // The kit's own fault: every answer's check byte broken.
        if (transport == QLatin1String("pty")) {
            rig.sim.setFaults(Sim::Faults::badCrc());
            QVERIFY(!rig.call([&] { return d->writeCoefficients(k); }));
            QVERIFY(!rig.call([&] { return d->readCoefficients(record); }));
            QCOMPARE(rig.module->imageOf(1), probe);
            QCOMPARE(record, before);
        }
    }

    // Answers that are no memory image of the socket, and probes with nothing to write.
    void otherAnswers()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.d();
        ChannelRecord record = TestRecords::withCoefficients(channel("101"), kKept7);
        const ChannelRecord before = record;

        // No probe data ("04 0B"): both succeed and change nothing.
        QVERIFY(rig.call([&] { return d->readCoefficients(record); }));
        QCOMPARE(record, before);
        QVERIFY(rig.call([&] { return d->writeCoefficients(channel("101", "热电偶", "K")); }));
        QCOMPARE(rig.module->memoryRequests().size(), 2); // two queries
        QVERIFY(rig.module->imageOf(1).isEmpty());

        // Socket 2's memory in answer to socket 1's query.
        rig.module->setImage(1, startImage());
        rig.module->answerMemoryRequests({
            M420Sim::Module::memoryFrame(QByteArray::fromHex("0b02") + M420Sim::Module::image(1, 2, {100}))});
        QVERIFY(!rig.call([&] { return d->readCoefficients(record); }));
        QCOMPARE(record, before);

        // Zero R0: the query, then success without a write.
        const int before0 = rig.module->memoryRequests().size();
        QVERIFY(rig.call([&] { return d->writeCoefficients(channel("101", "铂电阻", "PT100")); }));
        QCOMPARE(rig.module->memoryRequests().size(), before0 + 1);
        QCOMPARE(rig.module->imageOf(1), startImage());

        // Channels without a socket are refused without sending.
        ChannelRecord other = channel("103");
        QVERIFY(!rig.call([&] { return d->readCoefficients(other); }));
        QVERIFY(!rig.call([&] { return d->writeCoefficients(channel("103", "热电偶", "K")); }));
        QCOMPARE(rig.module->memoryRequests().size(), before0 + 1);
    }

    // A write counts only on the instrument's five-byte confirmation.
    void writeConfirmationIsChecked()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        rig.module->setImage(1, startImage());
        QVERIFY(rig.open());
        Collection *d = rig.d();
        const ChannelRecord k = channel("101", "热电偶", "K");
        // The query answered as usual; the write with six bytes, then with socket 2's confirmation.
        for (const QByteArray &confirmation : {QByteArray::fromHex("09010000"), QByteArray::fromHex("090200")}) {
            rig.module->answerMemoryRequests({QByteArray(), M420Sim::Module::memoryFrame(confirmation)});
            QVERIFY(!rig.call([&] { return d->writeCoefficients(k); }));
        }
        QCOMPARE(rig.module->memoryRequests().size(), 4);
        QVERIFY(rig.call([&] { return d->writeCoefficients(k); }));
    }

    // A serial line that echoes what is sent hands each request back ahead
    // of its answer: the probe memory's query and write given back are no
    // answer. The memory is written and read back, and readings come.
    void anEchoingLine()
    {
        QFETCH_GLOBAL(QString, transport);
        if (transport != QLatin1String("pty"))
            QSKIP("a Bluetooth link gives nothing back of its own");
        Rig rig(transport);
        rig.module->setImage(1, startImage());
        rig.module->setValue(1, 21.5f);
        rig.sim.setFaults(Sim::Faults::echoing(1, 100)); // the echo at once, the answer 100 ms later
        QVERIFY(rig.open());
        Collection *d = rig.d();
        const ChannelRecord written = channel("101", "热敏电阻", "R(T)", {"1.28e-3", "2.36e-4", "9.31e-8", "1.2e-12"});
        QVERIFY(rig.call([&] { return d->writeCoefficients(written); }));
        QCOMPARE(rig.module->memoryRequests().size(), 2);
        ChannelRecord read = TestRecords::withCoefficients(channel("101"), kKept7);
        QVERIFY(rig.call([&] { return d->readCoefficients(read); }));
        QCOMPARE(read.function, QString("R(T)"));
        QCOMPARE(read.a_c0.toDouble(), 1.28e-3);
        QCOMPARE(rig.module->memoryRequests().size(), 3);
        QVERIFY(rig.call([&] { return d->configureChannels("标准", {channel("101")}); }));
        QStringList values;
        QVERIFY(rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList{"21.5000000000"});
    }

    // Bytes received before a request (a late answer to an earlier one) are
    // never taken for its answer.
    void lateAnswerIsNotTheReply()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        rig.module->setImage(1, startImage());
        QVERIFY(rig.open());
        Collection *d = rig.d();
        const QByteArray late = M420Sim::Module::memoryFrame(QByteArray::fromHex("0b01") + M420Sim::Module::image(1, 2, {50}));
        if (rig.fake)
            rig.fake->notify(Rig::DeviceId, late);
        else
            rig.sim.inject(late);
        QTRY_VERIFY(!d->receiveBuffer().isEmpty());
        ChannelRecord record = channel("101");
        QVERIFY(rig.call([&] { return d->readCoefficients(record); }));
        QCOMPARE(record.function, QString("R(T)"));
    }

    // Address and filter count through the shared registers at the M420's numbers.
    void hardwareSettings()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.d();
        rig.clearRequests();
        HardwareParams out{"s", "v", "a", "baud", "ip", "mask", "port", "f"};
        QVERIFY(rig.call([&] { return d->readHardwareParams(out); }));
        QCOMPARE(TestParams::fields(out), (QStringList{"M420A00001", "010A", "05", "baud", "ip", "mask", "port", "4"}));
        QCOMPARE(rig.registerRequests(), (QStringList{"050300010005", "0503001d0001", "050300150001"}));

        rig.clearRequests();
        QString message;
        QVERIFY(rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("0a", "9600", "1.2.3.4", "x", "1", "9"), message); }));
        QCOMPARE(message, QString("设置成功，重启后生效。"));
        QCOMPARE(rig.registerRequests(), (QStringList{"0510001600010 20a00", "05100015000102 0900"}).replaceInStrings(" ", ""));

        rig.clearRequests();
        QVERIFY(!rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("0b", "", "", "", "", "16"), message); }));
        QCOMPARE(message, QString("设置失败，请检查设备连接。"));
        QCOMPARE(rig.registerRequests(), QStringList{"0510001600010 20b00"}.replaceInStrings(" ", ""));
        rig.clearRequests();
        QVERIFY(!rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("f8", "", "", "", "", "1"), message); }));
        QVERIFY(rig.requests().isEmpty());
        QCOMPARE(rig.d()->isOpen(), true);
    }

    void clock()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        rig.clearRequests();
        QVERIFY(rig.call([&] { return rig.d()->syncTime(QDateTime(QDate(2024, 5, 6), QTime(13, 7, 9))); }));
        QCOMPARE(rig.registerRequests(), QStringList{"0510002000030 61805060d0709"}.replaceInStrings(" ", ""));
        QCOMPARE(rig.module->written(0x0020, 3), QByteArray::fromHex("1805060d0709"));
        QVERIFY(!rig.call([&] { return rig.d()->syncTime(QDateTime(QDate(1999, 1, 1), QTime(0, 0))); }));
    }

    // The link dropping during a wait ends it at once.
    void droppedLinkEndsTheWait()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.d();
        Timing::override(Timing::M420SocketReplyWait, TestSupport::AvoidedWaitMs);
        rig.module->answerMemoryRequests({QByteArray::fromHex("ff")}); // a frame that never completes
        ChannelRecord record = channel("101");
        Sim::WorkerCall<bool> read([&] { return d->readCoefficients(record); });
        QTest::qWait(100);
        QElapsedTimer clock;
        clock.start();
        if (rig.fake)
            rig.fake->dropConnection(Rig::DeviceId);
        else
            rig.sim.dropLink();
        QVERIFY(!read.result());
        QVERIFY2(clock.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(clock.elapsed())));
    }

    // The simulated module's register reads agree with an independent Modbus client.
    void pymodbusAgrees()
    {
        QFETCH_GLOBAL(QString, transport);
        if (transport != QLatin1String("pty"))
            QSKIP("a serial-port client");
        Rig rig(transport);
        rig.module->setValue(1, 21.5f);
        rig.module->setValue(2, -3.25f);
        const QString script = QStringLiteral(
                                   "from pymodbus.client import ModbusSerialClient\n"
                                   "import struct\n"
                                   "c = ModbusSerialClient(port='%1', baudrate=115200, timeout=2)\n"
                                   "assert c.connect()\n"
                                   "r = c.read_holding_registers(0x01, 5, slave=5)\n"
                                   "print(b''.join(struct.pack('>H', v) for v in r.registers).decode())\n"
                                   "r = c.read_holding_registers(0x4b, 12, slave=5)\n"
                                   "raw = b''.join(struct.pack('>H', v) for v in r.registers)\n"
                                   "v = struct.unpack('<6f', raw)\n"
                                   "print(repr(v[0]), repr(v[5]))\n"
                                   "r = c.read_holding_registers(0x1d, 1, slave=5)\n"
                                   "print('%04x' % r.registers[0])\n"
                                   "c.close()\n")
                                   .arg(rig.sim.startPty());
        QProcess py;
        py.start(TestSupport::systemPython(), {"-c", script});
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(py.readAllStandardError()), QString());
        const QStringList lines = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"M420A00001", "21.5 -3.25", "010a"}));
    }

    // --- record files ------------------------------------------------------------------

    // A record file from the instrument (GB18030, CRLF): the first row within a
    // second of the first planned time, then one line per request; values as
    // the file holds them.
    void importRecordFile()
    {
        std::unique_ptr<Collection> d(createCollection("M420"));
        const QString fixture = TestSupport::sourceDir() + "/tests/instruments/m320/fixtures/m420_record_gb18030.csv";
        const auto at = [](const char *time) {
            return QDateTime::fromString(QString("2024-05-06 ") + time, "yyyy-MM-dd hh:mm:ss");
        };
        QVERIFY(d->openImportFile(fixture, {channel("101"), channel("102")}));
        QStringList values;
        QVERIFY(d->readImportRecord(at("10:00:00"), values));
        QCOMPARE(values, (QStringList{"20.1250", "30.1250"}));
        QVERIFY(d->readImportRecord(at("10:00:01"), values));
        QCOMPARE(values, (QStringList{"20.5000", "----"}));
        QVERIFY(!d->readImportRecord(at("10:00:02"), values)); // a line of two fields
        QVERIFY(d->readImportRecord(at("10:00:03"), values));
        QCOMPARE(values, (QStringList{"21.0000", "31.0000"}));
        QVERIFY(!d->readImportRecord(at("10:00:04"), values));
        QVERIFY(d->closeImportFile());
        QVERIFY(!d->readImportRecord(at("10:00:05"), values));

        QVERIFY(d->openImportFile(fixture, {channel("102")}));
        QVERIFY(d->readImportRecord(at("09:59:58"), values));
        QCOMPARE(values, QStringList{"30.1000"});

        QVERIFY(!d->openImportFile(fixture, {channel("101"), channel("103")}));
        QVERIFY(!d->openImportFile(fixture, {channel("101"), channel("101")}));
        QVERIFY(!d->openImportFile(fixture, {}));
        QVERIFY(!d->openImportFile("missing.csv", {channel("101")}));

        QFile file(fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        lines[2] = QTextCodec::codecForName("GB18030")->fromUnicode("时间,通道1(℃),通道2(℃),通道3\r");
        QFile four("four.csv");
        QVERIFY(four.open(QIODevice::WriteOnly));
        four.write(lines.join('\n'));
        four.close();
        QVERIFY(!d->openImportFile("four.csv", {channel("101")}));
        QVERIFY(!d->readImportRecord(at("10:00:00"), values));
    }
};

DAQ_TEST_CLASS(TstCollectionM420)
#include "tst_collectionm420.moc"
