/*
 * Drives the 159x readouts through the Fluke text-line base. open makes sure the probe definitions
 * exist and assigns them to the inputs. configureChannels sends the route scan and keeps its
 * channel list, and the reading calls start continuous measurement once, then fetch each listed
 * channel in turn. The scan list is shared under m_scanMutex: configureChannels writes it and
 * scanList copies it. m_fetchStarted is cleared on open and close, so the first fetch after an
 * open sends the start command again.
 */
#include "instruments/fluke/collection159xa.h"

#include "instruments/channelrecord.h"
#include "instruments/factory.h"
#include "instruments/fluke/fluketiming.h"
#include "instruments/fluke/protocol159x.h"
#include "store/delay.h"

#include <QDebug>
#include <QMutexLocker>

namespace {
// A probe list longer than this is not a list but an instrument repeating itself.
constexpr int kMaxProbeNames = 1000;
// Reads of one channel before the fetch gives up.
constexpr int kFetchTries = 3;

// Waits for the key's current value in ms, read through the timing policy on every call.
void pause(Timing::Key key)
{
    delayMs(quint32(Timing::ms(key)));
}
} // namespace

Collection159XA::Collection159XA()
    : Collection159XA(builtInModel(QStringLiteral("159XA")))
{
}

Collection159XA::Collection159XA(const ModelDescription &model)
    : FlukeCollection(model, Timing::Fluke159xReplyWait, QStringLiteral("FLUKE,159"))
{
}

bool Collection159XA::open(QString commType, QString address, QString baudOrPort)
{
    if (!FlukeCollection::open(commType, address, baudOrPort))
        return false;
    // The link is new, so continuous measurement counts as not started until the first fetch
    // starts it.
    m_fetchStarted.store(false);
    // ensureProbes runs first so that the definitions exist before identifyProbes assigns them to
    // the inputs; a failure in either fails the open.
    if (!ensureProbes() || !identifyProbes())
        return false;
    return isOpen();
}

bool Collection159XA::close()
{
    m_fetchStarted.store(false);
    // The stop is sent while the link is still up; its result is ignored, so close goes on even
    // when the instrument does not answer.
    sendCommand(Fluke159x::stopContinuousCommand());
    return FlukeCollection::close();
}

// --- probe definitions --------------------------------------------------------------

bool Collection159XA::listProbeNames(QStringList &names)
{
    // Walks the instrument's probe list: one first query, then next queries until a reply yields
    // no name. For example, replies naming CH1, then CH2, then none give two names after three
    // query rounds.
    names.clear();
    QString reply;
    if (!sendCommand(Fluke159x::firstProbeQuery()) || !readReply(reply))
        return false;
    QString name;
    while (Fluke159x::probeNameFromReply(reply, name)) {
        names << name;
        // The 1001st name fails the call, so an instrument that keeps repeating names cannot hold
        // the walk forever.
        if (names.size() > kMaxProbeNames) {
            qWarning().noquote() << QStringLiteral("探头列表没有结尾");
            return false;
        }
        if (!sendCommand(Fluke159x::nextProbeQuery()) || !readReply(reply))
            return false;
    }
    return true;
}

bool Collection159XA::ensureProbes()
{
    QStringList names;
    // The protocol builds the add commands from the names found; a failed listing sends nothing.
    return listProbeNames(names) && sendAll(Fluke159x::addProbeCommands(names));
}

bool Collection159XA::identifyProbes()
{
    return sendAll(Fluke159x::assignProbeCommands());
}

// --- scans and readings ----------------------------------------------------------------

bool Collection159XA::readChannelData(QStringList &values)
{
    // A read takes the fetch path, so it too starts continuous measurement on first use.
    return fetchChannelData(values);
}

QList<int> Collection159XA::scanList() const
{
    // Hands out a copy made under the lock, so configureChannels can replace the list while a
    // fetch walks its own copy.
    QMutexLocker lock(&m_scanMutex);
    return m_scanChannels;
}

bool Collection159XA::fetchChannelData(QStringList &values)
{
    values.clear();
    // The flag is set only after the start command went out, and the following pause (30000 ms in
    // production) comes before the first fetch.
    if (!m_fetchStarted.load()) {
        if (!sendCommand(Fluke159x::startContinuousCommand()))
            return false;
        m_fetchStarted.store(true);
        pause(Timing::Fluke159xContinuousStart);
    }
    return fetchReadings(values);
}

bool Collection159XA::fetchReadings(QStringList &values)
{
    const QList<int> channels = scanList();
    QStringList read;
    for (int n : channels) {
        QString value;
        bool got = false;
        // Each channel gets up to kFetchTries rounds of fetch and reply; an unreadable reply
        // counts as a failed try and is followed by a pause. A failed send ends the whole call at
        // once.
        for (int attempt = 0; attempt < kFetchTries && !got; ++attempt) {
            if (!sendCommand(Fluke159x::fetchCommand(n)))
                return false;
            QString reply;
            got = readReply(reply) && Fluke159x::readingFromReply(reply, value);
            if (!got)
                pause(Timing::Fluke159xFetchPause);
        }
        if (!got) {
            // No value is made up for a silent channel: the sample fails.
            qWarning().noquote() << QStringLiteral("通道%1没有读数").arg(n);
            return false;
        }
        read << value;
        // The pause follows every channel, the last one too, so a scan of n channels costs at
        // least n pauses.
        pause(Timing::Fluke159xFetchPause);
    }
    // values is filled only when every channel gave a reading; otherwise it stays as cleared at
    // the start.
    values = read;
    return true;
}

bool Collection159XA::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    Fluke159x::Configuration configuration;
    QString problem;
    // The table is checked and turned into commands before any state changes, so a refused table
    // keeps the previous scan list.
    if (!Fluke159x::configurationCommands(rate, channels, configuration, problem)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    {
        // The new scan list is stored before the commands are sent, so fetches use it even when
        // the sending then fails.
        QMutexLocker lock(&m_scanMutex);
        m_referenceChannel = -1;
        m_scanChannels = configuration.scanChannels;
    }
    // There is a settle pause on both sides (5000 ms each in production), so the call takes about
    // 10 s at least.
    pause(Timing::Fluke159xSettle);
    if (!sendAll(configuration.commands))
        return false;
    pause(Timing::Fluke159xSettle);
    return true;
}

bool Collection159XA::writeCoefficients(ChannelRecord channel)
{
    QStringList commands;
    QString problem;
    if (!Fluke159x::coefficientWriteCommands(channel, commands, problem)) {
        qWarning().noquote() << QStringLiteral("系数未发送：") + problem;
        return false;
    }
    return sendAll(commands);
}

bool Collection159XA::readCoefficients(ChannelRecord &channel)
{
    // The record is reset first, so any field the queries do not fill reads back as "0" or a gain
    // of 1, even when a query fails halfway.
    for (int i = 0; i < ChannelRecord::CoefficientCount; ++i)
        channel.setCoefficient(i, QStringLiteral("0"));
    channel.gain = 1.0f;
    QList<Fluke159x::CoefficientQuery> queries;
    QString problem;
    if (!Fluke159x::coefficientQueries(channel, queries, problem)) {
        qWarning().noquote() << QStringLiteral("系数无法读取：") + problem;
        return false;
    }
    for (const Fluke159x::CoefficientQuery &q : qAsConst(queries)) {
        QString reply, text;
        if (!sendCommand(q.command) || !readReply(reply))
            return false;
        if (!Fluke159x::coefficientFromReply(reply, text)) {
            qWarning().noquote() << QStringLiteral("系数回复无效：") + q.command.trimmed() + QStringLiteral(" → ") + reply;
            return false;
        }
        // Each reply fills only the coefficient field that its query names.
        channel.setCoefficient(q.field, text);
    }
    return true;
}

// --- hardware settings ---------------------------------------------------------------

bool Collection159XA::readHardwareParams(HardwareParams &params)
{
    // The identification result does not count: only a non-empty firmware version decides success.
    identify(params.serialNumber);
    return query(Fluke159x::versionQuery(), params.version) && !params.version.isEmpty();
}
