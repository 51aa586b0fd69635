#include "collectionm580.h"

#include "instruments/factory.h"
#include "instruments/m320/m320timing.h"
#include "instruments/valuetext.h"
#include "store/delay.h"

#include <QDebug>

using namespace M580;

namespace {

void pause(Timing::Key key)
{
    delayMs(quint32(Timing::ms(key)));
}

constexpr int kWriteTries = 3;
constexpr int kBlockTries = 3;

} // namespace

CollectionM580::CollectionM580()
    : CollectionM580(builtInModel(QStringLiteral("M580")))
{
}

CollectionM580::CollectionM580(const ModelDescription &model)
    : DeviceInfoCollection(model, RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::RegisterReplyWait,
                                               Timing::CommOpenStateWait})
{
}

// --- configuration --------------------------------------------------------------------

bool CollectionM580::configureChannels(QString, QList<ChannelRecord> channels)
{
    Configuration plan;
    QString problem;
    if (!configuration(channels, plan, problem)) {
        qDebug().noquote() << QStringLiteral("通道配置无法写入：") + problem;
        return false;
    }
    channelTable = channels;
    m_spanCount = plan.spanCount;
    m_celsius = plan.celsius;
    m_otherUnits = plan.otherUnits;
    for (const Write &write : plan.coefficients) {
        if (!writeRegisters(write.firstRegister, write.data, kWriteTries))
            return false;
        pause(Timing::M580CoefficientPause);
    }
    return writeRegisters(plan.mask.firstRegister, plan.mask.data, kWriteTries);
}

// --- readings ----------------------------------------------------------------------------

bool CollectionM580::readBlock(Block block, int count, QVector<double> &values)
{
    for (int attempt = 0; attempt < kBlockTries; ++attempt) {
        QByteArray data;
        if (readRegisters(blockRegister(block, 0), RegistersPerValue * count, data)) {
            values = blockValues(data);
            return true;
        }
        if (!isOpen()) {
            qDebug().noquote() << (block == Block::Temperatures ? QStringLiteral("写入读取温度失败！")
                                                                 : QStringLiteral("写入读取阻值失败！"));
            return false;
        }
        pause(Timing::M580BlockRetryPause);
    }
    return false;
}

bool CollectionM580::readChannelData(QStringList &values)
{
    if (!haveAddress())
        return false;
    values.clear();
    QVector<double> temperatures, resistances;
    if (m_celsius) {
        if (!readBlock(Block::Temperatures, m_spanCount, temperatures))
            return false;
        if (m_otherUnits)
            pause(Timing::M580BlockPause);
    }
    if (m_otherUnits && !readBlock(Block::Resistances, m_spanCount, resistances))
        return false;
    for (const ChannelRecord &ch : qAsConst(channelTable)) {
        const bool celsius = ch.unit == units().first();
        const QVector<double> &block = celsius ? temperatures : resistances;
        const int index = channelIndex(ch.channelNo);
        if (index < 0 || index >= block.size())
            return false;
        values << ValueText::reading(block.at(index), ch.unit);
    }
    return true;
}

// --- coefficients ---------------------------------------------------------------------------

bool CollectionM580::writeCoefficients(ChannelRecord channel)
{
    Write write;
    QString problem;
    if (!coefficientWrite(channel, write, problem)) {
        qDebug().noquote() << QStringLiteral("系数无法写入：") + problem;
        return false;
    }
    if (write.data.isEmpty())
        return true;
    return writeRegisters(write.firstRegister, write.data, kWriteTries);
}

bool CollectionM580::readCoefficients(ChannelRecord &channel)
{
    const CoefficientSet set = coefficientSet(channel.function);
    if (set != CoefficientSet::None) {
        const quint16 first = set == CoefficientSet::Reference
                                  ? Reg::ReferenceCoefficients
                                  : channelCoefficientRegister(channelIndex(channel.channelNo));
        const int count = RegistersPerValue
                          * (set == CoefficientSet::Reference ? ReferenceCoefficientCount : ChannelCoefficientCount);
        QByteArray data;
        if (first == 0 || !readRegisters(first, count, data))
            return false;
        if (!applyCoefficients(channel, set, blockValues(data))) {
            qDebug().noquote() << QStringLiteral("读回的系数不是有限数：") + QString::fromLatin1(data.toHex());
            return false;
        }
    }
    channel.gain = 1.0f;
    channel.offset = 0.0f;
    return true;
}
