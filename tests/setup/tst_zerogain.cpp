#include "flukesim.h"
#include "m310regsim.h"
#include "m310textsim.h"
#include "m320sim.h"
#include "m450sim.h"
#include "simkit.h"
#include "testregistry.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "setup/devicetest.h"
#include "store/timing.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

std::shared_ptr<Sim::Instrument> instrumentOf(const QString &model)
{
    if (model == "1586A")
        return std::make_shared<FlukeSim::Scanner1586A>();
    if (model == "M450")
        return std::make_shared<M310Sim::M450Module>();
    if (model.endsWith("-V2"))
        return std::make_shared<M310Sim::TextModule>(8);
    if (model.startsWith("M310-"))
        return std::make_shared<M310RegSim::Module>(0x05);
    return std::make_shared<M320Sim::Module>(0x01);
}

// Two channels of the model as its lists offer them first (number, type,
// function, wiring, unit), each with gain 1; the second gets `secondGain`.
QList<ChannelRecord> table(const ModelDescription &model, float secondGain)
{
    QList<ChannelRecord> rows;
    for (const QString &number : model.channelNumberList(2)) {
        ChannelRecord r;
        r.channelNo = number;
        r.type = model.channelTypeList(number.toInt()).value(0);
        r.function = model.channelFunctionList(r.type).value(0);
        r.wiring = model.wiringList(r.type).value(0);
        r.unit = model.unitList(r.type).value(0);
        r.compensation = model.compensations.value(0);
        r.coldJunction = QStringLiteral("0");
        for (int i = 0; i < ChannelRecord::CoefficientCount; ++i)
            r.setCoefficient(i, QStringLiteral("0"));
        r.gain = 1.0f;
        r.offset = 0.0f;
        rows << r;
    }
    rows[1].gain = secondGain;
    return rows;
}

} // namespace

// A gain of 0 through every path that sends a gain, for every family whose
// driver sends one, against the family's simulator: the model's check names
// the channel, the device test refuses the table before the link opens, and
// the driver's configuration and coefficient write refuse it with a log line
// naming the channel. Nothing reaches the instrument.
class TstZeroGain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timing::setScale(0.05); }
    void cleanupTestCase() { Timing::setScale(1.0); }

    void refusedOnEveryPath_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("configureLog"); // the problem the driver's refusals log after "…未发送："
        QTest::addColumn<QString>("writeLog");
        QTest::newRow("1586A") << "1586A" << "通道102：增益为0" << "通道102：增益为0";
        // The text dialect's rows carry the instrument's own channel numbers.
        QTest::newRow("M310 text") << "M310-RTD-V2" << "增益无效：2 0" << "增益无效：2 0";
        QTest::newRow("M450") << "M450" << "增益无效：2 0" << "增益无效：2 0";
        QTest::newRow("M310 register, thermocouples") << "M310-TC" << "通道102的MX+B(M)无效：0"
                                                     << "通道102的MX+B(M)无效：0";
        QTest::newRow("M320") << "M320" << "通道102：增益或偏移无效：0，0" << "通道102：增益或偏移无效：0，0";
    }
    void refusedOnEveryPath()
    {
        QFETCH(QString, model);
        QFETCH(QString, configureLog);
        QFETCH(QString, writeLog);
        std::unique_ptr<Collection> driver(createCollection(model));
        QVERIFY(driver);
        const ModelDescription &description = driver->model();
        QVERIFY(description.sendsGains);
        const QList<ChannelRecord> sound = table(description, 1.0f);
        const QList<ChannelRecord> zero = table(description, 0.0f);
        QString error;
        QVERIFY2(description.validateChannels(sound, error), qPrintable(error));
        const QString message = QStringLiteral("通道%1：增益不能为0！").arg(zero.at(1).channelNo);
        QVERIFY(!description.validateChannels(zero, error));
        QCOMPARE(error, message);

        Sim::Simulator sim(instrumentOf(model));
        const QString port = QString::number(sim.startTcp());
        DeviceTest::Job job;
        job.commType = QStringLiteral("网络");
        job.address = QStringLiteral("127.0.0.1");
        job.param = port;
        job.rate = description.rates.value(0);
        job.interval = 10;
        job.channels = zero;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^设备测试失败：检查通道配置，未发送：" + message));
        const DeviceTest::Result result = Sim::onWorker([&] { return DeviceTest::run(*driver, job); });
        QCOMPARE(result.outcome, DeviceTest::Outcome::ChannelsRefused);
        QCOMPARE(result.refusal, message);
        QCOMPARE(sim.connectionCount(), 0);

        Collection *d = driver.get();
        QVERIFY(Sim::onWorker([&] { return d->open(job.commType, job.address, job.param); }));
        sim.clearRequests();
        const auto logged = [](const QString &what, const QString &problem) {
            return QRegularExpression("^" + what + "\\W*" + QRegularExpression::escape(problem));
        };
        QTest::ignoreMessage(QtWarningMsg, logged("通道配置未发送：", configureLog));
        QVERIFY(!Sim::onWorker([&] { return d->configureChannels(job.rate, zero); }));
        QTest::ignoreMessage(QtWarningMsg, logged("系数未发送：", writeLog));
        QVERIFY(!Sim::onWorker([&] { return d->writeCoefficients(zero.at(1)); }));
        QTest::qWait(30);
        QCOMPARE(sim.requests(), QList<QByteArray>());
        QVERIFY(d->isOpen());
        d->closeNow();
    }
};

DAQ_TEST_CLASS(TstZeroGain)
#include "tst_zerogain.moc"
