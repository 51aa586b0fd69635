/*
 * Drives one M310 register-family module through the shared RegisterCollection exchange. Each
 * operation gets its request frames from the M310Reg planning helpers, sends them in order through
 * run, and decodes the data bytes of read replies. m_table is filled by configureChannels and read
 * by readChannelData, so measurements need a configured table first. Operations with several steps
 * stop at the first failed exchange.
 */
#include "instruments/m310/m310regcollection.h"

#include "instruments/m310/m310timing.h"
#include "store/delay.h"

#include <QCoreApplication>
#include <QDebug>

using namespace M310Reg;

namespace {

// Used by every model: the CRC goes high byte first, and a probe reply carries one data byte, the
// module address.
RegisterCollection::RegisterLink m310Link()
{
    RegisterCollection::RegisterLink link;
    link.crc = RegisterFrame::Crc::HighFirst;
    link.probeDataBytes = 1;
    return link;
}

// Sleeps for the length configured under a timing key; used between consecutive requests and after
// configuring.
void pause(Timing::Key key)
{
    delayMs(quint32(Timing::ms(key)));
}

} // namespace

CollectionM310_1::CollectionM310_1(const ModelDescription &description, Model model)
    : RegisterCollection(description, m310Link())
    , m_model(model)
{
}

// --- exchanges ---------------------------------------------------------------------------

bool CollectionM310_1::run(const Exchange &exchange, QByteArray *data)
{
    // Without a learnt module address no frame can be addressed, so nothing is sent.
    if (!haveAddress())
        return false;
    // A read expects the read-reply layout with its byte count; a write expects the module to echo
    // a frame as long as the request.
    const ReplyShape shape = exchange.isRead()
                                 ? ReplyShape::read(exchange.readBytes)
                                 : ReplyShape{exchange.requestBytes(), false, Exchange::EchoBytes, -1};
    QByteArray reply;
    if (!transact(exchange.request, shape, reply, exchange.tries))
        return false;
    // Drops the three bytes ahead of the data in the read-reply layout, so callers see only the
    // data bytes.
    if (data)
        *data = reply.mid(3);
    return true;
}

bool CollectionM310_1::runAll(const QList<Exchange> &plan)
{
    // Stops at the first failed exchange; exchanges already sent are not undone.
    for (const Exchange &e : plan)
        if (!run(e))
            return false;
    return true;
}

// --- Device ---------------------------------------------------------------------------------

bool CollectionM310_1::readSerialNumber(QString &serialNumber)
{
    QByteArray data;
    if (!run(serialRead(moduleAddress), &data))
        return false;
    serialNumber = decodeSerial(data);
    return true;
}

// --- instrument operations -----------------------------------------------------------------------

bool CollectionM310_1::syncTime(QDateTime now)
{
    Exchange e;
    QString problem;
    // clockWrite refuses a time it cannot encode; the reason is logged and nothing is sent.
    if (!clockWrite(moduleAddress, now, e, problem)) {
        qWarning().noquote() << problem;
        return false;
    }
    return run(e);
}

bool CollectionM310_1::readChannelData(QStringList &values)
{
    values.clear();
    if (m_table.activeChannelCount <= 0)
        return false; // no channel table yet
    QByteArray data;
    if (!run(valueRead(moduleAddress, m_table.unitIsCelsius, m_table.activeChannelCount), &data))
        return false;
    // channelMask keeps, out of the served block, only the channels the table names.
    values = decodeValues(data, m_table.channelMask);
    return true;
}

bool CollectionM310_1::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    QList<Exchange> plan;
    QString problem;
    // configurationPlan fills m_table from the first row before it checks the rows, and on refusal
    // leaves plan empty.
    const bool planned = configurationPlan(m_model, moduleAddress, rate, channels, m_table, plan, problem);
    // The table is kept even when the plan is refused, as long as it has rows.
    if (!channels.isEmpty())
        channelTable = channels;
    if (!planned) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    if (!runAll(plan))
        return false;
    pause(Timing::M310RegConfigureSettle);
    return true;
}

bool CollectionM310_1::writeCoefficients(ChannelRecord channel)
{
    QList<Exchange> plan;
    QString problem;
    // A record with nothing to send yields an empty plan and true, so runAll sends nothing.
    if (!coefficientWritePlan(m_model, moduleAddress, channel, plan, problem)) {
        qWarning().noquote() << QStringLiteral("系数未发送：") + problem;
        return false;
    }
    return runAll(plan);
}

bool CollectionM310_1::readCoefficients(ChannelRecord &channel)
{
    // Zeroing first means a function with no readable set leaves the record zeroed and still
    // succeeds.
    resetForRead(m_model, channel);
    CoefficientSet set;
    if (!coefficientReadSet(m_model, channel.function, &set))
        return true; // nothing to read for this function
    const int index = channelIndex(channel.channelNo);
    if (index < 0) {
        qWarning().noquote() << QStringLiteral("系数无法读取，通道号超出范围：") + channel.channelNo;
        return false;
    }
    QByteArray data;
    if (!run(coefficientRead(moduleAddress, index, set), &data))
        return false;
    storeIntoRecord(set, decodeFloats(data), channel);
    return true;
}

// --- hardware settings ----------------------------------------------------------------------------

bool CollectionM310_1::readHardwareParams(HardwareParams &params)
{
    params.address = moduleAddress;
    params.version = QStringLiteral("1");
    if (!readSerialNumber(params.serialNumber))
        return false;
    pause(Timing::M310RegReadPause);
    QByteArray data;
    // data is reused: each successful run overwrites it, and a baud value that does not decode
    // fails the whole read.
    if (!run(baudRead(moduleAddress), &data) || !decodeBaud(data, &params.baudRate))
        return false;
    pause(Timing::M310RegReadPause);
    if (!run(ipRead(moduleAddress), &data))
        return false;
    params.ip = decodeIpv4(data);
    pause(Timing::M310RegReadPause);
    if (!run(maskRead(moduleAddress), &data))
        return false;
    params.mask = decodeIpv4(data);
    pause(Timing::M310RegReadPause);
    if (!run(portRead(moduleAddress), &data))
        return false;
    params.port = decodePort(data);
    pause(Timing::M310RegReadPause);
    return true;
}

bool CollectionM310_1::writeHardwareParams(const HardwareParams &params, QString &message)
{
    message = QCoreApplication::translate("CollectionM310_1", "设置失败，请检查设备连接。");
    // Every value is checked before the first write, so a value the module
    // cannot take never leaves it half set up.
    Exchange steps[5];
    QString problem;
    // The || chain stops at the first refused value, leaving its reason in problem.
    if (!addressWrite(moduleAddress, params.address, steps[0], problem)
        || !baudWrite(moduleAddress, params.baudRate, steps[1], problem)
        || !ipWrite(moduleAddress, params.ip, steps[2], problem)
        || !maskWrite(moduleAddress, params.mask, steps[3], problem)
        || !portWrite(moduleAddress, params.port, steps[4], problem)) {
        qWarning().noquote() << QStringLiteral("设备参数未发送：") + problem;
        return false;
    }
    // The pause comes only between writes, four for five writes; a failure leaves earlier writes
    // in place.
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            pause(Timing::M310RegWritePause);
        if (!run(steps[i]))
            return false;
    }
    message = QCoreApplication::translate("CollectionM310_1", "设置成功，重启后生效。");
    return true;
}
