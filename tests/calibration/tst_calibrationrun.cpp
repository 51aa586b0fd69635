#include "calpagefixture.h"
#include "calpagetest.h"
#include "calrunbench.h"
#include "margins.h"
#include "caltest.h"
#include "fixtures.h"
#include "messageseam.h"
#include "testregistry.h"

#include "calibration/calibrationstate.h"
#include "calibration/caltiming.h"
#include "calibration/channelbatch.h"
#include "calibration/channelcalibration.h"
#include "calibration/channelset.h"
#include "calibration/its90.h"
#include "store/calibrationstore.h"
#include "store/decimaltext.h"
#include "store/devicestore.h"
#include "store/utilities.h"
#include "widgets/messages.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

using namespace CalPageTest;
using namespace CalRunTest;
using CalPageFixture::Page;
using CalPageFixture::tickAndAccept;
using CalTest::waitUntil;
using CalibrationState::Saved;

namespace {

const QString Confirm = QStringLiteral("请更换通道后点击确定按钮！");
const QString Finished = QStringLiteral("校准结束退出!");

// The thermocouples of the runs: channels 101..104 in the dry well, each
// with its own linear error.
QMap<int, Curve> thermocouples()
{
    return {{101, thermocouple(1.002, 0.35)},
            {102, thermocouple(0.997, -0.2)},
            {103, thermocouple(1.0, 0.5)},
            {104, thermocouple(1.004, -0.45)}};
}
const QStringList AllThermocouples{"cfgTC:101", "cfgTC:102", "cfgTC:103", "cfgTC:104"};

// Serves the dialogs of a start: the channel selection (for a new
// calibration) and the batch plan.
void serveStartDialogs(const QString &type = QString(), const QStringList &ticked = QStringList())
{
    if (!type.isEmpty())
        TestSupport::serveDialog<ChannelSet>([=](ChannelSet *d) { tickAndAccept(d, type, ticked); });
    TestSupport::serveDialog<ChannelBatch>([](ChannelBatch *d) { d->findChild<QPushButton *>("pushButton_OK")->click(); });
}

bool waitIdle(const Page &p, int ms = 15000)
{
    return waitUntil([&] { return p.page->isIdle() && !p.page->isRunning(); }, ms);
}

// The history row: its point list and the readings of point n (1-based).
struct History {
    QStringList criteria;
    QList<QStringList> data;
};
History lastHistory()
{
    History h;
    QSqlQuery q(QStringLiteral("select * from ChannelCalibrationData order by rowid"));
    while (q.next()) {
        h.criteria = q.value(5).toString().split(';');
        h.data.clear();
        for (int n = 0; n < 9; ++n)
            h.data << q.value(6 + n).toString().split(';');
    }
    return h;
}

ChannelConfigRecord storedConfig(const QString &name)
{
    QList<ChannelConfigRecord> found;
    selectChannelConfigs(found, name);
    return found.value(0);
}

double number(const QString &text)
{
    double v = qQNaN();
    DecimalText::parse(text, &v);
    return v;
}

// A platinum resistance thermometer on the ITS-90: R0 at the triple point of
// water and the deviation coefficients of the two sub-ranges.
struct PlatinumSensor {
    double r0, a, b, a4, b4;
};
Curve platinum(const PlatinumSensor &s)
{
    return [s](double t) {
        // W - Wr(t) is the deviation function of W: solved by iteration.
        const double wr = Its90::reference(t);
        double w = wr;
        for (int i = 0; i < 20; ++i) {
            const double d = w - 1.0;
            w = wr + (t < Its90::TriplePointOfWater ? s.a4 * d + s.b4 * d * std::log(w) : s.a * d + s.b * d * d);
        }
        return s.r0 * w;
    };
}

} // namespace

// The automatic calibration run on the page, end to end: a simulated dry
// well drives the points and its reference is the standard, the 1586A
// driver reads thermocouples and thermistors that follow the well through
// known curves.
class TstCalibrationRun : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(prepareRunTest()); }
    void cleanup() { QVERIFY(finishRunTest()); }

    // Two thermocouple points on two devices in three batches each (the
    // second batch spans both devices): the operator confirms every batch,
    // both points are stored, and the fit and write-back follow by
    // themselves; the fitted corrections undo the sensors' curves.
    void fullThermocoupleRun()
    {
        const double noise = 0.002;
        QVERIFY(insertChannelConfig(skewedConfig("cfgTC2", channels("热电偶", "K", 2, 201))));
        Bench bench(quickWell(noise));
        QMap<int, Curve> second{{201, thermocouple(0.995, 0.25)}, {202, thermocouple(1.003, -0.1)}};
        bench.setSensors(thermocouples());
        bench.setSensors(second, true);
        Saved s = automaticSetup(bench, "cfgTC", {"0", "100"}, 1, 2);
        s.collectionNames[1] = "2-cfgTC2";
        s.collectionState2 = true;
        QVERIFY(CalibrationState::save(s));
        Page p({bench.device(1, "cfgTC"), bench.device(2, "cfgTC2", true)});
        TestSupport::MessageSeam seam;
        for (int i = 0; i < 6; ++i)
            seam.expect(Confirm);
        seam.expect(Finished);
        serveStartDialogs("热电偶", {"cfgTC:101", "cfgTC:102", "cfgTC:103", "cfgTC2:201", "cfgTC2:202"});
        p.start()->click();
        QCOMPARE(p.start()->text(), QString("暂停"));
        QVERIFY(!p.page->isIdle());
        QVERIFY(waitIdle(p));
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shownTexts(), (QStringList{Confirm, Confirm, Confirm, Confirm, Confirm, Confirm, Finished}));
        QCOMPARE(p.page->labels(), (QStringList{"1_101", "1_102", "1_103", "2_201", "2_202"}));

        // The channels were measured raw although the configurations hold a correction.
        QCOMPARE(bench.scanner->setting("CALC:SCAL:GAIN", "101"), QByteArray("1"));
        QCOMPARE(bench.scanner->setting("CALC:SCAL:OFFS", "103"), QByteArray("0"));
        QCOMPARE(bench.scanner2->setting("CALC:SCAL:GAIN", "202"), QByteArray("1"));
        QCOMPARE(bench.setpointsWritten(), (QStringList{"0.00", "100.00"}));

        // One history row with both points, three batches: two channels, two
        // (one of each device), one.
        QCOMPARE(historyRows(), 1);
        const History h = lastHistory();
        QCOMPARE(h.criteria.size(), 2);
        for (int k = 0; k < 2; ++k) {
            const QStringList standards = h.criteria.at(k).split(',');
            QCOMPARE(standards.size(), 3);
            for (const QString &text : standards) {
                QCOMPARE(text.section('.', 1).size(), 4);
                QVERIFY2(std::fabs(number(text) - 100.0 * k) <= noise + 1e-4, qPrintable(text));
            }
            QCOMPARE(h.data.at(k).size(), 3);
            QCOMPARE(h.data.at(k).at(0).split(',').size(), 2);
            QCOMPARE(h.data.at(k).at(2).split(',').size(), 1);
            // Batch 2 holds channel 103 of the first device and 201 of the second.
            const QStringList crossing = h.data.at(k).at(1).split(',');
            QVERIFY(std::fabs(number(crossing.at(0)) - thermocouples().value(103)(100.0 * k)) < 1e-4);
            QVERIFY(std::fabs(number(crossing.at(1)) - second.value(201)(100.0 * k)) < 1e-4);
        }
        QVERIFY(p.page->state().calibrationCriteria.isEmpty());
        QCOMPARE(storedKey("CalibrationCriteria"), QString());

        // M = 1 / gain and B = -offset / gain within the standard's noise
        // (and its four decimals) over the 100 °C span, and the six digits
        // of the texts. Channel 104 was not calibrated.
        const double standardError = noise + 1e-4;
        const auto checkFit = [&](const ChannelConfigRecord &c, int index, const Curve &curve) {
            const double at0 = curve(0.0);
            const double gain = curve(1.0) - at0;
            const double toleranceM = 2 * standardError / (gain * 100.0) + 5e-6;
            const double toleranceB = standardError + toleranceM * std::fabs(at0) + 5e-6;
            QString digits = c.gainM.at(index);
            digits.remove('-').remove('.').remove(QRegExp("^0+"));
            return std::fabs(number(c.gainM.at(index)) - 1.0 / gain) <= toleranceM
                   && std::fabs(number(c.offsetB.at(index)) + at0 / gain) <= toleranceB && digits.size() <= 6;
        };
        const ChannelConfigRecord first = storedConfig("cfgTC");
        for (int i = 0; i < 3; ++i)
            QVERIFY2(checkFit(first, i, thermocouples().value(101 + i)), qPrintable(first.gainM.at(i) + " " + first.offsetB.at(i)));
        QCOMPARE(first.gainM.at(3), QString("1.02"));
        const ChannelConfigRecord other = storedConfig("cfgTC2");
        for (int i = 0; i < 2; ++i)
            QVERIFY2(checkFit(other, i, second.value(201 + i)), qPrintable(other.gainM.at(i) + " " + other.offsetB.at(i)));

        const QStringList log = p.log();
        int at = 0;
        for (const QString &line : {QString("设备连接中..."), QString("采集器连接成功！"), QString("温场设备连接成功！"),
                                    QString("标准器连接成功！"), QString("通道参数设置成功！"), QString("温度点1"),
                                    QString("1_101:"), QString("批次2标准:"), QString("1_103:"), QString("2_201:"),
                                    QString("批次3标准:"), QString("2_202:"), QString("温度点2"),
                                    QString("采集设备1断开连接。"), QString("采集设备2断开连接。"),
                                    QString("温场设备断开连接。"), QString("校准数据保存成功！"), Finished}) {
            while (at < log.size() && !log.at(at).startsWith(line))
                ++at;
            QVERIFY2(at < log.size(), qPrintable(line));
        }
        QCOMPARE(log.filter(QRegExp("^\\d\\d:\\d\\d:\\d\\d: 温场稳定等待中\\.\\.\\.$")).size(), 2);
        QCOMPARE(log.filter("温场稳定延迟等待中").size(), 6);
        QCOMPARE(p.start()->text(), QString("继续"));
        QVERIFY(p.start()->isEnabled() && p.end()->isEnabled());
    }

    // What refuses a start does so before any instrument is reached; the
    // page stays as it was.
    void refusalsBeforeConnecting_data()
    {
        QTest::addColumn<QString>("configName");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QString>("batchSize");
        QTest::addColumn<bool>("savedPoints");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        const QStringList three{"0", "50", "100"};
        QTest::newRow("three thermocouple points") << "cfgTC" << three << "2" << false << "热电偶"
                                                   << "热电偶校准只需要2个温度点，温度点不匹配会造成校准失败!";
        QTest::newRow("three thermistor points") << "cfgNTC" << three << "2" << false << "热敏电阻"
                                                 << "热敏电阻校准需要4-9个温度点，温度点不匹配会造成校准失败!";
        QTest::newRow("four platinum points") << "cfgPRT" << QStringList{"-40", "0", "50", "100"} << "2" << false
                                              << "铂电阻" << "铂电阻校准需要5个温度点";
        // The 1586A measures a resistance two- or four-wire only.
        QTest::newRow("three-wire platinum on the 1586A")
            << "cfgPRT3" << QStringList{"-40", "-20", "0", "50", "100"} << "2" << false << "铂电阻"
            << "通道101：三线制无法测量电阻，不能校准！";
        QTest::newRow("batch size 0") << "cfgTC" << QStringList{"0", "100"} << "" << false << "热电偶"
                                      << "最大分批数不能小于0!";
        QTest::newRow("missing configuration") << "gone" << QStringList{"0", "100"} << "2" << false << ""
                                               << "无法读取通道配置“gone”";
        QTest::newRow("resume with fewer set points") << "cfgTC" << QStringList{"0", "100"} << "2" << true << ""
                                                      << "设置的温度点少于保存的数据，是否开始新的校准?";
    }
    void refusalsBeforeConnecting()
    {
        QFETCH(QString, configName);
        QFETCH(QStringList, points);
        QFETCH(QString, batchSize);
        QFETCH(bool, savedPoints);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QVERIFY(insertChannelConfig(config("cfgNTC", channels("热敏电阻", "R(T)", 2))));
        QVERIFY(insertChannelConfig(config("cfgPRT", channels("铂电阻", "ITS90", 2))));
        ChannelConfigRecord threeWire = config("cfgPRT3", channels("铂电阻", "PT385", 2));
        threeWire.wiring[0] = QStringLiteral("三线制");
        QVERIFY(insertChannelConfig(threeWire));
        const QString config = configName;
        Bench bench;
        Saved s = automaticSetup(bench, config, points, 0, 2);
        s.channelMax = batchSize;
        if (savedPoints) {
            s.slotDevices = QStringList{"1-" + config, "", ""};
            s.channelName = config + ",";
            s.channelMode = "热电偶";
            s.channelNumbers = {{"101", "102"}, {}, {}};
            s.startTime = "2024-05-01 08:00:00";
            s.calibrationCriteria = QStringList{"0.0000", "100.0000"};
            s.calibrationData[0] = QStringList{"0.1,0.2"};
            s.calibrationData[1] = QStringList{"100.1,100.2"};
        }
        QVERIFY(CalibrationState::save(s));
        Page p({bench.device(1, config)});
        const QString before = storedKey("CalibrationCriteria");
        if (!type.isEmpty())
            TestSupport::serveDialog<ChannelSet>([=](ChannelSet *d) {
                tickAndAccept(d, type, {config + ":101", config + ":102"});
            });
        TestSupport::MessageSeam seam;
        seam.expect(message, 1);
        p.start()->click();
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), 1);
        QVERIFY(p.page->isIdle() && !p.page->isRunning());
        QCOMPARE(p.start()->text(), QString(savedPoints ? "继续" : "开始"));
        QTest::qWait(50);
        QCOMPARE(bench.wellSim.requestCount(), 0);
        QCOMPARE(bench.scannerSim.connectionCount(), 0);
        QCOMPARE(p.page->state().calibrationCriteria.size(), savedPoints ? 2 : 0);
        QCOMPARE(storedKey("CalibrationCriteria"), before);
    }

    // A run that fails ends with its message; nothing of the failing point is
    // stored and the instruments are closed.
    void runEndsWithItsFailure_data()
    {
        QTest::addColumn<QByteArray>("scannerReading"); // scripted "READ?" of the scanner
        QTest::addColumn<QByteArray>("wellRequest");    // a dry-well query answered wrongly
        QTest::addColumn<bool>("scannerAway");
        QTest::addColumn<QString>("message");
        const QString readings = "采集器阻值获取失败!";
        QTest::newRow("a reading that is no number") << QByteArray("1.0,OVLD,2.0,3.0") << QByteArray() << false << readings;
        QTest::newRow("an empty reading") << QByteArray("1.0,,2.0,3.0") << QByteArray() << false << readings;
        QTest::newRow("nan") << QByteArray("1.0,nan,2.0,3.0") << QByteArray() << false << readings;
        QTest::newRow("too few readings") << QByteArray("1.0,2.0,3.0") << QByteArray() << false << readings;
        QTest::newRow("too many readings") << QByteArray("1.0,2.0,3.0,4.0,5.0") << QByteArray() << false << readings;
        QTest::newRow("standard unreadable") << QByteArray() << QByteArray("READ?") << false << "获取标准温度失败!";
        QTest::newRow("stability unknown") << QByteArray() << QByteArray("SOUR1:STAB:TEST?") << false
                                           << "温场设备设置失败!";
        QTest::newRow("scanner unreachable") << QByteArray() << QByteArray() << true << "设备连接失败!";
    }
    void runEndsWithItsFailure()
    {
        QFETCH(QByteArray, scannerReading);
        QFETCH(QByteArray, wellRequest);
        QFETCH(bool, scannerAway);
        QFETCH(QString, message);
        Bench bench;
        bench.setSensors(thermocouples());
        if (!scannerReading.isEmpty())
            bench.scanner->setQueryReply("READ?", scannerReading);
        if (!wellRequest.isEmpty())
            bench.well->answer(wellRequest + "\r\n", "?\r\n");
        if (scannerAway)
            bench.scannerSim.stopListening();
        QVERIFY(CalibrationState::save(automaticSetup(bench, "cfgTC", {"0", "100"}, 0, 4)));
        Page p({bench.device(1, "cfgTC")});
        TestSupport::MessageSeam seam;
        seam.expect(message);
        serveStartDialogs("热电偶", AllThermocouples);
        p.start()->click();
        QVERIFY(waitIdle(p));
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), 1);
        QCOMPARE(p.log().last(), message);
        QVERIFY(p.log().contains("采集设备1断开连接。"));
        QVERIFY(p.page->state().calibrationCriteria.isEmpty());
        QCOMPARE(storedKey("CalibrationCriteria"), QString());
        QCOMPARE(historyRows(), 0);
        QCOMPARE(p.start()->text(), QString("开始"));
        if (scannerAway)
            QVERIFY(bench.setpointsWritten().isEmpty());
    }

    // A platinum calibration through the 1586A: its channels are measured as
    // resistances (two- and four-wire inputs, no scaling) although their
    // configuration describes temperature sensors with coefficients, and the
    // ITS-90 fit recovers each sensor's R0 and deviation coefficients from
    // those readings.
    void platinumRunRecoversItsCoefficients()
    {
        ChannelConfigRecord stored = skewedConfig("cfgPRT", channels("铂电阻", "ITS90", 2));
        stored.wiring[1] = QStringLiteral("四线制");
        QVERIFY(insertChannelConfig(stored));
        const QMap<int, PlatinumSensor> sensors{{101, {100.0213, -2.1e-4, 1.8e-5, -1.5e-4, 2.5e-5}},
                                                {102, {99.9871, 1.2e-4, -6e-6, 8e-5, -1.2e-5}}};
        Bench bench(quickWell(0.0));
        bench.setSensors({{101, platinum(sensors.value(101))}, {102, platinum(sensors.value(102))}});
        QVERIFY(CalibrationState::save(automaticSetup(bench, "cfgPRT", {"-80", "-40", "0", "100", "200"}, 0, 2)));
        Page p({bench.device(1, "cfgPRT")});
        TestSupport::MessageSeam seam;
        seam.expect(Finished);
        serveStartDialogs("铂电阻", {"cfgPRT:101", "cfgPRT:102"});
        p.start()->click();
        QVERIFY(waitIdle(p, 30000));
        QVERIFY(seam.allSeen());
        QCOMPARE(historyRows(), 1);

        // Resistance, autoranging, raw; no sensor curve on either input.
        QCOMPARE(bench.scanner->setting("RES:RANG:AUTO", "101"), QByteArray("ON"));
        QCOMPARE(bench.scanner->setting("FRES:RANG:AUTO", "102"), QByteArray("ON"));
        for (const QByteArray &header : {"TEMP:RTD:TYPE", "TEMP:FRTD:TYPE", "TEMP:RTD:SPRT:RTPW", "TEMP:FRTD:SPRT:RTPW"})
            for (const QByteArray &channel : {"101", "102"})
                QCOMPARE(bench.scanner->setting(header, channel), QByteArray());
        QCOMPARE(bench.scanner->setting("CALC:SCAL:GAIN", "102"), QByteArray("1"));
        QCOMPARE(bench.scanner->setting("CALC:SCAL:OFFS", "101"), QByteArray("0"));

        // The readings carry five decimals of an ohm; the coefficients come
        // back within what that resolution allows over these spans (the
        // deviation function below 0 °C is the least determined).
        const ChannelConfigRecord c = storedConfig("cfgPRT");
        for (int i = 0; i < 2; ++i) {
            const PlatinumSensor s = sensors.value(101 + i);
            const QString got = QStringList{c.r0_c4.at(i), c.a_c0.at(i), c.b_c1.at(i), c.a4_c5.at(i), c.b4_c6.at(i)}.join(' ');
            QVERIFY2(std::fabs(number(c.r0_c4.at(i)) - s.r0) < 2e-6, qPrintable(got));
            QVERIFY2(std::fabs(number(c.a_c0.at(i)) - s.a) < 1e-6, qPrintable(got));
            QVERIFY2(std::fabs(number(c.b_c1.at(i)) - s.b) < 1e-6, qPrintable(got));
            QVERIFY2(std::fabs(number(c.a4_c5.at(i)) - s.a4) < 2e-6, qPrintable(got));
            QVERIFY2(std::fabs(number(c.b4_c6.at(i)) - s.b4) < 4e-6, qPrintable(got));
            QCOMPARE(c.c_c2.at(i), QString("0"));
            QCOMPARE(c.d_c3.at(i), QString("0"));
        }
    }

    // A liquid change after point 2 of 4 ends the run there; the next start
    // goes on with point 3 without asking, and the thermistor fit follows the
    // last point.
    void liquidChangeResumesAtTheNextPoint()
    {
        QVERIFY(insertChannelConfig(skewedConfig("cfgNTC", channels("热敏电阻", "R(T)", 2))));
        Bench bench(quickWell(0.0));
        const QMap<int, Curve> sensors{{101, thermistor(10000, 3950)}, {102, thermistor(5000, 3500)}};
        bench.setSensors(sensors);
        Saved s = automaticSetup(bench, "cfgNTC", {"0", "25", "50", "75"}, 0, 2);
        s.liquidChange[1] = true;
        QVERIFY(CalibrationState::save(s));
        TestSupport::MessageSeam seam;
        {
            Page p({bench.device(1, "cfgNTC")});
            seam.expect("请更换液体!");
            serveStartDialogs("热敏电阻", {"cfgNTC:101", "cfgNTC:102"});
            p.start()->click();
            QVERIFY(waitIdle(p));
            QVERIFY(seam.allSeen());
            QCOMPARE(p.start()->text(), QString("继续"));
            QCOMPARE(p.page->state().calibrationCriteria.size(), 2);
            QCOMPARE(storedKey("CalibrationCriteria").split(';').size(), 2);
            QCOMPARE(historyRows(), 0);
            QCOMPARE(bench.setpointsWritten(), (QStringList{"0.00", "25.00"}));
        }

        Page again({bench.device(1, "cfgNTC")});
        QCOMPARE(again.start()->text(), QString("继续"));
        seam.expect(Finished);
        serveStartDialogs(); // the saved channels: no selection dialog, no question
        again.start()->click();
        QVERIFY(waitIdle(again));
        QVERIFY(seam.allSeen());
        QCOMPARE(bench.setpointsWritten(), (QStringList{"0.00", "25.00", "50.00", "75.00"}));
        QCOMPARE(historyRows(), 1);
        QCOMPARE(lastHistory().criteria.size(), 4);
        QVERIFY(again.log().contains("校准数据保存成功！"));

        // The fitted cubic of ln R in 1/T goes through the sensors' curves at the points.
        const ChannelConfigRecord c = storedConfig("cfgNTC");
        for (int i = 0; i < 2; ++i) {
            const double c0 = number(c.a_c0.at(i)), c1 = number(c.b_c1.at(i)), c2 = number(c.c_c2.at(i)),
                         c3 = number(c.d_c3.at(i));
            for (double t : {0.0, 25.0, 50.0, 75.0}) {
                const double x = 1.0 / (t + 273.15);
                const double lnR = c0 + c1 * x + c2 * x * x + c3 * x * x * x;
                QVERIFY2(std::fabs(lnR - std::log(sensors.value(101 + i)(t))) < 1e-3, qPrintable(QString::number(t)));
            }
        }
    }

    // A stop during a wait ends the run within a wait step: no final message,
    // nothing stored for the current point, the earlier points kept.
    void stopDuringAWait_data()
    {
        QTest::addColumn<bool>("inDelay");
        QTest::addColumn<bool>("earlierPoint");
        QTest::newRow("stability wait, first point") << false << false;
        QTest::newRow("stability wait, after a stored point") << false << true;
        QTest::newRow("delay, after a stored point") << true << true;
    }
    void stopDuringAWait()
    {
        QFETCH(bool, inDelay);
        QFETCH(bool, earlierPoint);
        Bench bench;
        bench.setSensors(thermocouples());
        if (inDelay)
            Timing::override(Timing::CalDelayMinute, 60000);
        else
            bench.well->answer("SOUR1:STAB:TEST?\r\n", "0\r\n"); // never stable
        Saved s = automaticSetup(bench, "cfgTC", {"0", "100"}, 1, 4);
        if (earlierPoint) {
            s.slotDevices = QStringList{"1-cfgTC", "", ""};
            s.channelName = "cfgTC,";
            s.channelMode = "热电偶";
            s.channelNumbers = {{"101", "102", "103", "104"}, {}, {}};
            s.startTime = "2024-05-01 08:00:00";
            s.calibrationCriteria = QStringList{"0.0012"};
            s.calibrationData[0] = QStringList{"0.35,-0.2,0.5,-0.45"};
        }
        QVERIFY(CalibrationState::save(s));
        Page p({bench.device(1, "cfgTC")});
        serveStartDialogs(earlierPoint ? QString() : QString("热电偶"), AllThermocouples);
        p.start()->click();
        const QString wait = inDelay ? "温场稳定延迟等待中" : "温场稳定等待中";
        QVERIFY(waitUntil([&] { return !p.log().filter(wait).isEmpty(); }, 10000));
        QTest::qWait(60);
        QElapsedTimer stopping;
        stopping.start();
        p.start()->click(); // "暂停": stop
        QVERIFY(!p.start()->isEnabled());
        QVERIFY(waitIdle(p));
        QVERIFY2(stopping.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(p.start()->text(), QString(earlierPoint ? "继续" : "开始"));
        QCOMPARE(p.page->state().calibrationCriteria, earlierPoint ? QStringList{"0.0012"} : QStringList());
        QCOMPARE(storedKey("CalibrationCriteria"), QString(earlierPoint ? "0.0012" : ""));
        QVERIFY(p.log().contains("温场设备断开连接。"));
        QVERIFY(!p.log().contains(Finished));
        QCOMPARE(historyRows(), 0);
    }

    // The end button during a point: the run stops and the fit follows once
    // the worker has ended, on the points stored until then.
    void endDuringABatchFitsAfterTheWorker()
    {
        Bench bench;
        bench.setSensors(thermocouples());
        QVERIFY(CalibrationState::save(automaticSetup(bench, "cfgTC", {"0", "100"}, 0, 4)));
        Page p({bench.device(1, "cfgTC")});
        serveStartDialogs("热电偶", AllThermocouples);
        p.start()->click();
        QVERIFY(waitUntil([&] { return p.page->state().calibrationCriteria.size() == 1; }, 10000));
        bench.scannerSim.setFaults(Sim::Faults::late(3000)); // point 2's reading takes its time (half its wait)
        QVERIFY(waitUntil([&] { return p.log().contains("温度点2"); }, 10000));
        TestSupport::MessageSeam seam;
        seam.expect("参数错误，计算失败！"); // one point cannot be fitted
        p.end()->click();
        QCOMPARE(p.start()->text(), QString("开始"));
        QVERIFY(!p.page->isIdle());
        QCOMPARE(historyRows(), 0); // not while the worker may still store a point
        QVERIFY(waitIdle(p));
        QVERIFY(seam.allSeen());
        QCOMPARE(historyRows(), 1);
        QCOMPARE(lastHistory().criteria.size(), 1);
        QVERIFY(!p.log().contains(Finished));
        QCOMPARE(p.start()->text(), QString("开始"));
        QVERIFY(p.page->state().calibrationCriteria.isEmpty());
    }

    // The end button while the last batch's confirmation is open: the worker
    // still stores that point after the box, and exactly one fit takes both.
    void endAtTheLastConfirmationFitsOnce()
    {
        Bench bench;
        bench.setSensors(thermocouples());
        QVERIFY(CalibrationState::save(automaticSetup(bench, "cfgTC", {"0", "100"}, 0, 2)));
        Page p({bench.device(1, "cfgTC")});
        QStringList shown;
        Messages::setHandler([&](const Messages::Request &r) {
            shown << r.text;
            if (r.text == Confirm && shown.count(Confirm) == 4)
                p.end()->click();
            return 0;
        });
        serveStartDialogs("热电偶", AllThermocouples);
        p.start()->click();
        QVERIFY(waitIdle(p));
        TestSupport::MessageSeam::installStrict();
        QCOMPARE(shown, (QStringList{Confirm, Confirm, Confirm, Confirm}));
        QCOMPARE(historyRows(), 1);
        QCOMPARE(lastHistory().criteria.size(), 2);
        QCOMPARE(p.log().filter("校准数据保存成功！").size(), 1);
        QCOMPARE(p.start()->text(), QString("开始"));
    }

    // A batch confirmation waits for its own box: another box closing
    // meanwhile does not let the worker go on.
    void confirmationWaitsForItsOwnBox()
    {
        Bench bench;
        bench.setSensors(thermocouples());
        QVERIFY(CalibrationState::save(automaticSetup(bench, "cfgTC", {"0", "100"}, 0, 2)));
        Page p({bench.device(1, "cfgTC")});
        int confirmations = 0;
        int readsWhileOpen = -1;
        Messages::setHandler([&](const Messages::Request &r) {
            if (r.text == Confirm && ++confirmations == 1) {
                emit p.page->MessageBox_signals("提示", "另一个提示");
                const int reads = bench.scannerSim.requests().count("READ?\r\n");
                QTest::qWait(150);
                readsWhileOpen = bench.scannerSim.requests().count("READ?\r\n") - reads;
            }
            return 0;
        });
        serveStartDialogs("热电偶", AllThermocouples);
        p.start()->click();
        QVERIFY(waitIdle(p));
        TestSupport::MessageSeam::installStrict();
        QCOMPARE(readsWhileOpen, 0);
        QCOMPARE(confirmations, 4);
        QCOMPARE(historyRows(), 1);
    }

    // A run killed outright in the middle of its second point resumes, when
    // the program is started again, from the first point as it was stored.
    void killedRunResumesFromItsStoredPoints()
    {
        ThermalModel::Settings slow = quickWell();
        slow.ratePerSecond = 40.0; // 0 °C to 100 °C takes 2.5 s
        Bench bench(slow);
        bench.setSensors(thermocouples());
        QVERIFY(CalibrationState::save(automaticSetup(bench, "cfgTC", {"0", "100"}, 0, 4)));
        const QStringList args{QDir::currentPath(), QString::number(bench.scannerPort), AllThermocouples.join(',')};
        const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/calrun_child");

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(child, args);
        QVERIFY(first.waitForStarted());
        QVERIFY(waitUntil([] { return !storedKey("CalibrationCriteria").isEmpty(); }, 20000));
        first.kill(); // SIGKILL: nothing of the program runs any more
        QVERIFY(first.waitForFinished(5000));
        const QString point1 = storedKey("CalibrationCriteria");
        const QString readings1 = storedKey("CalibrationData1");
        QCOMPARE(point1.split(';').size(), 1);
        QCOMPARE(storedKey("CalibrationData2"), QString());
        QCOMPARE(historyRows(), 0);

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(child, args);
        QVERIFY(second.waitForStarted());
        QVERIFY(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
        const QString out = QString::fromUtf8(second.readAllStandardOutput());
        QVERIFY2(second.exitCode() == 0 && out.contains("校准数据保存成功！"), qPrintable(out));
        QCOMPARE(historyRows(), 1);
        const History h = lastHistory();
        QCOMPARE(h.criteria.size(), 2);
        QCOMPARE(h.criteria.at(0), point1);
        QCOMPARE(h.data.at(0).join(';'), readings1);
        QVERIFY(std::fabs(number(h.criteria.at(1)) - 100.0) < 0.01);
        QCOMPARE(bench.setpointsWritten().first(), QString("0.00"));
        QCOMPARE(bench.setpointsWritten().last(), QString("100.00"));
        QVERIFY(std::fabs(number(storedConfig("cfgTC").gainM.at(0)) - 1.0 / 1.002) < 1e-4);
    }
};

DAQ_TEST_CLASS(TstCalibrationRun)

#include "tst_calibrationrun.moc"
