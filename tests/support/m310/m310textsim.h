#pragma once

#include "simkit.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>

// A simulated instrument of the M310 text dialect (the M310 text family; the
// M450 speaks the same dialect) for driver tests, on the kit's pty and TCP
// links. It answers byte for byte as the instrument: one command per line
// ("...\r\n"), one reply line ("...\r\n"), "SET OK" for a setting it accepts
// and "ERR" for one it refuses (an unknown command, a wrong number of values,
// a value that is no number, a channel it does not have).
//
// State, kept as the dialect addresses it:
// - per channel, the values last set with "WORD values,(@channels)" for each
//   per-channel word (one value per channel, four for "TEMP:NTC:COEF", six
//   for "TEMP:RTD:COEF"), read back with "WORD?(@channel)";
// - the instrument-wide settings: rate ("RATE"), thermocouple type
//   ("TEMP:TC:TYPE"), key lock, clock, baud rate, network setting, filter count;
// - the channels switched on with "ROUT:CHAN:STAT"; "DATA:OFFS?" answers the
//   reading of each of them in channel order.
// "*RST" forgets the channel settings, the rate and the switched-on channels.
//
// Every request that reaches the instrument is logged with its arrival time,
// so tests can compare a transcript byte for byte and measure the pauses in it.
namespace M310Sim {

class TextModule : public Sim::TextInstrument
{
public:
    explicit TextModule(int channelCount = 8);

    // --- instrument-wide settings (without line ends) -------------------------------
    void setIdentity(const QByteArray &line);
    void setVersion(const QByteArray &line);
    void setBaudRate(const QByteArray &baud);
    void setNetwork(const QByteArray &setting); // "ip;mask;port"
    void setFilterCount(const QByteArray &count);
    QByteArray baudRate() const;
    QByteArray network() const;
    QByteArray filterCount() const;
    QByteArray rate() const;             // last "RATE" word; empty after "*RST"
    QByteArray thermocoupleType() const; // last "TEMP:TC:TYPE"
    bool keysLocked() const;
    QDateTime clock() const;             // last "SYST:DATE"; invalid when never set
    int resets() const;

    // --- channels -----------------------------------------------------------------------
    // Adds a per-channel word with its number of values per channel (the dialect's
    // words are known from the start). With `accepted`, every value must be one
    // of those texts (a code table); otherwise any number is taken.
    void addChannelWord(const QByteArray &word, int valuesPerChannel, const QList<QByteArray> &accepted = {});
    // The values last set for a channel with `word`, joined by ","; empty when none.
    QByteArray setting(const QByteArray &word, int channel) const;
    void setSetting(const QByteArray &word, int channel, const QByteArray &values);
    QList<int> enabledChannels() const;
    // The reading "DATA:OFFS?" gives for a channel (default "25.000").
    void setReading(int channel, const QByteArray &text);
    // Answers "DATA:OFFS?" with exactly this line instead (a null array restores
    // the per-channel readings).
    void setReadingLine(const QByteArray &line);

    // --- faults -----------------------------------------------------------------------
    // A request whose text begins with `prefix` is answered with `line` (empty: not
    // answered at all) instead of what the instrument would say.
    void overrideReply(const QByteArray &prefix, const QByteArray &line);
    void clearOverrides();
    // The instrument takes each request in at this rate before it answers (10 bits
    // per byte), as on a serial line; 0 for at once. With the kit's reply pacing
    // (Faults::paced) both directions run at the line's speed.
    void setRequestBaud(int baud);

    // --- log ----------------------------------------------------------------------------
    struct Entry {
        QByteArray request; // as received, line end included
        qint64 atNs;        // arrival (Sim::monotonicNs)
    };
    QList<Entry> log() const;
    QList<QByteArray> logged() const;
    void clearLog();
    // Milliseconds between the arrival of logged requests i and j.
    double msBetween(int i, int j) const;
    // Bytes of every request and reply so far (for line-time figures).
    qint64 requestBytes() const;
    qint64 replyBytes() const;

    QByteArray reply(const QByteArray &request) override;

private:
    QByteArray answer(const QByteArray &text);
    QByteArray channelSetting(const QByteArray &word, const QByteArray &values, const QByteArray &channels);
    QByteArray channelQuery(const QByteArray &word, const QByteArray &channel) const;
    bool parseChannels(const QByteArray &list, QList<int> &channels) const;

    mutable QMutex m_mutex;
    int m_channelCount;
    QByteArray m_identity;
    QByteArray m_version;
    QByteArray m_baud;
    QByteArray m_network;
    QByteArray m_filter;
    QByteArray m_rate;
    QByteArray m_tcType;
    bool m_locked = false;
    QDateTime m_clock;
    int m_resets = 0;
    QMap<QByteArray, int> m_words;                    // per-channel word -> values per channel
    QMap<QByteArray, QList<QByteArray>> m_accepted;   // per-channel word -> the values it takes (empty: numbers)
    QMap<QByteArray, QMap<int, QByteArray>> m_values; // word -> channel -> values
    QSet<int> m_enabled;
    QMap<int, QByteArray> m_readings;
    QByteArray m_readingLine;
    QList<QPair<QByteArray, QByteArray>> m_overrides;
    int m_requestBaud = 0;
    QList<Entry> m_log;
    qint64 m_requestBytes = 0;
    qint64 m_replyBytes = 0;
};

} // namespace M310Sim
