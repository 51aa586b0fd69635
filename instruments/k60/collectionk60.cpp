#include "instruments/k60/collectionk60.h"

#include "instruments/factory.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"
#include "store/delay.h"

#include <QDebug>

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
    keepTable(channels);

    for (const K60::Write &write : writes) {
        if (!writeRegisters(quint16(write.first), write.data))
            return false;
        if (write.pauseAfter)
            delayMs(quint32(Timing::ms(Timing::K60CoefficientPause)));
    }
    return true;
}

// --- values ---------------------------------------------------------------------------------

// One double per channel for channels 101 .. 100 + span; 3 tries, 300 ms apart.
bool CollectionK60::readValues(bool temperatures, QList<double> &values)
{
    values.clear();
    QByteArray data;
    const int span = channelSpan();
    const int firstRegister = temperatures ? K60::TemperatureRegister : K60::ResistanceRegister;
    if (!readRegisters(quint16(firstRegister), K60::ValueRegisters * span, data, 3,
                       Timing::ms(Timing::K60ReadRetryPause))) {
        logReadFailure(temperatures);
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
