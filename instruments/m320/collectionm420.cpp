/*
 * Drives the M420 through two framings on one link. Clock writes and value reads use the register
 * helpers at M420 register numbers, and sendCommand/readReply pass raw register frames. Probe
 * memory goes through socketExchange, which clears the receive buffer, writes a frame and waits in
 * readSocketFrame for an answer that SocketMemory::scan recognises. configureChannels records
 * channelTable and which of the two socket channels the table names. readChannelData returns
 * values only for those channels.
 */
#include "instruments/m320/collectionm420.h"

#include "instruments/m320/m320timing.h"
#include "instruments/factory.h"
#include "instruments/logtext.h"
#include "instruments/m320/m420model.h"
#include "instruments/m320/m420registers.h"
#include "instruments/valuetext.h"
#include "store/delay.h"

#include <QDebug>

namespace {

// Writes and value reads each get three attempts.
constexpr int kWriteTries = 3;
constexpr int kValueTries = 3;
// The longest register reply a one-byte count allows: 255 data bytes and 5 bytes of frame around
// them.
constexpr int kLargestRegisterReply = 255 + 5;

QString upperHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

} // namespace

CollectionM420::CollectionM420()
    : CollectionM420(builtInModel(QStringLiteral("M420")))
{
}

// The last link value is the larger of the longest register reply and the longest probe-memory
// frame, so it is not below either framing's longest frame.
CollectionM420::CollectionM420(const ModelDescription &model)
    : DeviceInfoCollection(model,
                           RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::RegisterReplyWait,
                                        Timing::CommOpenStateWait, M420::Reg::Address,
                                        qMax(kLargestRegisterReply, SocketMemory::LargestFrame)},
                           M420::deviceInfoRegisters(), DeviceInfo::HexCase::Upper)
{
}

// --- the Device interface ------------------------------------------------------------

bool CollectionM420::sendCommand(QString text)
{
    // Cleared first, so bytes left over from earlier traffic are not read as the answer to this
    // command.
    clearReceiveBuffer();
    QByteArray bytes;
    // Malformed and empty hex text are both refused before the link is looked at.
    if (!RegisterFrame::parseHex(text, bytes) || bytes.isEmpty()) {
        qWarning().noquote() << QStringLiteral("请求不是有效的十六进制文本：") + text;
        return false;
    }
    if (!connected.load())
        return false;
    // The bytes go out as given, with no CRC added here.
    writeBytes(bytes);
    return true;
}

bool CollectionM420::readReply(QString &reply)
{
    // The unit is read once, so every chunk of the buffer is checked against the same address.
    const int unit = moduleUnit();
    QByteArray frame;
    const auto reader = [&](QByteArray &buffer) {
        // checkRegisterReply only finds where a reply ends; the CRC is checked after the wait. The
        // frame is cut from the buffer, so bytes behind it stay there.
        const M420::ReplyCheck check = M420::checkRegisterReply(buffer, unit);
        if (check.status == M420::ReplyCheck::NeedMore)
            return Scan::Pending;
        if (check.status == M420::ReplyCheck::Rejected)
            return Scan::Rejected;
        frame = buffer.left(check.length);
        buffer.remove(0, check.length);
        return Scan::Complete;
    };
    // On a timeout or rejection, whatever was received is logged and dropped.
    const auto giveUp = [](QByteArray &buffer, Reply) {
        qDebug().noquote() << QStringLiteral("读取失败：") + LogText::receivedHex(buffer, LogText::Hex::Upper);
        buffer.clear();
    };
    // The wait is scaled for an 8-byte request and the longest register reply.
    const qint64 wait = lineWaitMs(Timing::ms(link.replyWait), 8, kLargestRegisterReply);
    if (waitForReply(reader, QDeadlineTimer(wait), giveUp) != Reply::Complete)
        return false;
    const QByteArray body = frame.left(frame.size() - 2);
    // The last two bytes must equal the CRC of the rest, low byte first.
    if (RegisterFrame::crcBytes(body, RegisterFrame::Crc::LowFirst) != frame.right(2)) {
        qDebug().noquote() << QStringLiteral("Crc失败：") + upperHex(frame);
        return false;
    }
    reply = upperHex(body);
    return true;
}

// --- clock and readings -----------------------------------------------------------------------

bool CollectionM420::syncTime(QDateTime now)
{
    QByteArray data;
    if (!M420::clockData(now, data)) {
        qWarning().noquote() << QStringLiteral("时间无法写入设备：") + now.toString(Qt::ISODate);
        return false;
    }
    // The clock data goes to M420::Reg::Clock with three tries.
    return writeRegisters(M420::Reg::Clock, data, kWriteTries);
}

bool CollectionM420::readChannelData(QStringList &values)
{
    if (!haveAddress())
        return false;
    values.clear();
    // At most three readings, with M420ValueRetryPause between them. A closed link stops the loop
    // at once.
    for (int attempt = 0; attempt < kValueTries; ++attempt) {
        if (attempt > 0)
            delayMs(quint32(Timing::ms(Timing::M420ValueRetryPause)));
        QByteArray data;
        float socket1 = 0, socket2 = 0;
        // Both sockets come in one block read; socketValues may still refuse the data.
        if (readRegisters(M420::Reg::Values, M420::Reg::ValueRegisters, data)
            && M420::socketValues(data, socket1, socket2)) {
            // Only named channels are listed, socket 1 first. Before any configureChannels both
            // flags are false, so a successful read returns true with an empty list.
            if (m_enabled101)
                values << ValueText::reading(socket1);
            if (m_enabled102)
                values << ValueText::reading(socket2);
            return true;
        }
        if (!isOpen())
            return false;
    }
    return false;
}

// --- channels and probe memory ----------------------------------------------------------------

bool CollectionM420::configureChannels(QString, QList<ChannelRecord> channels)
{
    // The check covers one or both of 101 and 102, in ascending order, before anything is planned
    // or sent.
    if (!M420::measurableTable(channels)) {
        qWarning().noquote() << QStringLiteral("M420通道表无法测量：应为通道101、102中的一个或两个，递增");
        return false;
    }
    QList<SocketMemory::WritePlan> plans;
    for (const ChannelRecord &c : qAsConst(channels)) {
        SocketMemory::WritePlan plan;
        QString problem;
        // Rows of type "自动" keep a default-constructed plan. Any plan whose socket is 0 is skipped
        // when writing.
        if (c.type != M420::automatic() && !SocketMemory::planWrite(c, plan, problem)) {
            qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
            return false;
        }
        plans << plan;
    }
    // The table and both flags are set before the first memory write, so a failed write still
    // leaves the new table in use for readings.
    channelTable = channels;
    m_enabled101 = m_enabled102 = false;
    for (int i = 0; i < channels.size(); ++i) {
        // Any socket number other than 1 sets the second flag; measurableTable has limited the
        // channels to 101 and 102.
        const int socket = M420::socketOf(channels.at(i).channelNo);
        (socket == 1 ? m_enabled101 : m_enabled102) = true;
        if (plans.at(i).socket != 0 && !writeSocketMemory(plans.at(i)))
            return false;
    }
    return true;
}

bool CollectionM420::readSocketFrame(QByteArray &answer, const QByteArray &request)
{
    // `damaged` picks the log message when the wait ends, and `echoed` keeps the echo from being
    // logged more than once.
    bool damaged = false;
    bool echoed = false;
    const auto reader = [&](QByteArray &buffer) {
        SocketMemory::Found found = SocketMemory::scan(buffer, request);
        // The request given back by a line that echoes: passed over, and
        // the answer waited for behind it.
        while (found.status == SocketMemory::Found::Echo) {
            if (!echoed)
                qDebug().noquote() << QStringLiteral("丢弃迟到的回复：")
                                          + LogText::receivedHex(request, LogText::Hex::Upper);
            echoed = true;
            buffer.remove(0, found.length);
            found = SocketMemory::scan(buffer, request);
        }
        switch (found.status) {
        case SocketMemory::Found::NeedMore:
        case SocketMemory::Found::Echo: // not reached
            return Scan::Pending;
        case SocketMemory::Found::Damaged:
            damaged = true;
            return Scan::Rejected;
        case SocketMemory::Found::Frame:
            break;
        }
        answer = buffer.left(found.length);
        buffer.remove(0, found.length);
        return Scan::Complete;
    };
    const auto giveUp = [&](QByteArray &buffer, Reply) {
        qDebug().noquote() << (damaged ? QStringLiteral("校验失败：") : QStringLiteral("读取失败："))
                                  + LogText::receivedHex(buffer, LogText::Hex::Upper);
        buffer.clear();
    };
    // The wait is scaled by the request's size and the longest probe-memory frame.
    const qint64 wait = lineWaitMs(Timing::ms(Timing::M420SocketReplyWait), request.size(), SocketMemory::LargestFrame);
    return waitForReply(reader, QDeadlineTimer(wait), giveUp) == Reply::Complete;
}

bool CollectionM420::socketExchange(const QByteArray &request, QByteArray &answer)
{
    // Stale bytes are dropped before sending, so the answer can only come after this request.
    clearReceiveBuffer();
    if (!connected.load())
        return false;
    writeBytes(request);
    return readSocketFrame(answer, request);
}

bool CollectionM420::writeSocketMemory(const SocketMemory::WritePlan &plan)
{
    QByteArray answer;
    // The socket is queried first, because writeFrame builds the write from the query's answer.
    if (!socketExchange(SocketMemory::query(plan.socket), answer))
        return false;
    // An empty socket or a plan with nothing to write counts as success, with nothing written.
    if (SocketMemory::isEmptyAnswer(answer) || plan.nothingToWrite)
        return true;
    QByteArray frame;
    QString problem;
    if (!SocketMemory::writeFrame(plan, answer, frame, problem)) {
        qDebug().noquote() << QStringLiteral("探头存储器未写入：") + problem;
        return false;
    }
    QByteArray confirmation;
    if (!socketExchange(frame, confirmation))
        return false;
    // Only an answer that writeConfirmed accepts for this socket counts as a completed write.
    if (!SocketMemory::writeConfirmed(confirmation, plan.socket)) {
        qDebug().noquote() << QStringLiteral("长度匹配失败：") + upperHex(confirmation);
        return false;
    }
    return true;
}

bool CollectionM420::writeCoefficients(ChannelRecord channel)
{
    SocketMemory::WritePlan plan;
    QString problem;
    // Unlike configureChannels, every row is planned here, whatever its type.
    if (!SocketMemory::planWrite(channel, plan, problem)) {
        qWarning().noquote() << QStringLiteral("系数未发送：") + problem;
        return false;
    }
    return writeSocketMemory(plan);
}

bool CollectionM420::readCoefficients(ChannelRecord &channel)
{
    // A channel that is neither socket's gets 0, and nothing is sent.
    const int socket = M420::socketOf(channel.channelNo);
    if (socket == 0)
        return false;
    QByteArray answer;
    if (!socketExchange(SocketMemory::query(socket), answer))
        return false;
    QString problem;
    // Only the Failed outcome is an error; every other outcome returns true.
    if (SocketMemory::readAnswer(answer, socket, channel, problem) == SocketMemory::ReadOutcome::Failed) {
        qDebug().noquote() << QStringLiteral("探头存储器读取失败：") + problem;
        return false;
    }
    return true;
}
