/*
 * Two Fluke instrument simulators answer text requests. Each reply() first lets the TextInstrument
 * base answer, and a non-empty canned reply wins. Otherwise it strips the line end and answers
 * from its own state under m_mutex, with an empty result standing for no reply line. Scanner1586A
 * keeps per-channel settings in a map keyed "HEADER(@list)": it stores set commands, answers
 * queries from the map, and builds READ?/FETCH? either from a fixed text or from Measure callbacks
 * with the channel's scaling applied. Readout159x holds a probe list walked by FIRS?/NEXT?,
 * per-input readings given only in continuous mode, and per-probe parameters.
 */
#include "flukesim.h"

#include <QMutexLocker>

namespace FlukeSim {

namespace {

QByteArray line(const QByteArray &text)
{
    return text + "\r\n";
}

// Any run of trailing CR and LF is removed, so "*IDN?\r\n" and "*IDN?\n" both become "*IDN?".
QByteArray withoutLineEnd(QByteArray request)
{
    while (request.endsWith('\n') || request.endsWith('\r'))
        request.chop(1);
    return request;
}

} // namespace

// --- 1586A ---------------------------------------------------------------------------

Scanner1586A::Scanner1586A()
    : m_identity("FLUKE,1586A,3954012,1.00/1.10")
    , m_readings("23.1,24.2,25.3")
{
}

void Scanner1586A::setIdentity(const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_identity = text;
}

void Scanner1586A::setReadings(const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_readings = text;
}

void Scanner1586A::setQueryReply(const QByteArray &query, const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_queryReplies.insert(query, text);
}

QByteArray Scanner1586A::setting(const QByteArray &header, const QByteArray &channel) const
{
    QMutexLocker lock(&m_mutex);
    // `channel` must be written as the driver sent it, for example "101", since the key is built
    // from that text.
    return m_settings.value(header + "(@" + channel + ")");
}

Scanner1586A::Scaling Scanner1586A::scaling(int channel) const
{
    QMutexLocker lock(&m_mutex);
    // The channel is zero-padded to three digits: 5 gives "(@005)" and 101 gives "(@101)". A
    // longer number is kept whole, not cut.
    return scalingOf(m_settings, "(@" + QByteArray::number(channel).rightJustified(3, '0') + ")");
}

Scanner1586A::Scaling Scanner1586A::scalingOf(const QMap<QByteArray, QByteArray> &settings,
                                              const QByteArray &channelList)
{
    Scaling s;
    // Scaling counts as on only when the stored state is exactly "ON". An unset gain is 1 and an
    // unset offset is 0; non-numeric text converts to 0.
    s.on = settings.value("CALC:SCAL:STAT" + channelList) == "ON";
    s.gain = settings.value("CALC:SCAL:GAIN" + channelList, "1").toDouble();
    s.offset = settings.value("CALC:SCAL:OFFS" + channelList, "0").toDouble();
    return s;
}

void Scanner1586A::powerCycle()
{
    QMutexLocker lock(&m_mutex);
    // After a power cycle the settings are empty, and READ?/FETCH? are refused until some channel
    // is switched on again.
    m_settings.clear();
    ++m_powerCycles;
}

int Scanner1586A::powerCycles() const
{
    QMutexLocker lock(&m_mutex);
    return m_powerCycles;
}

int Scanner1586A::resets() const
{
    QMutexLocker lock(&m_mutex);
    return m_resets;
}

void Scanner1586A::setMeasure(Measure measure)
{
    QMutexLocker lock(&m_mutex);
    m_measure = std::move(measure);
}

void Scanner1586A::setSensorTemperature(Measure celsius)
{
    QMutexLocker lock(&m_mutex);
    m_celsius = std::move(celsius);
}

namespace {

// Whether the channel is set up as a platinum or thermistor temperature sensor.
bool resistanceThermometer(const QMap<QByteArray, QByteArray> &settings, const QByteArray &channelList)
{
    for (const char *input : {"TEMP:RTD", "TEMP:TRTD", "TEMP:FRTD", "TEMP:THER", "TEMP:FTH"})
        if (settings.contains(QByteArray(input) + ":TYPE" + channelList))
            return true;
    return false;
}

} // namespace

bool Scanner1586A::anyChannelOn(const QMap<QByteArray, QByteArray> &settings)
{
    // Any channel key whose state is exactly "ON" is enough.
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        if (it.key().startsWith("ROUT:CHAN:STAT(@") && it.value() == "ON")
            return true;
    return false;
}

QByteArray Scanner1586A::measuredLine(const Measure &measure, const Measure &celsius,
                                      const QMap<QByteArray, QByteArray> &settings)
{
    // Settings are kept as "HEADER(@nnn)"; the channels on, in ascending order.
    const QByteArray state("ROUT:CHAN:STAT(@");
    QList<QByteArray> values;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        if (!it.key().startsWith(state) || it.value() != "ON")
            continue;
        // "ROUT:CHAN:STAT(@" is 16 bytes, so mid(14) turns "ROUT:CHAN:STAT(@101)" into "(@101)".
        const QByteArray list = it.key().mid(state.size() - 2); // "(@nnn)"
        // From "(@101)", two bytes are skipped at the front and one at the end, which leaves
        // "101", that is 101.
        const int channel = list.mid(2, list.size() - 3).toInt();
        // The sensor temperature callback is used only when it is set and the channel has one of
        // the resistance or thermistor TYPE settings. For example, a value of 10 with gain 2 and
        // offset 0.5 gives 20.5, sent as "20.50000".
        double value = celsius && resistanceThermometer(settings, list) ? celsius(channel) : measure(channel);
        const Scaling scaling = scalingOf(settings, list);
        if (scaling.on)
            value = scaling.gain * value + scaling.offset;
        values << QByteArray::number(value, 'f', 5);
    }
    return values.join(',');
}

QByteArray Scanner1586A::reply(const QByteArray &request)
{
    // A canned reply from answer() takes precedence over everything below.
    const QByteArray canned = TextInstrument::reply(request);
    if (!canned.isEmpty())
        return canned;
    const QByteArray text = withoutLineEnd(request);
    QMutexLocker lock(&m_mutex);
    // Replies set with setQueryReply are matched on the stripped text and come before every
    // dialect answer, *IDN? included.
    if (m_queryReplies.contains(text))
        return line(m_queryReplies.value(text));
    if (text == "*IDN?")
        return line(m_identity);
    // The refusal applies only after a power cycle; before one, READ? is answered even with no
    // channel switched on.
    if ((text == "READ?" || text == "FETCH?") && m_powerCycles > 0 && !anyChannelOn(m_settings))
        return {}; // refused: no input switched on
    if ((text == "READ?" || text == "FETCH?") && m_measure) {
        // Measured outside the lock: `measure` may ask other simulators.
        const Measure measure = m_measure;
        const Measure celsius = m_celsius;
        const QMap<QByteArray, QByteArray> settings = m_settings;
        lock.unlock();
        return line(measuredLine(measure, celsius, settings));
    }
    if (text == "READ?" || text == "FETCH?")
        return line(m_readings);
    // A reset clears the settings but is not counted as a power cycle, so it alone does not cause
    // READ? to be refused.
    if (text == "*RST") {
        m_settings.clear();
        ++m_resets;
        return {};
    }
    // Per-channel settings and queries: "HEADER args,(@101)" and "HEADER?(@101)".
    const int list = text.indexOf("(@");
    // A request without a channel list, or one not ending in ')', is taken silently.
    if (list < 0 || !text.endsWith(')'))
        return {};
    // A list of several channels, such as "(@101,102)", is kept whole as one key and is not split
    // per channel.
    const QByteArray channelList = text.mid(list);
    const QByteArray head = text.left(list);
    // "CALC:SCAL:GAIN?(@101)" reads the key "CALC:SCAL:GAIN(@101)" and answers "0" when it was
    // never set, even for gain, whose scaling default is 1.
    if (head.endsWith('?'))
        return line(m_settings.value(head.left(head.size() - 1) + channelList, "0"));
    const int blank = head.indexOf(' ');
    // "CALC:SCAL:GAIN 2.5,(@101)" stores "2.5" under "CALC:SCAL:GAIN(@101)". Everything after the
    // first blank is kept, so "TEMP:RTD:TYPE PT385,100,(@101)" stores "PT385,100". A header with
    // no blank, or one that starts with a blank, stores nothing.
    if (blank > 0) {
        QByteArray value = head.mid(blank + 1);
        if (value.endsWith(','))
            value.chop(1);
        m_settings.insert(head.left(blank) + channelList, value);
    }
    return {};
}

// --- 159x ---------------------------------------------------------------------------

Readout159x::Readout159x()
    : m_identity("FLUKE,1595A,A12345,1.20")
    , m_version("1.20")
{
}

void Readout159x::setIdentity(const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_identity = text;
}

void Readout159x::setVersion(const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_version = text;
}

void Readout159x::setProbes(const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    m_probes = names;
}

QStringList Readout159x::probes() const
{
    QMutexLocker lock(&m_mutex);
    return m_probes;
}

void Readout159x::setReading(int input, const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_readings.insert(input, text);
}

void Readout159x::clearReading(int input)
{
    QMutexLocker lock(&m_mutex);
    m_readings.remove(input);
}

QByteArray Readout159x::parameter(const QString &probe, const QByteArray &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_parameters.value(probe).value(key);
}

void Readout159x::setParameter(const QString &probe, const QByteArray &key, const QByteArray &value)
{
    QMutexLocker lock(&m_mutex);
    m_parameters[probe].insert(key, value);
}

bool Readout159x::continuous() const
{
    QMutexLocker lock(&m_mutex);
    return m_continuous;
}

QByteArray Readout159x::reply(const QByteArray &request)
{
    const QByteArray canned = TextInstrument::reply(request);
    if (!canned.isEmpty())
        return canned;
    const QByteArray text = withoutLineEnd(request);
    QMutexLocker lock(&m_mutex);
    if (text == "*IDN?")
        return line(m_identity);
    if (text == "SYST:CODE:VERS?")
        return line(m_version);
    if (text == "INP:PROB:FIRS?" || text == "INP:PROB:NEXT?") {
        // FIRS? restarts at the first probe and NEXT? moves one on. Past the end the answer is an
        // empty quoted name, and m_next keeps counting up.
        m_next = text.endsWith("FIRS?") ? 0 : m_next + 1;
        if (m_next < m_probes.size())
            return line("\"" + m_probes.at(m_next).toUtf8() + "\"");
        return line("\"\"");
    }
    if (text.startsWith("INP:PROB:ADD \"") && text.endsWith('"')) {
        // 'INP:PROB:ADD "CH3"' adds "CH3": the text starts 14 bytes in and the closing quote is
        // dropped. A name already in the list is added again.
        m_probes << QString::fromUtf8(text.mid(14, text.size() - 15));
        return {};
    }
    if (text == "INIT:CONT 1" || text == "INIT:CONT 0") {
        m_continuous = text.endsWith('1');
        return {};
    }
    if (text.startsWith("FETCH? ")) {
        // "FETCH? 2" asks for input 2, and text that is not a number gives input 0. Outside
        // continuous mode, or for an input without a reading, there is no reply.
        const int input = text.mid(7).toInt();
        if (!m_continuous || !m_readings.contains(input))
            return {};
        return line(m_readings.value(input));
    }
    // 'INP:PROB:PAR "CH3",KEY,value' and 'INP:PROB:PAR "CH3",KEY?'
    if (text.startsWith("INP:PROB:PAR \"")) {
        // The search starts after the opening quote at index 13, and a comma must follow the
        // closing quote directly.
        const int close = text.indexOf('"', 14);
        if (close < 0 || text.size() <= close + 1 || text.at(close + 1) != ',')
            return {};
        const QString probe = QString::fromUtf8(text.mid(14, close - 14));
        const QByteArray rest = text.mid(close + 2);
        // 'INP:PROB:PAR "CH3",R0?' answers the stored R0 value, or "0" when it was never set.
        if (rest.endsWith('?'))
            return line(m_parameters.value(probe).value(rest.left(rest.size() - 1), "0"));
        const int comma = rest.indexOf(',');
        // 'INP:PROB:PAR "CH3",R0,100.0' stores "100.0" under R0; a value is split off only at the
        // first comma, so it may hold further commas.
        if (comma > 0)
            m_parameters[probe].insert(rest.left(comma), rest.mid(comma + 1));
        return {};
    }
    return {};
}

} // namespace FlukeSim
