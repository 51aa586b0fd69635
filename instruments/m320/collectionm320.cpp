/*
 * Sends the M320's register exchanges over the RegisterCollection link and hands every reply to
 * the M320 decoders as hex text. Every request goes through exchange(), which puts the module's
 * address in front, accepts only a reply of the exchange's exact length and retries up to its
 * tries. A scan is either split into triggerRead and fetchChannelData or done in one call by
 * readChannelData. Either way it is decoded against channelTable, which configureChannels replaces
 * only once its plan's preamble has gone through. Every operation returns false before sending
 * anything when no address was learned at open.
 */
#include "instruments/m320/collectionm320.h"

#include "instruments/factory.h"
#include "instruments/m320/m320model.h"
#include "instruments/m320/m320plans.h"
#include "instruments/m320/m320timing.h"
#include "store/delay.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Lower-case hex with no separators: bytes 0x01 0xAB give "01ab". Every reply reaches the M320
// decoders in this form.
QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// Uses the built-in model description named "M320".
CollectionM320::CollectionM320()
    : CollectionM320(builtInModel(QStringLiteral("M320")))
{
}

CollectionM320::CollectionM320(const ModelDescription &model)
    : RegisterCollection(model, RegisterLink{RegisterFrame::Crc::LowFirst, 1, Timing::RegisterReplyWait,
                                             Timing::CommOpenStateWait})
{
}

// --- exchanges ------------------------------------------------------------------------

bool CollectionM320::exchange(const M320::Exchange &e, QString &reply)
{
    // Without the address learned at open, nothing is sent.
    if (!haveAddress())
        return false;
    QByteArray frame;
    // The module's address text goes in front of the exchange's request. Only a reply of exactly
    // e.replyBytes() counts, and transact may send the request up to e.tries times.
    if (!transact(moduleAddress + e.request, ReplyShape::exact(e.replyBytes()), frame, e.tries))
        return false;
    // `reply` is written only on success, so a failed exchange leaves the caller's text as it was.
    reply = hexText(frame);
    return true;
}

bool CollectionM320::exchange(const M320::Exchange &e)
{
    QString reply;
    // For writes whose reply only needs to arrive with the right length.
    return exchange(e, reply);
}

bool CollectionM320::readSerialNumber(QString &serialNumber)
{
    QString reply;
    if (!exchange(M320::serialNumberRead(), reply))
        return false;
    // Any reply of the right length is taken: decoding cannot fail here.
    serialNumber = M320::decodeSerialNumber(reply);
    return true;
}

bool CollectionM320::syncTime(QDateTime now)
{
    M320::Exchange e;
    // A time that clockWrite cannot encode is logged, and nothing is sent.
    if (!M320::clockWrite(now, e)) {
        qWarning().noquote() << QStringLiteral("时间无法写入设备：") + now.toString(Qt::ISODate);
        return false;
    }
    return exchange(e);
}

// The second parameter is ignored. scanIntervalWrite refuses an interval it cannot encode, and
// that is logged without sending.
bool CollectionM320::setScanInterval(double seconds, int)
{
    M320::Exchange e;
    if (!M320::scanIntervalWrite(seconds, e)) {
        qWarning().noquote() << QStringLiteral("扫描间隔无效：") + QString::number(seconds);
        return false;
    }
    return exchange(e);
}

// --- scans -------------------------------------------------------------------------------

qint64 CollectionM320::scanWaitMs() const
{
    // The wait is sized for the current table. request.size() / 2 turns the hex text into bytes,
    // and 3 and 2 are added to the request and reply byte counts before lineWaitMs scales the wait
    // to the line.
    const M320::Exchange e = M320::trigger(channelTable.size());
    return lineWaitMs(Timing::ms(Timing::M320ScanWait), e.request.size() / 2 + 3, e.replyBytes() + 2);
}

QByteArray CollectionM320::triggerFrame() const
{
    QByteArray frame;
    // Only this request's bytes are used here, so the channel count passed is 0.
    RegisterFrame::parseHex(moduleAddress + M320::trigger(0).request, frame);
    return frame;
}

bool CollectionM320::sendTrigger()
{
    if (!haveAddress())
        return false;
    // Sends and returns without waiting: the reply stays in the receive buffer for collectScan.
    return sendFrame(triggerFrame());
}

CollectionM320::Scan CollectionM320::collectScan(QStringList &values)
{
    // Any length the CRC closes: a reply with the wrong number of values is
    // known as soon as it is complete, not only when the wait runs out. One
    // of the table's length whose CRC fails is spoiled once nothing more
    // comes. The values come behind the trigger's function 06 or, from other
    // modules, in the layout of a read reply (function 03): both are the scan.
    // The trigger itself is never the scan, though it closes with its CRC: a
    // line that echoes what is sent gives it back ahead of the module's
    // reply, and it is passed over as such.
    RegisterFrame::Expect expect;
    expect.address = moduleUnit();
    expect.function = 0x06;
    expect.otherFunction = 0x03;
    // The length expected for the table as configured now. A table changed by configureChannels
    // changes it.
    expect.typicalLength = M320::trigger(channelTable.size()).replyBytes();
    expect.sentRequest = triggerFrame();
    QByteArray frame;
    // Anything but a complete frame within scanWaitMs(), whether a timeout or a closed link, is
    // Failed.
    if (readFrame(expect, frame, scanWaitMs()) != Reply::Complete)
        return Scan::Failed;
    // decodeMeasurement checks the number of values against channelTable. A mismatch is logged
    // with the frame's hex, and the caller decides whether to trigger again.
    if (!M320::decodeMeasurement(hexText(frame), channelTable, values)) {
        qDebug().noquote() << QStringLiteral("长度匹配失败：") + hexText(frame);
        return Scan::WrongCount;
    }
    return Scan::Values;
}

bool CollectionM320::triggerRead()
{
    return sendTrigger();
}

bool CollectionM320::fetchChannelData(QStringList &values)
{
    // Cleared first, so values of an earlier scan never remain in the list.
    values.clear();
    return collectScan(values) == Scan::Values;
}

bool CollectionM320::readChannelData(QStringList &values)
{
    if (!haveAddress())
        return false;
    values.clear();
    // At most two triggers. A wrong count or a failed collection sends the trigger once more,
    // unless the link has closed in the meantime.
    for (int pass = 0; pass < 2; ++pass) {
        if (!sendTrigger())
            return false;
        if (collectScan(values) == Scan::Values)
            return true;
        if (!isOpen())
            return false;
    }
    return false;
}

// --- channels -----------------------------------------------------------------------------

bool CollectionM320::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    // An empty table is refused before anything is sent.
    if (channels.isEmpty() || !haveAddress())
        return false;
    QList<M320::Exchange> plan;
    QString problem;
    // The whole plan is built and checked before the first write, so a table with a bad row sends
    // nothing.
    if (!M320::configurationPlan(rate, channels, plan, problem)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    // A failure before the preamble's last step leaves channelTable as it was. After that step the
    // new table stays, even if a later step fails.
    for (int step = 0; step < plan.size(); ++step) {
        if (!exchange(plan.at(step)))
            return false;
        // From here on the module measures this table.
        if (step == M320::PreambleSteps - 1)
            channelTable = channels;
    }
    return true;
}

bool CollectionM320::writeCoefficients(ChannelRecord channel)
{
    if (!haveAddress())
        return false;
    QList<M320::Exchange> plan;
    QString problem;
    if (!M320::coefficientWritePlan(channel, plan, problem)) {
        qWarning().noquote() << QStringLiteral("系数未发送：") + problem;
        return false;
    }
    // Stops at the first failed write; the writes already sent stay in the module.
    for (const M320::Exchange &e : plan)
        if (!exchange(e))
            return false;
    return true;
}

bool CollectionM320::readCoefficients(ChannelRecord &channel)
{
    if (!haveAddress())
        return false;
    QList<M320::CoefficientRead> plan;
    QString problem;
    if (!M320::coefficientReadPlan(channel, plan, problem)) {
        qWarning().noquote() << QStringLiteral("系数无法读取：") + problem;
        return false;
    }
    // The reads go into a copy, and `channel` is replaced only after the last one.
    ChannelRecord read = channel;
    for (const M320::CoefficientRead &r : plan) {
        QString reply;
        if (!exchange(r.exchange, reply))
            return false;
        M320::applyCoefficientRead(reply, r, read);
    }
    channel = read;
    return true;
}

// --- hardware settings --------------------------------------------------------------------------

bool CollectionM320::readHardwareParams(HardwareParams &params)
{
    // Address and version are set before any read, so a failure leaves them filled in together
    // with whatever was read up to then.
    params.address = moduleAddress;
    params.version = QStringLiteral("1");
    QString reply;
    if (!readSerialNumber(params.serialNumber))
        return false;
    // A baud-rate reply that decodeBaudRate does not accept fails the whole read.
    if (!exchange(M320::baudRateRead(), reply) || !M320::decodeBaudRate(reply, params.baudRate))
        return false;
    if (!exchange(M320::ipRead(), reply))
        return false;
    params.ip = M320::decodeOctets(reply);
    if (!exchange(M320::maskRead(), reply))
        return false;
    params.mask = M320::decodeOctets(reply);
    if (!exchange(M320::portRead(), reply))
        return false;
    params.port = M320::decodePort(reply);
    return true;
}

bool CollectionM320::writeHardwareParams(const HardwareParams &params, QString &message)
{
    QList<M320::Exchange> plan;
    QString problem;
    // Without an address, the plan is neither built nor sent, and the failure message is still
    // set.
    bool ok = haveAddress();
    if (ok && !M320::hardwareSettingsPlan(params.address, params.baudRate, params.ip, params.mask, params.port,
                                          plan, problem)) {
        qWarning().noquote() << QStringLiteral("设备设置未发送：") + problem;
        ok = false;
    }
    for (int i = 0; ok && i < plan.size(); ++i) {
        // A pause lies between writes only, never before the first.
        if (i > 0)
            delayMs(quint32(Timing::ms(Timing::M320SettingsPause)));
        ok = exchange(plan.at(i));
    }
    // The writes all went to the address the module has now; it takes the new
    // one when it starts again.
    message = ok ? QCoreApplication::translate("CollectionM320", "设置成功，重启后生效。")
                 : QCoreApplication::translate("CollectionM320", "设置失败，请检查设备连接。");
    return ok;
}
