#include "registercollection.h"

#include "instruments/logtext.h"
#include "store/delay.h"

#include <QDebug>

using RegisterFrame::Expect;
using RegisterFrame::Found;

namespace {

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// The largest frame a register reply can be (address to last data byte).
constexpr int kLargestFrame = 253;

} // namespace

RegisterCollection::RegisterCollection(const ModelDescription &model, const RegisterLink &registerLink)
    : Collection(model)
    , link(registerLink)
{
    framing.crc = registerLink.crc;
    setLongestReply(registerLink.longestReply);
}

bool RegisterCollection::open(QString commType, QString address, QString baudOrPort)
{
    if (isOpen())
        return false;
    if (!openLink(commType, address, baudOrPort, Timing::ms(link.openStateWait)))
        return false;
    if (!learnAddress()) {
        qDebug().noquote() << QStringLiteral("模块地址探测失败：") + address;
        emit Close_signals();
        return false;
    }
    return isOpen();
}

bool RegisterCollection::learnAddress()
{
    return probeModuleAddress();
}

bool RegisterCollection::probeModuleAddress()
{
    return probeModuleAddress(link.probeWait);
}

bool RegisterCollection::probeModuleAddress(Timing::Key wait)
{
    QByteArray request;
    RegisterFrame::parseHex(QStringLiteral("0003") + RegisterFrame::hex16(link.probeRegister) + QStringLiteral("0001"),
                            request);
    Expect expect; // from any address: the module's may have changed since the last open
    expect.function = 0x03;
    expect.length = 3 + link.probeDataBytes;
    expect.byteCount = true;
    if (!sendFrame(request))
        return false;
    QByteArray reply;
    const qint64 waitMs = lineWaitMs(Timing::ms(wait), request.size() + 2, expect.length + 2);
    if (readFrame(expect, reply, waitMs) != Reply::Complete)
        return false;
    const int unit = quint8(reply.at(3));
    if (unit < 1 || unit > 247) {
        qDebug().noquote() << QStringLiteral("模块地址无效：") + hexText(reply);
        return false;
    }
    moduleAddress = RegisterFrame::hexByte(unit);
    return true;
}

int RegisterCollection::moduleUnit() const
{
    int unit = -1;
    return RegisterFrame::parseHexByte(moduleAddress, unit) ? unit : -1;
}

bool RegisterCollection::sendCommand(QString requestHex)
{
    clearReceiveBuffer();
    QByteArray request;
    if (!RegisterFrame::parseHex(requestHex, request) || request.isEmpty()) {
        qWarning().noquote() << QStringLiteral("请求不是有效的十六进制文本：") + requestHex;
        return false;
    }
    return sendFrame(request);
}

bool RegisterCollection::readReply(QString &reply)
{
    Expect expect;
    expect.address = moduleUnit();
    QByteArray frame;
    const qint64 wait = lineWaitMs(Timing::ms(link.replyWait), 8, kLargestFrame + 2);
    if (readFrame(expect, frame, wait) != Reply::Complete)
        return false;
    reply = hexText(framing.tcp ? frame : RegisterFrame::withCrc(frame, framing.crc));
    return true;
}

bool RegisterCollection::sendFrame(const QByteArray &frame)
{
    clearReceiveBuffer();
    if (!connected.load())
        return false;
    writeBytes(RegisterFrame::wireFrame(frame, framing), RegisterFrame::replyWireBytes(frame, framing));
    return true;
}

Collection::Reply RegisterCollection::readFrame(const Expect &expect, QByteArray &frame, qint64 waitMs,
                                                bool *refused)
{
    return readFrame([&](const QByteArray &bytes) { return RegisterFrame::scan(bytes, framing, expect); }, frame,
                     waitMs, refused);
}

Collection::Reply RegisterCollection::readFrame(const RegisterFrame::ScanAt &scanAt, QByteArray &frame, qint64 waitMs,
                                                bool *refused, LogText::Hex hex)
{
    Found::Status failure = Found::NeedMore;
    quint64 staleFrames = 0, staleBytes = 0;
    const auto reader = [&](QByteArray &buffer) {
        for (;;) {
            const Found found = m_replyOwed ? RegisterFrame::pastLateTail(buffer, scanAt) : scanAt(buffer);
            switch (found.status) {
            case Found::NeedMore:
                return Scan::Pending;
            case Found::Stale:
                // A peer may send late answers without end: the first is
                // logged, the others counted.
                if (staleFrames++ == 0)
                    qDebug().noquote() << QStringLiteral("丢弃迟到的回复：") + LogText::receivedHex(buffer.left(found.used), hex);
                else
                    staleBytes += quint64(found.used);
                buffer.remove(0, found.used);
                continue;
            case Found::Reply:
                frame = found.frame;
                buffer.remove(0, found.used);
                m_replyOwed = false;
                return Scan::Complete;
            default:
                failure = found.status;
                return Scan::Rejected;
            }
        }
    };
    const auto giveUp = [&](QByteArray &buffer, Reply why) {
        qDebug().noquote() << (failure == Found::Corrupt ? QStringLiteral("Crc失败：") : QStringLiteral("读取失败："))
                                  + LogText::receivedHex(buffer, hex);
        buffer.clear();
        // A try whose wait ran out may yet get its answer, after the next
        // request. One that ended on what came (a refusal, another unit's
        // frame, a frame whose check fails) was answered, if wrongly.
        m_replyOwed = why == Reply::TimedOut;
    };
    const Reply end = waitForReply(reader, QDeadlineTimer(qMax<qint64>(0, waitMs)), giveUp);
    if (staleFrames > 1)
        qDebug().noquote() << QStringLiteral("丢弃迟到的回复：另有%1个，共%2字节").arg(staleFrames - 1).arg(staleBytes);
    if (refused)
        *refused = failure == Found::Refused;
    return end;
}

bool RegisterCollection::transact(const QString &requestHex, const ReplyShape &shape, QByteArray &reply, int tries,
                                  qint64 waitMs, qint64 retryPauseMs)
{
    QByteArray request;
    if (!RegisterFrame::parseHex(requestHex, request) || request.size() < 2) {
        qWarning().noquote() << QStringLiteral("请求不是有效的十六进制文本：") + requestHex;
        return false;
    }
    Expect expect;
    expect.address = moduleUnit();
    expect.function = shape.function >= 0 ? shape.function : quint8(request.at(1));
    expect.length = shape.length;
    expect.byteCount = shape.byteCount;
    if (shape.echoBytes > 0)
        expect.echo = request.left(shape.echoBytes);
    if (waitMs < 0) {
        const int replyBytes = (shape.length >= 0 ? shape.length : kLargestFrame) + 2;
        waitMs = lineWaitMs(Timing::ms(link.replyWait), request.size() + 2, replyBytes);
    }
    for (int attempt = 0; attempt < qMax(1, tries); ++attempt) {
        if (attempt > 0 && retryPauseMs > 0)
            delayMs(quint32(retryPauseMs));
        if (!sendFrame(request))
            return false;
        bool refused = false;
        const Reply end = readFrame(expect, reply, waitMs, &refused);
        if (end == Reply::Complete)
            return true;
        // A refusal ends its try at once; a busy module's request gets its
        // next try like an unanswered one.
        if (refused)
            qDebug().noquote() << QStringLiteral("设备拒绝请求：") + requestHex;
        if (end == Reply::LinkDown)
            return false;
    }
    return false;
}
