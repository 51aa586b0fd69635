#include "instruments/k60/collectionk60.h"

#include "instruments/factory.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"
#include "store/delay.h"

#include <QDebug>

namespace {

const QString kCelsius = QStringLiteral("℃");

} // namespace

CollectionK60::CollectionK60()
    : CollectionK60(builtInModel(QStringLiteral("K60")))
{
}

CollectionK60::CollectionK60(const ModelDescription &description)
    : CollectionK60(description, K60::K60Module)
{
}

CollectionK60::CollectionK60(const ModelDescription &description, const K60::ModuleModel &model)
    : K60Link(description)
    , m_model(model)
{
}

CollectionQV27N::CollectionQV27N(const ModelDescription &model)
    : CollectionK60(model, K60::QV27NModule)
{
}

CollectionQV27R::CollectionQV27R(const ModelDescription &model)
    : CollectionK60(model, K60::QV27RModule)
{
}

// --- configuration ---------------------------------------------------------------------------

bool CollectionK60::configureChannels(QString, QList<ChannelRecord> channels)
{
    QList<K60::Write> writes;
    QString problem;
    if (!K60::configurationWrites(m_model, channels, writes, problem)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    channelTable = channels;
    m_channelSpan = channels.last().channelNo.toInt() - 100;
    m_hasCelsiusChannels = m_hasOtherUnitChannels = false;
    for (const ChannelRecord &ch : channels)
        (ch.unit == kCelsius ? m_hasCelsiusChannels : m_hasOtherUnitChannels) = true;

    for (const K60::Write &write : writes) {
        if (!writeRegisters(quint16(write.first), write.data))
            return false;
        if (write.pauseAfter)
            delayMs(quint32(Timing::ms(Timing::K60CoefficientPause)));
    }
    return true;
}

// --- values ---------------------------------------------------------------------------------

bool CollectionK60::readChannelData(QStringList &values)
{
    if (!haveAddress())
        return false;
    values.clear();
    QList<double> temperatures, resistances;
    if (m_hasCelsiusChannels) {
        if (!readValues(K60::TemperatureRegister, m_channelSpan, temperatures))
            return false;
        delayMs(quint32(Timing::ms(Timing::K60BlockGap)));
    }
    if (m_hasOtherUnitChannels && !readValues(K60::ResistanceRegister, m_channelSpan, resistances))
        return false;
    return K60::channelValues(channelTable, temperatures, resistances, values);
}

bool CollectionK60::fetchChannelData(QStringList &values)
{
    return readChannelData(values);
}

// One double per channel for channels 101 .. 100 + span; 3 tries, 300 ms apart.
bool CollectionK60::readValues(int firstRegister, int span, QList<double> &values)
{
    values.clear();
    QByteArray data;
    const int count = K60::ValueRegisters * span;
    if (!readRegisters(quint16(firstRegister), count, data, 3, Timing::ms(Timing::K60ReadRetryPause))) {
        qDebug().noquote() << (firstRegister == K60::TemperatureRegister ? QStringLiteral("读取温度失败！")
                                                                          : QStringLiteral("读取阻值失败！"));
        return false;
    }
    for (int j = 0; j < span; ++j)
        values << K60::doubleAt(data, 8 * j);
    return true;
}

// --- coefficients -----------------------------------------------------------------------------

bool CollectionK60::writeCoefficients(ChannelRecord channel)
{
    K60::Write write;
    QString problem;
    if (!K60::coefficientWrite(m_model, channel, write, problem)) {
        qWarning().noquote() << QStringLiteral("系数未写入：") + problem;
        return false;
    }
    return writeRegisters(quint16(write.first), write.data);
}

bool CollectionK60::readCoefficients(ChannelRecord &channel)
{
    const int index = K60::channelIndex(m_model, channel.channelNo);
    if (index < 0)
        return false;
    const K60::CoefficientBlock block = K60::coefficientBlock(m_model, index, channel.function);
    QByteArray data;
    if (!readRegisters(quint16(block.first), block.count, data))
        return false;
    K60::applyCoefficients(m_model, data, channel);
    return true;
}
