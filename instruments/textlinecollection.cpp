#include "textlinecollection.h"

#include "instruments/logtext.h"
#include "store/delay.h"

#include <QDebug>
#include <algorithm>
#include <limits>

namespace {

// The head of a line whose beginning is not known (bytes ahead of it were
// dropped unseen): longer than any reply.
constexpr qint64 UnknownHead = std::numeric_limits<qint32>::max();

} // namespace

TextLineCollection::TextLineCollection(const ModelDescription &model, const TextLink &textLink)
    : Collection(model)
    , link(textLink)
{
    setLongestReply(link.longestLine);
}

bool TextLineCollection::open(QString commType, QString address, QString baudOrPort)
{
    {
        QMutexLocker lock(&bufferMutex);
        m_replyOwed = false; // a new link owes nothing
    }
    return openLink(commType, address, baudOrPort, Timing::ms(link.openStateWait));
}

bool TextLineCollection::readReply(QString &reply)
{
    return readTextLine(reply, Timing::ms(link.replyWait));
}

bool TextLineCollection::sendCommand(QString command)
{
    clearReceiveBuffer();
    if (!connected.load())
        return false;
    writeBytes(command.toLatin1());
    if (link.pauseAfterSend)
        pauseOnLink(Timing::ms(*link.pauseAfterSend));
    return true;
}

TextLineCollection::LineScan TextLineCollection::takeLine(QByteArray &buffer, QString &line)
{
    qint64 head = 0;
    return takeLine(buffer, line, head, std::numeric_limits<qint64>::max() / 2);
}

TextLineCollection::LineScan TextLineCollection::takeLine(QByteArray &buffer, QString &line, qint64 &head,
                                                          qint64 longest, bool staleHead)
{
    bool blankOnly = false;
    for (;;) {
        const int end = buffer.indexOf('\n');
        const qint64 length = head + (end >= 0 ? end + 1 : buffer.size());
        if (length > longest && !buffer.isEmpty()) {
            if (end >= 0) {
                buffer.remove(0, end + 1);
                head = 0;
            } else {
                buffer.clear();
                head = length;
            }
            return LineScan::TooLong;
        }
        if (end < 0)
            return blankOnly ? LineScan::BlankOnly : LineScan::None;
        if (head > 0 && staleHead) {
            // Only the first line can have begun before the buffer (a head is
            // 0 after any line), so nothing was taken before it.
            buffer.remove(0, end + 1);
            head = 0;
            return LineScan::Stale;
        }
        const char *const bytes = buffer.constData();
        if (!std::all_of(bytes, bytes + end, isReplyByte)) {
            buffer.remove(0, end + 1);
            head = 0;
            return LineScan::Garbled;
        }
        QString text = QString::fromUtf8(bytes, end + 1);
        buffer.remove(0, end + 1);
        head = 0;
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        if (!text.isEmpty()) {
            line = text;
            return LineScan::Line;
        }
        blankOnly = true;
    }
}

bool TextLineCollection::isReplyByte(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return (b >= 0x20 && b != 0x7f) || b == '\r' || b == '\n' || b == '\t';
}

Collection::Reply TextLineCollection::readLine(QString &reply, QDeadlineTimer deadline, int longestLine,
                                               bool *badLine)
{
    const qint64 longest = longestLine > 0 ? longestLine : link.longestLine;
    int sizeAtStart = -1;
    bool noReply = false;
    const auto reader = [&](QByteArray &buffer) {
        // Bytes dropped unseen leave the first line without its beginning; the
        // first bytes after a request continue the line that was coming then.
        if (bytesDropped() != m_lineDropped) {
            m_lineDropped = bytesDropped();
            m_lineHead = UnknownHead;
        }
        if (sizeAtStart < 0)
            sizeAtStart = buffer.size();
        quint64 write = 0, requestAt = 0;
        qint64 lineBefore = 0;
        bool lineComing = false;
        if (requestStart(write, requestAt, lineBefore, &lineComing)) {
            if (write != m_lineWrite) {
                // Not all bytes before the request have reached the buffer yet
                // (and those that have were dropped): wait for the rest.
                if (bufferStart() < requestAt)
                    return Scan::Pending;
                m_lineWrite = write;
                // The bytes of an unfinished line before the request continue
                // a late reply only while one is owed: no line has ended since
                // a read gave up. Otherwise they were noise, dropped with the
                // rest before the request, and the reply starts after them.
                const quint64 lastLineEnd = requestAt - quint64(qBound<qint64>(0, lineBefore, qint64(requestAt)));
                m_replyOwed = m_replyOwed && lastLineEnd <= m_owedFrom;
                // Only bytes that came after the owed request can be its reply.
                m_headStale = m_replyOwed && lineBefore > 0 && requestAt > m_owedAfter;
                // Noise that had stopped before the request counts for
                // nothing; a late reply's head and noise still coming count
                // toward the line's bound. Bytes after the request dropped
                // unseen leave the line's length unknown.
                const qint64 counted = m_headStale || lineComing ? lineBefore : 0;
                m_lineHead = bufferStart() == requestAt ? counted : UnknownHead;
            }
        } else if (write > 0) {
            return Scan::Pending; // the request is not out yet: nothing of its reply is here
        }
        for (;;) {
            const QByteArray head = buffer.left(LogText::ReceivedShown);
            const int before = buffer.size();
            switch (takeLine(buffer, reply, m_lineHead, longest, m_headStale)) {
            case LineScan::Line:
                return Scan::Complete;
            case LineScan::BlankOnly:
                return Scan::Rejected;
            case LineScan::Garbled: {
                noReply = true;
                const int taken = before - buffer.size();
                qDebug().noquote() << QStringLiteral("回复含控制字节，读取失败：")
                                          + LogText::receivedHex(head.left(taken), LogText::Hex::Spaced, taken);
                return Scan::Rejected;
            }
            case LineScan::TooLong:
                noReply = true;
                qDebug().noquote() << QStringLiteral("回复超过%1字节，读取失败：").arg(longest)
                                          + LogText::receivedText(head, before - buffer.size());
                return Scan::Rejected;
            case LineScan::Stale: {
                // At most one a request: only the first line after it can
                // have begun before it.
                const int taken = before - buffer.size();
                qDebug().noquote() << QStringLiteral("丢弃请求发出前开始的行：")
                                          + LogText::receivedText(head.left(taken), taken);
                continue;
            }
            case LineScan::None:
                return Scan::Pending;
            }
        }
    };
    const auto giveUp = [&](QByteArray &buffer, Reply why) {
        if (why != Reply::LinkDown) {
            // The instrument may still be answering this request: what comes
            // after the request and before the next line end can be its reply.
            quint64 write = 0, requestAt = 0;
            qint64 lineBefore = 0;
            m_replyOwed = true;
            m_owedFrom = bufferStart() + quint64(buffer.size());
            m_owedAfter = requestStart(write, requestAt, lineBefore) ? requestAt : m_owedFrom;
        }
        if (why == Reply::Rejected)
            return; // line ends only, or a line too long (logged): no reply
        qDebug().noquote() << QStringLiteral("读取失败：") + LogText::receivedText(buffer);
        // An unfinished line that grew during this wait is a reply still
        // arriving: keep its head for the next read. Anything older is stale,
        // and what comes next starts afresh.
        if (buffer.size() <= sizeAtStart) {
            buffer.clear();
            m_lineHead = 0;
        }
    };
    const Reply end = waitForReply(reader, deadline, giveUp);
    if (badLine)
        *badLine = noReply;
    return end;
}

bool TextLineCollection::readTextLine(QString &reply, qint64 waitMs, int longestLine)
{
    return readLine(reply, QDeadlineTimer(qMax<qint64>(0, waitMs)), longestLine) == Reply::Complete;
}

bool TextLineCollection::query(const QString &command, QString &reply)
{
    return sendCommand(command) && readReply(reply);
}

bool TextLineCollection::sendAll(const QStringList &commands)
{
    for (const QString &command : commands)
        if (!sendCommand(command))
            return false;
    return true;
}
