#include "k60mapsim.h"
#include "hardwareparamtexts.h"
#include "k60records.h"
#include "k60test.h"
#include "margins.h"
#include "testregistry.h"

#include "instruments/factory.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"
#include "instruments/registerframe.h"

#include <QElapsedTimer>
#include <cmath>
#include <limits>

namespace {

using Rig = K60Test::Rig<Collection>;
using K60Test::channel;
using K60Sim::MappedModule;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

K60Test::ModuleMaker makerOf(const QString &model)
{
    return [model](quint8 address, K60Test::Framing framing) { return MappedModule::of(model, address, framing); };
}

std::unique_ptr<Rig> rig(const QString &model, const QString &link = QStringLiteral("pty"), quint8 address = 0x0A)
{
    auto r = std::make_unique<Rig>(link, makerOf(model), std::unique_ptr<Collection>(createCollection(model)), address);
    r->module->setSerialNumber("K60M260001");
    return r;
}

MappedModule &mapped(Rig &r)
{
    return static_cast<MappedModule &>(*r.module);
}

ChannelRecord row(const QString &no, const QString &type, const QString &function, const QString &wiring,
                  const QString &unit, const QStringList &coefficients = {})
{
    ChannelRecord c = channel(no, function, unit, type);
    c.wiring = wiring;
    QString ChannelRecord::*fields[] = {&ChannelRecord::a_c0, &ChannelRecord::b_c1, &ChannelRecord::c_c2,
                                        &ChannelRecord::d_c3, &ChannelRecord::r0_c4, &ChannelRecord::a4_c5,
                                        &ChannelRecord::b4_c6};
    for (int k = 0; k < coefficients.size(); ++k)
        c.*fields[k] = coefficients.at(k);
    return c;
}

QString doublesHex(const QList<double> &values)
{
    return QString::fromLatin1(K60::doubles(values).toHex());
}

QString floatsHex(const QList<float> &values)
{
    return QString::fromLatin1(K60::floats(values).toHex());
}

QStringList writeList(const K60Sim::Module &module)
{
    QStringList out;
    for (const K60Sim::Module::Write &w : module.writes())
        out << QStringLiteral("%1:%2").arg(w.first, 4, 16, QLatin1Char('0')).arg(QString::fromLatin1(w.data.toHex()));
    return out;
}

// Opens the rig's link, then pins the register reply wait for exchanges that
// are all answered. The open waits the class's second: over Modbus TCP it runs
// that wait out once (its probe in RTU framing goes unanswered). After it the
// wait is as long as one that ends on its answer may take; a reply a loaded
// machine delayed past a second would be asked for again, and the exchanges
// the test counts would no longer be the ones the driver makes.
bool openAnswered(Rig &r)
{
    Timing::override(Timing::RegisterReplyWait, 1000);
    const bool open = r.open();
    Timing::override(Timing::RegisterReplyWait, TestSupport::AtOnceMs);
    return open;
}

QStringList readValues(Rig &r)
{
    return r.call([](Collection &d) {
        QStringList values;
        return d.readChannelData(values) ? values : QStringList{"failed"};
    });
}

// One configuration and value read of a model: the table, the two-bit tables
// the module holds before, what it must hold after, and the values.
struct Scenario {
    QString rate = QStringLiteral("标准");
    QList<ChannelRecord> table;
    QList<QPair<quint16, QByteArray>> tablesBefore; // register, bytes
    QStringList writes;                              // register:data in order
    std::function<void(MappedModule &)> measure;
    QStringList requests; // the value read, after the address
    QStringList values;
};

const QStringList kFour{"0.00112", "0.000234", "8.5e-08", "-4.183e-12"};
const QList<double> kFourValues{0.00112, 0.000234, 8.5e-08, -4.183e-12};
const QStringList kSix{"0.0039083", "-5.775e-07", "-4.183e-12", "0", "100", "1e-05", "-2e-09"};
const QList<double> kSixValues{100, 0.0039083, -5.775e-07, -4.183e-12, 1e-05, -2e-09};

Scenario scenario(const QString &model)
{
    const QString ntc = "热敏电阻", rtd = "铂电阻", four = "四线制", three = "三线制", two = "二线制";
    Scenario s;
    if (model == "K60-32CH") {
        // Four-wire channels 101, 103 and 132: the mask holds bits 0, 2 and 31.
        s.table = {row("101", ntc, "R(T)", four, "℃", kFour), row("103", ntc, "R(T)", four, "℃"),
                   row("132", ntc, "R(T)", four, "kΩ")};
        s.writes = QStringList{"000b:05000080", "0119:" + doublesHex(kFourValues), "0003:05000080"};
        s.measure = [](MappedModule &m) {
            m.setTemperature(0, 21.5);
            m.setTemperature(2, kNaN);
            m.setResistance(31, 2252.0);
        };
        s.requests = QStringList{"0300190100", "0300d90040"};
        s.values = QStringList{"21.5000000000", "NaN", "2.2520000000"};
    } else if (model == "K60-RTD") {
        // Curves ITS90, CVD, PT, ITS90 on a first byte read as 00: 0x86; the
        // other bytes as read. 102 and 104 have no R0: no coefficients.
        s.table = {row("101", rtd, "ITS90", four, "℃", kSix), row("102", rtd, "CVD", four, "Ω"),
                   row("103", rtd, "PT", four, "℃", {"0", "0", "0", "0", "100"}), row("104", rtd, "ITS90", four, "℃")};
        s.tablesBefore = {{0x000B, QByteArray::fromHex("00abcdef12345678")}};
        s.writes = QStringList{"000b:86abcdef12345678", "0099:" + doublesHex(kSixValues),
                    "00c9:" + doublesHex({100, 0, 0, 0, 0, 0}), "0003:0f000000"};
        s.measure = [](MappedModule &m) {
            m.setTemperature(0, 0.0123456789);
            m.setResistance(1, 109.735);
            m.setTemperature(2, -38.5);
            m.setTemperature(3, 156.25);
        };
        s.requests = QStringList{"0300190010", "0300590010"};
        s.values = QStringList{"0.0123456789", "109.7350000000", "-38.5000000000", "156.2500000000"};
    } else if (model == "K60-NTC-36CH") {
        // Speed "中速"; wiring table (all codes 11 before): 101 three-wire 01,
        // 102 two-wire 00, 136 four-wire 10; curve table (all 10 before):
        // "R(T)" 01, "Other" 00; the 64-bit mask of 101, 102 and 136.
        s.rate = "中速";
        s.table = {row("101", ntc, "R(T)", three, "℃", kFour), row("102", ntc, "Other", two, "Ω", {"1.5", "-0.25"}),
                   row("136", ntc, "R(T)", four, "℃")};
        s.tablesBefore = {{0x0019, QByteArray(16, char(0xFF))}, {0x0021, QByteArray(16, char(0xAA))}};
        s.writes = QStringList{"000c:0200", "0019:f1ffffffffffffffbfffffffffffffff", "0021:a1aaaaaaaaaaaaaa6aaaaaaaaaaaaaaa",
                    "0161:" + doublesHex(kFourValues), "0171:" + floatsHex({1.5f, -0.25f}), "000d:0300000008000000"};
        s.measure = [](MappedModule &m) {
            m.setTemperature(0, 25.125);
            m.setResistance(1, 10012.5);
            m.setTemperature(35, -0.5);
        };
        s.requests = QStringList{"0300410090", "0300d10090"};
        s.values = QStringList{"25.1250000000", "10012.5000000000", "-0.5000000000"};
    } else if (model == "K60-RTD-36CH") {
        // Speed "快速"; 101 CVD four-wire with coefficients, 102 PT two-wire
        // without A, 103 ITS90 three-wire without R0.
        s.rate = "快速";
        s.table = {row("101", rtd, "CVD", four, "℃", kSix), row("102", rtd, "PT", two, "℃", {"0", "1", "1", "0", "100"}),
                   row("103", rtd, "ITS90", three, "Ω", {"1", "1", "1", "0", "0"})};
        s.tablesBefore = {{0x0021, QByteArray(16, char(0x55))}};
        s.writes = QStringList{"000c:0300", "0019:12000000000000000000000000000000", "0021:61555555555555555555555555555555",
                    "0161:" + doublesHex(kSixValues), "000d:0700000000000000"};
        s.measure = [](MappedModule &m) {
            m.setTemperature(0, 0.01);
            m.setTemperature(1, 419.527);
            m.setResistance(2, 138.5055);
        };
        s.requests = QStringList{"030041000c", "0300d1000c"};
        s.values = QStringList{"0.0100000000", "419.5270000000", "138.5055000000"};
    } else if (model == "K70-NTC-32CH") {
        // Curve codes of their own: "R(T)" 10, "T(R)" 01, "Other" 00 (all 11
        // before); coefficients from 0x0119; the mask of 101, 104, 105, 132.
        s.table = {row("101", ntc, "R(T)", four, "℃", kFour), row("104", ntc, "T(R)", four, "℃", kFour),
                   row("105", ntc, "Other", four, "Ω", {"1.5", "-0.25"}), row("132", ntc, "R(T)", four, "Ω")};
        s.tablesBefore = {{0x000B, QByteArray(8, char(0xFF))}};
        s.writes = QStringList{"000b:7efcffffffffffbf", "0119:" + doublesHex(kFourValues), "0149:" + doublesHex(kFourValues),
                    "0159:" + floatsHex({1.5f, -0.25f}), "0003:19000080"};
        s.measure = [](MappedModule &m) {
            m.setTemperature(0, 37.0);
            m.setTemperature(3, 4.75);
            m.setResistance(4, 2252.0);
            m.setResistance(31, kNaN);
        };
        s.requests = QStringList{"0300190080", "0300990080"};
        s.values = QStringList{"37.0000000000", "4.7500000000", "2252.0000000000", "NaN"};
    } else {
        // K70-RTD-32CH: 101 ITS90 and 132 PT, both with coefficients (24
        // registers apart from 0x0119); the mask 01000080.
        s.table = {row("101", rtd, "ITS90", four, "℃", kSix), row("132", rtd, "PT", four, "Ω", kSix)};
        s.writes = QStringList{"000b:0200000000000000", "0119:" + doublesHex(kSixValues), "0401:" + doublesHex(kSixValues),
                    "0003:01000080"};
        s.measure = [](MappedModule &m) {
            m.setTemperature(0, -196.0);
            m.setResistance(31, 18.52);
        };
        s.requests = QStringList{"0300190080", "0300990080"};
        s.values = QStringList{"-196.0000000000", "18.5200000000"};
    }
    return s;
}

const char *const kModels[] = {"K60-32CH", "K60-RTD", "K60-NTC-36CH", "K60-RTD-36CH", "K70-NTC-32CH", "K70-RTD-32CH"};

} // namespace

// The drivers of the 32-channel, K60_RTD, 36-channel and K70 modules, built by
// the factory from their model strings, against each model's simulated module
// over a pty (Modbus RTU), TCP to an RTU module and Modbus TCP.
class TstCollectionK60Mapped : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
        // A reply wait that a busy machine's stall does not reach (see
        // openAnswered()); the probe at open keeps its production length. No
        // test here runs a value block's wait out: it is as long as a wait
        // that ends on its answer may take.
        Timing::override(Timing::RegisterReplyWait, 1000);
        Timing::override(Timing::K60BlockReplyWait, TestSupport::AtOnceMs);
        Timing::override(Timing::K60ReadRetryPause, 20);
        Timing::override(Timing::K60BlockRetryPause, 20);
        Timing::override(Timing::K60CoefficientPause, 5);
    }

    // Each model on each link: the registers written as the module keeps them
    // (two-bit tables changed only for the table's channels), the value blocks
    // asked for and the values in table order.
    void configureAndRead_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("link");
        for (const char *model : kModels)
            for (const char *link : {"pty", "tcp-rtu", "tcp"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(model), QLatin1String(link))))
                    << model << link;
    }
    void configureAndRead()
    {
        QFETCH(QString, model);
        QFETCH(QString, link);
        const Scenario s = scenario(model);
        auto r = rig(model, link);
        for (const auto &table : s.tablesBefore)
            r->module->setBytes(table.first, table.second);
        QVERIFY(openAnswered(*r));
        QCOMPARE(r->call([](Collection &d) {
            QString serial;
            return d.readSerialNumber(serial) ? serial : QString("-");
        }),
                 QString("K60M260001"));
        QString error;
        QVERIFY2(r->driver->validateChannels(s.table, error), qPrintable(error));
        QVERIFY(r->call([=](Collection &d) { return d.configureChannels(s.rate, s.table); }));
        QCOMPARE(writeList(*r->module), s.writes);

        s.measure(mapped(*r));
        r->sim.clearRequests();
        QCOMPARE(readValues(*r), s.values);
        QStringList expected;
        for (const QString &request : s.requests)
            expected << "0a" + request;
        QCOMPARE(r->requests(), expected);
    }

    // Value blocks of the full span and of a short one: the request, the
    // reply's length on the wire, its byte count (2n mod 256, 0 for 256 data
    // bytes or 512) and the last channel's value.
    void valueBlocks_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("replyBytes"); // RTU, CRC included
        QTest::addColumn<int>("countByte");
        QTest::newRow("K60-32CH 101-132") << "K60-32CH" << 132 << "℃" << "0a0300190100" << 517 << 0x00;
        QTest::newRow("K60-32CH 101-104") << "K60-32CH" << 104 << "℃" << "0a03001900c8" << 405 << 0x90;
        QTest::newRow("K60-32CH 101-104 in ohms") << "K60-32CH" << 104 << "Ω" << "0a0300d90008" << 21 << 0x10;
        QTest::newRow("K60-RTD 101-116") << "K60-RTD" << 116 << "℃" << "0a0300190040" << 133 << 0x80;
        QTest::newRow("K60-NTC-36CH 101-136") << "K60-NTC-36CH" << 136 << "Ω" << "0a0300d10090" << 293 << 0x20;
        QTest::newRow("K60-RTD-36CH 101-136") << "K60-RTD-36CH" << 136 << "℃" << "0a0300410090" << 293 << 0x20;
        QTest::newRow("K70-NTC-32CH 101-132") << "K70-NTC-32CH" << 132 << "℃" << "0a0300190080" << 261 << 0x00;
        QTest::newRow("K70-RTD-32CH 101-132") << "K70-RTD-32CH" << 132 << "Ω" << "0a0300990080" << 261 << 0x00;
    }
    void valueBlocks()
    {
        QFETCH(QString, model);
        QFETCH(int, last);
        QFETCH(QString, unit);
        QFETCH(QString, request);
        QFETCH(int, replyBytes);
        QFETCH(int, countByte);
        for (const char *link : {"pty", "tcp"}) {
            auto r = rig(model, QLatin1String(link));
            std::unique_ptr<Collection> lists(createCollection(model));
            const QString type = lists->channelTypeList(101).first();
            const QString function = lists->channelFunctionList(type).first();
            QList<ChannelRecord> table;
            for (int no = 101; no <= last; ++no)
                table << row(QString::number(no), type, function, "四线制", unit);
            const int j = last - 101;
            unit == "℃" ? mapped(*r).setTemperature(j, -12.5) : mapped(*r).setResistance(j, 1234.5);
            QVERIFY(openAnswered(*r));
            const QString rate = lists->rateList().first();
            QVERIFY(r->call([=](Collection &d) { return d.configureChannels(rate, table); }));
            r->sim.clearRequests();
            const qint64 before = r->module->repliedBytes();
            const QStringList values = readValues(*r);
            QCOMPARE(values.size(), last - 100);
            QCOMPARE(values.last(), unit == "℃" ? QString("-12.5000000000") : QString("1234.5000000000"));
            QCOMPARE(r->requests(), QStringList{request});
            // On the wire: the RTU frame, or the MBAP header and no CRC.
            QCOMPARE(r->module->repliedBytes() - before, qint64(link == QLatin1String("pty") ? replyBytes : replyBytes + 4));
            // The module's byte count cannot hold the length; the driver goes by the length.
            QByteArray pdu;
            QVERIFY(RegisterFrame::parseHex(request.mid(2), pdu));
            const QByteArray answer = r->module->handle(pdu);
            QCOMPARE(int(quint8(answer.at(1))), countByte);
            if (model == "K60-32CH" && last == 132)
                QCOMPARE(K60::floatAt(answer, 383 - 1), -12.5f); // reply bytes 383-386 (after the address)
        }
    }

    // A two-bit table that cannot be read is not written, and nothing after it
    // is sent; the read is tried three times, K60ReadRetryPause apart.
    void tableReadFailure()
    {
        Timing::override(Timing::K60ReadRetryPause, 150);
        Timing::override(Timing::RegisterReplyWait, 100);
        auto r = rig("K70-NTC-32CH");
        QVERIFY(r->open());
        r->sim.clearRequests();
        Sim::Faults silent;
        silent.ignoreNext = 3;
        r->sim.setFaults(silent);
        const QList<ChannelRecord> table{row("101", "热敏电阻", "T(R)", "四线制", "℃", kFour)};
        QElapsedTimer t;
        t.start();
        QVERIFY(!r->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        QVERIFY2(t.elapsed() >= 3 * 100 + 2 * 150, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(r->requests(), (QStringList{"0a03000b0004", "0a03000b0004", "0a03000b0004"}));
        QVERIFY(r->module->writes().isEmpty());

        // A refused curve table: each refusal ends its read's try, the read
        // uses its three tries; no curve write, no coefficients, no mask.
        r->sim.setFaults(Sim::Faults());
        r->module->setRefuseRegister(0x000B);
        r->sim.clearRequests();
        QVERIFY(!r->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        QCOMPARE(r->requests(), (QStringList{"0a03000b0004", "0a03000b0004", "0a03000b0004"}));
        // A refused coefficient write ends it before the mask.
        r->module->setRefuseRegister(0x0119);
        QVERIFY(!r->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        QCOMPARE(writeList(*r->module), QStringList{"000b:0100000000000000"});
    }

    // A table the module cannot take sends nothing: a channel outside it, a
    // 32-channel record whose two floats would overwrite the next channel's
    // doubles, a coefficient that is not a number.
    void refusedTablesSendNothing_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<ChannelRecord>("record");
        QTest::newRow("36 NTC channel 137") << "K60-NTC-36CH" << row("137", "热敏电阻", "R(T)", "四线制", "℃");
        QTest::newRow("32CH two floats") << "K60-32CH" << row("101", "热敏电阻", "5kΩ", "四线制", "℃", {"1", "2"});
        QTest::newRow("RTD B no number") << "K60-RTD" << row("101", "铂电阻", "PT", "四线制", "℃", {"1", "1,5", "0", "0", "100"});
    }
    void refusedTablesSendNothing()
    {
        QFETCH(QString, model);
        QFETCH(ChannelRecord, record);
        auto r = rig(model);
        QVERIFY(r->open());
        r->sim.clearRequests();
        QVERIFY(!r->call([=](Collection &d) { return d.configureChannels("标准", {record}); }));
        QCOMPARE(r->sim.requestCount(), 0);
        if (model == "K60-32CH") {
            QVERIFY(!r->call([=](Collection &d) { return d.writeCoefficients(record); }));
            QVERIFY(r->call([=](Collection &d) {
                ChannelRecord c = record;
                return !d.readCoefficients(c) && c == record;
            }));
            QCOMPARE(r->sim.requestCount(), 0);
        }
    }

    // Before a configuration a read gives no values; before an open it fails
    // and leaves the list alone.
    void readWithoutConfiguration()
    {
        auto r = rig("K60-RTD-36CH");
        QCOMPARE(r->call([](Collection &d) {
            QStringList v{"old"};
            return d.readChannelData(v) ? QStringList{"read"} : v;
        }),
                 QStringList{"old"});
        QVERIFY(r->open());
        QCOMPARE(readValues(*r), QStringList{});
        QCOMPARE(r->sim.requestCount(), 2); // the two probes only
    }

    // A module found under another address at the next open is read there
    // with the configuration it has: requests carry the address learnt last.
    void reopenUnderAnotherAddress_data() { K60Test::addLinks(); }
    void reopenUnderAnotherAddress()
    {
        QFETCH(QString, link);
        auto r = rig("K60-32CH", link);
        mapped(*r).setTemperature(1, 19.25);
        QVERIFY(openAnswered(*r));
        const QList<ChannelRecord> table{row("101", "热敏电阻", "R(T)", "二线制", "℃"),
                                         row("102", "热敏电阻", "R(T)", "二线制", "℃")};
        QVERIFY(r->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        QVERIFY(r->driver->closeNow());
        r->module->setAddress(0x21);
        QVERIFY(openAnswered(*r));
        r->sim.clearRequests();
        QCOMPARE(readValues(*r).value(1), QString("19.2500000000"));
        QCOMPARE(r->requests(), QStringList{"2103001900c4"});
    }

    // Coefficients written and read back per model and layout: the block's
    // register, the read-back texts (12 decimals, or the shortest exact form;
    // the unused ones "0"), gain 1 and offset 0. A write counts only on the
    // confirmation in read layout (102 characters for six doubles), not on the
    // standard echo; a failed read leaves the record as it was.
    void coefficientRoundTrip_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<ChannelRecord>("written");
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("back"); // A, B, C, D, R0, A4, B4
        const QStringList fourBack{"0.001120000000", "0.000234000000", "0.000000085000", "-4.183e-12", "0", "0", "0"};
        const QStringList sixBack{"0.003908300000", "-0.000000577500", "-4.183e-12", "0", "100.000000000000",
                                  "0.000010000000", "-0.000000002000"};
        const QStringList floatBack{"1.500000000000", "-0.250000000000", "0", "0", "0", "0", "0"};
        QTest::newRow("32CH R(T) 132") << "K60-32CH" << row("132", "热敏电阻", "R(T)", "四线制", "℃", kFour) << 0x0309
                                       << fourBack;
        QTest::newRow("K60-RTD 102") << "K60-RTD" << row("102", "铂电阻", "CVD", "四线制", "℃", kSix) << 0x00B1 << sixBack;
        QTest::newRow("36 NTC Other 136") << "K60-NTC-36CH" << row("136", "热敏电阻", "Other", "二线制", "Ω", {"1.5", "-0.25"})
                                          << 0x0391 << floatBack;
        QTest::newRow("36 RTD ITS90 105") << "K60-RTD-36CH" << row("105", "铂电阻", "ITS90", "四线制", "℃", kSix) << 0x01C1
                                          << sixBack;
        QTest::newRow("K70 NTC T(R) 104") << "K70-NTC-32CH" << row("104", "热敏电阻", "T(R)", "四线制", "℃", kFour)
                                          << 0x0149 << fourBack;
        QTest::newRow("K70 NTC Other 105") << "K70-NTC-32CH" << row("105", "热敏电阻", "Other", "四线制", "℃", {"1.5", "-0.25"})
                                           << 0x0159 << floatBack;
        QTest::newRow("K70 RTD CVD 132") << "K70-RTD-32CH" << row("132", "铂电阻", "CVD", "四线制", "Ω", kSix) << 0x0401
                                         << sixBack;
    }
    void coefficientRoundTrip()
    {
        QFETCH(QString, model);
        QFETCH(ChannelRecord, written);
        QFETCH(int, first);
        QFETCH(QStringList, back);
        auto r = rig(model, "tcp");
        QVERIFY(openAnswered(*r));
        QVERIFY(r->call([=](Collection &d) { return d.writeCoefficients(written); }));
        QCOMPARE(r->module->writes().size(), 1);
        QCOMPARE(int(r->module->writes().first().first), first);

        ChannelRecord read = written;
        read.a_c0 = read.b_c1 = read.c_c2 = read.d_c3 = read.r0_c4 = read.a4_c5 = read.b4_c6 = QStringLiteral("?");
        read = r->call([=](Collection &d) {
            ChannelRecord c = read;
            return d.readCoefficients(c) ? c : ChannelRecord();
        });
        QCOMPARE((QStringList{read.a_c0, read.b_c1, read.c_c2, read.d_c3, read.r0_c4, read.a4_c5, read.b4_c6}), back);
        QCOMPARE(read.gain, 1.0f);
        QCOMPARE(read.offset, 0.0f);

        r->module->setConfirmation(K60Sim::Module::Confirmation::StandardEcho);
        r->module->clearWrites();
        Timing::override(Timing::RegisterReplyWait, 150); // each try waits for a confirmation that never comes
        QVERIFY(!r->call([=](Collection &d) { return d.writeCoefficients(written); }));
        QCOMPARE(r->module->writes().size(), 3);

        r->sim.setFaults(Sim::Faults::silence());
        QVERIFY(r->call([=](Collection &d) {
            ChannelRecord c = written;
            return !d.readCoefficients(c) && c == written;
        }));
    }

    // The settings through the device-information registers, with the nine
    // baud rates up to "230400" (index 8).
    void hardwareSettings()
    {
        Timing::override(Timing::DeviceInfoWritePause, 10);
        auto r = rig("K70-RTD-32CH", "tcp");
        QVERIFY(openAnswered(*r));
        QCOMPARE(r->call([](Collection &d) {
            QString message;
            d.writeHardwareParams(TestParams::toWrite("0b", "230400", "10.0.0.5", "255.255.0.0", "503", "15"), message);
            return message;
        }),
                 QStringLiteral("设置成功，重启后生效。"));
        QCOMPARE(r->module->written(0x0002, 1), QByteArray::fromHex("0800"));
        QCOMPARE(r->module->written(0x000A, 1), QByteArray::fromHex("0f00"));
        QCOMPARE(r->call([](Collection &d) {
            HardwareParams out = TestParams::filledWith("-");
            return d.readHardwareParams(out) ? TestParams::fields(out) : QStringList{"failed"};
        }),
                 (QStringList{"K60M260001", "0102", "0a", "230400", "10.0.0.5", "255.255.0.0", "503", "15"}));
    }
};

DAQ_TEST_CLASS(TstCollectionK60Mapped)
#include "tst_collectionk60mapped.moc"
