// Bodies shared by the text-line drivers and the models without hardware settings.
#include "collection.h"

#include "store/delay.h"
#include "store/timing.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <algorithm>

bool Collection::serialPortList(QStringList &ports)
{
    const auto available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available)
        ports.append(info.portName());
    std::sort(ports.begin(), ports.end());
    return true;
}

namespace {

// The text of one received line: UTF-8 up to a zero byte, without "\r" and "\n".
QString lineText(const QByteArray &line)
{
    QString text = QString::fromUtf8(line.constData(), int(qstrnlen(line.constData(), uint(line.size()))));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

bool Collection::readTextLine(QString &reply, qint64 replyWaitMs)
{
    const qint64 step = Timing::ms(Timing::ReplyPoll);
    QElapsedTimer waited;
    waited.start();
    const int sizeAtStart = receiveBuffer().size();
    for (;;) {
        delayMs(quint32(step));
        QMutexLocker lock(&bufferMutex);
        bool blankOnly = false;
        int end;
        // Lines are taken out of the buffer one at a time, under the lock, so bytes
        // that arrive meanwhile stay for the next read.
        while ((end = rxBuffer.indexOf('\n')) >= 0) {
            const QString text = lineText(rxBuffer.left(end + 1));
            rxBuffer.remove(0, end + 1);
            if (!text.isEmpty()) {
                reply = text;
                return true;
            }
            blankOnly = true;
        }
        if (blankOnly)
            return false; // a reply of line ends only
        // A link that went down brings no more bytes: no use waiting them out.
        if (waited.elapsed() >= replyWaitMs || !connected.load()) {
            qDebug().noquote() << QStringLiteral("读取失败：") + QString::fromUtf8(rxBuffer);
            // An unfinished line that grew during this wait is a reply still
            // arriving: keep its head for the next read. Anything older is stale.
            if (rxBuffer.size() <= sizeAtStart)
                rxBuffer.clear();
            return false;
        }
    }
}

bool Collection::sendTextCommand(const QString &command)
{
    clearReceiveBuffer();
    if (!connected.load())
        return false;
    emit Write_signals(command.toLatin1());
    delayMs(quint32(Timing::ms(Timing::TextCommandPause)));
    return true;
}

bool Collection::identify(QString &reply)
{
    if (!sendCommand(QStringLiteral("*IDN?\r\n")))
        return false;
    if (!readReply(reply))
        return false;
    return reply.contains(QLatin1String("FLUKE"));
}

QStringList Collection::defaultBaudRates()
{
    return {QStringLiteral("9600")};
}

QStringList Collection::defaultFilterCounts()
{
    return {QStringLiteral("0")};
}

QList<bool> Collection::defaultHardwareMask()
{
    return QList<bool>() << false << false << false << false << false << false;
}
