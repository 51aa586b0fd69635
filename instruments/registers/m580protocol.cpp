/*
 * Describes the M580's channel model and turns channel records into register data. The list
 * functions give the allowed entries. channelIndex maps a channel number to its slot: 001 to slot
 * 0, and 101 upward to the measuring channels. validateChannels checks records against those
 * lists, requires slots in ascending order and allows at most two units. configuration builds the
 * enable mask and the coefficient writes for a table, using the reference set at slot 0 and a
 * channel set elsewhere; applyCoefficients fills a record from values read back. Each double
 * travels as eight bytes, converted through the hex-text helpers.
 */
#include "m580protocol.h"

#include "instruments/channelrecord.h"
#include "instruments/logtext.h"
#include "instruments/modbushex.h"
#include "instruments/valuetext.h"
#include "store/decimaltext.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QSet>
#include <cmath>

namespace M580 {

namespace {

const QString kRt = QStringLiteral("R(T)");
const QString kIts90 = QStringLiteral("ITS90");
const QString kCelsius = QStringLiteral("℃");

constexpr int kBytesPerDouble = 8;

// Translation context for the problem texts that validateChannels picks.
const char *const kContext = "CollectionM580";

// Channel numbers are read as decimal integers ("001" is 1).
int channelNumber(const QString &channelNo)
{
    int number = 0;
    // A rejected number gives -1, which channelIndex maps to no slot.
    return parseChannelNumber(channelNo, 3, &number) ? number : -1;
}

} // namespace

// --- channel model -----------------------------------------------------------------

QStringList rates()
{
    return {Word::standard()};
}

QStringList commTypes()
{
    return {CommType::serial(), CommType::network()};
}

QStringList compensations()
{
    return {Word::internalCompensation()};
}

QStringList units()
{
    return {kCelsius, QStringLiteral("Ω"), QStringLiteral("kΩ"), QStringLiteral("MΩ")};
}

QStringList wirings()
{
    return {Word::fourWire()};
}

QStringList baudRates()
{
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"), QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600")};
}

QStringList filterCounts()
{
    QStringList out;
    // Counts 0 to 15, so a filter-count index read from the module equals the count it names.
    for (int i = 0; i < 16; ++i)
        out << QString::number(i);
    return out;
}

QStringList channelTypeList(int channelNumber)
{
    // Channel 1 takes the platinum type; every other number takes the thermistor type.
    return {channelNumber == 1 ? Word::platinum() : Word::thermistor()};
}

QStringList channelFunctionList(const QString &type)
{
    return {type == Word::thermistor() ? kRt : kIts90};
}

QStringList channelNumberList(int count)
{
    // A count that is zero, negative or too large gives the full list.
    if (count <= 0 || count > ChannelCount)
        count = ChannelCount;
    // The reference channel is "001", and measuring channels follow as 101, 102 and so on: a count
    // of 3 gives 001, 101, 102.
    QStringList out{QStringLiteral("001")};
    for (int k = 1; k < count; ++k)
        out << QString::number(100 + k);
    return out;
}

QList<bool> coefficientMask(const QString &function)
{
    QList<bool> mask;
    // All nine positions start unset, so an unknown function leaves every one of them false.
    for (int i = 0; i < 9; ++i)
        mask << false;
    if (function == kRt) {
        for (int i : {0, 1, 2, 3})
            mask[i] = true;
    } else if (function == kIts90) {
        for (int i : {0, 1, 2, 4, 5, 6})
            mask[i] = true;
    }
    return mask;
}

int channelIndex(const QString &channelNo)
{
    const int number = channelNumber(channelNo);
    if (number == 1)
        return 0;
    // 101 up to 100 + ChannelCount - 1 map to slots 1 upward; 100 and anything else give -1.
    if (number > 100 && number < 100 + ChannelCount)
        return number - 100;
    return -1;
}

bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty()) {
        error = QCoreApplication::translate("CollectionM580", "通道未设置！");
        return false;
    }
    // Units are collected across the table and counted only after every record has passed.
    QSet<QString> unitSet;
    for (const ChannelRecord &ch : channels) {
        const char *problem = nullptr;
        // Checks run in this order, and only the first problem of the first bad record is
        // reported, after its channel number.
        if (channelIndex(ch.channelNo) < 0)
            problem = QT_TRANSLATE_NOOP("CollectionM580", ":通道号错误！");
        else if (!channelTypeList(channelNumber(ch.channelNo)).contains(ch.type))
            problem = QT_TRANSLATE_NOOP("CollectionM580", ":类型错误！");
        else if (!channelFunctionList(ch.type).contains(ch.function))
            problem = QT_TRANSLATE_NOOP("CollectionM580", ":功能错误！");
        else if (!wirings().contains(ch.wiring))
            problem = QT_TRANSLATE_NOOP("CollectionM580", ":接线线制错误！");
        else if (!units().contains(ch.unit))
            problem = QT_TRANSLATE_NOOP("CollectionM580", ":单位错误！");
        if (problem) {
            error = ch.channelNo + QCoreApplication::translate(kContext, problem);
            return false;
        }
        unitSet.insert(ch.unit);
    }
    // Slots must strictly increase, so a repeated channel number also fails here.
    for (int i = 1; i < channels.size(); ++i) {
        if (channelIndex(channels.at(i).channelNo) <= channelIndex(channels.at(i - 1).channelNo)) {
            error = QCoreApplication::translate("CollectionM580", "通道号需要递增！");
            return false;
        }
    }
    if (unitSet.size() > 2) {
        error = QCoreApplication::translate("CollectionM580", "通道单位不许超过2个！");
        return false;
    }
    return true;
}

// --- value blocks --------------------------------------------------------------------

quint16 blockRegister(Block block, int first)
{
    const int base = block == Block::Temperatures ? Reg::Temperatures : Reg::Resistances;
    // Each value spans RegistersPerValue registers, so first counts values, not registers.
    return quint16(base + RegistersPerValue * first);
}

QVector<double> blockValues(const QByteArray &data)
{
    QVector<double> out;
    // Only whole eight-byte groups are converted; a trailing partial group is dropped.
    for (int at = 0; at + kBytesPerDouble <= data.size(); at += kBytesPerDouble)
        out << hexLEToDouble(QString::fromLatin1(data.mid(at, kBytesPerDouble).toHex()));
    return out;
}

// --- coefficients ----------------------------------------------------------------------

bool coefficientValue(const QString &text, double &value)
{
    // A blank coefficient counts as zero and is accepted.
    if (text.trimmed().isEmpty()) {
        value = 0.0;
        return true;
    }
    return DecimalText::parse(text, &value);
}

CoefficientSet coefficientSet(const QString &function)
{
    if (function == kRt)
        return CoefficientSet::Channel;
    if (function == kIts90)
        return CoefficientSet::Reference;
    return CoefficientSet::None;
}

QByteArray doublesData(const QVector<double> &values)
{
    QByteArray out;
    for (const double v : values)
        out += QByteArray::fromHex(doubleToHexLE(v).toLatin1());
    return out;
}

quint16 channelCoefficientRegister(int index)
{
    // Slot 0 and slots past the last channel have no channel block; 0 marks that case.
    if (index < 1 || index >= ChannelCount)
        return 0;
    // Channel blocks are 16 registers apart, starting at slot 1, so slot 3 begins at
    // ChannelCoefficients + 32.
    return quint16(Reg::ChannelCoefficients + 16 * (index - 1));
}

namespace {

// The record's coefficient texts in the order a set carries them.
QList<const QString *> setTexts(const ChannelRecord &ch, CoefficientSet set)
{
    // The order of the texts is the order in which the set's values are written to its registers.
    if (set == CoefficientSet::Channel)
        return {&ch.a_c0, &ch.b_c1, &ch.c_c2, &ch.d_c3};
    return {&ch.r0_c4, &ch.a_c0, &ch.b_c1, &ch.c_c2, &ch.a4_c5, &ch.b4_c6};
}

// Field names for problem texts: row 0 for the channel set and row 1 for the reference set, in
// setTexts order.
const char *const kSetTextNames[2][6] = {{"A_C0", "B_C1", "C_C2", "D_C3"},
                                         {"R0_C4", "A_C0", "B_C1", "C_C2", "A4_C5", "B4_C6"}};

// A coefficient text of the record as a number, or the problem with it.
bool parseCoefficient(const ChannelRecord &ch, const QString &text, const char *field, double &value,
                      QString &problem)
{
    if (coefficientValue(text, value))
        return true;
    problem = QStringLiteral("通道%1的系数%2不是有效的数字：“%3”")
                  .arg(LogText::printable(ch.channelNo), QLatin1String(field), LogText::printable(text));
    return false;
}

// The set's write for a channel index (the reference channel's set for Reference).
bool setWrite(const ChannelRecord &ch, CoefficientSet set, int index, Write &write, QString &problem)
{
    QVector<double> values;
    const QList<const QString *> texts = setTexts(ch, set);
    for (int i = 0; i < texts.size(); ++i) {
        double v = 0.0;
        // The bool comparison selects row 1 for the reference set and row 0 otherwise.
        if (!parseCoefficient(ch, *texts.at(i), kSetTextNames[set == CoefficientSet::Reference][i], v, problem))
            return false;
        values << v;
    }
    // The reference set has one fixed block, so index is not used for it.
    if (set == CoefficientSet::Reference) {
        write.firstRegister = Reg::ReferenceCoefficients;
    } else {
        write.firstRegister = channelCoefficientRegister(index);
        if (write.firstRegister == 0) {
            problem = QStringLiteral("通道号不在本设备上：“%1”").arg(LogText::printable(ch.channelNo));
            return false;
        }
    }
    write.data = doublesData(values);
    return true;
}

} // namespace

bool coefficientWrite(const ChannelRecord &channel, Write &write, QString &problem)
{
    const CoefficientSet set = coefficientSet(channel.function);
    // Reset first, so a function with no set returns true with an empty write.
    write = Write();
    if (set == CoefficientSet::None)
        return true;
    // A measuring channel's number less 100 is its index.
    const int number = channelNumber(channel.channelNo);
    // Channel 001 gives -99 here; the reference set ignores it, while a channel set fails on it
    // through channelCoefficientRegister.
    return setWrite(channel, set, number - 100, write, problem);
}

bool applyCoefficients(ChannelRecord &channel, CoefficientSet set, const QVector<double> &values)
{
    const int expected = set == CoefficientSet::Channel ? ChannelCoefficientCount : ReferenceCoefficientCount;
    // values must hold exactly the set's count; None never matches.
    if (set == CoefficientSet::None || values.size() != expected)
        return false;
    // A NaN or infinite value rejects the whole set before the record is changed.
    for (const double v : values)
        if (!std::isfinite(v))
            return false;
    const QString zero = QStringLiteral("0");
    if (set == CoefficientSet::Channel) {
        channel.a_c0 = ValueText::coefficient(values.at(0));
        channel.b_c1 = ValueText::coefficient(values.at(1));
        channel.c_c2 = ValueText::coefficient(values.at(2));
        channel.d_c3 = ValueText::coefficient(values.at(3));
        // Fields that this set does not carry become "0", so values left from the other function
        // do not remain.
        channel.r0_c4 = channel.a4_c5 = channel.b4_c6 = zero;
    } else {
        channel.r0_c4 = ValueText::coefficient(values.at(0));
        channel.a_c0 = ValueText::coefficient(values.at(1));
        channel.b_c1 = ValueText::coefficient(values.at(2));
        channel.c_c2 = ValueText::coefficient(values.at(3));
        channel.a4_c5 = ValueText::coefficient(values.at(4));
        channel.b4_c6 = ValueText::coefficient(values.at(5));
        channel.d_c3 = zero;
    }
    return true;
}

QByteArray maskData(const QList<int> &channelIndexes)
{
    quint32 bits = 0;
    for (const int index : channelIndexes)
        if (index >= 0 && index < 32)
            bits |= quint32(1) << index;
    QByteArray out;
    // Four bytes, low byte first: slots 0, 1 and 3 give bits 0x0B, sent as 0b 00 00 00.
    for (int b = 0; b < 4; ++b)
        out.append(char((bits >> (8 * b)) & 0xFF));
    return out;
}

bool configuration(const QList<ChannelRecord> &channels, Configuration &out, QString &problem)
{
    // Reset so that nothing from an earlier call remains.
    out = Configuration();
    if (channels.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    QList<int> indexes;
    for (const ChannelRecord &ch : channels) {
        const int index = channelIndex(ch.channelNo);
        if (index < 0) {
            problem = QStringLiteral("通道号不在本设备上：“%1”").arg(LogText::printable(ch.channelNo));
            return false;
        }
        indexes << index;
        // Any unit other than ℃ sets otherUnits.
        if (ch.unit == kCelsius)
            out.celsius = true;
        else
            out.otherUnits = true;
        // Empty and resistance channels get no coefficient write but still count in the mask.
        if (ch.type == Word::empty() || ch.type == Word::resistance())
            continue;
        // The gate: a thermistor's A, the reference thermometer's R0.
        const CoefficientSet set = index == 0 ? CoefficientSet::Reference : CoefficientSet::Channel;
        const QString &gateText = index == 0 ? ch.r0_c4 : ch.a_c0;
        double gate = 0.0;
        if (!parseCoefficient(ch, gateText, index == 0 ? "R0_C4" : "A_C0", gate, problem))
            return false;
        // A zero gate, including a blank text, means this channel has no coefficients to write.
        if (gate == 0.0)
            continue;
        Write write;
        if (!setWrite(ch, set, index, write, problem))
            return false;
        out.coefficients << write;
    }
    // The span comes from the last record's slot, which relies on ascending order: a last slot of
    // 3 gives 4.
    out.spanCount = indexes.last() + 1;
    out.mask.firstRegister = Reg::EnableMask;
    out.mask.data = maskData(indexes);
    return true;
}

} // namespace M580
