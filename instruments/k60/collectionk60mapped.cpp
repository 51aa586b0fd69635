/*
 * Drives the K60-family modules that have a register map of their own. Each subclass only binds
 * one fixed K60::MappedModel to K60MappedCollection. Configuration, value reads and coefficient
 * transfers call the free K60 functions with m_model, then send through K60Link. A configuration
 * is planned completely before any step goes out, and the table is kept before the first write.
 */
#include "instruments/k60/collectionk60mapped.h"

#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"
#include "store/delay.h"
#include "store/utilities.h"

#include <QDebug>

K60MappedCollection::K60MappedCollection(const ModelDescription &description, const K60::MappedModel &model)
    : K60Link(description)
    , m_model(model)
{
}

// Each model class only passes its own model constant. The sequencing is shared.
CollectionK60_32_V1::CollectionK60_32_V1(const ModelDescription &model)
    : K60MappedCollection(model, K60::K60Ch32Model)
{
}

CollectionK60_RTD::CollectionK60_RTD(const ModelDescription &model)
    : K60MappedCollection(model, K60::K60RtdModel)
{
}

CollectionK60_36_NTC_V1::CollectionK60_36_NTC_V1(const ModelDescription &model)
    : K60MappedCollection(model, K60::K60Ch36NtcModel)
{
}

CollectionK60_36_RTD_V1::CollectionK60_36_RTD_V1(const ModelDescription &model)
    : K60MappedCollection(model, K60::K60Ch36RtdModel)
{
}

CollectionK70_NTC::CollectionK70_NTC(const ModelDescription &model)
    : K60MappedCollection(model, K60::K70NtcModel)
{
}

CollectionK70_RTD::CollectionK70_RTD(const ModelDescription &model)
    : K60MappedCollection(model, K60::K70RtdModel)
{
}

// --- configuration ---------------------------------------------------------------------------

bool K60MappedCollection::configureChannels(QString rate, QList<ChannelRecord> channels)
{
    QList<K60::ConfigStep> steps;
    QString problem;
    // The whole plan is built first, so a refused table sends nothing.
    if (!K60::configurationSteps(m_model, rate, channels, steps, problem)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + problem;
        return false;
    }
    // Kept before sending, so it remains even when a later step fails.
    keepTable(channels);

    for (const K60::ConfigStep &step : steps) {
        // A step with table bytes is read, modified and written back. Any other step writes its
        // data directly, the first failure ends the run, and flagged steps wait
        // K60CoefficientPause.
        if (!(step.tableBytes > 0 ? editTable(step) : writeRegisters(quint16(step.first), step.data)))
            return false;
        if (step.pauseAfter)
            delayMs(quint32(Timing::ms(Timing::K60CoefficientPause)));
    }
    return true;
}

// A two-bit table: read (3 tries, K60ReadRetryPause apart), the pairs of the
// configured channels set, written back. Nothing is written when the read fails.
bool K60MappedCollection::editTable(const K60::ConfigStep &step)
{
    QByteArray table;
    // Two bytes per register, so tableBytes / 2 registers are read, in 3 tries.
    if (!readRegisters(quint16(step.first), step.tableBytes / 2, table, 3, Timing::ms(Timing::K60ReadRetryPause)))
        return false;
    K60::setPairs(table, step.pairs);
    return writeRegisters(quint16(step.first), table);
}

// --- values ---------------------------------------------------------------------------------

// The block's values for channels 101 .. 100 + span.
bool K60MappedCollection::readValues(bool temperatures, QList<double> &values)
{
    values.clear();
    // The flag selects the model's temperature block or its resistance block.
    const K60::ValueBlock &block = temperatures ? m_model.temperatures : m_model.resistances;
    const int count = K60::blockRegisters(block, channelSpan());
    QByteArray data;
    // A binary block comes in one readBlock request. Any other block is read as registers, in 3
    // tries K60ReadRetryPause apart.
    const bool read = block.binary
                          ? readBlock(quint16(block.first), count, data)
                          : readRegisters(quint16(block.first), count, data, 3, Timing::ms(Timing::K60ReadRetryPause));
    if (!read) {
        logReadFailure(temperatures);
        return false;
    }
    values = K60::blockValues(block, data, channelSpan());
    return true;
}

// --- coefficients -----------------------------------------------------------------------------

bool K60MappedCollection::writeCoefficients(ChannelRecord channel)
{
    K60::MappedCoefficients block;
    QByteArray data;
    QString problem;
    // The block for the channel is chosen first, then the channel's coefficients are encoded into
    // it. Either stage failing logs its problem and sends nothing.
    if (!K60::coefficientBlock(m_model, channel, block, problem)
        || !K60::coefficientData(block, channel, data, problem)) {
        qWarning().noquote() << QStringLiteral("系数未写入：") + problem;
        return false;
    }
    return writeRegisters(quint16(block.first), data);
}

bool K60MappedCollection::readCoefficients(ChannelRecord &channel)
{
    K60::MappedCoefficients block;
    QString problem;
    // A refusal is always logged here, even when the problem text is empty.
    if (!K60::coefficientBlock(m_model, channel, block, problem)) {
        qWarning().noquote() << QStringLiteral("系数未读取：") + problem;
        return false;
    }
    QByteArray data;
    // A single read of block.count registers, with no retry arguments.
    if (!readRegisters(quint16(block.first), block.count, data))
        return false;
    // Applied only after a successful read, so a failed read leaves the record as it was.
    K60::applyCoefficients(block, data, channel);
    return true;
}
