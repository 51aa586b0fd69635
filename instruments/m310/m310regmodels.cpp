/*
 * Holds the per-model rows of the M310 register family and the table logic built on them. modelRow
 * selects a row, and the planning functions read its fields: how many channels a table serves,
 * which coefficient set each row writes, and what setting the first row adds. validateChannels
 * checks a table's shape. configurationPlan checks every row's channel and coefficients before it
 * assembles the request list, and fills TableState for later measurement reads. The coefficient
 * functions pick a set per model and function, and turn records into coefficient writes and read
 * resets.
 */
#include "instruments/m310/m310regmodels.h"
#include "store/vocabulary.h"

#include <QCoreApplication>

namespace M310Reg {

namespace {

const QString kCelsius = QStringLiteral("℃");

// Positions in a coefficient mask; FlagCount is its length.
enum Flag { A, B, C, D, R0, A4, B4, M, Offset, FlagCount };

// Example: {M, Offset} gives nine entries with only positions 7 and 8 true.
QList<bool> flagsOf(std::initializer_list<Flag> set)
{
    QList<bool> flags;
    for (int i = 0; i < FlagCount; ++i)
        flags << false;
    for (Flag f : set)
        flags[f] = true;
    return flags;
}

// Example: a Tc table whose first wiring is empty serves 8 channels; on other models a four-wire
// table serves 8 and a two-wire one 16.
int servedChannels(const ModelRow &row, const ChannelRecord &first)
{
    if (row.sixteenUnlessEmptyWiring)
        return first.wiring == Word::empty() ? 8 : 16;
    return first.wiring == Word::twoWire() ? 16 : 8;
}

// On failure the problem names the channel, the coefficient and the text.
bool parseOrRefuse(const ChannelRecord &ch, const QString &text, const char *name, float *value, QString &problem)
{
    if (parseCoefficient(text, value))
        return true;
    problem = QStringLiteral("通道%1的系数%2不是有效的数字：%3").arg(ch.channelNo, QLatin1String(name), text);
    return false;
}

} // namespace

const QVector<ModelRow> &models()
{
    // Built once on first use and returned by reference, so rows stay valid for the program's
    // life.
    static const QVector<ModelRow> rows{
        {Model::Tc, "M310-TC", {kCelsius, "mV"}, {Word::thermocouple()}, {Word::twoWire()}, thermocoupleTypes(),
         FirstRowSetting::ThermocoupleType, TableCoefficients::GainOffset, true, true},
        {Model::Rtd, "M310-RTD-V1", {kCelsius, "Ω"}, {Word::platinum()}, {Word::twoWire(), Word::threeWire(), Word::fourWire()}, {"PT385", "ITS90"},
         FirstRowSetting::Wiring, TableCoefficients::Its90WhenR0, false, false},
        {Model::Ntc, "M310-NTC-V1", {kCelsius, "Ω"}, {Word::thermistor()}, {Word::twoWire(), Word::fourWire()}, {"R(T)"},
         FirstRowSetting::Wiring, TableCoefficients::RtWhenA, false, false},
        {Model::Pcr, "M310-PCR", {kCelsius, "Ω"}, {Word::thermistor()}, {Word::twoWire()}, {"R(T)"},
         FirstRowSetting::Nothing, TableCoefficients::RtWhenA, false, false},
        {Model::Ntc1_1, "M310-NTC-V1.1", {kCelsius, "Ω"}, {Word::thermistor()}, {Word::twoWire(), Word::fourWire()},
         {"R(T)", "2.252kΩ", "5kΩ", "10kΩ"}, FirstRowSetting::ThermistorTypeAndWiring,
         TableCoefficients::RtWhenA, false, false},
    };
    return rows;
}

const ModelRow &modelRow(Model model)
{
    for (const ModelRow &row : models())
        if (row.model == model)
            return row;
    // A model with no row falls back to the first row.
    return models().first();
}

const QStringList &commTypes()
{
    static const QStringList list{CommType::serial(), CommType::network()};
    return list;
}

const QStringList &compensations()
{
    static const QStringList list{Word::internalCompensation()};
    return list;
}

QStringList channelNumberList(int count)
{
    // A count of zero, a negative count or one above ChannelCount gives the full list.
    if (count <= 0 || count > ChannelCount)
        count = ChannelCount;
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::number(FirstChannel + i);
    return list;
}

QList<bool> hardwareParamsMask()
{
    return {true, true, true, true, true, false};
}

QList<bool> coefficientMask(Model model, const QString &function)
{
    // Thermocouple modules expose gain and offset whatever the function.
    if (model == Model::Tc)
        return flagsOf({M, Offset});
    if (model == Model::Rtd) {
        if (function == QLatin1String("PT385"))
            return flagsOf({R0});
        if (function == QLatin1String("ITS90"))
            return flagsOf({A, B, C, R0, A4, B4});
        return flagsOf({});
    }
    if (function == QLatin1String("R(T)"))
        return flagsOf({A, B, C, D});
    // On V1.1 the functions after R(T) in its row take only A.
    if (model == Model::Ntc1_1 && modelRow(model).functions.mid(1).contains(function))
        return flagsOf({A});
    // Any other pairing, including PCR or V1 with an unlisted function, has no coefficients.
    return flagsOf({});
}

// --- tables ---------------------------------------------------------------------------

bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty()) {
        error = QCoreApplication::translate("CollectionM310_1", "通道未设置！");
        return false;
    }
    // Numbers must rise strictly, and text that is no number compares as 0; "101", "103", "102"
    // fails at the third row.
    for (int i = 1; i < channels.size(); ++i) {
        if (channels.at(i).channelNo.toInt() <= channels.at(i - 1).channelNo.toInt()) {
            error = QCoreApplication::translate("CollectionM310_1", "通道号需要递增！");
            return false;
        }
    }
    const ChannelRecord &first = channels.first();
    // Only a two-wire table may use 109 or above; any other wiring refuses such a channel.
    if (first.wiring != Word::twoWire()) {
        for (const ChannelRecord &ch : channels) {
            if (ch.channelNo.toInt() >= 109) {
                error = QCoreApplication::translate("CollectionM310_1", "四线制下通道编号超限！");
                return false;
            }
        }
    }
    // One type, function, wiring and unit for the whole table, checked in this order.
    static const struct {
        QString ChannelRecord::*field;
        const char *error;
    } alike[] = {
        {&ChannelRecord::type, QT_TRANSLATE_NOOP("CollectionM310_1", "通道类型不许超过1个！")},
        {&ChannelRecord::function, QT_TRANSLATE_NOOP("CollectionM310_1", "通道功能不许超过1个！")},
        {&ChannelRecord::wiring, QT_TRANSLATE_NOOP("CollectionM310_1", "接线方式不许超过1个！")},
        {&ChannelRecord::unit, QT_TRANSLATE_NOOP("CollectionM310_1", "通道单位不许超过1个！")},
    };
    // The rules run in order, so a table that differs in both type and unit reports the type.
    for (const auto &rule : alike) {
        for (const ChannelRecord &ch : channels) {
            if (ch.*rule.field != first.*rule.field) {
                // The text was marked with QT_TRANSLATE_NOOP under the same context, so it is
                // translated here.
                error = QCoreApplication::translate("CollectionM310_1", rule.error);
                return false;
            }
        }
    }
    return true;
}

double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels)
{
    // Any rate after the first two falls back to 0.15 per channel.
    double perChannel = 0.15;
    if (rate == rates().at(0))
        perChannel = 0.01;
    else if (rate == rates().at(1))
        perChannel = 0.075;
    // Example: the second rate with a four-wire first row gives 0.075 × 8 = 0.6; an empty table
    // counts as 16 channels.
    const bool sixteen = channels.isEmpty() || channels.first().wiring == Word::twoWire();
    return perChannel * (sixteen ? 16 : 8);
}

bool configurationPlan(Model model, const QString &address, const QString &rate,
                       const QList<ChannelRecord> &channels, TableState &state, QList<Exchange> &plan,
                       QString &problem)
{
    plan.clear();
    if (channels.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    const ModelRow &row = modelRow(model);
    const ChannelRecord &first = channels.first();
    // TableState is updated before any row is checked, so it follows this table even when the plan
    // is refused.
    state.unitIsCelsius = first.unit == kCelsius;
    state.activeChannelCount = servedChannels(row, first);
    state.channelMask.clear();
    // One entry per served channel, all false until a row names it.
    for (int i = 0; i < state.activeChannelCount; ++i)
        state.channelMask << false;

    // Every row is checked before the first request is planned: a refused
    // table sends nothing.
    QList<Exchange> gains;
    QList<Exchange> coefficients;
    for (const ChannelRecord &ch : channels) {
        const int index = channelIndex(ch.channelNo);
        // Example: a four-wire RTD table serves 8 channels, so a number mapping to index 8 or
        // beyond is refused.
        if (index < 0 || index >= state.activeChannelCount) {
            problem = QStringLiteral("通道号超出范围：") + ch.channelNo;
            return false;
        }
        state.channelMask[index] = true;
        // A row with an empty type is marked for measurement but sends no coefficients.
        if (ch.type == Word::empty())
            continue;

        QVector<float> values;
        switch (row.tableCoefficients) {
        case TableCoefficients::GainOffset:
            // A gain left unset sends nothing for that channel.
            if (ch.gain == ChannelRecord::GainNotSet)
                break;
            if (!valuesFromRecord(ch, CoefficientSet::GainOffset, values, problem))
                return false;
            gains << coefficientWrite(address, index, CoefficientSet::GainOffset, values);
            break;
        case TableCoefficients::RtWhenA: {
            float a = 0.0f;
            if (!parseOrRefuse(ch, ch.a_c0, "A", &a, problem))
                return false;
            // A zero A sends nothing for the row.
            if (a == 0.0f)
                break;
            if (!valuesFromRecord(ch, CoefficientSet::Rt, values, problem))
                return false;
            coefficients << coefficientWrite(address, index, CoefficientSet::Rt, values);
            break;
        }
        case TableCoefficients::Its90WhenR0: {
            float r0 = 0.0f;
            if (!parseOrRefuse(ch, ch.r0_c4, "R0", &r0, problem))
                return false;
            if (r0 == 0.0f)
                break;
            // Only an ITS90 row takes all six values from the record; any other function sends R0
            // with the rest zero.
            if (ch.function == QLatin1String("ITS90")) {
                if (!valuesFromRecord(ch, CoefficientSet::Its90, values, problem))
                    return false;
            } else {
                values = {r0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // R0, then A, B, C, A4, B4
            }
            coefficients << coefficientWrite(address, index, CoefficientSet::Its90, values);
            break;
        }
        }
    }

    // Order sent: gains, speed, the first-row setting, then the probe coefficients.
    plan << gains << speedWrite(address, rate);
    // A first row with an empty type adds no sensor or wiring setting.
    if (first.type != Word::empty()) {
        switch (row.firstRow) {
        case FirstRowSetting::Nothing:
            break;
        case FirstRowSetting::Wiring:
            plan << wiringWrite(address, first.wiring);
            break;
        case FirstRowSetting::ThermistorTypeAndWiring:
            // The thermistor type is written before the wiring.
            plan << thermistorWrite(address, first.function) << wiringWrite(address, first.wiring);
            break;
        case FirstRowSetting::ThermocoupleType:
            plan << thermocoupleWrite(address, first.function);
            break;
        }
    }
    plan << coefficients;
    return true;
}

bool coefficientWritePlan(Model model, const QString &address, const ChannelRecord &record, QList<Exchange> &plan,
                          QString &problem)
{
    plan.clear();
    CoefficientSet set = CoefficientSet::GainOffset;
    if (modelRow(model).readsGainOffset) {
        // Thermocouple modules keep a gain and offset per channel: the same
        // values a coefficient read gives back.
        if (record.gain == ChannelRecord::GainNotSet)
            return true;
    } else if (!coefficientSetOf(record.function, &set)) {
        return true; // no probe coefficients for this function
    }
    // Only a negative index is refused here; unlike configurationPlan, no served-channel limit
    // applies, since no table is needed.
    const int index = channelIndex(record.channelNo);
    if (index < 0) {
        problem = QStringLiteral("通道号超出范围：") + record.channelNo;
        return false;
    }
    QVector<float> values;
    if (!valuesFromRecord(record, set, values, problem))
        return false;
    plan << coefficientWrite(address, index, set, values);
    return true;
}

void resetForRead(Model model, ChannelRecord &record)
{
    // Fields the read does not fill stay zero, and modules without gain and offset get a gain of
    // 1.
    zeroCoefficients(record);
    if (!modelRow(model).readsGainOffset)
        record.gain = 1.0f;
}

bool coefficientReadSet(Model model, const QString &function, CoefficientSet *set)
{
    // Gain-and-offset modules always read that set, whatever the function.
    if (modelRow(model).readsGainOffset) {
        *set = CoefficientSet::GainOffset;
        return true;
    }
    return coefficientSetOf(function, set);
}

} // namespace M310Reg
