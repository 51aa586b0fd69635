/*
 * Drives the K90 meter. A configuration keeps the table's first row, whose unit later picks the
 * register that readChannelData reads. Coefficient blocks are built by the K90 helpers and written
 * with three tries. They are read back as the M580 coefficient set of the channel's function. The
 * default constructor uses the built-in "K90" model description.
 */
#include "instruments/k60/collectionk90.h"

#include "instruments/factory.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k90protocol.h"
#include "instruments/valuetext.h"

#include <QDebug>

namespace {

// Tries for each reading exchange.
constexpr int kValueTries = 3;
// Tries for each coefficient register write.
constexpr int kWriteTries = 3;

} // namespace

CollectionK90::CollectionK90()
    : CollectionK90(builtInModel(QStringLiteral("K90")))
{
}

CollectionK90::CollectionK90(const ModelDescription &model)
    : DeviceInfoCollection(model,
                           RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::RegisterReplyWait,
                                        Timing::CommOpenStateWait},
                           DeviceInfo::RegisterTable{}, DeviceInfo::HexCase::Lower)
{
}

// --- configuration and coefficients ---------------------------------------------------------

bool CollectionK90::configureChannels(QString, QList<ChannelRecord> channels)
{
    // An empty table fails and leaves the kept row as it was.
    if (channels.isEmpty())
        return false;
    QByteArray data;
    QString problem;
    // A refused row leaves m_channel unchanged, so readings keep using the previous row's unit.
    if (!K90::configurationWrite(channels.first(), data, problem)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    // The row is kept before the write, so a failed coefficient write still switches the unit that
    // readings use.
    m_channel = channels.first();
    // Empty data means the row has no coefficients: the configuration succeeds with nothing sent.
    if (data.isEmpty())
        return true;
    if (!writeRegisters(K90::Reg::Coefficients, data, kWriteTries)) {
        qWarning().noquote() << QStringLiteral("系数写入失败：") + m_channel.channelNo;
        return false;
    }
    return true;
}

bool CollectionK90::writeCoefficients(ChannelRecord channel)
{
    QByteArray data;
    QString problem;
    if (!K90::coefficientWrite(channel, data, problem)) {
        qWarning().noquote() << QStringLiteral("系数未写入：") + problem;
        return false;
    }
    // A channel whose function has no coefficients succeeds without any exchange.
    return data.isEmpty() || writeRegisters(K90::Reg::Coefficients, data, kWriteTries);
}

bool CollectionK90::readCoefficients(ChannelRecord &channel)
{
    const M580::CoefficientSet set = M580::coefficientSet(channel.function);
    ChannelRecord out = channel;
    // A function with no coefficient set reads nothing but still gets gain 1 and offset 0.
    if (set != M580::CoefficientSet::None) {
        QByteArray data;
        // The set decides how many registers are read; the values are applied to a copy, so a
        // failed read or apply leaves the caller's record untouched.
        if (!readRegisters(K90::Reg::Coefficients, K90::coefficientRegisters(set), data)
            || !M580::applyCoefficients(out, set, M580::blockValues(data)))
            return false;
    }
    out.gain = 1.0f;
    out.offset = 0.0f;
    channel = out;
    return true;
}

// --- reading -----------------------------------------------------------------------------------

bool CollectionK90::readChannelData(QStringList &values)
{
    if (!haveAddress())
        return false;
    // Before any configuration this is the unit of a default-constructed record.
    const quint16 reg = K90::valueRegister(m_channel.unit);
    QByteArray reply;
    if (!transact(moduleAddress + DeviceInfo::readRequest(reg, K90::ValueRegisters),
                  ReplyShape::read(2 * K90::ValueRegisters), reply, kValueTries))
        return false;
    values.clear();
    // The double starts at byte 3 of the reply, after the address, function code and byte count.
    values << ValueText::reading(K60::doubleAt(reply, 3), m_channel.unit);
    return true;
}

