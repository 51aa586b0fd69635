/*
 * Holds the model rows of the 16- and 4-channel modules and the pure functions that take a row:
 * option lists, mapping channel numbers to indexes, table validation, and the register writes and
 * reads of a channel configuration. validateChannels turns a row into TableRules for
 * validateTable. configurationWrites plans, in order, the characteristic, one coefficient write
 * per qualifying channel (through coefficientWrite and coefficientData) and the channel mask.
 * coefficientBlock and applyCoefficients read a block back into a record. Both directions choose
 * the layout the same way: the row's CoefficientSet, and for ByFunction rows whether the function
 * is "R(T)" or "T(R)".
 */
#include "instruments/k60/k60models.h"

#include "instruments/k60/k60registers.h"
#include "instruments/valuetext.h"
#include "store/decimaltext.h"
#include "store/utilities.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QSet>
#include <cmath>

namespace K60 {

namespace {

const QString kRT = QStringLiteral("R(T)");
const QString kTR = QStringLiteral("T(R)");

// True only for the two functions whose coefficients are four doubles; every other function of a
// ByFunction row takes two floats.
bool fourDoubles(const QString &function)
{
    return function == kRT || function == kTR;
}

// The thermistor characteristic of a function: 1 for the fixed curves, 2 for
// "T(R)", 3 for any other text ("R(T)").
int characteristicCode(const QString &function)
{
    // The match is on exact text, so a curve name spelled any other way falls through to code 3,
    // as the empty string does.
    if (function == QStringLiteral("2.252kΩ") || function == QStringLiteral("5kΩ") || function == QStringLiteral("10kΩ"))
        return 1;
    return function == kTR ? 2 : 3;
}

// A coefficient text to be written: a finite number, else a problem naming it.
bool coefficient(const ChannelRecord &channel, const QString &text, const char *name, double &value,
                 QString &problem)
{
    // On failure, problem is set for this coefficient; callers chain these calls with ||, so the
    // first coefficient that fails to parse is the one reported.
    if (DecimalText::parse(text, &value))
        return true;
    problem = QStringLiteral("通道%1的系数%2不是数字：%3")
                  .arg(channel.channelNo, QLatin1String(name), text);
    return false;
}

bool asFloat(const ChannelRecord &channel, double value, const char *name, float &out, QString &problem)
{
    // The narrowed value is checked rather than the double, so a coefficient that does not come
    // out as a finite float is refused and problem names it.
    out = float(value);
    if (std::isfinite(out))
        return true;
    problem = QStringLiteral("通道%1的系数%2超出单精度范围").arg(channel.channelNo, QLatin1String(name));
    return false;
}

// The coefficient data of one channel, by the model's layout.
bool coefficientData(const ModuleModel &model, const ChannelRecord &ch, QByteArray &data, QString &problem)
{
    double a = 0, b = 0, c = 0, d = 0, r0 = 0;
    // R0ABC rows: 32 bytes in the order R0, A, B, C; the D text is never read.
    if (model.coefficients == CoefficientSet::R0ABC) {
        if (!coefficient(ch, ch.r0_c4, "R0", r0, problem) || !coefficient(ch, ch.a_c0, "A", a, problem)
            || !coefficient(ch, ch.b_c1, "B", b, problem) || !coefficient(ch, ch.c_c2, "C", c, problem))
            return false;
        data = doubles({r0, a, b, c});
        return true;
    }
    // ByFunction rows need A and B in either layout; C and D are parsed only for the four-double
    // functions.
    if (!coefficient(ch, ch.a_c0, "A", a, problem) || !coefficient(ch, ch.b_c1, "B", b, problem))
        return false;
    if (fourDoubles(ch.function)) {
        if (!coefficient(ch, ch.c_c2, "C", c, problem) || !coefficient(ch, ch.d_c3, "D", d, problem))
            return false;
        data = doubles({a, b, c, d});
        return true;
    }
    // Two-float layout: 8 bytes, which is the 4-register block that coefficientBlock reads back
    // for these functions.
    float fa = 0, fb = 0;
    if (!asFloat(ch, a, "A", fa, problem) || !asFloat(ch, b, "B", fb, problem))
        return false;
    data = floats({fa, fb});
    return true;
}

bool indexOf(const ModuleModel &model, const ChannelRecord &channel, int &index, QString &problem)
{
    // A negative index means the number is not one of this module's; problem carries the raw
    // channel number.
    index = channelIndex(model, channel.channelNo);
    if (index >= 0)
        return true;
    problem = QStringLiteral("通道号不属于该模块：") + channel.channelNo;
    return false;
}

// The validation messages of the 16- and 4-channel modules.
const ValidationTexts kK60Texts{
    "CollectionK60",
    QT_TRANSLATE_NOOP("CollectionK60", "通道未设置！"),
    QT_TRANSLATE_NOOP("CollectionK60", ":通道号错误！"),
    QT_TRANSLATE_NOOP("CollectionK60", ":类型错误！"),
    QT_TRANSLATE_NOOP("CollectionK60", ":功能错误！"),
    QT_TRANSLATE_NOOP("CollectionK60", ":接线线制错误！"),
    QT_TRANSLATE_NOOP("CollectionK60", ":单位错误！"),
    QT_TRANSLATE_NOOP("CollectionK60", "通道号需要递增！"),
    QT_TRANSLATE_NOOP("CollectionK60", "通道类型不许超过1个！"),
    QT_TRANSLATE_NOOP("CollectionK60", "通道功能不许超过1个！"),
    QT_TRANSLATE_NOOP("CollectionK60", "接线方式不许超过1个！"),
    QT_TRANSLATE_NOOP("CollectionK60", "通道单位不许超过2个！"),
};

} // namespace

// Every row: thermistor modules carry one characteristic for all channels;
// only the 16-channel module has a channel-enable mask.
const ModuleModel K60Module{16, true, Word::thermistor(),
                            QStringList{kRT, kTR, QStringLiteral("2.252kΩ"), QStringLiteral("5kΩ"), QStringLiteral("10kΩ")},
                            CoefficientSet::ByFunction, true, true};
// Same function list and coefficient layout as K60Module, but 4 channels and no channel-enable
// mask. QV27R below is serial only, uses the R0ABC layout and writes no characteristic.
const ModuleModel QV27NModule{4, true, Word::thermistor(), K60Module.functions, CoefficientSet::ByFunction, true, false};
const ModuleModel QV27RModule{4, false, Word::platinum(), QStringList{QStringLiteral("CVD")}, CoefficientSet::R0ABC, false,
                              false};

// --- option lists -----------------------------------------------------------------------

const QStringList &rates()
{
    // Function-local statics are built once and returned by reference, so callers may keep the
    // reference.
    static const QStringList list{Word::standard()};
    return list;
}

const QStringList &units()
{
    static const QStringList list{QStringLiteral("℃"), QStringLiteral("Ω"), QStringLiteral("kΩ"),
                                  QStringLiteral("MΩ")};
    return list;
}

const QStringList &compensations()
{
    static const QStringList list{Word::internalCompensation()};
    return list;
}

const QStringList &wirings()
{
    static const QStringList list{Word::fourWire()};
    return list;
}

QStringList commTypes(const ModuleModel &model)
{
    // network decides whether the network comm type is offered; serial is always first.
    if (model.network)
        return {CommType::serial(), CommType::network()};
    return {CommType::serial()};
}

QStringList channelNumberList(const ModuleModel &model, int count)
{
    return channelNumberList(model.channels, count);
}

QStringList channelNumberList(int channels, int count)
{
    // Counts outside 1..channels, including 0 and negatives, mean all channels: (16, 0) gives
    // "101" … "116", and (4, 2) gives "101", "102".
    if (count < 1 || count > channels)
        count = channels;
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QString::number(100 + i);
    return out;
}

// Nine flags: A, B, C, D, R0, A4, B4, M, B.
QList<bool> coefficientMask(const ModuleModel &model, const QString &function)
{
    // In the nine-flag order above, R0ABC shows A, B, C and R0 but not D.
    if (model.coefficients == CoefficientSet::R0ABC)
        return {true, true, true, false, true, false, false, false, false};
    // ByFunction always shows A and B; C and D appear only for "R(T)" and "T(R)".
    const bool four = fourDoubles(function);
    return {true, true, four, four, false, false, false, false, false};
}

// Address, baud rate, IP address, subnet mask, port, filter count.
QList<bool> hardwareMask(const ModuleModel &model)
{
    // IP address, subnet mask and port appear only for network rows.
    return {true, true, model.network, model.network, model.network, true};
}

int channelIndex(const ModuleModel &model, const QString &channelNo)
{
    return channelIndex(model.channels, channelNo);
}

int channelIndex(int channels, const QString &channelNo)
{
    // Only one to three ASCII digits pass, so signs and spaces never reach toInt. With 16
    // channels: "101" gives 0 and "116" gives 15; "099" gives -2, then -1; "1010" is refused by
    // its length.
    if (channelNo.isEmpty() || channelNo.size() > 3)
        return -1;
    for (const QChar c : channelNo)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const int index = channelNo.toInt() - 101;
    return index >= 0 && index < channels ? index : -1;
}

bool validateChannels(const ModuleModel &model, const QList<ChannelRecord> &channels, QString &error)
{
    // The table is checked against the model's single channel type and its function list; wirings
    // and units are the lists shared by the whole family.
    return validateTable(TableRules{kK60Texts, model.channels, QStringList{model.channelType}, model.functions,
                                    wirings(), units()},
                         channels, error);
}

bool validateTable(const TableRules &rules, const QList<ChannelRecord> &channels, QString &error)
{
    const ValidationTexts &t = rules.texts;
    // Row messages get the channel number as a prefix; table-wide messages pass none and are only
    // the translated text.
    const auto fail = [&](const char *text, const QString &channelNo = QString()) {
        error = channelNo + QCoreApplication::translate(t.context, text);
        return false;
    };
    if (channels.isEmpty())
        return fail(t.noChannels);
    // First pass: each row's own fields, so a bad row is reported before any ordering or count
    // rule.
    for (const ChannelRecord &ch : channels) {
        if (channelIndex(rules.channels, ch.channelNo) < 0)
            return fail(t.badNumber, ch.channelNo);
        if (!rules.types.contains(ch.type))
            return fail(t.badType, ch.channelNo);
        if (!rules.functions.contains(ch.function))
            return fail(t.badFunction, ch.channelNo);
        if (!rules.wirings.contains(ch.wiring))
            return fail(t.badWiring, ch.channelNo);
        if (!rules.units.contains(ch.unit))
            return fail(t.badUnit, ch.channelNo);
    }
    QSet<QString> types, functions, wiringSet, unitSet;
    int previous = 0;
    for (const ChannelRecord &ch : channels) {
        // toInt cannot fail here, because the first pass accepted only digit strings. previous
        // starts at 0, so 101 passes, and a repeated number fails too, as in 101, 103, 103.
        const int number = ch.channelNo.toInt();
        if (number <= previous)
            return fail(t.notIncreasing);
        previous = number;
        types.insert(ch.type);
        functions.insert(ch.function);
        wiringSet.insert(ch.wiring);
        unitSet.insert(ch.unit);
    }
    if (types.size() > 1)
        return fail(t.tooManyTypes);
    // A null text turns off the function or wiring rule; the type and unit counts are always
    // checked.
    if (t.tooManyFunctions && functions.size() > 1)
        return fail(t.tooManyFunctions);
    if (t.tooManyWirings && wiringSet.size() > 1)
        return fail(t.tooManyWirings);
    // Up to two distinct units pass, for example "℃" and "Ω".
    if (unitSet.size() > 2)
        return fail(t.tooManyUnits);
    return true;
}

// --- channel configuration -------------------------------------------------------------------

bool coefficientWrite(const ModuleModel &model, const ChannelRecord &channel, Write &write, QString &problem)
{
    int index = -1;
    if (!indexOf(model, channel, index, problem))
        return false;
    QByteArray data;
    if (!coefficientData(model, channel, data, problem))
        return false;
    // Each channel owns a 16-register block: channel 103 (index 2) starts at 0x0099 + 32 = 0x00B9.
    write.first = CoefficientRegister + CoefficientStride * index;
    write.data = data;
    // A plain write by default; configurationWrites sets the pause on the coefficient writes it
    // plans.
    write.pauseAfter = false;
    return true;
}

bool configurationWrites(const ModuleModel &model, const QList<ChannelRecord> &channels, QList<Write> &writes,
                         QString &problem)
{
    // Writes are built in planned and copied out only at the end, so on any failure the caller
    // gets an empty list, never a partial plan.
    writes.clear();
    if (channels.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    QList<int> indexes;
    QList<Write> planned;
    // The characteristic comes from the first row alone and is skipped when that row's function is
    // the empty word; for example "5kΩ" writes code 1 and "T(R)" writes code 2.
    if (model.characteristic && channels.first().function != Word::empty())
        planned << Write{CharacteristicRegister, word(characteristicCode(channels.first().function)), false};
    for (const ChannelRecord &ch : channels) {
        int index = -1;
        if (!indexOf(model, ch, index, problem))
            return false;
        // Every row goes into the mask, including rows skipped below, so the mask enables exactly
        // the listed channels.
        indexes << index;
        // Empty rows and resistance-type rows are still checked for a valid number but get no
        // coefficient write.
        if (ch.isEmptyRow() || ch.type == Word::resistance())
            continue;
        // A first coefficient that is 0, or no number at all, means the channel
        // has no coefficients to write.
        double first = 0;
        const QString &firstText = model.coefficients == CoefficientSet::R0ABC ? ch.r0_c4 : ch.a_c0;
        if (!DecimalText::parse(firstText, &first) || first == 0)
            continue;
        Write write;
        if (!coefficientWrite(model, ch, write, problem))
            return false;
        // Set after coefficientWrite, which always clears it.
        write.pauseAfter = true;
        planned << write;
    }
    if (model.channelMask)
        planned << Write{ChannelMaskRegister, mask(indexes, 4), false};
    writes = planned;
    return true;
}

CoefficientBlock coefficientBlock(const ModuleModel &model, int index, const QString &function)
{
    const int first = CoefficientRegister + CoefficientStride * index;
    // Two floats fill 4 registers and four doubles fill 16; R0ABC rows always read 16.
    if (model.coefficients == CoefficientSet::ByFunction && !fourDoubles(function))
        return {first, 4};
    return {first, 16};
}

void applyCoefficients(const ModuleModel &model, const QByteArray &data, ChannelRecord &channel)
{
    const QString zero = QStringLiteral("0");
    // A4 and B4 are never part of a block, so they are always reset to "0".
    channel.a4_c5 = channel.b4_c6 = zero;
    if (model.coefficients == CoefficientSet::R0ABC) {
        channel.r0_c4 = ValueText::coefficient(doubleAt(data, 0));
        channel.a_c0 = ValueText::coefficient(doubleAt(data, 8));
        channel.b_c1 = ValueText::coefficient(doubleAt(data, 16));
        channel.c_c2 = ValueText::coefficient(doubleAt(data, 24));
        channel.d_c3 = zero;
    } else if (data.size() >= 32) {
        channel.a_c0 = ValueText::coefficient(doubleAt(data, 0));
        channel.b_c1 = ValueText::coefficient(doubleAt(data, 8));
        channel.c_c2 = ValueText::coefficient(doubleAt(data, 16));
        channel.d_c3 = ValueText::coefficient(doubleAt(data, 24));
        channel.r0_c4 = zero;
    } else {
        channel.a_c0 = ValueText::coefficient(floatAt(data, 0));
        channel.b_c1 = ValueText::coefficient(floatAt(data, 4));
        channel.c_c2 = channel.d_c3 = channel.r0_c4 = zero;
    }
    // Reading coefficients back also resets gain to 1 and offset to 0.
    channel.gain = 1.0f;
    channel.offset = 0.0f;
}

} // namespace K60
