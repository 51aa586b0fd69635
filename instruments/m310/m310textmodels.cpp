/*
 * Describes the four M310 text-family instruments as a constant table of TextModel rows and
 * answers from one chosen row. model() picks the row by the Model enum, and the list functions
 * read its fields to give the channel editor's option lists, coefficient masks and scan limits.
 * validateChannels feeds those same lists into checkTable. configurationSettings runs the model's
 * Steps through stepSettings, which builds each command with the protocol builders in
 * m310textprotocol.cpp. Nothing is sent from here: results come back as Setting lists with their
 * pauses.
 */
#include "instruments/m310/m310textmodels.h"

#include "instruments/m310/m310textprotocol.h"
#include "store/utilities.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QSet>

namespace M310Text {

namespace {


// These message keys are only marked for extraction here and are translated later in the context
// CollectionM310. The HT row uses its own pair, and the other three rows share the first pair.
const char *const kWriteOk = QT_TRANSLATE_NOOP("CollectionM310", "设置成功,请断开连接重连。");
const char *const kWriteFailed = QT_TRANSLATE_NOOP("CollectionM310", "设置失败。");
const char *const kHtWriteOk = QT_TRANSLATE_NOOP("CollectionM310", "设置成功，请断开从新连接。");
const char *const kHtWriteFailed = QT_TRANSLATE_NOOP("CollectionM310", "设置失败，请检查设备连接。");

// Option lists shared by several rows of kModels. The three speeds are the only rates that
// rateWord turns into a RATE argument. The default-rate list goes to the two models whose rateSent
// is false.
const QStringList kSpeeds{Word::fast(), Word::medium(), Word::slow()};
const QStringList kDefaultRate{Word::byDefault()};
const QStringList kInternal{Word::internalCompensation()};
const QStringList kTwoFourWire{Word::twoWire(), Word::fourWire()};
const QStringList kCelsiusOhm{QStringLiteral("℃"), QStringLiteral("Ω")};
const QStringList kCelsiusMvV{QStringLiteral("℃"), QStringLiteral("mV"), QStringLiteral("V")};

// The models. Each row is one instrument; the columns follow TextModel.
const TextModel kModels[] = {
    // M310-NTC-V2: 8 thermistor channels, read as temperature or resistance.
    {QStringLiteral("CollectionM310_NTC"),
     8, 8, 0, 0, QString(),
     kSpeeds,
     {Word::thermistor()},
     {QStringLiteral("R(T)"), QStringLiteral("T(R)"), QStringLiteral("2.252kΩ"), QStringLiteral("5kΩ"),
      QStringLiteral("10kΩ"), Word::other()},
     QString(),
     {}, kCelsiusOhm,
     kTwoFourWire, kInternal,
     // Steinhart-Hart curves use A to D, the fixed curves only B, other curves A and B.
     {{{QStringLiteral("R(T)"), QStringLiteral("T(R)")}, flags("111100011")},
      {{QStringLiteral("2.252kΩ"), QStringLiteral("5kΩ"), QStringLiteral("10kΩ")}, flags("010000011")}},
     flags("110000011"),
     0.35, true, false,
     true, {},
     {Step::ScaleGainOffsets, Step::Wiring, Step::NtcRawOutput, Step::NtcTypes},
     Probes::Thermistor,
     kWriteOk, kWriteFailed},

    // M310-RTD-V2: 8 platinum-resistance channels; faster than the others at "快速".
    {QStringLiteral("CollectionM310_RTD"),
     8, 8, 0, 0, QString(),
     kSpeeds,
     {Word::platinum()},
     {QStringLiteral("ITS90"), QStringLiteral("CVD"), QStringLiteral("PT392"), QStringLiteral("PT385"),
      QStringLiteral("PT")},
     QString(),
     {}, kCelsiusOhm,
     kTwoFourWire, kInternal,
     // ITS-90 uses the deviation terms A4 and B4 as well; every curve R0, A, B, C.
     {{{QStringLiteral("ITS90")}, flags("111011111")}},
     flags("111010011"),
     0.1, true, false,
     true, {},
     {Step::ScaleGainOffsets, Step::RtdRawOutput, Step::Wiring, Step::RtdTypes},
     Probes::PlatinumResistance,
     kWriteOk, kWriteFailed},

    // M310-VS: 68 thermocouple channels sharing one thermocouple type, and a
    // pressure input on channel 169. No rate setting.
    {QStringLiteral("CollectionM310_VS"),
     69, 68, 169, 169, QStringLiteral("压力"),
     kDefaultRate,
     {Word::thermocouple()},
     {"B", "E", "J", "K", "N", "R", "S", "T"},
     Word::thermocouple(),
     {{Word::thermocouple(), kCelsiusMvV}, {QStringLiteral("压力"), {QStringLiteral("Pa"), QStringLiteral("KPa")}}},
     kCelsiusMvV,
     {Word::twoWire()}, kInternal,
     {},
     flags("000000011"),
     0.35, true, true,
     false, {},
     {Step::ThermocoupleType, Step::ScaleGainOffsets, Step::TcRawOutput},
     Probes::None,
     kWriteOk, kWriteFailed,
     M310TextImport::Reader::Vs},

    // M310-HT: 15 platinum-resistance channels and humidity on 116 to 119. No
    // rate, wiring, type or raw-output setting, no filter count; the gain and
    // offset are sent even when the first row is "空".
    {QStringLiteral("CollectionM310_HT"),
     19, 19, 116, 0, QStringLiteral("湿度"),
     kDefaultRate,
     {Word::platinum()},
     {},
     QString(),
     {{Word::platinum(), {QStringLiteral("℃")}}, {QStringLiteral("湿度"), {QStringLiteral("%RH")}}},
     {QStringLiteral("℃")},
     {Word::fourWire()}, kInternal,
     {},
     flags("000000011"),
     0.35, false, false,
     false, {Step::ScaleGainOffsets},
     {},
     Probes::None,
     kHtWriteOk, kHtWriteFailed,
     M310TextImport::Reader::Ht},
};

// The type whose thermocouple type a table sends: its first thermocouple row's.
const ChannelRecord *firstThermocouple(const QList<ChannelRecord> &rows)
{
    // Returns a pointer into rows, so it stays valid only while that list is alive and unchanged.
    // It returns nullptr when no row has the thermocouple type, for example a VS table holding
    // only the pressure channel 169.
    for (const ChannelRecord &r : rows)
        if (r.type == Word::thermocouple())
            return &r;
    return nullptr;
}

} // namespace

// Each '1' gives true and any other character false, one flag per character up to the terminator.
// For example, "010000011" yields nine flags with only the second, eighth and ninth set.
QList<bool> flags(const char *pattern)
{
    QList<bool> out;
    for (const char *p = pattern; *p; ++p)
        out << (*p == '1');
    return out;
}

// Indexes kModels by the enum value, so the rows must stay in the order Ntc, Rtd, Vs, Ht of Model.
const TextModel &model(Model m)
{
    return kModels[int(m)];
}

// --- option lists ------------------------------------------------------------------

QStringList channelTypeList(const TextModel &m, int channelNumber)
{
    // The special range starts at specialFirst and runs to specialLast, or has no end when
    // specialLast is 0. On the VS only channel 169 gets {"压力"}, and on the HT every channel from
    // 116 up gets {"湿度"}. Any other channel, and every channel of a model with specialFirst 0,
    // gets the model's types.
    if (m.specialFirst > 0 && channelNumber >= m.specialFirst && (m.specialLast == 0 || channelNumber <= m.specialLast))
        return {m.specialType};
    return m.types;
}

QStringList channelFunctionList(const TextModel &m, const QString &type)
{
    // Gives only the automatic word when the model lists no functions, as on the HT, or when
    // functionType is set and differs from type, as for the VS pressure channel. With functionType
    // empty, as on NTC and RTD, every type gets the full list.
    if (m.functions.isEmpty() || (!m.functionType.isEmpty() && type != m.functionType))
        return {Word::automatic()};
    return m.functions;
}

// The choices do not depend on the type; the unnamed parameter only lets the function fit the
// signature of TableOptions::wirings.
QStringList wiringList(const TextModel &m, const QString &)
{
    return m.wirings;
}

QStringList unitList(const TextModel &m, const QString &type)
{
    // The first row whose type matches wins. On the VS, a thermocouple channel gets ℃, mV and V,
    // and the pressure channel gets Pa and KPa; a type with no row falls back to units.
    for (const auto &row : m.unitsByType)
        if (row.first == type)
            return row.second;
    return m.units;
}

QList<bool> coefficientMask(const TextModel &m, const QString &function)
{
    // The first row that lists the function decides, otherwise otherMask applies. On the NTC,
    // "5kΩ" gives 010000011, and a function no row lists, such as Word::other(), gives 110000011.
    for (const MaskRow &row : m.masks)
        if (row.functions.contains(function))
            return row.mask;
    return m.otherMask;
}

QStringList channelNumberList(const TextModel &m, int count)
{
    // A count from 1 to partialListMax lists that many numbers; anything else lists the whole
    // channel set. On the VS, count 5 gives "101" to "105", while 0 or 69 give "101" to "169".
    const int n = (count >= 1 && count <= m.partialListMax) ? count : m.channelCount;
    QStringList numbers;
    for (int i = 1; i <= n; ++i)
        numbers << QString::number(100 + i);
    return numbers;
}

QList<bool> hardwareParamsMask(const TextModel &m)
{
    // Only the last flag, the filter count, varies by model, and it is false on the HT row.
    return {false, true, true, true, true, m.filterCount};
}

double minScanInterval(const TextModel &m, const QString &rate)
{
    // The VS and HT rate lists hold only the default word, so those models land on 1.0 s unless
    // called with a speed word.
    if (rate == Word::fast())
        return m.fastInterval;
    if (rate == Word::medium())
        return 0.5;
    return 1.0;
}

const QStringList &baudRates()
{
    static const QStringList rates{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    return rates;
}

const QStringList &filterCounts()
{
    // Built once by the lambda on the first call as a function-local static, so the returned
    // reference lives for the rest of the program.
    static const QStringList counts = [] {
        QStringList c;
        for (int i = 0; i <= 15; ++i)
            c << QString::number(i);
        return c;
    }();
    return counts;
}

const QStringList &commTypes()
{
    static const QStringList types{CommType::serial(), CommType::network()};
    return types;
}

// --- table check -------------------------------------------------------------------

bool validateChannels(const TextModel &m, const QList<ChannelRecord> &channels, QString &error)
{
    // The message table is built once. checkTable translates it in the context named first, and
    // the last entry serves only models with oneThermocoupleType set, which is the VS.
    static const TableMessages messages{"CollectionM310",
                                        QT_TRANSLATE_NOOP("CollectionM310", "通道未设置！"),
                                        QT_TRANSLATE_NOOP("CollectionM310", ":类型错误！"),
                                        QT_TRANSLATE_NOOP("CollectionM310", ":功能错误！"),
                                        QT_TRANSLATE_NOOP("CollectionM310", ":接线线制错误！"),
                                        QT_TRANSLATE_NOOP("CollectionM310", ":单位错误！"),
                                        QT_TRANSLATE_NOOP("CollectionM310", "通道号需要递增！"),
                                        QT_TRANSLATE_NOOP("CollectionM310", "单位不许超过2个！"),
                                        QT_TRANSLATE_NOOP("CollectionM310", ":热电偶类型须与其他通道相同！")};
    TableOptions options;
    // The lambdas capture m by reference and are called only inside checkTable below, so m must
    // outlive this call; the static kModels rows do.
    options.types = [&m](int n) { return channelTypeList(m, n); };
    options.functions = [&m](const QString &type) { return channelFunctionList(m, type); };
    options.wirings = [&m](const QString &type) { return wiringList(m, type); };
    options.units = [&m](const QString &type) { return unitList(m, type); };
    options.oneThermocoupleType = m.oneThermocoupleType;
    return checkTable(options, messages, channels, error);
}

bool checkTable(const TableOptions &options, const TableMessages &messages, const QList<ChannelRecord> &channels,
                QString &error)
{
    // Every failure goes through here. The channel number, when given, is put before the
    // translated text, for example "105" + ":类型错误！", and the lambda's false becomes the check's
    // result.
    auto fail = [&](const char *message, const QString &channelNo = QString()) {
        error = channelNo + QCoreApplication::translate(messages.context, message);
        return false;
    };
    if (channels.isEmpty())
        return fail(messages.noChannels);
    // The first thermocouple row is looked up only when one type is required. That row trivially
    // matches itself in the loop below.
    const ChannelRecord *thermocouple = options.oneThermocoupleType ? firstThermocouple(channels) : nullptr;
    // Each row is checked in the order type, function, wiring, unit, thermocouple type, so the
    // first faulty row and its first faulty field are reported. A non-numeric channel number
    // converts to 0 and is checked against channel 0's types.
    for (const ChannelRecord &ch : channels) {
        if (!options.types(ch.channelNo.toInt()).contains(ch.type))
            return fail(messages.type, ch.channelNo);
        if (!options.functions(ch.type).contains(ch.function))
            return fail(messages.function, ch.channelNo);
        if (!options.wirings(ch.type).contains(ch.wiring))
            return fail(messages.wiring, ch.channelNo);
        if (!options.units(ch.type).contains(ch.unit))
            return fail(messages.unit, ch.channelNo);
        // The instrument takes one thermocouple type for all its channels.
        if (thermocouple && ch.type == Word::thermocouple() && ch.function != thermocouple->function)
            return fail(messages.mixedThermocouples, ch.channelNo);
    }
    // The order is checked only after every row has passed, so a bad type is reported before an
    // out-of-order number. Equal neighbours such as 103, 103 also fail.
    for (int i = 1; i < channels.size(); ++i)
        if (channels.at(i).channelNo.toInt() <= channels.at(i - 1).channelNo.toInt())
            return fail(messages.notRising);
    // Counts distinct unit texts over the whole table: ℃ with Ω passes, but ℃, mV and V together
    // fail.
    QSet<QString> units;
    for (const ChannelRecord &ch : channels)
        units.insert(ch.unit);
    if (units.size() > 2)
        return fail(messages.tooManyUnits);
    return true;
}

// --- configuration -----------------------------------------------------------------

bool stepSettings(Step step, const QString &rate, const QList<ChannelRecord> &rows, QList<Setting> &settings,
                  QString &problem)
{
    // The steps that build a single command set ok and command, then break to the shared tail.
    // Rate, the scale step and the thermocouple step return from inside the switch.
    QString command;
    bool ok = false;
    switch (step) {
    case Step::Rate:
        settings << Setting{rateCommand(rate)};
        return true;
    // scaleCommands leaves gains empty when no row has a set gain, and then nothing is added.
    // Otherwise the gain Setting carries the GainToOffset pause, so the offset command follows
    // after it.
    case Step::ScaleGainOffsets: {
        QString gains, offsets;
        if (!scaleCommands(rows, gains, offsets, problem))
            return false;
        if (!gains.isEmpty())
            settings << Setting{gains, Setting::GainToOffset} << Setting{offsets};
        return true;
    }
    case Step::Wiring:
        ok = wiringCommand(rows, command);
        break;
    case Step::NtcRawOutput:
        ok = rawOutputCommand(QStringLiteral("TEMP:NTC:RES"), rows, command);
        break;
    case Step::RtdRawOutput:
        ok = rawOutputCommand(QStringLiteral("TEMP:RTD:RES"), rows, command);
        break;
    case Step::TcRawOutput:
        ok = rawOutputCommand(QStringLiteral("TEMP:TC:VOLT"), rows, command);
        break;
    case Step::NtcTypes:
        ok = ntcTypesCommand(rows, ntcTypeCodes(), command);
        break;
    case Step::RtdTypes:
        ok = rtdTypesCommand(rows, rtdTypeCodes(), command);
        break;
    case Step::ThermocoupleType: {
        // An empty table breaks with ok still false, so the tail reports a generic invalid table.
        if (rows.isEmpty())
            break;
        // One type for the instrument: the first thermocouple row's. A table
        // without thermocouples (the pressure input alone) sets none.
        const ChannelRecord *tc = firstThermocouple(rows);
        if (!tc)
            return true;
        if (thermocoupleTypeCommand(tc->function, command)) {
            settings << Setting{command};
            return true;
        }
        problem = QStringLiteral("热电偶类型无效：") + tc->function;
        return false;
    }
    }
    // A reason already in problem is kept. The command builders set none, so a channel number that
    // is not 1 to 4 digits ends with the generic text.
    if (!ok) {
        if (problem.isEmpty())
            problem = QStringLiteral("通道表无效");
        return false;
    }
    settings << Setting{command};
    return true;
}

bool configurationSettings(const TextModel &m, const QString &rate, const QList<ChannelRecord> &rows,
                           QList<Setting> &settings, QString &problem)
{
    // Settings are collected in out and copied to settings only at the end, so any failure leaves
    // the caller's list as it was.
    QList<Setting> out;
    if (rows.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    // For example, the NTC sends Rate and, unless the first row is "空", ScaleGainOffsets, Wiring,
    // NtcRawOutput and NtcTypes. The HT always sends ScaleGainOffsets alone, and the VS sends no
    // step at all when its first row is "空".
    QVector<Step> steps;
    if (m.rateSent)
        steps << Step::Rate;
    steps << m.always;
    if (rows.first().type != Word::empty())
        steps << m.whenFirstRowUsed;
    for (Step s : qAsConst(steps))
        if (!stepSettings(s, rate, rows, out, problem))
            return false;

    // Coefficients follow the steps, one Setting per row that is not "空". A thermistor row whose A
    // is 0 or not a number is skipped, and so is a platinum row whose R0 is 0. Models with
    // Probes::None write no coefficients.
    for (const ChannelRecord &r : rows) {
        if (r.type == Word::empty())
            continue;
        if (m.probes == Probes::Thermistor && numberOrZero(r.a_c0) != 0.0)
            out << thermistorCoefficients(r);
        else if (m.probes == Probes::PlatinumResistance && numberOrZero(r.r0_c4) != 0.0)
            out << platinumCoefficients(r);
    }

    // The enable command lists every row, "空" rows included, and comes last, so its ChannelsOn
    // pause follows all other settings.
    QString enable;
    if (!enableCommand(rows, enable)) {
        problem = QStringLiteral("通道号无效");
        return false;
    }
    out << Setting{enable, Setting::ChannelsOn};
    settings = out;
    return true;
}

Setting thermistorCoefficients(const ChannelRecord &row)
{
    // a_c0 to d_c3 supply A to D in that order, and any text that fails to parse becomes 0.
    return {ntcCoefficientCommand(row.channelNo.toInt(), numberOrZero(row.a_c0), numberOrZero(row.b_c1),
                                  numberOrZero(row.c_c2), numberOrZero(row.d_c3))};
}

Setting platinumCoefficients(const ChannelRecord &row)
{
    // R0 comes from r0_c4 and leads the list. A, B and C come from a_c0 to c_c2, then A4 and B4
    // from a4_c5 and b4_c6.
    return {rtdCoefficientCommand(row.channelNo.toInt(), numberOrZero(row.r0_c4), numberOrZero(row.a_c0),
                                  numberOrZero(row.b_c1), numberOrZero(row.c_c2), numberOrZero(row.a4_c5),
                                  numberOrZero(row.b4_c6))};
}

bool probeTypeSettings(const ChannelRecord &row, QList<Setting> &settings, QString &problem)
{
    // The row is wrapped in a one-row table so that the type step builds a command for its channel
    // alone. The type steps do not use the rate argument.
    if (row.type == Word::thermistor())
        return stepSettings(Step::NtcTypes, QString(), {row}, settings, problem);
    if (row.type == Word::platinum())
        return stepSettings(Step::RtdTypes, QString(), {row}, settings, problem);
    return true;
}

bool probeSettings(const ChannelRecord &row, const QList<Setting> &types, QList<Setting> &settings,
                   QString &problem)
{
    // Unlike configurationSettings, the coefficients are written even when A or R0 is 0.
    QList<Setting> out = types;
    if (row.type == Word::thermistor())
        out << thermistorCoefficients(row);
    else if (row.type == Word::platinum())
        out << platinumCoefficients(row);
    // The scale step adds a gain and an offset only when the row's gain is set. settings receives
    // out only on success, so a zero or non-finite gain leaves it untouched.
    if (!stepSettings(Step::ScaleGainOffsets, QString(), {row}, out, problem))
        return false;
    settings = out;
    return true;
}

bool coefficientSettings(const ChannelRecord &row, QList<Setting> &settings, QString &problem)
{
    QList<Setting> types;
    // The type commands are collected into types and then handed to probeSettings. The && stops at
    // the first failure, which leaves settings unchanged.
    return probeTypeSettings(row, types, problem) && probeSettings(row, types, settings, problem);
}

} // namespace M310Text
