#include "textlinecollection.h"

#include "store/delay.h"

#include <QDebug>

TextLineCollection::TextLineCollection(const ModelDescription &model, const TextLink &textLink)
    : Collection(model)
    , link(textLink)
{
}

bool TextLineCollection::open(QString commType, QString address, QString baudOrPort)
{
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
    bool blankOnly = false;
    int end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        QString text = QString::fromUtf8(buffer.constData(), int(qstrnlen(buffer.constData(), uint(end + 1))));
        buffer.remove(0, end + 1);
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        if (!text.isEmpty()) {
            line = text;
            return LineScan::Line;
        }
        blankOnly = true;
    }
    return blankOnly ? LineScan::BlankOnly : LineScan::None;
}

Collection::Reply TextLineCollection::readLine(QString &reply, QDeadlineTimer deadline)
{
    int sizeAtStart = -1;
    const auto reader = [&](QByteArray &buffer) {
        if (sizeAtStart < 0)
            sizeAtStart = buffer.size();
        switch (takeLine(buffer, reply)) {
        case LineScan::Line:
            return Scan::Complete;
        case LineScan::BlankOnly:
            return Scan::Rejected;
        case LineScan::None:
            break;
        }
        return Scan::Pending;
    };
    const auto giveUp = [&](QByteArray &buffer, Reply why) {
        if (why == Reply::Rejected)
            return; // line ends only: no reply
        qDebug().noquote() << QStringLiteral("读取失败：") + QString::fromUtf8(buffer);
        // An unfinished line that grew during this wait is a reply still
        // arriving: keep its head for the next read. Anything older is stale.
        if (buffer.size() <= sizeAtStart)
            buffer.clear();
    };
    return waitForReply(reader, deadline, giveUp);
}

bool TextLineCollection::readTextLine(QString &reply, qint64 waitMs)
{
    return readLine(reply, QDeadlineTimer(qMax<qint64>(0, waitMs))) == Reply::Complete;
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
