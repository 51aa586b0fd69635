#include "instruments/k60/collectionk60tc.h"

#include "instruments/factory.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"
#include "instruments/valuetext.h"
#include "store/delay.h"

#include <QDebug>

namespace {

constexpr int kTypeTries = 4;
constexpr int kMaskTries = 3;
// The reply to the type write: address, function 06, register and value.
constexpr int kTypeReplyBytes = 6;

} // namespace

CollectionK60_TC::CollectionK60_TC()
    : CollectionK60_TC(builtInModel(QStringLiteral("K60-TC")))
{
}

CollectionK60_TC::CollectionK60_TC(const ModelDescription &model)
    : DeviceInfoCollection(model,
                           RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::K60TcReplyWait,
                                        Timing::CommOpenStateWait},
                           K60TC::settingsRegisters(), DeviceInfo::HexCase::Upper)
{
}

bool CollectionK60_TC::readReply(QString &reply)
{
    // The module frames every reply with a CRC, over TCP as well.
    if (!DeviceInfoCollection::readReply(reply))
        return false;
    reply = reply.left(reply.size() - 4).toUpper();
    return true;
}

bool CollectionK60_TC::writeCoefficients(ChannelRecord)
{
    return true; // the module keeps no coefficients
}

bool CollectionK60_TC::readCoefficients(ChannelRecord &)
{
    return true;
}

// --- configuration -----------------------------------------------------------------------------

bool CollectionK60_TC::configureChannels(QString, QList<ChannelRecord> channels)
{
    K60TC::Blocks blocks;
    QString problem;
    if (!K60TC::plan(channels, blocks, problem)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    m_blocks = blocks;
    channelTable = channels;
    // The first row's thermocouple type stands for every channel.
    const ChannelRecord &first = channels.first();
    if (!first.isEmptyRow() && !writeTcType(first.function))
        return false;
    if (!writeChannelMask())
        return false;
    delayMs(quint32(Timing::ms(Timing::K60TcConfigureSettle)));
    return true;
}

bool CollectionK60_TC::writeTcType(const QString &letter)
{
    QString code;
    if (!haveAddress())
        return false;
    if (!K60TC::typeCode(letter, code)) {
        qWarning().noquote() << QStringLiteral("热电偶类型无效：") + letter;
        return false;
    }
    QByteArray reply;
    return transact(moduleAddress + QStringLiteral("06") + RegisterFrame::hex16(K60TC::Reg::TcType) + code,
                    ReplyShape::exact(kTypeReplyBytes), reply, kTypeTries);
}

bool CollectionK60_TC::writeChannelMask()
{
    return writeRegisters(K60TC::Reg::ChannelMask, m_blocks.mask, kMaskTries);
}

// --- values -----------------------------------------------------------------------------------

bool CollectionK60_TC::readBlock(quint16 firstRegister, QList<double> &values)
{
    QByteArray data;
    if (!readRegisters(firstRegister, m_blocks.registers(), data)) {
        qDebug().noquote() << (firstRegister == K60TC::Reg::Temperatures ? QStringLiteral("读取温度失败！")
                                                                          : QStringLiteral("读取电压失败！"));
        return false;
    }
    values = K60TC::blockValues(data);
    return true;
}

bool CollectionK60_TC::readChannelData(QStringList &values)
{
    if (!haveAddress())
        return false;
    values.clear();
    QList<double> temperatures, millivolts;
    if (m_blocks.temperatures && !readBlock(K60TC::Reg::Temperatures, temperatures))
        return false;
    if (m_blocks.millivolts && !readBlock(K60TC::Reg::Millivolts, millivolts))
        return false;
    for (int i = 0; i < m_blocks.indexes.size(); ++i) {
        const QList<double> &block = m_blocks.celsius.at(i) ? temperatures : millivolts;
        const int index = m_blocks.indexes.at(i);
        if (index >= block.size())
            return false;
        values << ValueText::reading(block.at(index));
    }
    return true;
}

