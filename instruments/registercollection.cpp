#include "registercollection.h"

#include "instruments/comm.h"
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
    {
        QMutexLocker lock(&bufferMutex);
        forgetOwed(); // a new link owes nothing
    }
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
    {
        QMutexLocker lock(&bufferMutex);
        clearForRequest();
    }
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
    {
        QMutexLocker lock(&bufferMutex);
        clearForRequest();
        // Replies owed whose wait has passed may still come, late: from now
        // on only what began before this request is theirs.
        while (!m_owed.isEmpty() && m_owed.first().until.hasExpired())
            m_owed.removeFirst();
    }
    if (!connected.load())
        return false;
    writeBytes(RegisterFrame::wireFrame(frame, framing), RegisterFrame::replyWireBytes(frame, framing));
    return true;
}

void RegisterCollection::clearForRequest()
{
    // A write of another kind since the try that left something owed (a
    // family's own exchange): the kept bytes no longer come just before the
    // next request, nor are the owed replies the next ones to come.
    if (m_lookBack && writesSent() != m_lookBackWrite)
        forgetOwed();
    if (m_lookBack)
        Comm::appendWithin(m_before, rxBuffer, lookBackBytes());
    rxBuffer.clear();
}

void RegisterCollection::startLookBack(const QByteArray &bytes)
{
    m_lookBack = true;
    m_lookBackWrite = writesSent();
    Comm::appendWithin(m_before, bytes, lookBackBytes());
}

void RegisterCollection::forgetOwed()
{
    m_owed.clear();
    m_lookBack = false;
    m_before.clear();
}

int RegisterCollection::owedAnswered(const QByteArray &bytes, Found &found, bool &waiting) const
{
    waiting = false;
    const auto answers = [](const Found &f) { return f.status == Found::Reply || f.status == Found::Refused; };
    for (int i = 0; i < m_owed.size(); ++i) {
        const RegisterFrame::ScanAt &shape = m_owed.at(i).scanAt;
        const Found f = shape(bytes);
        // A frame with another behind it is Stale to a scanner, whatever it
        // is: on its own it may well be that reply.
        if (answers(f) || (f.status == Found::Stale && answers(shape(bytes.left(f.used))))) {
            found = f;
            return i;
        }
        waiting = waiting || f.status == Found::NeedMore;
    }
    return -1;
}

Collection::Reply RegisterCollection::readFrame(const Expect &expect, QByteArray &frame, qint64 waitMs,
                                                bool *refused)
{
    const RegisterFrame::Framing linkFraming = framing;
    return readFrame([linkFraming, expect](const QByteArray &bytes) { return RegisterFrame::scan(bytes, linkFraming, expect); },
                     frame, waitMs, refused);
}

Collection::Reply RegisterCollection::readFrame(const RegisterFrame::ScanAt &scanAt, QByteArray &frame, qint64 waitMs,
                                                bool *refused, LogText::Hex hex)
{
    const QDeadlineTimer deadline(qMax<qint64>(0, waitMs));
    Found::Status failure = Found::NeedMore;
    // A peer may send late answers without end: the first is logged, the
    // others counted.
    quint64 lateFrames = 0, lateBytes = 0;
    const auto passOver = [&](const QByteArray &bytes) {
        if (lateFrames++ == 0)
            qDebug().noquote() << QStringLiteral("丢弃迟到的回复：") + LogText::receivedHex(bytes, hex);
        else
            lateBytes += quint64(bytes.size());
    };
    // Before the request, a frame of this request's shape or of an owed
    // reply's is an earlier answer.
    const RegisterFrame::ScanAt earlier = [&](const QByteArray &bytes) {
        const Found f = scanAt(bytes);
        if (RegisterFrame::isWholeFrame(f))
            return f;
        Found owed;
        bool waiting = false;
        if (owedAnswered(bytes, owed, waiting) >= 0)
            return owed;
        if (waiting || f.status == Found::NeedMore) {
            Found more;
            more.status = Found::NeedMore;
            return more;
        }
        return f;
    };
    const auto reader = [&](QByteArray &buffer) {
        int at = 0; // bytes at the buffer's front done with
        if (m_lookBack) {
            // What began before the request is an earlier answer; what comes
            // after it is judged once that is known.
            if (!requestBoundaryIn())
                return Scan::Pending;
            const RegisterFrame::Earlier e = RegisterFrame::earlierFrames(m_before, buffer, earlier, link.longestReply);
            for (const QByteArray &late : e.frames) {
                passOver(late);
                Found owed;
                bool waiting = false;
                const int paid = owedAnswered(late, owed, waiting);
                if (paid >= 0) // answers come in order: those owed before it got none
                    m_owed.erase(m_owed.begin(), m_owed.begin() + paid + 1);
            }
            m_before.remove(0, e.beforeUsed);
            at = e.afterUsed;
            if (e.pending) {
                buffer.remove(0, at);
                return Scan::Pending;
            }
            m_lookBack = false;
            m_before.clear();
        }
        for (;;) {
            const QByteArray view = QByteArray::fromRawData(buffer.constData() + at, buffer.size() - at);
            // An owed reply, known by its own shape, pays it and those owed
            // before it, which got none.
            Found owed;
            bool owedWaiting = false;
            const int paid = m_owed.isEmpty() ? -1 : owedAnswered(view, owed, owedWaiting);
            if (paid >= 0) {
                passOver(buffer.mid(at, owed.used));
                at += owed.used;
                m_owed.erase(m_owed.begin(), m_owed.begin() + paid + 1);
                continue;
            }
            const Found found = scanAt(view);
            switch (found.status) {
            case Found::NeedMore:
                buffer.remove(0, at);
                return Scan::Pending;
            case Found::Stale: // an answer of another shape
                passOver(buffer.mid(at, found.used));
                at += found.used;
                continue;
            case Found::Reply:
            case Found::Refused:
                // This request's own answer: what is still owed got none (the
                // end of the try forgets it).
                buffer.remove(0, at);
                if (found.status == Found::Refused) {
                    failure = Found::Refused;
                    return Scan::Rejected;
                }
                frame = QByteArray(found.frame.constData(), found.frame.size());
                buffer.remove(0, found.used);
                forgetOwed();
                return Scan::Complete;
            default:
                buffer.remove(0, at);
                if (owedWaiting) // an owed reply may still be completing here
                    return Scan::Pending;
                failure = found.status;
                return Scan::Rejected;
            }
        }
    };
    const auto before = [&](const QByteArray &bytes) {
        if (m_lookBack)
            Comm::appendWithin(m_before, bytes, lookBackBytes());
    };
    const auto giveUp = [&](QByteArray &buffer, Reply why) {
        qDebug().noquote() << (failure == Found::Corrupt ? QStringLiteral("Crc失败：") : QStringLiteral("读取失败："))
                                  + LogText::receivedHex(buffer, hex);
        if (why == Reply::LinkDown) {
            forgetOwed();
        } else if (why == Reply::TimedOut) {
            // Late now, and so is anything owed before it.
            m_owed.clear();
            startLookBack(buffer);
        } else if (failure != Found::Refused) {
            // Ended on what was no reply of its own: its reply may yet come.
            m_owed.append({scanAt, deadline});
            startLookBack(buffer);
        } else {
            forgetOwed(); // the module answered
        }
        buffer.clear();
    };
    const Reply end = waitForReply(reader, deadline, giveUp, before);
    if (lateFrames > 1)
        qDebug().noquote() << QStringLiteral("丢弃迟到的回复：另有%1个，共%2字节").arg(lateFrames - 1).arg(lateBytes);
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
