/*
 * Holds the M450's option lists, code tables and editions, and builds a configuration as a list of
 * text-dialect settings without sending anything. configurationSettings starts with the rate
 * command. Unless the first row is empty, it then adds the table-wide gain/offset, raw-output,
 * sensor-kind, optional platinum-curve, wiring and cold-junction commands. It then adds each row's
 * probe or thermocouple type and coefficients, and last the channel switch-on. The Edition chosen
 * by edition() picks the thermistor codes and decides whether type commands go out for the whole
 * table or row by row. Failures are reported as a text in problem.
 */
#include "instruments/m310/m450models.h"
#include "store/vocabulary.h"

#include <QCoreApplication>

namespace M450 {

namespace T = M310Text;

namespace {

const QString kCelsius = QStringLiteral("℃");

// A per-channel setting whose value is a row's code in `table`, read from `field`.
bool codedCommand(const QString &word, const T::CodeTable &table, QString ChannelRecord::*field,
                  const QList<ChannelRecord> &rows, QList<T::Setting> &settings, QString &problem)
{
    // One code per row, in row order, so the codes line up with the channels perChannelCommand
    // appends; a word missing from the table takes the table's default, so only a bad channel
    // number can fail here. Rows on channels 1 and 2 with "PT" and "CVD" under rtdTypeCodes give
    // "TEMP:RTD:TYPE 0,1,(@1,2)".
    QStringList codes;
    for (const ChannelRecord &r : rows)
        codes << QString::number(table.codeOf(r.*field));
    QString command;
    if (!T::perChannelCommand(word, codes, rows, command)) {
        problem = QStringLiteral("通道号无效");
        return false;
    }
    // The setting is appended only when the command could be built.
    settings << T::Setting{command};
    return true;
}

bool thermocoupleType(const ChannelRecord &row, QList<T::Setting> &settings, QString &problem)
{
    // The one-row list makes the command name only this row's channel; "K" becomes 3, "Au-Pt" 8,
    // and an unlisted function 0.
    return codedCommand(QStringLiteral("TEMP:TC:TYPE"), thermocoupleCodes(), &ChannelRecord::function, {row},
                        settings, problem);
}

// Whether a row of this type gets the thermocouple type.
bool takesThermocoupleType(const Edition &edition, const ChannelRecord &row)
{
    // Thermocouple rows always take it; with thermocoupleTypeForOtherTypes set, any type that is
    // neither thermistor nor platinum takes it too.
    return row.type == Word::thermocouple() || (edition.thermocoupleTypeForOtherTypes && row.type != Word::thermistor()
                                         && row.type != Word::platinum());
}

} // namespace

// --- option lists ------------------------------------------------------------------------

const QStringList &rates()
{
    static const QStringList l{Word::fast(), Word::medium(), Word::slow()};
    return l;
}

const QStringList &units()
{
    static const QStringList l{kCelsius, QStringLiteral("Ω"), QStringLiteral("mV")};
    return l;
}

const QStringList &types()
{
    static const QStringList l{Word::platinum(), Word::thermistor(), Word::thermocouple()};
    return l;
}

const QStringList &compensations()
{
    static const QStringList l{Word::externalCompensation(), Word::fixedColdJunction()};
    return l;
}

const QStringList &wirings()
{
    static const QStringList l{Word::twoWire(), Word::threeWire(), Word::fourWire()};
    return l;
}

QStringList unitList(const QString &type)
{
    if (type == Word::thermocouple())
        return {kCelsius, QStringLiteral("mV")};
    if (type == Word::thermistor() || type == Word::platinum())
        return {kCelsius, QStringLiteral("Ω")};
    return units(); // "All", an empty text and any other
}

QStringList channelFunctionList(const QString &type)
{
    if (type == Word::thermocouple())
        return {"B", "E", "J", "K", "N", "R", "S", "T", "Au-Pt"};
    if (type == Word::thermistor())
        return {"R(T)", "T(R)", "Other"};
    if (type == Word::platinum())
        return {"ITS90", "PT", "CVD"};
    return {Word::automatic()};
}

QList<bool> coefficientMask(const QString &function)
{
    // ITS-90 adds the deviation terms A4 and B4 to R0, A, B and C; the
    // Steinhart-Hart curves use A to D; "Other" A only. M and B always.
    if (function == QLatin1String("ITS90"))
        return T::flags("111011111");
    if (function == QLatin1String("PT") || function == QLatin1String("CVD"))
        return T::flags("111010011");
    if (function == QLatin1String("R(T)") || function == QLatin1String("T(R)"))
        return T::flags("111100011");
    if (function == QLatin1String("Other"))
        return T::flags("100000011");
    return T::flags("000000011");
}

QStringList channelNumberList(int count)
{
    // A count outside 1 to kChannels-1 gives the full kChannels list; a count of 3 gives "101",
    // "102" and "103".
    const int n = (count >= 1 && count < kChannels) ? count : kChannels;
    QStringList numbers;
    for (int i = 1; i <= n; ++i)
        numbers << QString::number(100 + i);
    return numbers;
}

double minScanInterval(const QString &rate)
{
    if (rate == Word::fast())
        return 0.35;
    if (rate == Word::medium())
        return 0.5;
    // The slow rate and any unknown rate text both get 1.0.
    return 1.0;
}

bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    // QT_TRANSLATE_NOOP only marks these texts for translation; they are handed on with the
    // context "CollectionM450".
    static const T::TableMessages messages{"CollectionM450",
                                           QT_TRANSLATE_NOOP("CollectionM450", "通道未设置！"),
                                           QT_TRANSLATE_NOOP("CollectionM450", ":类型错误！"),
                                           QT_TRANSLATE_NOOP("CollectionM450", ":功能错误！"),
                                           QT_TRANSLATE_NOOP("CollectionM450", ":接线线制错误！"),
                                           QT_TRANSLATE_NOOP("CollectionM450", ":单位错误！"),
                                           QT_TRANSLATE_NOOP("CollectionM450", "通道号需要递增！"),
                                           QT_TRANSLATE_NOOP("CollectionM450", "单位不许超过2个！")};
    T::TableOptions options;
    // Every channel is offered the same type list, and every type the same wirings.
    options.types = [](int) { return types(); };
    options.functions = channelFunctionList;
    options.wirings = [](const QString &) { return wirings(); };
    options.units = unitList;
    return T::checkTable(options, messages, channels, error);
}

// --- codes ---------------------------------------------------------------------------------

const T::CodeTable &sensorKindCodes()
{
    // An unlisted type, the empty row's word included, is coded 0 like platinum.
    static const T::CodeTable table{{{Word::platinum(), 0}, {Word::thermistor(), 1}, {Word::thermocouple(), 2}}, 0};
    return table;
}

const T::CodeTable &rtdTypeCodes()
{
    static const T::CodeTable table{{{QStringLiteral("PT"), 0}, {QStringLiteral("CVD"), 1}, {QStringLiteral("ITS90"), 2}},
                                    0};
    return table;
}

const T::CodeTable &ntcTypeCodes()
{
    // The full edition's thermistor codes: "T(R)" and "Other" are unlisted and fall to 4.
    static const T::CodeTable table{{{QStringLiteral("R(T)"), 0},
                                     {QStringLiteral("2.252kΩ"), 1},
                                     {QStringLiteral("5kΩ"), 2},
                                     {QStringLiteral("10kΩ"), 3}},
                                    4};
    return table;
}

const T::CodeTable &liteNtcTypeCodes()
{
    // The lite edition codes "R(T)" as 2 and "T(R)" as 1; anything else is 0.
    static const T::CodeTable table{{{QStringLiteral("R(T)"), 2}, {QStringLiteral("T(R)"), 1}}, 0};
    return table;
}

const T::CodeTable &thermocoupleCodes()
{
    static const T::CodeTable table{{{"B", 0}, {"E", 1}, {"J", 2}, {"K", 3}, {"N", 4}, {"R", 5}, {"S", 6}, {"T", 7},
                                     {"Au-Pt", 8}},
                                    0};
    return table;
}

const T::CodeTable &rawOutputCodes()
{
    // Only "℃" is coded 0; "Ω", "mV" and any other unit get 1.
    static const T::CodeTable table{{{kCelsius, 0}}, 1};
    return table;
}

ColdJunction coldJunctionOf(const QString &compensation)
{
    if (compensation == Word::externalCompensation())
        return ColdJunction::External;
    // "固定补偿" is accepted as a fixed cold junction as well; any other text gives None, and the row
    // then gets no cold-junction command.
    if (compensation == Word::fixedColdJunction() || compensation == QStringLiteral("固定补偿"))
        return ColdJunction::Fixed;
    return ColdJunction::None;
}

// --- editions ------------------------------------------------------------------------------

const Edition &edition(DriverEdition which)
{
    // Per edition: its thermistor codes, one table-wide platinum-resistance
    // curve, each row's own curve, the thermocouple type for the other types.
    static const Edition full{&ntcTypeCodes(), true, false, false};     // daqstation
    // Full: its own thermistor codes, one table-wide platinum curve, no per-row probe types, and
    // thermocouple types for thermocouple rows only. Lite: its thermistor codes, per-row probe
    // types, and thermocouple types for the other types too.
    static const Edition lite{&liteNtcTypeCodes(), false, true, true};  // daqstation-lite
    return which == DriverEdition::Lite ? lite : full;
}

// --- the configuration ---------------------------------------------------------------------

bool coldJunctionSettings(const QList<ChannelRecord> &rows, QList<T::Setting> &settings, QString &problem)
{
    // Any non-empty row with a cold-junction kind counts, whatever its sensor type. For an
    // external row on channel 1 and a fixed "25" row on channel 2, this gives "TEMP:TC:COLDTYPE
    // 0,1,(@1,2)" and "TEMP:TC:COLD 25,(@2)".
    QList<ChannelRecord> compensated, fixed;
    QStringList codes, temperatures;
    for (const ChannelRecord &r : rows) {
        if (r.type == Word::empty())
            continue;
        const ColdJunction kind = coldJunctionOf(r.compensation);
        if (kind == ColdJunction::None)
            continue;
        compensated << r;
        codes << (kind == ColdJunction::Fixed ? QStringLiteral("1") : QStringLiteral("0"));
        if (kind != ColdJunction::Fixed)
            continue;
        double t = 0.0;
        // One unreadable fixed temperature refuses the whole configuration, naming the channel and
        // its text.
        if (!T::parseNumber(r.coldJunction, &t)) {
            problem = QStringLiteral("冷端温度无效：") + r.channelNo + QLatin1Char(' ') + r.coldJunction;
            return false;
        }
        fixed << r;
        temperatures << T::formatScale(t);
    }
    // With no compensated rows, nothing is added and the step succeeds.
    if (compensated.isEmpty())
        return true;
    QString kinds, values;
    if (!T::perChannelCommand(QStringLiteral("TEMP:TC:COLDTYPE"), codes, compensated, kinds)
        || (!fixed.isEmpty() && !T::perChannelCommand(QStringLiteral("TEMP:TC:COLD"), temperatures, fixed, values))) {
        problem = QStringLiteral("通道号无效");
        return false;
    }
    // The kinds go first and the temperatures, if any, follow directly, so the kinds always
    // precede the temperatures.
    settings << T::Setting{kinds, T::Setting::ColdJunction};
    if (!fixed.isEmpty())
        settings << T::Setting{values};
    return true;
}

bool probeTypeSettings(const Edition &edition, const ChannelRecord &row, QList<T::Setting> &settings,
                       QString &problem)
{
    // Thermistors use the edition's codes, while platinum rows always use rtdTypeCodes; rows of
    // any other type get a thermocouple type only when takesThermocoupleType allows it, and
    // otherwise nothing.
    if (row.type == Word::thermistor())
        return codedCommand(QStringLiteral("TEMP:NTC:TYPE"), *edition.ntcTypes, &ChannelRecord::function, {row},
                            settings, problem);
    if (row.type == Word::platinum())
        return codedCommand(QStringLiteral("TEMP:RTD:TYPE"), rtdTypeCodes(), &ChannelRecord::function, {row}, settings,
                            problem);
    if (takesThermocoupleType(edition, row))
        return thermocoupleType(row, settings, problem);
    return true;
}

bool configurationSettings(const Edition &edition, const QString &rate, const QList<ChannelRecord> &rows,
                           QList<T::Setting> &settings, QString &problem)
{
    if (rows.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    // Settings are gathered in a local list and copied into settings only at the end, so a failure
    // leaves the caller's list unchanged.
    QList<T::Setting> out{T::Setting{T::rateCommand(rate)}};
    // An empty first row skips every table-wide command, but the per-row loop and the switch-on
    // still run.
    if (rows.first().type != Word::empty()) {
        // These commands cover all rows, empty rows included, which get each table's default code;
        // the chain stops at the first step that fails, and that step has already set problem.
        if (!T::stepSettings(T::Step::ScaleGainOffsets, rate, rows, out, problem)
            || !codedCommand(QStringLiteral("TEMP:VOLT"), rawOutputCodes(), &ChannelRecord::unit, rows, out, problem)
            || !codedCommand(QStringLiteral("TEMP:TYPE"), sensorKindCodes(), &ChannelRecord::type, rows, out, problem)
            || (edition.tableRtdTypes
                && !codedCommand(QStringLiteral("TEMP:RTD:TYPE"), rtdTypeCodes(), &ChannelRecord::function, rows, out,
                                 problem))
            || !T::stepSettings(T::Step::Wiring, rate, rows, out, problem) || !coldJunctionSettings(rows, out, problem))
            return false;
    }
    for (const ChannelRecord &r : rows) {
        if (r.type == Word::empty())
            continue;
        const bool probe = r.type == Word::thermistor() || r.type == Word::platinum();
        // In the full edition rowProbeTypes is false, so probe rows get no type here and
        // thermocouple rows each get TEMP:TC:TYPE; in the lite edition every non-empty row gets
        // its type.
        if ((probe && edition.rowProbeTypes) || (!probe && takesThermocoupleType(edition, r)))
            if (!probeTypeSettings(edition, r, out, problem))
                return false;
        // Coefficients go out only when the first coefficient text is a non-zero number, so an
        // empty or non-numeric A (thermistor) or R0 (platinum) sends none.
        if (r.type == Word::thermistor() && T::numberOrZero(r.a_c0) != 0.0)
            out << T::thermistorCoefficients(r);
        else if (r.type == Word::platinum() && T::numberOrZero(r.r0_c4) != 0.0)
            out << T::platinumCoefficients(r);
    }
    QString enable;
    if (!T::enableCommand(rows, enable)) {
        problem = QStringLiteral("通道号无效");
        return false;
    }
    // The switch-on setting is the last one, tagged ChannelsOn.
    out << T::Setting{enable, T::Setting::ChannelsOn};
    settings = out;
    return true;
}

} // namespace M450
