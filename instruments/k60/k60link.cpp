#include "instruments/k60/k60link.h"

#include "instruments/k60/k60registers.h"
#include "instruments/comm.h"
#include "instruments/k60/k60timing.h"
#include "instruments/logtext.h"
#include "store/delay.h"

#include <QDebug>

namespace {

// The largest frame of a text reply (address to last data byte): 125 registers.
constexpr int kLargestTextFrame = K60::replyBytes(125);
// The longest reply on the wire: a value block of the most registers, behind
// the MBAP header.
constexpr int kLongestReply = K60::replyBytes(K60::MaxRegisters) + 6;

QString upperHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

} // namespace

K60Link::K60Link(const ModelDescription &model)
    : DeviceInfoCollection(model,
                           RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::RegisterReplyWait,
                                        Timing::CommOpenStateWait, 0x0001, kLongestReply},
                           DeviceInfo::RegisterTable{}, DeviceInfo::HexCase::Upper)
{
}

QStringList K60Link::baudRates(int count)
{
    static const QStringList all{QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
                                 QStringLiteral("9600"),  QStringLiteral("19200"), QStringLiteral("38400"),
                                 QStringLiteral("57600"), QStringLiteral("115200"), QStringLiteral("230400")};
    return all.mid(0, count);
}

QStringList K60Link::filterCounts()
{
    QStringList out;
    for (int i = 0; i < 16; ++i)
        out << QString::number(i);
    return out;
}

// --- framing and address ----------------------------------------------------------------

bool K60Link::learnAddress()
{
    // A serial line usually carries RTU framing and a network link Modbus TCP
    // framing: a probe in the framing of the link waits as the probe does, the
    // try in the other framing (which the module mostly leaves unanswered) as
    // an ordinary reply. The program gives both the same length.
    const bool overTcp = comm->transport.load() == Comm::Tcp;
    const auto waitFor = [&] { return framing.tcp == overTcp ? link.probeWait : link.replyWait; };
    framing.tcp = false;
    if (!probeModuleAddress(waitFor()))
        framing.tcp = true;
    return probeModuleAddress(waitFor());
}

bool K60Link::readReply(QString &reply)
{
    RegisterFrame::Expect expect;
    expect.address = moduleUnit();
    QByteArray frame;
    const qint64 wait = lineWaitMs(Timing::ms(link.replyWait), 8, kLargestTextFrame + 2);
    if (readFrame(expect, frame, wait) != Reply::Complete)
        return false;
    reply = upperHex(frame);
    return true;
}

// --- register exchanges ----------------------------------------------------------------------

bool K60Link::readRegisters(quint16 first, int count, QByteArray &data, int tries, qint64 retryPauseMs)
{
    if (!haveAddress() || count < 1 || count > 125)
        return false;
    QByteArray reply;
    if (!transact(moduleAddress + DeviceInfo::readRequest(first, count), ReplyShape::read(2 * count), reply, tries, -1,
                  retryPauseMs))
        return false;
    data = reply.mid(3);
    return true;
}

bool K60Link::readBlock(quint16 first, int count, QByteArray &data, int tries)
{
    if (!haveAddress() || count < 1 || count > K60::MaxRegisters)
        return false;
    QByteArray request;
    if (!RegisterFrame::parseHex(moduleAddress + DeviceInfo::readRequest(first, count), request))
        return false;
    const int frameBytes = K60::replyBytes(count);
    const qint64 wait = lineWaitMs(Timing::ms(Timing::K60BlockReplyWait), request.size() + 2, frameBytes + 2);
    for (int attempt = 0; attempt < qMax(1, tries) && isOpen(); ++attempt) {
        if (attempt > 0)
            delayMs(quint32(Timing::ms(Timing::K60BlockRetryPause)));
        if (!sendFrame(request))
            return false;
        QByteArray frame;
        bool refused = false;
        if (readBlockFrame(frameBytes, frame, wait, refused) == Reply::Complete) {
            data = frame.mid(3);
            return true;
        }
        // A refusal ends the try at once; the next follows after the pause.
        if (refused)
            qDebug().noquote() << QStringLiteral("设备拒绝请求：") + upperHex(request);
    }
    return false;
}

// A binary block reply (K60::scanBlock).
Collection::Reply K60Link::readBlockFrame(int frameBytes, QByteArray &frame, qint64 waitMs, bool &refused)
{
    const int unit = moduleUnit();
    const bool tcp = framing.tcp;
    return readFrame([=](const QByteArray &bytes) { return K60::scanBlock(bytes, tcp, unit, frameBytes); }, frame,
                     waitMs, &refused, LogText::Hex::Upper, {}, frameBytes + (tcp ? 6 : 2));
}

// --- the kept table and its values ----------------------------------------------------------

void K60Link::keepTable(const QList<ChannelRecord> &channels)
{
    channelTable = channels;
    m_channelSpan = channels.isEmpty() ? 0 : channels.last().channelNo.toInt() - 100;
    m_hasCelsiusChannels = m_hasOtherUnitChannels = false;
    for (const ChannelRecord &ch : channels)
        (ch.unit == QStringLiteral("℃") ? m_hasCelsiusChannels : m_hasOtherUnitChannels) = true;
}

bool K60Link::readChannelData(QStringList &values)
{
    if (!haveAddress())
        return false;
    values.clear();
    QList<double> temperatures, resistances;
    if (m_hasCelsiusChannels) {
        if (!readValues(true, temperatures))
            return false;
        if (gapBetweenBlocks())
            delayMs(quint32(Timing::ms(Timing::K60BlockGap)));
    }
    if (m_hasOtherUnitChannels && !readValues(false, resistances))
        return false;
    return K60::channelValues(channelTable, temperatures, resistances, values);
}

bool K60Link::readValues(bool, QList<double> &)
{
    return false;
}

void K60Link::logReadFailure(bool temperatures)
{
    qDebug().noquote() << (temperatures ? QStringLiteral("读取温度失败！") : QStringLiteral("读取阻值失败！"));
}
