#include "instruments/m320/m320model.h"

#include "store/utilities.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QSet>

namespace M320 {

namespace {

// One entry of a configuration-word table: an option and its value.
struct Code {
    const char *word;
    int value;
};

QStringList words(std::initializer_list<Code> table)
{
    QStringList out;
    for (const Code &c : table)
        out << QString::fromUtf8(c.word);
    return out;
}

int lookup(std::initializer_list<Code> table, const QString &word)
{
    for (const Code &c : table)
        if (word == QString::fromUtf8(c.word))
            return c.value;
    return -1;
}

// The tables below are plain constant data (const char * rows, built without
// running code) that pair a canonical word with its wire form; they keep the
// words as text. Lists handed out use the vocabulary's names (store/vocabulary.h).
// Sensor codes (bits 11-8) and ranges (bits 3-0) of the configuration word, in
// the order the channel editor offers them.
const std::initializer_list<Code> kThermocouples = {
    {"A", 0}, {"B", 1}, {"C", 2},  {"D", 3},  {"E", 4},  {"G", 5},  {"J", 6},      {"K", 7},
    {"M", 8}, {"N", 9}, {"P", 10}, {"R", 11}, {"S", 12}, {"T", 13}, {"Au-Pt", 14}, {"Pt-Pd", 15},
};
const std::initializer_list<Code> kPlatinum = {
    {"ITS90", 11},      {"Ni100-618", 0},  {"Ni120-672", 1}, {"PT100-385", 2},
    {"PT100-3926", 3},  {"PT100-3916", 4}, {"Pt200-385", 5}, {"Pt500-385", 6},
    {"Pt1000-385", 7},  {"Cu10-427", 8},   {"Cu50-428", 9},  {"Cu100-428", 10},
};
const std::initializer_list<Code> kThermistors = {{"2.252kΩ", 0}, {"5kΩ", 1}, {"10kΩ", 2}, {"R(T)", 3}};
const std::initializer_list<Code> kVoltageRanges = {{"自动", 15}, {"100mV", 3}, {"1V", 2}, {"10V", 1}, {"100V", 0}};
const std::initializer_list<Code> kCurrentRanges = {
    {"自动", 15}, {"1μA", 6},  {"10μA", 5},      {"100μA", 4},
    {"1mA", 3},   {"10mA", 2}, {"100mA-24V", 1}, {"100mA", 1}, {"1A", 0},
};
const std::initializer_list<Code> kResistanceRanges = {
    {"自动", 15}, {"100Ω", 4}, {"1kΩ", 3}, {"10kΩ", 2}, {"100kΩ", 1}, {"1MΩ", 0},
};
const std::initializer_list<Code> kOther = {{"自动", 15}};

// Wiring (bits 5-4): resistance and platinum resistance take all three,
// thermistors two or four wires, every other kind is wired with two.
const std::initializer_list<Code> kWiring3 = {{"二线制", 0}, {"三线制", 1}, {"四线制", 2}};
const std::initializer_list<Code> kWiring24 = {{"二线制", 0}, {"四线制", 2}};
const std::initializer_list<Code> kWiring2 = {{"二线制", 0}};

const std::initializer_list<Code> kCompensation = {{"内部补偿", 0}, {"固定冷端", 1}};

// One row per channel type. `sensors` gives the code in bits 11-8 (ranges
// leave it 0), `ranges` the value of bits 3-0 (sensor types have a fixed one).
struct TypeRow {
    const char *type;
    int kind;                                 // bits 15-12
    const std::initializer_list<Code> *functions;
    bool functionIsSensor;                    // the function is a sensor code, not a range
    int fixedRange;                           // bits 3-0 for sensor types
    const std::initializer_list<Code> *wiring;
    bool wiringInWord;                        // bits 5-4 carry the wiring
    bool celsiusFlag;                         // bit 7 set for units other than "℃"
    QStringList units;
};

const QVector<TypeRow> &typeRows()
{
    static const QVector<TypeRow> rows = {
        {"热电偶", 10, &kThermocouples, true, 0, &kWiring2, false, true, {"℃", "mV", "V"}},
        {"热敏电阻", 9, &kThermistors, true, 15, &kWiring24, true, true, {"℃", "Ω", "kΩ", "MΩ"}},
        {"铂电阻", 8, &kPlatinum, true, 0, &kWiring3, true, true, {"℃", "Ω", "kΩ", "MΩ"}},
        {"直流电压", 0, &kVoltageRanges, false, 0, &kWiring2, false, false,
         {"mV", "V", "℃", "%RH", "bar", "Pa", "KPa", "MPa"}},
        {"直流电流", 1, &kCurrentRanges, false, 0, &kWiring2, false, false,
         {"μA", "mA", "A", "℃", "%RH", "bar", "Pa", "KPa", "MPa"}},
        {"电阻", 2, &kResistanceRanges, false, 0, &kWiring3, true, false, {"Ω", "kΩ", "MΩ"}},
        {"频率", 3, &kOther, false, 0, &kWiring2, false, false, {}},
    };
    return rows;
}

const TypeRow *typeRow(const QString &type)
{
    for (const TypeRow &row : typeRows())
        if (type == QString::fromUtf8(row.type))
            return &row;
    return nullptr;
}

const TypeRow &frequencyRow()
{
    return typeRows().last();
}

// Channels 125 and 126 measure current only.
bool currentOnly(int channelNumber)
{
    return channelNumber == 125 || channelNumber == 126;
}

} // namespace

const QStringList &rates()
{
    static const QStringList list{Word::fast(), Word::medium(), Word::slow()};
    return list;
}

const QStringList &commTypes()
{
    static const QStringList list{CommType::serial(), CommType::network()};
    return list;
}

const QStringList &compensationModes()
{
    static const QStringList list = words(kCompensation);
    return list;
}

const QStringList &allUnits()
{
    static const QStringList list{"℃", "mV", "V", "Ω", "kΩ", "MΩ", "μA", "mA", "A", "%RH", "bar", "Pa", "KPa", "MPa"};
    return list;
}

const QStringList &baudRates()
{
    static const QStringList list{"1200", "2400", "4800", "9600", "19200", "38400", "57600"};
    return list;
}

QStringList channelTypeList(int channelNumber)
{
    if (currentOnly(channelNumber))
        return {Word::dcCurrent()};
    return {Word::platinum(), Word::thermistor(), Word::thermocouple(), Word::dcVoltage(), Word::resistance(), Word::frequency()};
}

QStringList channelFunctionList(const QString &channelType)
{
    const TypeRow *row = typeRow(channelType);
    return words(*(row ? row : &frequencyRow())->functions);
}

QStringList wiringList(const QString &channelType)
{
    const TypeRow *row = typeRow(channelType);
    return words(*(row ? row : &frequencyRow())->wiring);
}

QStringList unitList(const QString &channelType)
{
    const TypeRow *row = typeRow(channelType);
    if (!row || row->units.isEmpty())
        return allUnits(); // frequency, "All", empty and unknown types
    return row->units;
}

QStringList channelNumberList(int count)
{
    if (count < 1 || count > ChannelCount)
        count = ChannelCount;
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(FirstChannel + i);
    return out;
}

QList<bool> coefficientMask(const QString &channelFunction)
{
    //            A      B      C      D      R0     A4     B4     M     B
    QList<bool> mask{false, false, false, false, false, false, false, true, true};
    if (channelFunction == QLatin1String("ITS90")) {
        mask[0] = mask[1] = mask[2] = mask[4] = mask[5] = mask[6] = true;
    } else if (channelFunction == QLatin1String("R(T)")) {
        mask[0] = mask[1] = mask[2] = mask[3] = true;
    } else if (lookup(kPlatinum, channelFunction) >= 0) {
        mask[4] = true;
    }
    return mask;
}

int channelIndex(const QString &channelNo)
{
    if (channelNo.size() != 3)
        return -1;
    for (const QChar c : channelNo)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const int index = channelNo.toInt() - FirstChannel;
    return (index >= 0 && index < ChannelCount) ? index : -1;
}

double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels)
{
    double perChannel = 0.01; // "快速" and any other text
    if (rate == Word::medium())
        perChannel = 0.1;
    else if (rate == Word::slow())
        perChannel = 1.0;
    return perChannel * channels.size();
}

bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty()) {
        error = QCoreApplication::translate("CollectionM320", "通道未设置！");
        return false;
    }
    QList<int> numbers;
    QSet<QString> units;
    for (const ChannelRecord &c : channels) {
        // A number that is none of the module's channels has no type either.
        const int index = channelIndex(c.channelNo);
        const int n = index < 0 ? -1 : FirstChannel + index;
        if (n < 0 || !channelTypeList(n).contains(c.type)) {
            error = c.channelNo + QCoreApplication::translate("CollectionM320", ":类型错误！");
            return false;
        }
        if (!channelFunctionList(c.type).contains(c.function)) {
            error = c.channelNo + QCoreApplication::translate("CollectionM320", ":功能错误！");
            return false;
        }
        if (!wiringList(c.type).contains(c.wiring)) {
            error = c.channelNo + QCoreApplication::translate("CollectionM320", ":接线线制错误！");
            return false;
        }
        if (!unitList(c.type).contains(c.unit)) {
            error = c.channelNo + QCoreApplication::translate("CollectionM320", ":单位错误！");
            return false;
        }
        numbers << n;
        units.insert(c.unit);
    }

    // A three- or four-wire sensor on 101-112 also takes the channel 12 above it.
    const QString twoWire = Word::twoWire();
    for (int i = 0; i < channels.size(); ++i) {
        const int n = numbers.at(i);
        const QString &wiring = channels.at(i).wiring;
        if (wiring == twoWire)
            continue;
        if (n <= FirstChannel + PairDistance - 1 && numbers.contains(n + PairDistance)) {
            error = QString::number(n + PairDistance) + QCoreApplication::translate("CollectionM320", "已被占用！");
            return false;
        }
        if (n >= FirstChannel + PairDistance && n <= FirstChannel + 2 * PairDistance - 1) {
            error = channels.at(i).channelNo + QCoreApplication::translate("CollectionM320", "不能被设置为:") + wiring;
            return false;
        }
    }
    for (int i = 1; i < numbers.size(); ++i) {
        if (numbers.at(i) <= numbers.at(i - 1)) {
            error = QCoreApplication::translate("CollectionM320", "通道号需要递增！");
            return false;
        }
    }
    if (units.size() > 2) {
        error = QCoreApplication::translate("CollectionM320", "通道单位不许超过2个！");
        return false;
    }
    return true;
}

bool configWord(const ChannelRecord &channel, quint16 &word)
{
    const TypeRow *row = typeRow(channel.type);
    if (!row)
        return false;
    const int function = lookup(*row->functions, channel.function);
    if (function < 0)
        return false;
    const int wiring = lookup(*row->wiring, channel.wiring);
    if (row->wiringInWord && wiring < 0)
        return false;

    int flag = 0;
    if (row->kind == 10) { // thermocouple: fixed cold junction
        flag = lookup(kCompensation, channel.compensation);
        if (flag < 0)
            return false;
    } else if (row->kind == 1) { // current: the 24 V loop supply of the 100 mA range
        flag = channel.function == QLatin1String("100mA-24V") ? 1 : 0;
    }

    const int code = row->functionIsSensor ? function : 0;
    const int range = row->functionIsSensor ? row->fixedRange : function;
    const int notCelsius = (row->celsiusFlag && channel.unit != QStringLiteral("℃")) ? 1 : 0;
    word = quint16((row->kind << 12) | (code << 8) | (notCelsius << 7) | (flag << 6)
                   | ((row->wiringInWord ? wiring : 0) << 4) | range);
    return true;
}

} // namespace M320
