/*
 * Simulates an instrument of the M310 text dialect. reply() receives each raw request and first
 * waits out the request's line time when a request baud is set. It then logs the request with its
 * arrival time and counts its bytes. The answer comes from the newest matching test override,
 * otherwise the kit's canned table, otherwise answer(). answer() sorts the trimmed line into
 * instrument-wide queries and settings, per-channel "WORD values,(@list)" settings and "WORD?(@n)"
 * queries; channelSetting() and channelQuery() serve the last two from the word table and the
 * per-channel value map. One mutex guards all state, and answer() and its helpers run with it
 * already held by reply().
 */
#include "m310textsim.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>

namespace M310Sim {

namespace {

const QByteArray kOk = "SET OK";
const QByteArray kRefused = "ERR";

bool isNumber(const QByteArray &text)
{
    // Accepts an optional sign, digits with an optional fraction or a bare fraction, and an
    // optional exponent, so "1", "-.5" and "2.0e3" pass while "", "." and "1,2" do not.
    static const QRegularExpression re(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    return re.match(QString::fromLatin1(text)).hasMatch();
}

bool isIpv4(const QByteArray &text)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return false;
    // The pattern allows up to three digits per part, so each part is also checked to be at most
    // 255.
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

// A whole number from `low` to `high`, digits only.
bool isWhole(const QByteArray &text, int low, int high)
{
    // The six-character limit keeps toInt() well inside int range before the bounds are compared;
    // signs, blanks and dots are refused by the digit loop.
    if (text.isEmpty() || text.size() > 6)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const int v = text.toInt();
    return v >= low && v <= high;
}

} // namespace

// The channel count bounds every channel number that parseChannels() accepts, and the other fields
// are what the queries report until a test or a setting changes them.
TextModule::TextModule(int channelCount)
    : m_channelCount(channelCount)
    , m_identity("M310,TEXT,SN20240501,V2.1")
    , m_version("V2.10")
    , m_baud("9600")
    , m_network("192.168.1.150;255.255.255.0;5000")
    , m_filter("3")
{
    // Per-channel words of the dialect and their values per channel.
    for (const char *w : {"WIRE", "TEMP:NTC:TYPE", "TEMP:RTD:TYPE", "TEMP:NTC:RES", "TEMP:RTD:RES", "TEMP:TC:VOLT",
                          "CALC:SCAL:GAIN", "CALC:SCAL:OFFS", "ROUT:CHAN:STAT"})
        m_words.insert(w, 1);
    m_words.insert("TEMP:NTC:COEF", 4);
    m_words.insert("TEMP:RTD:COEF", 6);
}

void TextModule::setIdentity(const QByteArray &line) { QMutexLocker l(&m_mutex); m_identity = line; }
void TextModule::setVersion(const QByteArray &line) { QMutexLocker l(&m_mutex); m_version = line; }
void TextModule::setBaudRate(const QByteArray &baud) { QMutexLocker l(&m_mutex); m_baud = baud; }
void TextModule::setNetwork(const QByteArray &setting) { QMutexLocker l(&m_mutex); m_network = setting; }
void TextModule::setFilterCount(const QByteArray &count) { QMutexLocker l(&m_mutex); m_filter = count; }
QByteArray TextModule::baudRate() const { QMutexLocker l(&m_mutex); return m_baud; }
QByteArray TextModule::network() const { QMutexLocker l(&m_mutex); return m_network; }
QByteArray TextModule::filterCount() const { QMutexLocker l(&m_mutex); return m_filter; }
QByteArray TextModule::rate() const { QMutexLocker l(&m_mutex); return m_rate; }
QByteArray TextModule::thermocoupleType() const { QMutexLocker l(&m_mutex); return m_tcType; }
bool TextModule::keysLocked() const { QMutexLocker l(&m_mutex); return m_locked; }
QDateTime TextModule::clock() const { QMutexLocker l(&m_mutex); return m_clock; }
int TextModule::resets() const { QMutexLocker l(&m_mutex); return m_resets; }

void TextModule::addChannelWord(const QByteArray &word, int valuesPerChannel, const QList<QByteArray> &accepted)
{
    QMutexLocker l(&m_mutex);
    m_words.insert(word, valuesPerChannel);
    m_accepted.insert(word, accepted);
}

QByteArray TextModule::setting(const QByteArray &word, int channel) const
{
    QMutexLocker l(&m_mutex);
    return m_values.value(word).value(channel);
}

void TextModule::setSetting(const QByteArray &word, int channel, const QByteArray &values)
{
    QMutexLocker l(&m_mutex);
    m_values[word][channel] = values;
}

QList<int> TextModule::enabledChannels() const
{
    QMutexLocker l(&m_mutex);
    // The set has no order, so the channels are sorted to come back ascending.
    QList<int> channels = m_enabled.values();
    std::sort(channels.begin(), channels.end());
    return channels;
}

void TextModule::setReading(int channel, const QByteArray &text)
{
    QMutexLocker l(&m_mutex);
    m_readings.insert(channel, text);
}

void TextModule::setReadingLine(const QByteArray &line)
{
    QMutexLocker l(&m_mutex);
    m_readingLine = line;
}

void TextModule::overrideReply(const QByteArray &prefix, const QByteArray &line)
{
    QMutexLocker l(&m_mutex);
    // Prepending makes the newest override win when several prefixes match the same request.
    m_overrides.prepend({prefix, line});
}

void TextModule::clearOverrides()
{
    QMutexLocker l(&m_mutex);
    m_overrides.clear();
}

void TextModule::setRequestBaud(int baud)
{
    QMutexLocker l(&m_mutex);
    m_requestBaud = baud;
}

QList<TextModule::Entry> TextModule::log() const
{
    QMutexLocker l(&m_mutex);
    return m_log;
}

QList<QByteArray> TextModule::logged() const
{
    QMutexLocker l(&m_mutex);
    QList<QByteArray> out;
    for (const Entry &e : m_log)
        out << e.request;
    return out;
}

void TextModule::clearLog()
{
    QMutexLocker l(&m_mutex);
    m_log.clear();
}

double TextModule::msBetween(int i, int j) const
{
    QMutexLocker l(&m_mutex);
    if (i < 0 || j < 0 || i >= m_log.size() || j >= m_log.size())
        return -1.0;
    // Out-of-range indices give -1 rather than a time, so a caller can tell a missing entry from a
    // zero pause.
    return double(m_log.at(j).atNs - m_log.at(i).atNs) / 1e6;
}

qint64 TextModule::requestBytes() const { QMutexLocker l(&m_mutex); return m_requestBytes; }
qint64 TextModule::replyBytes() const { QMutexLocker l(&m_mutex); return m_replyBytes; }

QByteArray TextModule::reply(const QByteArray &request)
{
    int baud;
    {
        QMutexLocker l(&m_mutex);
        baud = m_requestBaud;
    }
    // The request's own line time: the instrument has it only once its last byte is in.
    if (baud > 0)
        QThread::usleep(quint64(request.size()) * 10'000'000ULL / quint64(baud));

    QByteArray text = request;
    // Both line-end characters are removed in any order, so "\r\n", "\n" and "\n\r" endings all
    // match the same commands.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);

    // Answers a test put in place with the kit's table come first.
    const QByteArray canned = Sim::TextInstrument::reply(request);

    QMutexLocker l(&m_mutex);
    // Every request is logged and counted, including those later answered by an override or
    // refused.
    m_log.append({request, Sim::monotonicNs()});
    m_requestBytes += request.size();
    QByteArray out;
    bool overridden = false;
    for (const auto &o : qAsConst(m_overrides)) {
        if (text.startsWith(o.first)) {
            // An empty override yields an empty reply, which leaves the request unanswered; the
            // override text itself gets the line end added.
            out = o.second.isEmpty() ? QByteArray() : o.second + "\r\n";
            overridden = true;
            break;
        }
    }
    if (!overridden)
        out = canned.isEmpty() ? answer(text) : canned;
    m_replyBytes += out.size();
    return out;
}

// Runs with the mutex held.
QByteArray TextModule::answer(const QByteArray &text)
{
    auto line = [](const QByteArray &t) { return t + "\r\n"; };

    // Queries of the instrument-wide settings.
    if (text == "*IDN?")
        return line(m_identity);
    if (text == "EDITION:SOFT?")
        return line(m_version);
    if (text == "SYST:COMM:BAND?")
        return line(m_baud);
    if (text == "SYST:NET:IP?")
        return line(m_network);
    if (text == "SYST:FILTERING?")
        return line(m_filter);
    if (text == "DATA:OFFS?") {
        // isNull() rather than isEmpty() is checked, so an empty but non-null line is sent as an
        // empty reply line and only a null array falls back to the per-channel readings.
        if (!m_readingLine.isNull())
            return line(m_readingLine);
        QList<int> channels = m_enabled.values();
        std::sort(channels.begin(), channels.end());
        QList<QByteArray> values;
        for (int c : qAsConst(channels))
            values << m_readings.value(c, "25.000");
        return line(values.join(','));
    }
    if (text == "*RST") {
        // The type, key lock, clock, baud, network and filter survive the reset; only the channel
        // values, switched-on channels and rate are cleared.
        m_values.clear();
        m_enabled.clear();
        m_rate.clear();
        ++m_resets;
        return line(kOk);
    }

    // Per-channel queries: "WORD?(@n)".
    const int list = text.indexOf("(@");
    // For "WIRE?(@3)" the list starts at 5, the word is the 4 characters before the "?", and the
    // channel text is the 1 character between "(@" and ")".
    if (list > 0 && text.endsWith(')') && text.at(list - 1) == '?')
        return line(channelQuery(text.left(list - 1), text.mid(list + 2, text.size() - list - 3)));

    const int blank = text.indexOf(' ');
    // A line with no blank, or one starting with a blank, is neither a query nor a setting and is
    // refused.
    if (blank <= 0)
        return line(kRefused);
    const QByteArray word = text.left(blank);
    const QByteArray argument = text.mid(blank + 1);

    // Per-channel settings: "WORD v1,v2,...,(@c1,c2,...)".
    if (list > 0 && text.endsWith(')')) {
        const int valuesEnd = text.lastIndexOf(",(@");
        // The last ",(@" must sit right before the first "(@" and after the blank; in "WIRE
        // 2,3,(@1,2)" this yields the values "2,3" and the channels "1,2", and a second channel
        // list is refused.
        if (valuesEnd != list - 1 || valuesEnd <= blank)
            return line(kRefused);
        return line(channelSetting(word, text.mid(blank + 1, valuesEnd - blank - 1),
                                   text.mid(list + 2, text.size() - list - 3)));
    }

    // Instrument-wide settings.
    if (word == "SYST:KLOC" && (argument == "0" || argument == "1")) {
        m_locked = argument == "1";
        return line(kOk);
    }
    if (word == "RATE" && (argument == "FAST" || argument == "MED" || argument == "SLOW")) {
        m_rate = argument;
        return line(kOk);
    }
    // The size check keeps substrings such as "BE" from passing the contains() test.
    if (word == "TEMP:TC:TYPE" && QByteArray("BEJKNRST").contains(argument) && argument.size() == 1) {
        m_tcType = argument;
        return line(kOk);
    }
    if (word == "SYST:FILTERING" && isWhole(argument, 0, 15)) {
        m_filter = argument;
        return line(kOk);
    }
    if (word == "SYST:COMM:BAND" && isWhole(argument, 1200, 115200)) {
        m_baud = argument;
        return line(kOk);
    }
    if (word == "SYST:NET:IP") {
        const QList<QByteArray> parts = argument.split(';');
        if (parts.size() == 3 && isIpv4(parts.at(0)) && isIpv4(parts.at(1)) && isWhole(parts.at(2), 1, 65535)) {
            m_network = argument;
            return line(kOk);
        }
        return line(kRefused);
    }
    if (word == "SYST:DATE") {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(argument), QStringLiteral("yyyy,MM,dd,HH,mm,ss"));
        // Besides a valid parse, the argument must have exactly the 19 characters the format
        // spells out, so fields with fewer digits are refused.
        if (!t.isValid() || argument.size() != 19)
            return line(kRefused);
        m_clock = t;
        return line(kOk);
    }
    return line(kRefused);
}

bool TextModule::parseChannels(const QByteArray &list, QList<int> &channels) const
{
    channels.clear();
    for (const QByteArray &c : list.split(',')) {
        if (!isWhole(c, 1, m_channelCount))
            return false;
        channels << c.toInt();
    }
    return !channels.isEmpty();
}

QByteArray TextModule::channelSetting(const QByteArray &word, const QByteArray &values, const QByteArray &list)
{
    QList<int> channels;
    if (!m_words.contains(word) || !parseChannels(list, channels))
        return kRefused;
    // The values are split per channel in list order: "TEMP:NTC:COEF" on two channels needs 8
    // numbers, and channel i gets parts 4i to 4i + 3 joined by commas.
    const QList<QByteArray> parts = values.split(',');
    const int per = m_words.value(word);
    if (parts.size() != per * channels.size())
        return kRefused;
    const QList<QByteArray> accepted = m_accepted.value(word);
    // Every part must be a number, and where the word has an accepted list it must also match one
    // of those texts exactly.
    for (const QByteArray &p : parts)
        if (!isNumber(p) || (!accepted.isEmpty() && !accepted.contains(p)))
            return kRefused;
    for (int i = 0; i < channels.size(); ++i) {
        const QByteArray value = parts.mid(i * per, per).join(',');
        m_values[word][channels.at(i)] = value;
        if (word == "ROUT:CHAN:STAT") {
            // Only the exact text "1" switches a channel on; any other accepted number, such as
            // "0" or "1.0", switches it off.
            if (value == "1")
                m_enabled.insert(channels.at(i));
            else
                m_enabled.remove(channels.at(i));
        }
    }
    return kOk;
}

QByteArray TextModule::channelQuery(const QByteArray &word, const QByteArray &channel) const
{
    QList<int> channels;
    if (!m_words.contains(word) || !parseChannels(channel, channels) || channels.size() != 1)
        return kRefused;
    const QByteArray stored = m_values.value(word).value(channels.first());
    // A stored value is returned as set. A channel never set reports what a reset instrument
    // would: gain "1", and for any other word as many zeros as it has values, e.g. "0,0,0,0,0,0"
    // for "TEMP:RTD:COEF".
    if (!stored.isEmpty())
        return stored;
    // What an instrument fresh from a reset reports.
    if (word == "CALC:SCAL:GAIN")
        return "1";
    QList<QByteArray> zeros;
    for (int i = 0; i < m_words.value(word); ++i)
        zeros << "0";
    return zeros.join(',');
}

} // namespace M310Sim
