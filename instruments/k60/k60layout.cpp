/*
 * Turns a model row into what the one K60 driver sends and reads. ModuleLayout adapts the
 * k60models.h helpers: it copies their writes into configuration steps, uses two fixed value
 * blocks and locates coefficients by channel index. MappedLayout takes its value blocks straight
 * from its row and plans everything else with the k60mapmodels.h helpers. Each coefficient
 * operation works out the channel's block again from the record it is given.
 */
#include "instruments/k60/k60layout.h"

namespace K60 {

namespace {

// The 16- and 4-channel modules: one double (4 registers) per channel from
// channel 101 on, a register read (3 tries, K60ReadRetryPause apart).
const ValueBlock kModuleTemperatures{TemperatureRegister, 0, ValueRegisters, 0, 8, false, false};
// Same fields as the temperature block; only the first register differs.
const ValueBlock kModuleResistances{ResistanceRegister, 0, ValueRegisters, 0, 8, false, false};

} // namespace

// --- the 16- and 4-channel modules -------------------------------------------------------

bool ModuleLayout::configuration(const QString &, const QList<ChannelRecord> &channels, QList<ConfigStep> &steps,
                                 QString &problem) const
{
    // Cleared first, so a failed plan returns no steps at all.
    steps.clear();
    QList<Write> writes;
    if (!configurationWrites(model, channels, writes, problem))
        return false;
    // Each write becomes one step with its first register, data and pause, in the order the writes
    // were planned.
    for (const Write &write : writes) {
        ConfigStep step;
        step.first = write.first;
        step.data = write.data;
        step.pauseAfter = write.pauseAfter;
        steps << step;
    }
    return true;
}

const ValueBlock &ModuleLayout::values(bool temperatures) const
{
    return temperatures ? kModuleTemperatures : kModuleResistances;
}

bool ModuleLayout::coefficientWrite(const ChannelRecord &channel, int &first, QByteArray &data,
                                    QString &problem) const
{
    Write write;
    if (!K60::coefficientWrite(model, channel, write, problem))
        return false;
    first = write.first;
    data = write.data;
    return true;
}

bool ModuleLayout::coefficientRead(const ChannelRecord &channel, int &first, int &count, QString &problem) const
{
    problem.clear(); // a channel outside the module: no read, nothing to log
    const int index = channelIndex(model, channel.channelNo);
    // On this failure first and count stay as the caller passed them.
    if (index < 0)
        return false;
    const CoefficientBlock block = coefficientBlock(model, index, channel.function);
    first = block.first;
    count = block.count;
    return true;
}

void ModuleLayout::applyCoefficients(const QByteArray &data, ChannelRecord &channel) const
{
    K60::applyCoefficients(model, data, channel);
}

// --- the modules with a register map of their own ---------------------------------------

bool MappedLayout::configuration(const QString &rate, const QList<ChannelRecord> &channels,
                                 QList<ConfigStep> &steps, QString &problem) const
{
    // The rate matters only here: configurationSteps turns it into the model's speed code.
    return configurationSteps(model, rate, channels, steps, problem);
}

const ValueBlock &MappedLayout::values(bool temperatures) const
{
    // Each mapped model has its own value blocks in its row, unlike the fixed blocks above.
    return temperatures ? model.temperatures : model.resistances;
}

bool MappedLayout::coefficientWrite(const ChannelRecord &channel, int &first, QByteArray &data,
                                    QString &problem) const
{
    MappedCoefficients block;
    // The block is located first and then filled; first is set only when both steps succeed.
    if (!coefficientBlock(model, channel, block, problem) || !coefficientData(block, channel, data, problem))
        return false;
    first = block.first;
    return true;
}

bool MappedLayout::coefficientRead(const ChannelRecord &channel, int &first, int &count, QString &problem) const
{
    MappedCoefficients block;
    if (!coefficientBlock(model, channel, block, problem))
        return false;
    first = block.first;
    count = block.count;
    return true;
}

void MappedLayout::applyCoefficients(const QByteArray &data, ChannelRecord &channel) const
{
    MappedCoefficients block;
    QString problem;
    // The block is found again from the record; if it cannot be found, the record is left
    // unchanged and nothing is logged.
    if (coefficientBlock(model, channel, block, problem))
        K60::applyCoefficients(block, data, channel);
}

} // namespace K60
