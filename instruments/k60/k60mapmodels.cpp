#include "instruments/k60/k60mapmodels.h"

#include "instruments/k60/k60models.h"
#include "instruments/k60/k60registers.h"
#include "instruments/valuetext.h"
#include "store/decimaltext.h"
#include "store/vocabulary.h"

#include <cmath>

namespace K60 {

namespace {

const QString kRT = QStringLiteral("R(T)");
const QString kTR = QStringLiteral("T(R)");
const QString kOther = QStringLiteral("Other");
const QString kITS90 = QStringLiteral("ITS90");
const QString kPT = QStringLiteral("PT");
const QString kCVD = QStringLiteral("CVD");
const QString kCelsius = QStringLiteral("℃");
const QString kOhm = QStringLiteral("Ω");

// The nine coefficient flags: A, B, C, D, R0, A4, B4, M, B.
const QList<bool> kAB{true, true, false, false, false, false, false, false, false};
const QList<bool> kABCD{true, true, true, true, false, false, false, false, false};
const QList<bool> kABCR0{true, true, true, false, true, false, false, false, false};
const QList<bool> kABCR0A4B4{true, true, true, false, true, true, true, false, false};
const QList<bool> kNone{false, false, false, false, false, false, false, false, false};

// The coefficient masks of the platinum-resistance models.
const QList<QPair<QStringList, QList<bool>>> kPlatinumMasks{{{kPT, kCVD}, kABCR0}, {{kITS90}, kABCR0A4B4}};

// Validation messages, one set per translation context (kept as the texts are
// translated there).
const ValidationTexts kCh32Texts{
    "CollectionK60_32_V1",
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", "通道未设置！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", ":通道号错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", ":类型错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", ":功能错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", ":接线线制错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", ":单位错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", "通道号需要递增！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", "通道类型不许超过1个！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", "通道功能不许超过1个！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", "接线方式不许超过1个！"),
    QT_TRANSLATE_NOOP("CollectionK60_32_V1", "通道单位不许超过2个！"),
};
const ValidationTexts kRtdTexts{
    "CollectionK60_RTD",
    QT_TRANSLATE_NOOP("CollectionK60_RTD", "通道未设置！"),
    QT_TRANSLATE_NOOP("CollectionK60_RTD", ":通道号错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_RTD", ":类型错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_RTD", ":功能错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_RTD", ":接线线制错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_RTD", ":单位错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_RTD", "通道号需要递增！"),
    QT_TRANSLATE_NOOP("CollectionK60_RTD", "通道类型不许超过1个！"),
    nullptr,
    nullptr,
    QT_TRANSLATE_NOOP("CollectionK60_RTD", "通道单位不许超过2个！"),
};
const ValidationTexts kCh36Texts{
    "CollectionK60_36_V1",
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", "通道未设置！"),
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", ":通道号错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", ":类型错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", ":功能错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", ":接线线制错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", ":单位错误！"),
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", "通道号需要递增！"),
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", "通道类型不许超过1个！"),
    nullptr,
    nullptr,
    QT_TRANSLATE_NOOP("CollectionK60_36_V1", "通道单位不许超过2个！"),
};
const ValidationTexts kK70Texts{
    "CollectionK70",
    QT_TRANSLATE_NOOP("CollectionK70", "通道未设置！"),
    QT_TRANSLATE_NOOP("CollectionK70", ":通道号错误！"),
    QT_TRANSLATE_NOOP("CollectionK70", ":类型错误！"),
    QT_TRANSLATE_NOOP("CollectionK70", ":功能错误！"),
    QT_TRANSLATE_NOOP("CollectionK70", ":接线线制错误！"),
    QT_TRANSLATE_NOOP("CollectionK70", ":单位错误！"),
    QT_TRANSLATE_NOOP("CollectionK70", "通道号需要递增！"),
    QT_TRANSLATE_NOOP("CollectionK70", "通道类型不许超过1个！"),
    nullptr,
    nullptr,
    QT_TRANSLATE_NOOP("CollectionK70", "通道单位不许超过2个！"),
};

// Curve codes (high bit, low bit) of the platinum-resistance models.
const QList<QPair<QString, int>> kPlatinumCurves{{kPT, 0b00}, {kCVD, 0b01}}; // any other ("ITS90"): 10

// Value blocks of doubles, one per channel (4 registers each).
constexpr ValueBlock doubleBlock(int first)
{
    return ValueBlock{first, 0, 4, 0, 8, false, true};
}

int codeOf(const TwoBitTable &table, const QString &text)
{
    for (const auto &code : table.codes)
        if (code.first == text)
            return code.second;
    return table.otherCode;
}

// The speed code of a rate: 3 "快速", 2 "中速", 1 any other.
int speedCode(const QString &rate)
{
    if (rate == Word::fast())
        return 3;
    return rate == Word::medium() ? 2 : 1;
}

// Whether a configuration writes the row's coefficients.
bool hasCoefficients(const MappedModel &model, const ChannelRecord &ch)
{
    if (model.typesWithoutCoefficients.contains(ch.type))
        return false;
    for (QString ChannelRecord::*field : model.requiredCoefficients) {
        double value = 0;
        // A text that is no number means the channel has no coefficients to write.
        if (!DecimalText::parse(ch.*field, &value) || value == 0)
            return false;
    }
    return true;
}

// The block of a channel: the six doubles for a platinum-resistance channel,
// else four doubles or two floats by its function.
bool blockOf(const MappedModel &model, int index, const ChannelRecord &ch, bool platinum, MappedCoefficients &block,
             QString &problem)
{
    if (platinum)
        block = {model.sixDoubleRegister, 24, CoefficientLayout::SixDoubles};
    else if (model.fourDoubleFunctions.contains(ch.function))
        block = {model.fourDoubleRegister, 16, CoefficientLayout::FourDoubles};
    else
        block = {model.twoFloatRegister, 4, CoefficientLayout::TwoFloats};
    if (block.first == 0) {
        problem = QStringLiteral("通道%1的功能“%2”的系数在该模块上没有寄存器").arg(ch.channelNo, ch.function);
        return false;
    }
    // Thermistor blocks are 16 registers apart, platinum-resistance blocks 24.
    block.first += (platinum ? 24 : 16) * index;
    return true;
}

// The texts of a layout's registers, in register order, with their names.
struct Field {
    QString ChannelRecord::*text;
    const char *name;
};

QList<Field> fieldsOf(CoefficientLayout layout)
{
    switch (layout) {
    case CoefficientLayout::TwoFloats:
        return {{&ChannelRecord::a_c0, "A"}, {&ChannelRecord::b_c1, "B"}};
    case CoefficientLayout::FourDoubles:
        return {{&ChannelRecord::a_c0, "A"}, {&ChannelRecord::b_c1, "B"}, {&ChannelRecord::c_c2, "C"},
                {&ChannelRecord::d_c3, "D"}};
    case CoefficientLayout::SixDoubles:
        break;
    }
    return {{&ChannelRecord::r0_c4, "R0"}, {&ChannelRecord::a_c0, "A"},  {&ChannelRecord::b_c1, "B"},
            {&ChannelRecord::c_c2, "C"},   {&ChannelRecord::a4_c5, "A4"}, {&ChannelRecord::b4_c6, "B4"}};
}

ConfigStep writeStep(int first, const QByteArray &data)
{
    ConfigStep step;
    step.first = first;
    step.data = data;
    return step;
}

ConfigStep editStep(const TwoBitTable &table, const QMap<int, int> &pairs)
{
    ConfigStep step;
    step.first = table.first;
    step.tableBytes = table.bytes;
    step.pairs = pairs;
    return step;
}

} // namespace

// --- the models ------------------------------------------------------------------------------

// 32 thermistor channels, one characteristic ("R(T)") that is not written;
// two- or four-wire channels as a 32-bit mask at 0x000B. The temperature
// table (0x0019) holds 12 bytes per channel with the temperature as a float at
// byte 8; it is read together with the first `span` resistance floats behind
// it (0x00D9 + 2 i), 192 + 2 x span registers in one block. The resistances
// alone are a register read. Four doubles per channel at 0x0119 + 16 i; the
// two floats documented at 0x0129 + 16 i would overwrite channel i + 1's
// doubles, so the model has no two-float block (such a record is refused).
const MappedModel K60Ch32Model{
    kCh32Texts,
    32, Word::thermistor(), {kRT}, {Word::twoWire(), Word::fourWire()}, units(), rates(),
    {}, 0.1,                                       // minimum scan interval 0.1 s
    {{{kRT, kTR}, kABCD}}, kAB,                     // coefficient masks
    0,                                             // no speed register
    0x0003, 4,                                     // channel mask, 32 bits
    0x000B,                                        // four-wire mask
    {}, {},                                        // no wiring or curve table
    ValueBlock{0x0019, 192, 2, 8, 12, true, true}, // temperatures: floats at byte 8 + 12 j
    ValueBlock{0x00D9, 0, 2, 0, 4, true, false},   // resistances: floats, a register read
    true,                                          // 30 ms between the two blocks
    CoefficientChoice::ByFunction, {kRT, kTR}, 0x0119, 0, 0,
    {Word::empty(), Word::resistance()}, {&ChannelRecord::a_c0},
};

// 16 platinum-resistance channels, each with its own curve: an 8-byte curve
// table at 0x000B. Doubles per channel: temperatures at 0x0019 + 4 i,
// resistances at 0x0059 + 4 i, six coefficients at 0x0099 + 24 i.
const MappedModel K60RtdModel{
    kRtdTexts,
    16, Word::platinum(), {kITS90, kPT, kCVD}, {Word::fourWire()}, {kCelsius, kOhm}, rates(),
    {}, 1.0,                                       // minimum scan interval 1 s
    kPlatinumMasks, kNone,                         // coefficient masks
    0,                                             // no speed register
    0x0003, 4,                                     // channel mask, 32 bits
    0,                                             // no four-wire mask
    {},                                            // no wiring table
    {0x000B, 8, kPlatinumCurves, 0b10},            // curve table
    doubleBlock(0x0019), doubleBlock(0x0059), false,
    CoefficientChoice::Platinum, {}, 0, 0, 0x0099,
    {Word::empty()}, {&ChannelRecord::r0_c4},
};

// The 36-channel models: a speed register, a 64-bit channel mask at 0x000D,
// 16-byte wiring (0x0019) and curve (0x0021) tables, doubles per channel
// (temperatures at 0x0041 + 4 i, resistances at 0x00D1 + 4 i) and the
// coefficients from 0x0161 (16 registers per thermistor channel, 24 per
// platinum-resistance channel). The two differ in their sensor only.
const MappedModel K60Ch36NtcModel{
    kCh36Texts,
    36, Word::thermistor(), {kRT, kOther}, {Word::fourWire(), Word::threeWire(), Word::twoWire()}, {kCelsius, kOhm},
    {Word::slow(), Word::medium(), Word::fast()},
    {{Word::fast(), 0.34}, {Word::medium(), 0.5}}, 1.0,
    {{{kRT}, kABCD}, {{kOther}, kAB}}, kNone,      // coefficient masks
    0x000C,                                        // speed
    0x000D, 8,                                     // channel mask, 64 bits
    0,                                             // no four-wire mask
    {0x0019, 16, {{Word::twoWire(), 0b00}, {Word::threeWire(), 0b01}}, 0b10}, // wiring table
    {0x0021, 16, {{kOther, 0b00}}, 0b01},          // curve table: "R(T)" 01
    doubleBlock(0x0041), doubleBlock(0x00D1), false,
    CoefficientChoice::ByType, {kRT}, 0x0161, 0x0161, 0x0161,
    {Word::empty()}, {&ChannelRecord::a_c0},
};
const MappedModel K60Ch36RtdModel{
    kCh36Texts,
    36, Word::platinum(), {kITS90, kPT, kCVD}, K60Ch36NtcModel.wirings, K60Ch36NtcModel.units, K60Ch36NtcModel.rates,
    K60Ch36NtcModel.scanIntervals, 1.0,
    kPlatinumMasks, kNone,                         // coefficient masks
    0x000C, 0x000D, 8, 0, K60Ch36NtcModel.wiringTable, // speed, 64-bit mask, wiring table
    {0x0021, 16, kPlatinumCurves, 0b10},           // curve table
    doubleBlock(0x0041), doubleBlock(0x00D1), false,
    CoefficientChoice::ByType, {kRT}, 0x0161, 0x0161, 0x0161,
    {Word::empty()}, {&ChannelRecord::r0_c4, &ChannelRecord::a_c0},
};

// The 32-channel K70 models: the 36-channel models on another map: no speed
// and no wiring table, a 32-bit channel mask at 0x0003, an 8-byte curve table
// at 0x000B, doubles per channel (temperatures at 0x0019 + 4 i, resistances at
// 0x0099 + 4 i), coefficients from 0x0119. The thermistor model has "T(R)",
// with curve codes of its own. The curve table is the K70's own register
// table's: at 0x000B like the K60_RTD's, whereas the 32-channel K60 keeps its
// four-wire mask there.
const MappedModel K70NtcModel{
    kK70Texts,
    32, Word::thermistor(), {kRT, kTR, kOther}, {Word::fourWire()}, {kCelsius, kOhm}, rates(),
    {}, 1.0,                                       // minimum scan interval 1 s
    {{{kRT, kTR}, kABCD}, {{kOther}, kAB}}, kNone, // coefficient masks
    0,                                             // no speed register
    0x0003, 4,                                     // channel mask, 32 bits
    0,                                             // no four-wire mask
    {},                                            // no wiring table
    {0x000B, 8, {{kOther, 0b00}, {kTR, 0b01}}, 0b10}, // curve table: "R(T)" 10
    doubleBlock(0x0019), doubleBlock(0x0099), false,
    CoefficientChoice::ByType, {kRT, kTR}, 0x0119, 0x0119, 0x0119,
    {Word::empty()}, {&ChannelRecord::a_c0},
};
const MappedModel K70RtdModel{
    kK70Texts,
    32, Word::platinum(), {kITS90, kPT, kCVD}, {Word::fourWire()}, {kCelsius, kOhm}, rates(),
    {}, 1.0,                                       // minimum scan interval 1 s
    kPlatinumMasks, kNone,                         // coefficient masks
    0, 0x0003, 4, 0, {},                           // mask, 32 bits; no speed, four-wire mask or wiring table
    {0x000B, 8, kPlatinumCurves, 0b10},            // curve table
    doubleBlock(0x0019), doubleBlock(0x0099), false,
    CoefficientChoice::ByType, {kRT, kTR}, 0x0119, 0x0119, 0x0119,
    {Word::empty()}, {&ChannelRecord::r0_c4, &ChannelRecord::a_c0},
};

// --- option lists and validation -------------------------------------------------------------

QStringList channelNumberList(const MappedModel &model, int count)
{
    return K60::channelNumberList(model.channels, count);
}

QList<bool> coefficientMask(const MappedModel &model, const QString &function)
{
    for (const auto &mask : model.coefficientMasks)
        if (mask.first.contains(function))
            return mask.second;
    return model.otherCoefficientMask;
}

double minScanInterval(const MappedModel &model, const QString &rate)
{
    for (const auto &interval : model.scanIntervals)
        if (interval.first == rate)
            return interval.second;
    return model.otherScanInterval;
}

int channelIndex(const MappedModel &model, const QString &channelNo)
{
    return K60::channelIndex(model.channels, channelNo);
}

bool validateChannels(const MappedModel &model, const QList<ChannelRecord> &channels, QString &error)
{
    return validateTable(TableRules{model.texts, model.channels, QStringList{model.channelType}, model.functions,
                                    model.wirings, model.units},
                         channels, error);
}

// --- channel configuration -------------------------------------------------------------------

bool configurationSteps(const MappedModel &model, const QString &rate, const QList<ChannelRecord> &channels,
                        QList<ConfigStep> &steps, QString &problem)
{
    steps.clear();
    if (channels.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    const bool platinum = model.channelType == Word::platinum();
    QList<int> indexes, fourWire;
    QMap<int, int> wiringPairs, curvePairs;
    QList<ConfigStep> coefficients;
    for (const ChannelRecord &ch : channels) {
        const int index = channelIndex(model, ch.channelNo);
        if (index < 0) {
            problem = QStringLiteral("通道号不属于该模块：") + ch.channelNo;
            return false;
        }
        indexes << index;
        if (ch.wiring == Word::fourWire())
            fourWire << index;
        wiringPairs.insert(index, codeOf(model.wiringTable, ch.wiring));
        curvePairs.insert(index, codeOf(model.curveTable, ch.function));
        if (!hasCoefficients(model, ch))
            continue;
        MappedCoefficients block;
        QByteArray data;
        if (!blockOf(model, index, ch, platinum, block, problem) || !coefficientData(block, ch, data, problem))
            return false;
        ConfigStep step = writeStep(block.first, data);
        step.pauseAfter = true;
        coefficients << step;
    }

    QList<ConfigStep> planned;
    if (model.speedRegister)
        planned << writeStep(model.speedRegister, word(speedCode(rate)));
    if (channels.first().wiring != Word::empty()) {
        if (model.fourWireMaskRegister)
            planned << writeStep(model.fourWireMaskRegister, mask(fourWire, 4));
        if (model.wiringTable.first)
            planned << editStep(model.wiringTable, wiringPairs);
    }
    if (channels.first().function != Word::empty() && model.curveTable.first)
        planned << editStep(model.curveTable, curvePairs);
    planned << coefficients;
    planned << writeStep(model.channelMaskRegister, mask(indexes, model.channelMaskBytes));
    steps = planned;
    return true;
}

void setPairs(QByteArray &table, const QMap<int, int> &pairs)
{
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        const int byte = it.key() / 4;
        if (it.key() < 0 || byte >= table.size())
            continue;
        const int shift = 2 * (it.key() % 4);
        const quint8 kept = quint8(table.at(byte)) & quint8(~(0b11u << shift));
        table[byte] = char(kept | ((it.value() & 0b11) << shift));
    }
}

// --- values ---------------------------------------------------------------------------------------

int blockRegisters(const ValueBlock &block, int span)
{
    return block.fixedRegisters + block.registersPerChannel * span;
}

QList<double> blockValues(const ValueBlock &block, const QByteArray &data, int span)
{
    QList<double> values;
    for (int j = 0; j < span; ++j) {
        const int at = block.firstByte + block.stride * j;
        values << (block.single ? double(floatAt(data, at)) : doubleAt(data, at));
    }
    return values;
}

// --- coefficients -----------------------------------------------------------------------------------

bool coefficientBlock(const MappedModel &model, const ChannelRecord &channel, MappedCoefficients &block,
                      QString &problem)
{
    const int index = channelIndex(model, channel.channelNo);
    if (index < 0) {
        problem = QStringLiteral("通道号不属于该模块：") + channel.channelNo;
        return false;
    }
    const bool platinum = model.coefficientChoice == CoefficientChoice::Platinum
                          || (model.coefficientChoice == CoefficientChoice::ByType && channel.type == Word::platinum());
    return blockOf(model, index, channel, platinum, block, problem);
}

bool coefficientData(const MappedCoefficients &block, const ChannelRecord &channel, QByteArray &data,
                     QString &problem)
{
    QList<double> values;
    QList<float> singles;
    for (const Field &field : fieldsOf(block.layout)) {
        double value = 0;
        if (!DecimalText::parse(channel.*field.text, &value)) {
            problem = QStringLiteral("通道%1的系数%2不是数字：%3")
                          .arg(channel.channelNo, QLatin1String(field.name), channel.*field.text);
            return false;
        }
        if (block.layout == CoefficientLayout::TwoFloats && !std::isfinite(float(value))) {
            problem = QStringLiteral("通道%1的系数%2超出单精度范围").arg(channel.channelNo, QLatin1String(field.name));
            return false;
        }
        values << value;
        singles << float(value);
    }
    data = block.layout == CoefficientLayout::TwoFloats ? floats(singles) : doubles(values);
    return true;
}

void applyCoefficients(const MappedCoefficients &block, const QByteArray &data, ChannelRecord &channel)
{
    const QString zero = QStringLiteral("0");
    channel.a_c0 = channel.b_c1 = channel.c_c2 = channel.d_c3 = channel.r0_c4 = channel.a4_c5 = channel.b4_c6 = zero;
    const bool single = block.layout == CoefficientLayout::TwoFloats;
    const QList<Field> fields = fieldsOf(block.layout);
    for (int k = 0; k < fields.size(); ++k)
        channel.*fields.at(k).text = single ? ValueText::coefficient(floatAt(data, 4 * k))
                                            : ValueText::coefficient(doubleAt(data, 8 * k));
    channel.gain = 1.0f;
    channel.offset = 0.0f;
}

} // namespace K60
