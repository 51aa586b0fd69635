#include "instruments/k60/collectionk60.h"

#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"
#include "store/delay.h"

#include <QDebug>

namespace {

const QString kCelsius = QStringLiteral("℃");

} // namespace

CollectionK60::CollectionK60()
    : CollectionK60(K60::K60Module)
{
}

CollectionK60::CollectionK60(const K60::ModuleModel &model)
    : m_model(model)
{
    options.rates = K60::rates();
    options.commTypes = K60::commTypes(model);
    options.compensations = K60::compensations();
    options.units = K60::units();
    options.wirings = K60::wirings();
    options.channelTypes = QStringList{model.channelType};
    options.channelFunctions = model.functions;
    options.channelNumbers = K60::channelNumberList(model, 0);
    options.maxChannels = model.channels;
    options.hardwareMask = K60::hardwareMask(model);
}

CollectionQV27N::CollectionQV27N()
    : CollectionK60(K60::QV27NModule)
{
}

CollectionQV27R::CollectionQV27R()
    : CollectionK60(K60::QV27RModule)
{
}

// --- option lists and validation ---------------------------------------------------------

QList<bool> CollectionK60::coefficientMask(QString channelFunction)
{
    return K60::coefficientMask(m_model, channelFunction);
}

QStringList CollectionK60::channelNumberList(int count)
{
    return K60::channelNumberList(m_model, count);
}

bool CollectionK60::validateChannels(QList<ChannelRecord> channels, QString &error)
{
    return K60::validateChannels(m_model, channels, error);
}

double CollectionK60::minScanInterval(QString, QList<ChannelRecord>)
{
    return 0.1;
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
