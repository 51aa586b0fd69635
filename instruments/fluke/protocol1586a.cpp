/*
 * Turns the scanner's channel table into command lines and reads coefficient replies back into it.
 * The option lists feed the channel editor, and validateChannels and validateRawChannels check a
 * table. configurationCommands emits "*RST", the rate line, then each used channel through
 * channelCommands, which chains typeCommands and scalingCommands and appends channelSuffix to
 * every piece. Coefficients are written with coefficientWriteCommands and read with
 * coefficientQueries plus applyCoefficientReply, with resetCoefficients giving the starting
 * values. Both directions share the lookup tables in the anonymous namespace, so the sensor names
 * and coefficient positions written match those queried.
 */
#include "instruments/fluke/protocol1586a.h"

#include "instruments/channelrecord.h"
#include "instruments/fluke/flukecommon.h"
#include "instruments/logtext.h"
#include "store/decimaltext.h"
#include "store/utilities.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QSet>
#include <cmath>
#include <limits>

namespace Fluke1586 {

namespace {

// The unit of a channel read raw, as a resistance in ohms (the calibration run
// gives resistance thermometers this unit).
const QString kOhmUnit = QStringLiteral("Ohm");

// Rate words: the instrument's rate name and the time one channel of a scan
// takes at that rate. Any other word sends an empty rate name and counts as fast.
// The tables below are plain constant data (const char * rows, built without
// running code) that pair a canonical word with its wire form; they keep the
// words as text. Lists handed out use the vocabulary's names (store/vocabulary.h).
struct RateRow {
    const char *word;
    const char *scpi;
    double secondsPerChannel;
};
// Looked up by findRate with an exact text match. A word not in the table gets no row, so
// rateCommand sends "RATE " with no name and secondsPerChannel falls back to 0.1.
const RateRow kRates[] = {
    {"快速", "FAST", 0.1},
    {"中速", "MED", 1.0},
    {"慢速", "SLOW", 4.0},
};
// Returns a pointer into the static table, so the row outlives the call; nullptr when no word
// matches.
const RateRow *findRate(const QString &word)
{
    for (const RateRow &row : kRates)
        if (word == QString::fromUtf8(row.word))
            return &row;
    return nullptr;
}

// Which coefficients the channel editor offers per function (positions 0-6;
// gain and offset are always offered). They are exactly the coefficients the
// configuration sends for that function.
struct MaskRow {
    const char *function;
    // Positions into the channel's coefficient list; coefficientMask sets exactly these to true.
    QVector<int> coefficients;
};
// CVD skips position 3 and uses 4, matching prtCommands, which sends 4 as RZER and 0-2 as COEF.
// PT385 and PT392 offer only position 4.
const MaskRow kMasks[] = {
    {"S", {0, 1, 2, 3}},
    {"R", {0, 1, 2, 3}},
    {"R(T)", {0, 1, 2, 3}},
    {"POLY", {0, 1, 2, 3, 4, 5, 6}},
    {"ITS90", {0, 1, 2, 3, 4, 5, 6}},
    {"CVD", {0, 1, 2, 4}},
    {"PT385", {4}},
    {"PT392", {4}},
};

// Thermocouple functions that carry coefficients: S and R take a correction
// polynomial of four terms, POLY a free polynomial of seven.
struct ThermocoupleCoefRow {
    const char *function;
    const char *commandPart; // after "TEMP:TC:"
    QVector<int> coefficients;
};
// Matched by thermocoupleCoefCommand; a letter not listed here (K, T, J, ...) sends no coefficient
// line.
const ThermocoupleCoefRow kThermocoupleCoefs[] = {
    {"S", "S:COEF ", {0, 1, 2, 3}},
    {"R", "R:COEF ", {0, 1, 2, 3}},
    {"POLY", "POLY:COEF ", {0, 1, 2, 3, 4, 5, 6}},
};

// Thermistor curves: fixed curves by nominal resistance, or a polynomial R(T)
// with four coefficients.
struct ThermistorRow {
    const char *function;
    const char *typeName;
};
// Compared with fromUtf8 because the functions contain Ω; typeName is what follows "TYPE " after
// the wiring prefix.
const ThermistorRow kThermistors[] = {
    {"2.252kΩ", "R2K2"},
    {"5kΩ", "R5K"},
    {"10kΩ", "R10K"},
    {"R(T)", "RPOL"},
};
// Shared by the write and the query, so the four R(T) values land in positions 0-3 both ways.
const QVector<int> kThermistorPolyCoefs = {0, 1, 2, 3};

// Platinum resistance curves: the instrument's sensor name and which
// coefficient commands follow the type command.
enum PrtCoefs { PrtNone = 0, PrtRzero = 1, PrtAbc = 2, PrtIts90 = 4 };
// coefs holds PrtCoefs bits ORed together; prtCommands and coefficientQueries test each bit with
// &, so one curve can carry several coefficient groups.
struct PrtRow {
    const char *function;
    const char *sensor;
    int coefs;
};
// CVD sets two bits and so sends both R0 and A, B, C. ITS90 sends RTPW plus its high and low
// coefficient sets.
const PrtRow kPrts[] = {
    {"PT385", "A385", PrtRzero},
    {"PT392", "A392", PrtRzero},
    {"CVD", "ABC", PrtRzero | PrtAbc},
    {"ITS90", "SPRT", PrtIts90},
};
const PrtRow *findPrt(const QString &function)
{
    for (const PrtRow &row : kPrts)
        if (function == QString::fromUtf8(row.function))
            return &row;
    return nullptr;
}

// Range texts of the voltage, current and resistance channels. A function is
// looked up only in the group of its own type; "自动" switches autoranging on.
struct RangeRow {
    const char *function;
    const char *text; // follows the range header
};
// Each text either starts with a blank, because a number follows the header, or is ":AUTO ON,".
// The trailing comma comes before the channel list: "10V" becomes "VOLT:RANG 10,(@101)\r\n".
const RangeRow kVoltageRanges[] = {
    {"100mV", " 0.1,"}, {"1V", " 1,"}, {"10V", " 10,"}, {"50V", " 50,"},
    {"100V", " 100,"}, {"150V", " 150,"}, {"自动", ":AUTO ON,"},
};
const RangeRow kCurrentRanges[] = {
    {"100μA", " 1e-04,"}, {"1mA", " 1e-03,"}, {"10mA", " 1e-02,"}, {"100mA", " 1e-01,"},
    {"自动", ":AUTO ON,"},
};
const RangeRow kResistanceRanges[] = {
    {"100Ω", " 1e+02,"}, {"1kΩ", " 1e+03,"}, {"10kΩ", " 1e+04,"}, {"100kΩ", " 1e+05,"},
    {"1MΩ", " 1e+06,"}, {"10MΩ", " 1e+07,"}, {"自动", ":AUTO ON,"},
};
// Takes the array by reference so N is deduced. Returns nullptr when the function is not in this
// group, and typeCommands then sends no range line.
template <size_t N>
const char *findRange(const RangeRow (&rows)[N], const QString &function)
{
    for (const RangeRow &row : rows)
        if (function == QString::fromUtf8(row.function))
            return row.text;
    return nullptr;
}

// Builds an option list from UTF-8 literals; each list calls it once, inside its function-local
// static.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out << QString::fromUtf8(w);
    return out;
}

// Two-wire thermistors use the THER group and four-wire the FTH group; any other wiring gives an
// empty prefix.
QString thermistorPrefix(const QString &wiring)
{
    if (wiring == Word::twoWire())
        return QStringLiteral("TEMP:THER:");
    if (wiring == Word::fourWire())
        return QStringLiteral("TEMP:FTH:");
    return QString();
}

// The header of a resistance measurement by wiring; empty for a wiring the
// scanner cannot measure a resistance with.
QString resistanceHeader(const QString &wiring)
{
    if (wiring == Word::twoWire())
        return QStringLiteral("RES:RANG");
    if (wiring == Word::fourWire())
        return QStringLiteral("FRES:RANG");
    return QString();
}

// One prefix per wiring, used alike for type, coefficient and query commands, so a write and a
// later read address the same group.
QString prtPrefix(const QString &wiring)
{
    if (wiring == Word::twoWire())
        return QStringLiteral("TEMP:RTD:");
    if (wiring == Word::threeWire())
        return QStringLiteral("TEMP:TRTD:");
    if (wiring == Word::fourWire())
        return QStringLiteral("TEMP:FRTD:");
    return QString();
}

// Problem text for the log naming the channel, the value's label and the offending text, each
// passed through LogText::printable.
QString notANumber(const ChannelRecord &channel, const QString &what, const QString &text)
{
    return QStringLiteral("通道%1：%2不是数字：“%3”").arg(LogText::printable(channel.channelNo), what, LogText::printable(text));
}

// number is meaningful only when this returns true; otherwise problem quotes channelNo as given.
bool channelNumber(const ChannelRecord &channel, int *number, QString &problem)
{
    if (parseChannelNumber(channel.channelNo, 3, number))
        return true;
    problem = QStringLiteral("通道号不是数字：“%1”").arg(LogText::printable(channel.channelNo));
    return false;
}

// "v1,v2,...," from the parsed coefficients at the given positions.
bool coefficientValues(const ChannelRecord &channel, const QVector<int> &positions, QString &out,
                       QString &problem)
{
    // Cleared first because callers reuse one string for several groups. On failure out holds only
    // the values parsed so far, so the caller sends nothing.
    out.clear();
    for (int i : positions) {
        double v = 0;
        const QString text = channel.coefficient(i);
        if (!DecimalText::parse(text, &v)) {
            problem = notANumber(channel, QStringLiteral("系数") + ChannelRecord::coefficientTitle(i), text);
            return false;
        }
        // Every value, the last included, ends with a comma, which the channel suffix then
        // follows.
        out += Fluke::formatNumber(v) + QLatin1Char(',');
    }
    return true;
}

// Platinum resistance commands without channel list, shared by the
// configuration and the coefficient write.
bool prtCommands(const ChannelRecord &channel, QStringList &list, QString &problem)
{
    // The TYPE line goes out even when the function has no row, with an empty sensor name.
    // Coefficient lines follow by flag. Example, ITS90 four-wire: "TEMP:FRTD:TYPE SPRT,", then
    // "TEMP:FRTD:SPRT:RTPW v4,", ":COEF:HIGH v0,v1,v2,v3," and ":COEF:LOW v5,v6,".
    const QString prefix = prtPrefix(channel.wiring);
    const PrtRow *row = findPrt(channel.function);
    const QString name = row ? QString::fromLatin1(row->sensor) : QString();
    list << prefix + QStringLiteral("TYPE ") + name + QLatin1Char(',');
    if (!row)
        return true;
    QString values;
    // The flag tests run in command order, so for CVD RZER comes before COEF. After a parse
    // failure list keeps the lines already added, and both callers then discard it.
    if (row->coefs & PrtRzero) {
        if (!coefficientValues(channel, {4}, values, problem))
            return false;
        list << prefix + name + QStringLiteral(":RZER ") + values;
    }
    if (row->coefs & PrtAbc) {
        if (!coefficientValues(channel, {0, 1, 2}, values, problem))
            return false;
        list << prefix + name + QStringLiteral(":COEF ") + values;
    }
    if (row->coefs & PrtIts90) {
        if (!coefficientValues(channel, {4}, values, problem))
            return false;
        list << prefix + name + QStringLiteral(":RTPW ") + values;
        if (!coefficientValues(channel, {0, 1, 2, 3}, values, problem))
            return false;
        list << prefix + name + QStringLiteral(":COEF:HIGH ") + values;
        if (!coefficientValues(channel, {5, 6}, values, problem))
            return false;
        list << prefix + name + QStringLiteral(":COEF:LOW ") + values;
    }
    return true;
}

bool thermistorCoefCommand(const ChannelRecord &channel, const QString &prefix, QStringList &list,
                           QString &problem)
{
    QString values;
    if (!coefficientValues(channel, kThermistorPolyCoefs, values, problem))
        return false;
    list << prefix + QStringLiteral("RPOL:COEF ") + values;
    return true;
}

// The correction polynomial of a thermocouple that has one (S, R, POLY),
// without channel list; nothing for the other thermocouple types.
bool thermocoupleCoefCommand(const ChannelRecord &channel, QStringList &list, QString &problem)
{
    // Does not stop after a match; each function appears once in the table, so at most one line is
    // added.
    for (const ThermocoupleCoefRow &row : kThermocoupleCoefs) {
        if (channel.function != QString::fromLatin1(row.function))
            continue;
        QString values;
        if (!coefficientValues(channel, row.coefficients, values, problem))
            return false;
        list << QStringLiteral("TEMP:TC:") + QString::fromLatin1(row.commandPart) + values;
    }
    return true;
}

// The channel's Mx+B scaling, without channel list. A gain of -1000 marks a
// channel whose gain and offset are not set: nothing is sent for it, and it
// keeps the instrument's own (after "*RST": off). A gain of 0 would turn every
// reading of the channel into its offset: refused.
bool scalingCommands(const ChannelRecord &channel, QStringList &list, QString &problem)
{
    if (channel.gain == ChannelRecord::GainNotSet)
        return true;
    if (channel.gain == 0.0f) {
        problem = QStringLiteral("通道%1：增益为0").arg(LogText::printable(channel.channelNo));
        return false;
    }
    // Checked after the zero test. A NaN gain compares unequal to both GainNotSet and 0, so it is
    // caught here.
    if (!std::isfinite(channel.gain) || !std::isfinite(channel.offset)) {
        problem = QStringLiteral("通道%1：增益或偏移不是数字").arg(LogText::printable(channel.channelNo));
        return false;
    }
    list << QStringLiteral("CALC:SCAL:STAT ON,");
    // Six significant digits: a gain of 1.23456789 is sent as 1.23457.
    list << QStringLiteral("CALC:SCAL:GAIN ") + QString::number(double(channel.gain), 'g', 6) + QLatin1Char(',');
    list << QStringLiteral("CALC:SCAL:OFFS ") + QString::number(double(channel.offset), 'g', 6) + QLatin1Char(',');
    return true;
}

// A channel read raw (unit "Ohm"): its input measured as a resistance,
// autoranging, whatever sensor the channel describes: no sensor curve, no
// probe coefficients, so the readings are ohms.
bool rawResistanceCommand(const ChannelRecord &channel, QStringList &list, QString &problem)
{
    // Only two- and four-wire have a resistance header. A raw channel always autoranges, so no
    // range table is consulted.
    const QString header = resistanceHeader(channel.wiring);
    if (header.isEmpty()) {
        problem = QStringLiteral("通道%1：接线“%2”无法测量电阻").arg(LogText::printable(channel.channelNo),
                                                                 LogText::printable(channel.wiring));
        return false;
    }
    list << header + QStringLiteral(":AUTO ON,");
    return true;
}

// The commands of a channel's type, without channel list.
bool typeCommands(const ChannelRecord &channel, int number, QStringList &list, QString &problem)
{
    const QString &type = channel.type;
    const QString &function = channel.function;
    // The unit is tested before the type, so an "Ohm" thermocouple or PRT is still measured as a
    // plain resistance.
    if (channel.unit == kOhmUnit)
        return rawResistanceCommand(channel, list, problem);
    if (type == Word::thermocouple()) {
        // The thermocouple letter goes into the command, so only the listed ones do.
        if (!thermocoupleTypes().contains(function)) {
            problem = QStringLiteral("通道%1：热电偶分度号无效：“%2”").arg(LogText::printable(channel.channelNo), LogText::printable(function));
            return false;
        }
        // The function text itself is the type letter: function "K" gives "TEMP:TC:TYPE K,".
        list << QStringLiteral("TEMP:TC:TYPE ") + function + QLatin1Char(',');
        if (!thermocoupleCoefCommand(channel, list, problem))
            return false;
        // Channel 001 (the front input) has no reference junction of its own.
        if (number != 1) {
            // A compensation other than the two known words sends no RJUN line, leaving the
            // instrument's own setting after "*RST".
            if (channel.compensation == Word::internalCompensation()) {
                list << QStringLiteral("TEMP:TC:RJUN:TYPE INT,");
            } else if (channel.compensation == Word::fixedColdJunction()) {
                double t = 0;
                if (!DecimalText::parse(channel.coldJunction, &t)) {
                    problem = notANumber(channel, QStringLiteral("冷端温度"), channel.coldJunction);
                    return false;
                }
                list << QStringLiteral("TEMP:TC:RJUN:TYPE FIX,");
                list << QStringLiteral("TEMP:TC:RJUN ") + Fluke::formatNumber(t) + QLatin1Char(',');
            }
        }
        return true;
    }
    if (type == Word::thermistor()) {
        const QString prefix = thermistorPrefix(channel.wiring);
        for (const ThermistorRow &row : kThermistors) {
            if (function != QString::fromUtf8(row.function))
                continue;
            list << prefix + QStringLiteral("TYPE ") + QString::fromLatin1(row.typeName) + QLatin1Char(',');
            // Only R(T) adds the RPOL coefficients; a fixed curve ends with its TYPE line. A
            // function not in kThermistors sends nothing.
            if (function == QStringLiteral("R(T)"))
                return thermistorCoefCommand(channel, prefix, list, problem);
        }
        return true;
    }
    if (type == Word::platinum())
        return prtCommands(channel, list, problem);

    // Reached for voltage, current, resistance, frequency and any other type. An unlisted type
    // leaves header empty and range null, so it adds nothing past the channel-on line.
    QString header;
    const char *range = nullptr;
    if (type == Word::dcVoltage() || type == Word::acVoltage()) {
        header = type == Word::dcVoltage() ? QStringLiteral("VOLT:RANG") : QStringLiteral("VOLT:AC:RANG");
        range = findRange(kVoltageRanges, function);
    } else if (type == Word::dcCurrent() || type == Word::acCurrent()) {
        header = type == Word::dcCurrent() ? QStringLiteral("CURR:RANG") : QStringLiteral("CURR:AC:RANG");
        range = findRange(kCurrentRanges, function);
    } else if (type == Word::resistance()) {
        header = resistanceHeader(channel.wiring);
        range = findRange(kResistanceRanges, function);
    } else if (type == Word::frequency()) {
        // Frequency takes no range: "CONF:FREQ " with a trailing blank, then the channel list.
        list << QStringLiteral("CONF:FREQ ");
        return true;
    }
    if (range)
        list << header + QString::fromUtf8(range);
    return true;
}

} // namespace

// --- option lists -------------------------------------------------------------------

const QStringList &resistanceRanges()
{
    // A function-local static is built once on first call, which is thread-safe since C++11, and
    // each caller gets a reference to the same list.
    static const QStringList l = words({"自动", "100Ω", "1kΩ", "10kΩ", "100kΩ", "1MΩ", "10MΩ"});
    return l;
}
const QStringList &thermocoupleTypes()
{
    static const QStringList l = words({"K", "T", "R", "S", "J", "N", "E", "B", "C", "D", "G", "L", "M", "U", "W", "POLY"});
    return l;
}
const QStringList &prtTypes()
{
    static const QStringList l = words({"ITS90", "PT385", "PT392", "CVD"});
    return l;
}
const QStringList &thermistorTypes()
{
    static const QStringList l = words({"R(T)", "2.252kΩ", "5kΩ", "10kΩ"});
    return l;
}
const QStringList &voltageRanges()
{
    static const QStringList l = words({"自动", "100mV", "1V", "10V", "50V"});
    return l;
}
const QStringList &currentRanges()
{
    static const QStringList l = words({"自动", "100μA", "1mA", "10mA", "100mA"});
    return l;
}
const QStringList &commTypes()
{
    static const QStringList l{CommType::serial(), CommType::network()};
    return l;
}
const QStringList &rates()
{
    static const QStringList l{Word::fast(), Word::medium(), Word::slow()};
    return l;
}
const QStringList &units()
{
    static const QStringList l = words({"℃", "℉", "%RH", "psi", "mbar", "bar", "Pa", "KPa", "MPa", "mV", "V", "Ω", "kΩ", "MΩ"});
    return l;
}
const QStringList &channelTypes()
{
    static const QStringList l{Word::thermocouple(), Word::thermistor(), Word::platinum(), Word::dcVoltage(), Word::acVoltage(), Word::resistance(), Word::frequency(), Word::dcCurrent(), Word::acCurrent()};
    return l;
}
const QStringList &compensationModes()
{
    static const QStringList l{Word::internalCompensation(), Word::fixedColdJunction()};
    return l;
}

QStringList channelTypeList(int channelNumber)
{
    // Inputs 21 and 22 of a module measure voltage only.
    switch (channelNumber) {
    case 121: case 122: case 221: case 222: case 321: case 322:
        return QStringList{Word::dcVoltage(), Word::acVoltage()};
    default:
        return channelTypes();
    }
}

QStringList channelFunctionList(const QString &channelType)
{
    // Type -> functions; a type not listed (frequency included) has none.
    if (channelType == Word::thermocouple())
        return thermocoupleTypes();
    if (channelType == Word::thermistor())
        return thermistorTypes();
    if (channelType == Word::platinum())
        return prtTypes();
    if (channelType == Word::dcVoltage() || channelType == Word::acVoltage())
        return voltageRanges();
    if (channelType == Word::resistance())
        return resistanceRanges();
    if (channelType == Word::dcCurrent() || channelType == Word::acCurrent())
        return currentRanges();
    return QStringList();
}

QStringList wiringList(const QString &channelType)
{
    // Type -> wirings; current and frequency inputs have no wiring choice.
    if (channelType == Word::thermocouple() || channelType == Word::dcVoltage()
        || channelType == Word::acVoltage())
        return {Word::twoWire()};
    if (channelType == Word::thermistor() || channelType == Word::resistance())
        return {Word::twoWire(), Word::fourWire()};
    if (channelType == Word::platinum())
        return {Word::twoWire(), Word::threeWire(), Word::fourWire()};
    return QStringList();
}

// Nine flags: positions 0-6 are probe coefficients, 7 and 8 gain and offset. Example: "CVD" gives
// true at 0, 1, 2, 4, 7 and 8; an unlisted function gives only 7 and 8.
QList<bool> coefficientMask(const QString &channelFunction)
{
    QList<bool> mask;
    for (int i = 0; i < 9; ++i)
        mask << (i >= 7); // gain and offset always
    for (const MaskRow &row : kMasks) {
        if (channelFunction == QString::fromUtf8(row.function)) {
            for (int i : row.coefficients)
                mask[i] = true;
            break;
        }
    }
    return mask;
}

// count 0 or below, or above 44, gives all 44 numbers with 22 inputs per module. Up to 20 uses 10
// inputs per module and up to 40 uses 20. Example: 15 gives 101-110 then 201-205; 30 gives 101-120
// then 201-210.
QStringList channelNumberList(int count)
{
    constexpr int modules = 2;
    constexpr int inputs = 22;
    int perModule = inputs;
    if (count <= 0 || count > modules * inputs)
        count = modules * inputs;
    else if (count <= 20)
        perModule = 10;
    else if (count <= 40)
        perModule = 20;
    QStringList out;
    for (int module = 1; module <= modules; ++module)
        for (int input = 1; input <= perModule && out.size() < count; ++input)
            out << QString::number(module * 100 + input);
    return out;
}

// channelNumberList(0) yields all 2 x 22 = 44 numbers.
int maxChannelCount()
{
    return channelNumberList(0).size();
}

double secondsPerChannel(const QString &rate)
{
    const RateRow *row = findRate(rate);
    return row ? row->secondsPerChannel : 0.1;
}

// Example: medium rate with 5 channels gives 5 x 1.0 = 5.0 s. An empty table returns 2.0 instead
// of 0.
double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels)
{
    if (channels.isEmpty())
        return 2.0;
    return secondsPerChannel(rate) * channels.size();
}

// Three passes, and the first failure wins. First, per channel: type, function, wiring and unit
// must each be in their option list. Then the wiring pairs. Then the number order and the unit
// count.
bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty()) {
        error = QCoreApplication::translate("Collection1586A", "通道未设置！");
        return false;
    }
    QList<int> numbers;
    QSet<QString> unitSet;
    for (const ChannelRecord &ch : channels) {
        const int n = ch.channelNo.toInt();
        if (!channelTypeList(n).contains(ch.type)) {
            error = ch.channelNo + QCoreApplication::translate("Collection1586A", ":类型错误！");
            return false;
        }
        if (!channelFunctionList(ch.type).contains(ch.function)) {
            error = ch.channelNo + QCoreApplication::translate("Collection1586A", ":量程错误！");
            return false;
        }
        if (!wiringList(ch.type).contains(ch.wiring)) {
            error = ch.channelNo + QCoreApplication::translate("Collection1586A", ":接线线制错误！");
            return false;
        }
        if (!units().contains(ch.unit)) {
            error = ch.channelNo + QCoreApplication::translate("Collection1586A", ":单位错误！");
            return false;
        }
        numbers << n;
        unitSet.insert(ch.unit);
    }
    for (int i = 0; i < channels.size(); ++i) {
        const ChannelRecord &ch = channels.at(i);
        const int n = numbers.at(i);
        const int input = n % 100;
        const bool moreWires = ch.wiring != Word::twoWire();
        // A three- or four-wire sensor on input n (1-10) also takes input n+10, so that number
        // must not be in the table. Example: 103 four-wire with 113 present fails, naming 113.
        if (input <= 10 && moreWires && numbers.contains(n + 10)) {
            error = QString::number(n + 10) + QCoreApplication::translate("Collection1586A", "被占用！");
            return false;
        }
        // Inputs 11-20 are the partners of 1-10, so they may only be two-wire themselves.
        if (input > 10 && input <= 20 && moreWires) {
            error = ch.channelNo + QCoreApplication::translate("Collection1586A", "不能被设置为:") + ch.wiring;
            return false;
        }
    }
    // Strictly increasing, which also rejects duplicates such as 101, 105, 105.
    for (int i = 1; i < numbers.size(); ++i) {
        if (numbers.at(i) <= numbers.at(i - 1)) {
            error = QCoreApplication::translate("Collection1586A", "通道号需要递增！");
            return false;
        }
    }
    // Three distinct units fail. ℃ together with ℉ fails even though that is only two.
    if (unitSet.size() >= 3) {
        error = QCoreApplication::translate("Collection1586A", "通道单位不许超过2个！");
        return false;
    }
    if (unitSet.contains(QStringLiteral("℃")) && unitSet.contains(QStringLiteral("℉"))) {
        error = QCoreApplication::translate("Collection1586A", "不能同时设置两个温度单位！");
        return false;
    }
    return true;
}

// --- commands ---------------------------------------------------------------------------

QString channelSuffix(int channelNumber)
{
    // Zero-padded to three digits: 5 gives "(@005)\r\n" and 101 gives "(@101)\r\n".
    return QStringLiteral("(@%1)\r\n").arg(channelNumber, 3, 10, QLatin1Char('0'));
}

QString rateCommand(const QString &rate)
{
    const RateRow *row = findRate(rate);
    // Without a matching row the line is "RATE \r\n".
    return QStringLiteral("RATE ") + (row ? QString::fromLatin1(row->scpi) : QString()) + QStringLiteral("\r\n");
}

bool channelCommands(const ChannelRecord &channel, QStringList &commands, QString &problem)
{
    commands.clear();
    int number = 0;
    if (!channelNumber(channel, &number, problem))
        return false;

    // The unit line has no channel list and comes before the channel's lines; units other than ℃
    // and ℉ send none.
    if (channel.unit == QStringLiteral("℉"))
        commands << QStringLiteral("UNIT:TEMP F\r\n");
    else if (channel.unit == QStringLiteral("℃"))
        commands << QStringLiteral("UNIT:TEMP C\r\n");

    // Every later piece ends with a comma and gets the suffix. A K thermocouple on 102 gives
    // "ROUT:CHAN:STAT ON,(@102)\r\n", then "TEMP:TC:TYPE K,(@102)\r\n", and so on.
    QStringList list{QStringLiteral("ROUT:CHAN:STAT ON,")};
    if (!typeCommands(channel, number, list, problem)) {
        // Also drops the unit line already added, so a failed channel returns no commands at all.
        commands.clear();
        return false;
    }

    if (!scalingCommands(channel, list, problem)) {
        commands.clear();
        return false;
    }

    const QString suffix = channelSuffix(number);
    for (const QString &c : qAsConst(list))
        commands << c + suffix;
    return true;
}

bool configurationCommands(const QString &rate, const QList<ChannelRecord> &channels,
                           QStringList &commands, QString &problem)
{
    commands.clear();
    if (!hasChannelInUse(channels)) {
        // After "*RST" such a table leaves every input switched off, and the
        // scanner answers no measurement at all.
        problem = QStringLiteral("通道表中没有启用的通道");
        return false;
    }
    // "*RST" first, so inputs skipped as empty stay switched off and every channel starts from the
    // instrument's defaults.
    commands = QStringList{QStringLiteral("*RST\r\n"), rateCommand(rate)};
    for (const ChannelRecord &ch : channels) {
        if (ch.type == Word::empty())
            continue;
        QStringList one;
        // One failing channel clears the whole list; a partial configuration is never returned.
        if (!channelCommands(ch, one, problem)) {
            commands.clear();
            return false;
        }
        commands << one;
    }
    return true;
}

int scanIntervalSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return -1;
    // A hair of tolerance so that 2.9999999999 (a float round trip of 3) stays 3.
    const double whole = std::floor(seconds + 1e-9);
    // The floor of a huge finite value can exceed int, so it is checked before the cast.
    if (whole > double(std::numeric_limits<int>::max()))
        return -1;
    return int(whole);
}

// Order: timer trigger source, interval, count, then clearing the stored data. Example: 2.9 s and
// 10 give "TRIG:TIM 2" and "TRIG:COUN 10". On a rejected interval it returns false with commands
// empty.
bool scanIntervalCommands(double seconds, int count, QStringList &commands)
{
    commands.clear();
    const int whole = scanIntervalSeconds(seconds);
    if (whole < 0)
        return false;
    commands << QStringLiteral("TRIG:SOUR TIM\r\n")
             << QStringLiteral("TRIG:TIM %1\r\n").arg(whole)
             << QStringLiteral("TRIG:COUN %1\r\n").arg(count)
             << QStringLiteral("DATA:CLE\r\n");
    return true;
}

// Unlike channelCommands, there is no channel-on line and no unit line. A channel with nothing to
// write, such as a 10kΩ thermistor whose gain is not set, returns true with no commands before its
// number is parsed.
bool coefficientWriteCommands(const ChannelRecord &channel, QStringList &commands, QString &problem)
{
    commands.clear();
    QStringList list;
    if (channel.type == Word::thermistor()) {
        if (channel.function == QStringLiteral("R(T)")
            && !thermistorCoefCommand(channel, thermistorPrefix(channel.wiring), list, problem))
            return false;
    } else if (channel.type == Word::platinum()) {
        if (!prtCommands(channel, list, problem))
            return false;
    } else if (channel.type == Word::thermocouple()) {
        // Only a thermocouple with a correction polynomial has coefficients
        // to write; its type goes first, as in the configuration.
        QStringList polynomial;
        if (!thermocoupleCoefCommand(channel, polynomial, problem))
            return false;
        if (!polynomial.isEmpty())
            list << QStringLiteral("TEMP:TC:TYPE ") + channel.function + QLatin1Char(',') << polynomial;
    }
    // Gain and offset, which the coefficient dialog offers for every function.
    if (!scalingCommands(channel, list, problem))
        return false;
    // Nothing to send means success with an empty command list.
    if (list.isEmpty())
        return true;
    int number = 0;
    if (!channelNumber(channel, &number, problem))
        return false;
    const QString suffix = channelSuffix(number);
    for (const QString &c : qAsConst(list))
        commands << c + suffix;
    return true;
}

// The thermistor test comes before the number test, so a non-R(T) thermistor with a bad number
// reports the thermistor problem.
bool coefficientQueries(const ChannelRecord &channel, QList<CoefficientQuery> &queries, QString &problem)
{
    queries.clear();
    const bool thermistor = channel.type == Word::thermistor();
    const bool prt = channel.type == Word::platinum();
    if (!thermistor && !prt)
        return true;
    if (thermistor && channel.function != QStringLiteral("R(T)")) {
        problem = QStringLiteral("通道%1：热敏电阻“%2”没有可读的系数").arg(LogText::printable(channel.channelNo), LogText::printable(channel.function));
        return false;
    }
    int number = 0;
    if (!channelNumber(channel, &number, problem))
        return false;
    const QString suffix = channelSuffix(number);
    if (thermistor) {
        queries << CoefficientQuery{thermistorPrefix(channel.wiring) + QStringLiteral("RPOL:COEF?") + suffix,
                                    kThermistorPolyCoefs};
        return true;
    }
    const PrtRow *row = findPrt(channel.function);
    // A platinum function not in kPrts gives true with no queries.
    if (!row)
        return true;
    const QString head = prtPrefix(channel.wiring) + QString::fromLatin1(row->sensor);
    // Mirrors prtCommands: same flags, same order, and the same positions as fields, so each reply
    // refills the values its write came from.
    if (row->coefs & PrtRzero)
        queries << CoefficientQuery{head + QStringLiteral(":RZER?") + suffix, {4}};
    if (row->coefs & PrtAbc)
        queries << CoefficientQuery{head + QStringLiteral(":COEF?") + suffix, {0, 1, 2}};
    if (row->coefs & PrtIts90) {
        queries << CoefficientQuery{head + QStringLiteral(":RTPW?") + suffix, {4}};
        queries << CoefficientQuery{head + QStringLiteral(":COEF:HIGH?") + suffix, {0, 1, 2, 3}};
        queries << CoefficientQuery{head + QStringLiteral(":COEF:LOW?") + suffix, {5, 6}};
    }
    return true;
}

bool applyCoefficientReply(const QString &reply, const QVector<int> &fields, ChannelRecord &channel)
{
    // Every part is validated before any is stored. "1.0,2.0,3.0" with fields {0,1,2} stores three
    // values; "1.0,2.0" fails on the count.
    const QStringList parts = reply.split(QLatin1Char(','));
    if (parts.size() != fields.size())
        return false;
    for (const QString &p : parts)
        if (!DecimalText::parse(p, nullptr))
            return false;
    for (int i = 0; i < fields.size(); ++i)
        channel.setCoefficient(fields.at(i), parts.at(i).trimmed());
    return true;
}

void resetCoefficients(ChannelRecord &channel)
{
    // Coefficients are stored as text, hence "0"; gain and offset are floats.
    for (int i = 0; i < ChannelRecord::CoefficientCount; ++i)
        channel.setCoefficient(i, QStringLiteral("0"));
    channel.gain = 1.0f;
    channel.offset = 0.0f;
}

bool validateRawChannels(const QList<ChannelRecord> &channels, QString &error)
{
    for (const ChannelRecord &ch : channels) {
        // Skips empty and non-"Ohm" channels; fails only for an "Ohm" channel whose wiring has no
        // resistance header.
        if (ch.type == Word::empty() || ch.unit != kOhmUnit || !resistanceHeader(ch.wiring).isEmpty())
            continue;
        error = QCoreApplication::translate("Collection1586A", "通道%1：%2无法测量电阻，不能校准！")
                    .arg(ch.channelNo, toDisplay(ch.wiring));
        return false;
    }
    return true;
}

QStringList splitReadings(const QString &reply)
{
    // Empty parts are kept: "1,,2" gives three parts, the middle one empty.
    return reply.split(QLatin1Char(','));
}

int readingLineBytes(int channels)
{
    // At least one channel is counted, and 2 bytes are added for "\r\n": 0 channels give 34, and
    // 44 channels give 44 x 32 + 2 = 1410.
    return qMax(1, channels) * ReadingBytes + 2;
}

int longestReplyLine()
{
    // The identity ("FLUKE,1586A,<serial>,<versions>") and a coefficient query's
    // few numbers are far shorter.
    constexpr int otherReplies = 256;
    // With 44 channels the measurement line (1410) exceeds 256, so it sets the limit.
    return qMax(otherReplies, readingLineBytes(maxChannelCount()));
}

} // namespace Fluke1586
