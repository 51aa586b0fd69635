/*
 * Fills the table that ProtocolCollection runs for the M580 scanner. `plan` turns a channel table
 * into coefficient and mask writes plus the register blocks a reading takes. setWrite, setBlock
 * and applySet write, locate and apply one channel's coefficient set.
 */
#include "collectionm580.h"

#include "instruments/m320/m320timing.h"

#include <QDebug>

using namespace M580;

namespace {

constexpr int kWriteTries = 3;

// --- the scanner's row of the protocol table ---------------------------------------------

bool plan(const QList<ChannelRecord> &channels, Protocol::Plan &plan, QString &problem)
{
    Configuration configured;
    if (!configuration(channels, configured, problem))
        return false;
    plan = Protocol::Plan();
    for (const Write &write : qAsConst(configured.coefficients))
        plan.writes << Protocol::Write{write.firstRegister, write.data, kWriteTries, false, true};
    // The mask goes last, after every coefficient write.
    plan.writes << Protocol::Write{configured.mask.firstRegister, configured.mask.data, kWriteTries};

    // Both blocks cover the same span: spanCount values of RegistersPerValue registers each.
    const int registers = RegistersPerValue * configured.spanCount;
    // -1 means a block that is not read. A "℃" row points at the temperature block, and a row of
    // any other unit points at the resistance block.
    int temperatures = -1, resistances = -1;
    if (configured.celsius) {
        temperatures = plan.reading.blocks.size();
        plan.reading.blocks << Protocol::Block{blockRegister(Block::Temperatures, 0), registers, "写入读取温度失败！"};
    }
    if (configured.otherUnits) {
        resistances = plan.reading.blocks.size();
        plan.reading.blocks << Protocol::Block{blockRegister(Block::Resistances, 0), registers, "写入读取阻值失败！"};
    }
    for (const ChannelRecord &ch : channels) {
        const bool celsius = ch.unit == units().first();
        plan.reading.values << Protocol::Value{celsius ? temperatures : resistances, channelIndex(ch.channelNo), ch.unit};
    }
    return true;
}

Protocol::Reading unconfigured()
{
    // Until a table is configured, a reading has no blocks and no values.
    return {};
}

QList<double> doubles(const QByteArray &data)
{
    return blockValues(data).toList();
}

bool setWrite(const ChannelRecord &channel, Protocol::Write &write, QString &problem)
{
    Write set;
    if (!coefficientWrite(channel, set, problem))
        return false;
    write = Protocol::Write{set.firstRegister, set.data, kWriteTries};
    return true;
}

// Returns 0 for a function with no coefficients and -1 for a channel with no coefficient register.
// Otherwise it returns the register count, with `first` set: the reference set has its own fixed
// registers, and channel sets depend on the channel.
int setBlock(const ChannelRecord &channel, quint16 &first)
{
    const CoefficientSet set = coefficientSet(channel.function);
    if (set == CoefficientSet::None)
        return 0;
    first = set == CoefficientSet::Reference ? Reg::ReferenceCoefficients
                                             : channelCoefficientRegister(channelIndex(channel.channelNo));
    if (first == 0)
        return -1;
    return RegistersPerValue * (set == CoefficientSet::Reference ? ReferenceCoefficientCount : ChannelCoefficientCount);
}

bool applySet(ChannelRecord &channel, const QByteArray &data)
{
    return applyCoefficients(channel, coefficientSet(channel.function), blockValues(data));
}

const Protocol::Table kScanner{
    plan, unconfigured, doubles,
    false,                                        // a failed reading empties the list
    3, Timing::M580BlockRetryPause,               // three attempts per block
    Timing::M580BlockPause,                       // between the two blocks
    Timing::M580CoefficientPause,                 // after each coefficient write
    std::nullopt,                                 // no settling
    setWrite, setBlock, applySet,
    QtDebugMsg, "通道配置无法写入：", "系数无法写入：",
};

} // namespace

CollectionM580::CollectionM580(const ModelDescription &model)
    : ProtocolCollection(model, kScanner)
{
}

