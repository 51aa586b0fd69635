#include "instruments/fluke/collection1586a.h"

#include "instruments/factory.h"
#include "instruments/fluke/fluketiming.h"
#include "instruments/fluke/protocol1586a.h"
#include "store/timetext.h"

#include <QDebug>
#include <cmath>

namespace {
const QString kRead = QStringLiteral("READ?\r\n");
} // namespace

Collection1586A::Collection1586A()
    : Collection1586A(builtInModel(QStringLiteral("1586A")))
{
}

Collection1586A::Collection1586A(const ModelDescription &model)
    : FlukeCollection(model, Timing::TextReplyWait, QStringLiteral("FLUKE,1586A"), Fluke1586::longestReplyLine())
{
}

// --- scans and readings ----------------------------------------------------------------

bool Collection1586A::setScanInterval(double seconds, int count)
{
    QStringList commands;
    if (!Fluke1586::scanIntervalCommands(seconds, count, commands)) {
        qWarning().noquote() << QStringLiteral("扫描间隔无效：") + QString::number(seconds);
        return false;
    }
    return sendAll(commands);
}

qint64 Collection1586A::fetchWaitMs() const
{
    const qint64 floor = Timing::ms(Timing::Fluke1586FetchWait);
    const qint64 scan = qint64(std::ceil(double(m_scanMs.load()) * Timing::scale()));
    if (scan <= 0)
        return floor;
    return qMax(floor, scan + Timing::ms(Timing::Fluke1586FetchMargin));
}

bool Collection1586A::collectReadings(QStringList &values)
{
    // One wait for the whole reply, however slowly its bytes come: a reply that
    // pauses in the middle keeps its head. A line of line ends only is no reply;
    // the wait goes on for the rest of the time. A dropped link ends it, and so
    // does a line longer than the configured channels' measurement can be
    // (without a table: the longest the scanner gives), and a line holding a
    // control byte.
    const QDeadlineTimer deadline(fetchWaitMs());
    const int longest = channelTable.isEmpty() ? Fluke1586::longestReplyLine()
                                               : Fluke1586::readingLineBytes(channelTable.size());
    for (;;) {
        QString reply;
        bool badLine = false;
        const Reply end = readLine(reply, deadline, longest, &badLine);
        if (end == Reply::Complete) {
            values = Fluke1586::splitReadings(reply);
            return true;
        }
        if (end != Reply::Rejected || badLine)
            return false;
    }
}

bool Collection1586A::noChannelSwitchedOn() const
{
    if (channelTable.isEmpty() || hasChannelInUse(channelTable))
        return false;
    // "READ?" with every input switched off is refused by the scanner without
    // any reply: fail now instead of waiting out the whole measurement time.
    qWarning().noquote() << QStringLiteral("没有启用的通道，不读取测量值");
    return true;
}

bool Collection1586A::readChannelData(QStringList &values)
{
    if (noChannelSwitchedOn())
        return false;
    if (!sendCommand(kRead))
        return false;
    return collectReadings(values);
}

bool Collection1586A::triggerRead()
{
    if (noChannelSwitchedOn())
        return false;
    return sendCommand(kRead);
}

bool Collection1586A::fetchChannelData(QStringList &values)
{
    if (noChannelSwitchedOn())
        return false;
    return collectReadings(values);
}

bool Collection1586A::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    channelTable = channels;
    QStringList commands;
    QString problem;
    if (!Fluke1586::configurationCommands(rate, channels, commands, problem)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    if (!sendAll(commands))
        return false;
    m_scanMs.store(qint64(std::ceil(Fluke1586::minScanInterval(rate, channels) * 1000.0)));
    return true;
}

bool Collection1586A::writeCoefficients(ChannelRecord channel)
{
    QStringList commands;
    QString problem;
    if (!Fluke1586::coefficientWriteCommands(channel, commands, problem)) {
        qWarning().noquote() << QStringLiteral("系数未发送：") + problem;
        return false;
    }
    return sendAll(commands);
}

bool Collection1586A::readCoefficients(ChannelRecord &channel)
{
    Fluke1586::resetCoefficients(channel);
    QList<Fluke1586::CoefficientQuery> queries;
    QString problem;
    if (!Fluke1586::coefficientQueries(channel, queries, problem)) {
        qWarning().noquote() << QStringLiteral("系数无法读取：") + problem;
        return false;
    }
    for (const Fluke1586::CoefficientQuery &q : qAsConst(queries)) {
        QString reply;
        if (!sendCommand(q.command) || !readReply(reply))
            return false;
        if (!Fluke1586::applyCoefficientReply(reply, q.fields, channel)) {
            qWarning().noquote() << QStringLiteral("系数回复无效：") + q.command.trimmed() + QStringLiteral(" → ") + reply;
            return false;
        }
    }
    return true;
}

// --- hardware settings ---------------------------------------------------------------

bool Collection1586A::readHardwareParams(HardwareParams &params)
{
    return identify(params.serialNumber);
}
