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
        forgetLate(); // a new link has no late reply
    }
    m_answerTimes.clear(); // nor an answer timed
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
    }
    if (!connected.load())
        return false;
    m_requestFunction = frame.size() > 1 ? quint8(frame.at(1)) : -1;
    m_requestSent.start();
    writeBytes(RegisterFrame::wireFrame(frame, framing), RegisterFrame::replyWireBytes(frame, framing));
    return true;
}

void RegisterCollection::AnswerTimes::note(int function, int replyBytes, qint64 ms)
{
    ++m_notes;
    int at = 0;
    while (at < m_kinds.size() && (m_kinds[at].function != function || m_kinds[at].replyBytes != replyBytes))
        ++at;
    if (at == m_kinds.size()) {
        if (m_kinds.size() < Kinds) {
            m_kinds.append(Kind());
        } else {
            at = 0;
            for (int i = 1; i < m_kinds.size(); ++i)
                if (m_kinds[i].used < m_kinds[at].used)
                    at = i;
            m_kinds[at] = Kind();
        }
        m_kinds[at].function = function;
        m_kinds[at].replyBytes = replyBytes;
    }
    Kind &kind = m_kinds[at];
    kind.recent[kind.count++ % Kept] = ms;
    kind.used = m_notes;
}

qint64 RegisterCollection::AnswerTimes::longest(int function, int replyBytes) const
{
    for (const Kind &kind : m_kinds) {
        if (kind.function != function || kind.replyBytes != replyBytes)
            continue;
        qint64 most = -1;
        for (int i = 0; i < qMin(kind.count, Kept); ++i)
            most = qMax(most, kind.recent[i]);
        return most;
    }
    return -1;
}

qint64 RegisterCollection::AnswerTimes::longestOfAny() const
{
    qint64 most = -1;
    for (const Kind &kind : m_kinds)
        most = qMax(most, longest(kind.function, kind.replyBytes));
    return most;
}

qint64 RegisterCollection::answerTimeMs(int replyBytes, qint64 waitMs) const
{
    const qint64 timed = m_answerTimes.longest(m_requestFunction, replyBytes);
    qint64 ms = 0;
    if (timed >= 0) {
        ms = timed + timed / 2;
    } else {
        const qint64 any = m_answerTimes.longestOfAny();
        ms = qMax(Timing::ms(Timing::RegisterFirstAnswer), any + any / 2);
    }
    return qBound(Timing::ms(Timing::RegisterSettle), ms, qMax(Timing::ms(Timing::RegisterSettle), waitMs));
}

void RegisterCollection::clearForRequest()
{
    // A write of another kind since the try that left its reply late (a
    // family's own exchange): the kept bytes no longer come just before the
    // next request.
    if (m_lookBack && writesSent() != m_lookBackWrite)
        forgetLate();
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

void RegisterCollection::forgetLate()
{
    m_lookBack = false;
    m_before.clear();
}

Collection::Reply RegisterCollection::readFrame(const Expect &expect, QByteArray &frame, qint64 waitMs,
                                                bool *refused)
{
    const RegisterFrame::Framing linkFraming = framing;
    return readFrame([linkFraming, expect](const QByteArray &bytes) { return RegisterFrame::scan(bytes, linkFraming, expect); },
                     frame, waitMs, refused, LogText::Hex::Lower,
                     [linkFraming, expect](const QByteArray &bytes) {
                         return RegisterFrame::scanBehind(bytes, linkFraming, expect);
                     },
                     RegisterFrame::answerWireBytes(linkFraming, expect));
}

Collection::Reply RegisterCollection::readFrame(const RegisterFrame::ScanAt &scanAt, QByteArray &frame, qint64 waitMs,
                                                bool *refused, LogText::Hex hex, const RegisterFrame::ScanAt &behind,
                                                int answerBytes)
{
    const RegisterFrame::ScanAt &behindStray = behind ? behind : scanAt;
    const QDeadlineTimer deadline(qMax<qint64>(0, waitMs));
    // The try's answer spoiled or misaddressed (Foreign, Corrupt), or its
    // refusal: what ends the try before its wait. NeedMore while none came.
    Found::Status failure = Found::NeedMore;
    bool settling = false;    // the answer came, spoiled: the try ends once the line is quiet
    bool strayPassed = false; // bytes that are no reply of its own were passed
    // What the front of the buffer holds, as the reader left it: bytes that
    // may become a frame of another shape (Incomplete), the answer spoiled
    // at its typical length (Unclosed), or the reply held (Held, `held`).
    Found::Status front = Found::NeedMore;
    Found held;
    // Bytes of the try's own, after its request, that the reader has passed
    // (earlier answers' rests aside); with those still in the buffer, what
    // came in answer to the request.
    qint64 answered = 0;
    // Those bytes for the log line: the first of them, and how many.
    QByteArray strayHead;
    qint64 strayBytes = 0;
    // Over RTU the first of them, as many as the count looks at (see
    // aboutAnAnswer), in the order they came.
    const int countKept = qMax(0, 2 * answerBytes + 2);
    QByteArray strayKept;
    const auto stray = [&](const char *bytes, int size) {
        if (strayHead.size() < LogText::ReceivedShown)
            strayHead.append(bytes, qMin(size, LogText::ReceivedShown - strayHead.size()));
        if (!framing.tcp && strayKept.size() < countKept)
            strayKept.append(bytes, qMin(size, countKept - strayKept.size()));
        strayBytes += size;
        answered += size;
        strayPassed = true;
    };
    const auto answerSpoiled = [&](Found::Status status) {
        if (!settling) {
            settling = true;
            failure = status == Found::Unclosed ? Found::Corrupt : status;
        }
    };
    // About as many bytes as the reply came (a byte lost or doubled on the
    // line counting too) and make no reply of the try's: its answer, spoiled
    // where its first bytes do not tell (see readFrame in the header). Over
    // RTU whole frames whose CRC closes at the front of what came are no
    // answer spoiled: they are left out of the count.
    const auto aboutAnAnswer = [&](const QByteArray &buffer) {
        if (answerBytes <= 0 || m_lookBack)
            return false;
        qint64 came = answered + buffer.size();
        if (came < answerBytes - 1)
            return false;
        if (!framing.tcp && came <= countKept && strayKept.size() == answered)
            came -= RegisterFrame::closedFramesAhead(strayKept + buffer, framing.crc);
        return came >= answerBytes - 1 && came <= answerBytes + 1;
    };
    // The try's instrument could have answered from here on; over a
    // network link, bytes that may still become the reply wait this long
    // quiet for a gateway's late last piece.
    const qint64 answerTime = answerTimeMs(answerBytes, waitMs);
    const bool network = comm->transport.load() == Comm::Tcp;
    // A peer may send late answers without end: the first is logged, the
    // others counted.
    quint64 lateFrames = 0, lateBytes = 0;
    const auto passOver = [&](const QByteArray &bytes) {
        if (lateFrames++ == 0)
            qDebug().noquote() << QStringLiteral("丢弃迟到的回复：") + LogText::receivedHex(bytes, hex);
        else
            lateBytes += quint64(bytes.size());
    };
    const auto take = [&](QByteArray &buffer, const Found &found) {
        frame = QByteArray(found.frame.constData(), found.frame.size());
        buffer.remove(0, found.used);
        return Scan::Complete;
    };
    // Behind what holds the front: the own reply, a refusal or the answer
    // spoiled, looked for from each following byte. A reply held there is
    // taken once the line is `quiet`.
    const auto lookBehind = [&](QByteArray &buffer, bool quiet) {
        for (int at = 1; at < buffer.size();) {
            const Found f = behindStray(QByteArray::fromRawData(buffer.constData() + at, buffer.size() - at));
            if (f.status == Found::Held && !quiet)
                break;
            if (f.status == Found::Reply || f.status == Found::Held || f.status == Found::Refused) {
                stray(buffer.constData(), at);
                buffer.remove(0, at);
                if (f.status != Found::Refused)
                    return take(buffer, f);
                failure = Found::Refused;
                return Scan::Rejected;
            }
            if (RegisterFrame::isSpoiledAnswer(f))
                answerSpoiled(f.status);
            at += f.status == Found::Stale ? qMax(1, f.used) : 1;
        }
        return Scan::Pending;
    };
    const auto waiting = [&](const QByteArray &buffer) {
        return settling || aboutAnAnswer(buffer) ? Scan::Settling : Scan::Pending;
    };
    const auto reader = [&](QByteArray &buffer) {
        front = Found::NeedMore;
        int at = 0; // bytes at the buffer's front done with
        if (m_lookBack) {
            // What began before the request is an earlier answer; what comes
            // after it is judged once that is known.
            if (!requestBoundaryIn())
                return Scan::Pending;
            const RegisterFrame::Earlier e = RegisterFrame::earlierFrames(m_before, buffer, scanAt, link.longestReply);
            for (const QByteArray &late : e.frames)
                passOver(late);
            m_before.remove(0, e.beforeUsed);
            at = e.afterUsed;
            if (e.pending) {
                buffer.remove(0, at);
                return Scan::Pending;
            }
            forgetLate();
        }
        for (;;) {
            const QByteArray view = QByteArray::fromRawData(buffer.constData() + at, buffer.size() - at);
            // Behind bytes that are no reply, the stricter look.
            const RegisterFrame::PastStray next =
                RegisterFrame::pastStray(view, strayPassed ? behindStray : scanAt, behindStray);
            if (next.skipped > 0) {
                stray(view.constData(), next.skipped);
                at += next.skipped;
            }
            const Found &found = next.found;
            front = found.status;
            switch (found.status) {
            case Found::Held:
                // The reply, unless a frame of its kind completes behind it.
                held = found;
                buffer.remove(0, at);
                return waiting(buffer);
            case Found::Unclosed: {
                // A reply of its typical length whose check fails: spoiled,
                // unless more of it comes before the line is quiet; the own
                // reply may come right behind it.
                answerSpoiled(found.status);
                buffer.remove(0, at);
                const Scan s = lookBehind(buffer, false);
                return s != Scan::Pending ? s : waiting(buffer);
            }
            case Found::NeedMore:
            case Found::Incomplete:
            case Found::Noise:
                buffer.remove(0, at);
                return waiting(buffer);
            case Found::Foreign:
            case Found::Corrupt: {
                // The answer, spoiled or misaddressed: the own reply may still
                // come right behind it, until the line is quiet.
                answerSpoiled(found.status);
                const int skip = found.frame.isEmpty() ? 1 : qBound(1, found.used, buffer.size() - at);
                stray(buffer.constData() + at, skip);
                at += skip;
                continue;
            }
            case Found::Stale: // an answer of another shape: whole, its check closing over RTU
                passOver(buffer.mid(at, found.used));
                if (framing.tcp)
                    answered += found.used;
                at += found.used;
                continue;
            case Found::Reply:
                buffer.remove(0, at);
                return take(buffer, found);
            case Found::Refused:
                buffer.remove(0, at);
                failure = Found::Refused;
                return Scan::Rejected;
            }
        }
    };
    // The line has been quiet. A reply held at the front is the reply. Bytes
    // held at the front that may still become a frame of another shape (a
    // Modbus TCP header announcing another length than the reply's), or the
    // answer spoiled at its typical length, may have the own reply, a refusal
    // or the answer spoiled behind them. Bytes that may become the reply
    // itself are left to complete: a reply that pauses on its way is still
    // the reply, unless about as many bytes as the reply came (above). The
    // answer spoiled ends the try only once its instrument could have
    // answered, and over a network link bytes that may still become the
    // reply only once a gateway's late piece would have come.
    const auto quietLook = [&](QByteArray &buffer, qint64 quietMs, qint64 &againMs) {
        if (front == Found::Held)
            return take(buffer, held);
        if ((front == Found::Incomplete || front == Found::Unclosed) && !m_lookBack) {
            const Scan s = lookBehind(buffer, true);
            if (s != Scan::Pending)
                return s;
        }
        if (!settling && !aboutAnAnswer(buffer))
            return Scan::Pending;
        qint64 early = m_requestSent.isValid() ? answerTime - m_requestSent.elapsed() : 0;
        if (network && front == Found::NeedMore && !buffer.isEmpty())
            early = qMax(early, Timing::ms(Timing::RegisterPieceQuiet) - quietMs);
        if (early > 0) {
            againMs = early;
            return Scan::Settling;
        }
        if (!settling)
            failure = Found::Corrupt;
        return Scan::Rejected;
    };
    const auto before = [&](const QByteArray &bytes) {
        if (m_lookBack)
            Comm::appendWithin(m_before, bytes, lookBackBytes());
    };
    const auto giveUp = [&](QByteArray &buffer, Reply why) {
        QByteArray shown = strayHead;
        shown.append(buffer.left(LogText::ReceivedShown));
        qDebug().noquote() << (failure == Found::Corrupt ? QStringLiteral("Crc失败：") : QStringLiteral("读取失败："))
                                  + LogText::receivedHex(shown.left(LogText::ReceivedShown), hex,
                                                         strayBytes + buffer.size());
        // A try whose wait ran out leaves its reply late. One that ended on
        // its answer (a refusal, or the answer spoiled, once the line was
        // quiet) was answered, if wrongly; a dropped link has nothing to come.
        if (why == Reply::TimedOut)
            startLookBack(buffer);
        else
            forgetLate();
        buffer.clear();
    };
    const Reply end = waitForReply(reader, deadline, giveUp, before, Timing::ms(Timing::RegisterSettle), quietLook);
    if (end == Reply::Complete && m_requestSent.isValid())
        m_answerTimes.note(m_requestFunction, answerBytes, m_requestSent.elapsed());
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
