#pragma once

#include "simkit.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <functional>

// Simulated Fluke instruments for the driver tests, speaking SCPI text lines
// ("...\r\n" in, one line per query out) over the kit's pty and TCP links.
// Every request is recorded by the kit's Simulator; the instruments keep the
// state that queries read back.
namespace FlukeSim {

// The 1586A scanner. "*IDN?" gives the identity line; "READ?" and "FETCH?"
// the reading line; settings sent for a channel ("HEADER value,(@101)") are
// kept per channel and returned by the matching query ("HEADER?(@101)"),
// which answers "0" for a setting never sent. "*RST" forgets them. Switched
// off and on (powerCycle) it forgets them too and, as the instrument with
// every input off, answers "READ?" and "FETCH?" with nothing until a channel
// is switched on again ("ROUT:CHAN:STAT ON,(@...)").
class Scanner1586A : public Sim::TextInstrument
{
public:
    Scanner1586A();

    void setIdentity(const QByteArray &line);     // without line end
    void setReadings(const QByteArray &line);     // without line end
    // Answers a query with exactly this text (without line end), whatever was stored.
    void setQueryReply(const QByteArray &query, const QByteArray &line);
    // The value last set with "HEADER value,(@channel)"; empty when none.
    QByteArray setting(const QByteArray &header, const QByteArray &channel) const;
    // A channel's Mx+B scaling as the scanner applies it to its readings: on
    // once "CALC:SCAL:STAT ON" was sent, gain 1 and offset 0 until set.
    struct Scaling {
        bool on = false;
        double gain = 1;
        double offset = 0;
    };
    Scaling scaling(int channel) const;
    int resets() const;

    // Readings that follow what the inputs measure (a calibration source, for
    // instance) instead of the fixed line: at every "READ?" or "FETCH?" the
    // scanner asks `measure` for the raw value of each channel switched on
    // ("ROUT:CHAN:STAT ON"), in ascending channel order, and applies the
    // channel's Mx+B scaling when "CALC:SCAL:STAT ON" was sent for it, as the
    // instrument does. Called on the simulator's thread. Empty: the fixed line.
    using Measure = std::function<double(int channel)>;
    void setMeasure(Measure measure);
    // What a resistance thermometer's input reads while its channel is set up
    // as a temperature sensor ("TEMP:RTD:TYPE", "TEMP:FTH:TYPE" and the other
    // platinum and thermistor inputs): the scanner turns the resistance into
    // a temperature through the probe's curve, so it reports `celsius` (the
    // probe's temperature) instead of what `measure` gives for the input.
    // Channels set up for anything else (a resistance range, a thermocouple)
    // read `measure`. Empty (the default): every channel reads `measure`.
    void setSensorTemperature(Measure celsius);

    QByteArray reply(const QByteArray &request) override;
    void powerCycle() override;
    int powerCycles() const;

private:
    mutable QMutex m_mutex;
    QByteArray m_identity;
    QByteArray m_readings;
    int m_powerCycles = 0;
    QMap<QByteArray, QByteArray> m_settings; // "HEADER(@101)" -> value
    QMap<QByteArray, QByteArray> m_queryReplies;
    int m_resets = 0;
    Measure m_measure;
    Measure m_celsius;

    // The reading line from `measure` (or `celsius`) for the channels on in `settings`.
    static QByteArray measuredLine(const Measure &measure, const Measure &celsius,
                                   const QMap<QByteArray, QByteArray> &settings);
    static Scaling scalingOf(const QMap<QByteArray, QByteArray> &settings, const QByteArray &channelList);
    static bool anyChannelOn(const QMap<QByteArray, QByteArray> &settings);
};

// A 159x readout. It keeps a probe database (a list of names walked with
// "INP:PROB:FIRS?"/"NEXT?", extended with "INP:PROB:ADD"), the probe
// parameters written with 'INP:PROB:PAR "name",KEY,value' (read back with
// 'INP:PROB:PAR "name",KEY?'), a reading per input for "FETCH? n" (an input
// without one stays silent) and whether continuous measurement runs.
class Readout159x : public Sim::TextInstrument
{
public:
    Readout159x();

    void setIdentity(const QByteArray &line);
    void setVersion(const QByteArray &line);
    void setProbes(const QStringList &names);
    QStringList probes() const;
    void setReading(int input, const QByteArray &line);
    void clearReading(int input);
    QByteArray parameter(const QString &probe, const QByteArray &key) const;
    void setParameter(const QString &probe, const QByteArray &key, const QByteArray &value);
    bool continuous() const;

    QByteArray reply(const QByteArray &request) override;

private:
    mutable QMutex m_mutex;
    QByteArray m_identity;
    QByteArray m_version;
    QStringList m_probes;
    int m_next = 0;
    QMap<int, QByteArray> m_readings;
    QMap<QString, QMap<QByteArray, QByteArray>> m_parameters;
    bool m_continuous = false;
};

} // namespace FlukeSim
