#pragma once

#include "calpagetest.h"
#include "fixtures.h"
#include "flukesim.h"
#include "simkit.h"
#include "sourcesim.h"

#include "calibration/calibrationstate.h"
#include "calibration/caltiming.h"
#include "instruments/instrumenttiming.h"
#include "services/devicework.h"
#include "store/calibrationstore.h"
#include "store/devicestore.h"
#include "store/utilities.h"

#include <QMap>

#include <cmath>
#include <functional>
#include <memory>

// The bench of the calibration run tests: a simulated dry well whose built-in
// reference is the standard, and two simulated 1586A scanners whose inputs
// carry sensors in that dry well: every reading follows the well's
// temperature through the sensor's known curve, so fitted coefficients can be
// checked against the curve.
namespace CalRunTest {

// The run's waits shortened: a stability query every 20 ms, a delay minute
// of 40 ms, waits in 5 ms steps; the instruments' waits at a twentieth, their
// pauses after commands a few milliseconds.
inline void fastTiming()
{
    Timing::resetOverrides();
    Timing::setScale(0.05);
    Timing::override(Timing::TextCommandPause, 2);
    Timing::override(Timing::FieldCommandPause, 2);
    Timing::override(Timing::FieldReplyFirstWait, 3);
    Timing::override(Timing::FieldDryStartPause, 5);
    Timing::override(Timing::FieldDrySetpointPause, 5);
    Timing::override(Timing::CalStablePeriod, 20);
    Timing::override(Timing::CalWaitStep, 5);
    Timing::override(Timing::CalDelayMinute, 40);
    Timing::override(Timing::CalConfirmPoll, 2);
    Timing::override(Timing::CalNextBatchPoll, 2);
}

// What a sensor reads at the temperature t (°C).
using Curve = std::function<double(double)>;

// A thermocouple that reads gain * t + offset.
inline Curve thermocouple(double gain, double offset)
{
    return [gain, offset](double t) { return gain * t + offset; };
}

// A thermistor: ln R = ln r25 + beta (1/T - 1/298.15).
inline Curve thermistor(double r25, double beta)
{
    return [r25, beta](double t) { return r25 * std::exp(beta * (1.0 / (t + 273.15) - 1.0 / 298.15)); };
}

// A dry well that reaches its set points fast and reads with little noise.
inline ThermalModel::Settings quickWell(double noise = 0.002)
{
    ThermalModel::Settings s;
    s.start = 20.0;
    s.ratePerSecond = 2000.0;
    s.noise = noise;
    s.band = 0.05;
    s.settleMs = 0;
    s.seed = 7;
    return s;
}

struct Bench {
    std::shared_ptr<CalSim::DryWell> well = std::make_shared<CalSim::DryWell>();
    std::shared_ptr<FlukeSim::Scanner1586A> scanner = std::make_shared<FlukeSim::Scanner1586A>();
    std::shared_ptr<FlukeSim::Scanner1586A> scanner2 = std::make_shared<FlukeSim::Scanner1586A>();
    Sim::Simulator wellSim{well};
    Sim::Simulator scannerSim{scanner};
    Sim::Simulator scanner2Sim{scanner2};
    quint16 wellPort = 0;
    quint16 scannerPort = 0;
    quint16 scanner2Port = 0;

    explicit Bench(const ThermalModel::Settings &settings = quickWell())
    {
        well->model().setSettings(settings);
        wellPort = wellSim.startTcp();
        scannerPort = scannerSim.startTcp();
        scanner2Port = scanner2Sim.startTcp();
    }

    // The sensor on each channel (by number) of the first or the second
    // scanner; a channel without one reads 0. A resistance thermometer's
    // channel set up as a temperature sensor reads the well's temperature
    // (the scanner converts with the probe's curve); set up for resistance it
    // reads the curve's ohms.
    void setSensors(const QMap<int, Curve> &sensors, bool second = false)
    {
        std::shared_ptr<CalSim::DryWell> source = well;
        FlukeSim::Scanner1586A &s = *(second ? scanner2 : scanner);
        s.setMeasure([source, sensors](int channel) {
            const Curve curve = sensors.value(channel);
            return curve ? curve(source->model().trueTemperature()) : 0.0;
        });
        s.setSensorTemperature([source, sensors](int channel) {
            return sensors.contains(channel) ? source->model().trueTemperature() : 0.0;
        });
    }

    // The first (or second) scanner as a tested acquisition device over loopback TCP.
    DeviceRecord device(int number, const QString &configName, bool second = false) const
    {
        DeviceRecord d = CalPageTest::device(number, configName);
        d.ipCom = QStringLiteral("127.0.0.1");
        d.portBaudRate = QString::number(second ? scanner2Port : scannerPort);
        return d;
    }

    // The source settings of the dry well with its reference.
    QStringList fieldLink() const
    {
        return {QStringLiteral("干式炉-R"), QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(wellPort)};
    }

    // The set points written to the dry well ("s <value>"), in order.
    QStringList setpointsWritten() const
    {
        QStringList out;
        for (const QByteArray &r : wellSim.requests())
            if (r.startsWith("s "))
                out << QString::fromLatin1(r.mid(2).trimmed());
        return out;
    }
};

// A configuration of channels whose stored correction is not neutral (gain
// 1.02, offset 0.5): a run must program the channels raw itself.
inline ChannelConfigRecord skewedConfig(const QString &name, const QList<CalPageTest::Channel> &channels)
{
    ChannelConfigRecord c = CalPageTest::config(name, channels);
    for (int i = 0; i < c.channelCount; ++i) {
        c.gainM[i] = QStringLiteral("1.02");
        c.offsetB[i] = QStringLiteral("0.5");
    }
    return c;
}

// Channels of one sensor type: numbers first, first + 1, ...
inline QList<CalPageTest::Channel> channels(const QString &type, const QString &function, int count, int first = 101)
{
    QList<CalPageTest::Channel> out;
    for (int i = 0; i < count; ++i)
        out << CalPageTest::Channel{QString::number(first + i), type, function};
    return out;
}

// The saved state of a page calibrating device 1 (configuration `config`)
// in the dry well with its reference: set points, delay in minutes, channels
// per batch.
inline CalibrationState::Saved automaticSetup(const Bench &bench, const QString &config, const QStringList &points,
                                              int delayMinutes, int batchSize)
{
    CalibrationState::Saved s;
    s.collectionNames = QStringList{QStringLiteral("1-") + config, QString(), QString()};
    s.fieldSettings = bench.fieldLink();
    s.criteriaSettings = QStringList{QStringLiteral("干式炉-R"), QString(), QString(), QString()};
    s.fieldDelay = QString::number(delayMinutes);
    s.channelMax = QString::number(batchSize);
    for (int n = 0; n < points.size(); ++n)
        s.pointTexts[n] = points.at(n);
    return s;
}

// A run test's start: the database with the configuration "cfgTC" of four
// thermocouples 101..104 (skewed), no Bluetooth, the short timing.
inline bool prepareRunTest()
{
    TestSupport::installDatabase();
    if (!TestSupport::openDefaultDatabase()
        || !insertChannelConfig(skewedConfig(QStringLiteral("cfgTC"), channels(QStringLiteral("热电偶"), QStringLiteral("K"), 4))))
        return false;
    if (!hasChannelCalibrationTable() && !createChannelCalibrationTable())
        return false;
    setBluetoothAvailableProbe([] { return false; });
    fastTiming();
    return true;
}

// A run test's end: its workers have ended (true) and the connections are closed.
inline bool finishRunTest()
{
    const bool ended = DeviceWork::joinAll(5000);
    TestSupport::closeAllConnections();
    return ended;
}

} // namespace CalRunTest
