#pragma once

#include "instruments/channelrecord.h"
#include "instruments/driveredition.h"
#include "instruments/m310/m310textmodels.h"
#include "instruments/m310/m310textprotocol.h"

#include <QList>
#include <QString>
#include <QStringList>

// The M450 as tables: four channels, each taking a platinum resistance
// thermometer, a thermistor or a thermocouple, on the M310 text dialect
// (m310textprotocol.h). What the channel editor is offered, the codes of the
// M450's own per-channel settings, and the commands of a channel
// configuration. Nothing here talks to an instrument.
//
// The program and the lite program drive the M450 in two editions that differ
// only in which sensor-type commands go out and with which thermistor codes;
// an `Edition` row says which (edition()).
namespace M450 {

constexpr int kChannels = 4;

// --- what the channel editor is offered ----------------------------------------------
const QStringList &rates();         // "快速", "中速", "慢速"
const QStringList &units();         // "℃", "Ω", "mV"
const QStringList &types();         // "铂电阻", "热敏电阻", "热电偶"
// "外部补偿", "固定冷端": the fixed cold junction under the program's own word,
// so the editor asks for its temperature.
const QStringList &compensations();
const QStringList &wirings();       // "二线制", "三线制", "四线制"
QStringList unitList(const QString &type);
QStringList channelFunctionList(const QString &type);
QList<bool> coefficientMask(const QString &function);
QStringList channelNumberList(int count);
// Seconds: 0.35 at "快速", 0.5 at "中速", 1.0 at any other rate.
double minScanInterval(const QString &rate);
// The table check of the text dialect with these lists, its messages in the
// context CollectionM450.
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// --- codes of the per-channel settings ------------------------------------------------
// "TEMP:TYPE": the sensor kind. "铂电阻" 0, "热敏电阻" 1, "热电偶" 2, anything else 0.
const M310Text::CodeTable &sensorKindCodes();
// "TEMP:RTD:TYPE": "PT" 0, "CVD" 1, "ITS90" 2, anything else 0.
const M310Text::CodeTable &rtdTypeCodes();
// "TEMP:NTC:TYPE" as the program's edition sends it: "R(T)" 0, "2.252kΩ" 1,
// "5kΩ" 2, "10kΩ" 3, anything else ("T(R)" and "Other" included) 4.
const M310Text::CodeTable &ntcTypeCodes();
// "TEMP:NTC:TYPE" as the lite program's edition sends it: "R(T)" 2, "T(R)" 1,
// anything else ("Other" included) 0.
const M310Text::CodeTable &liteNtcTypeCodes();
// "TEMP:TC:TYPE code,(@n)": one type per channel. "B" 0, "E" 1, "J" 2, "K" 3,
// "N" 4, "R" 5, "S" 6, "T" 7, "Au-Pt" 8, anything else 0.
const M310Text::CodeTable &thermocoupleCodes();
// "TEMP:VOLT": 0 (temperature) for "℃", 1 (the sensor's own quantity) for any other unit.
const M310Text::CodeTable &rawOutputCodes();

// The cold junction of a row ("TEMP:TC:COLDTYPE"): external 0; fixed 1 under
// the program's word "固定冷端" and the instrument's own "固定补偿", which
// stored tables may hold; none for internal compensation and any other text.
enum class ColdJunction { None, External, Fixed };
ColdJunction coldJunctionOf(const QString &compensation);

// --- editions ------------------------------------------------------------------------
struct Edition {
    // The thermistor codes of "TEMP:NTC:TYPE".
    const M310Text::CodeTable *ntcTypes;
    // The configuration sends one "TEMP:RTD:TYPE" for the whole table.
    bool tableRtdTypes;
    // The configuration sends each thermistor's and platinum resistance's
    // curve before its coefficients.
    bool rowProbeTypes;
    // Rows of any type other than thermistor and platinum resistance ("空"
    // included when one channel's coefficients are written or read) get
    // "TEMP:TC:TYPE"; otherwise only thermocouple rows do.
    bool thermocoupleTypeForOtherTypes;
};
// The row of a program's edition:
//   Full: thermistor codes of ntcTypeCodes(); the table's platinum-resistance
//         curves in one command; the thermocouple type per thermocouple row;
//         one channel's thermistor or platinum-resistance curve before its
//         coefficients.
//   Lite: thermistor codes of liteNtcTypeCodes(); no table-wide curve; every
//         row's own curve or thermocouple type, channel by channel, before its
//         coefficients; a channel of any other type (also "空") written or
//         read on its own gets the thermocouple type first.
const Edition &edition(DriverEdition which);

// --- the configuration ------------------------------------------------------------------
// The commands of a configuration after "*RST", for `rows` (the table with
// instrument channel numbers, at least one row): the rate; unless the first
// row is "空", the gains and offsets, raw outputs, sensor kinds, (the
// edition's) platinum-resistance curves, wirings and cold junctions of the
// whole table; per row its sensor-type command (edition) and coefficients
// (thermistor when A is not 0, platinum resistance when R0 is not 0); the
// channels switched on. False, with the reason in `problem`, for a table that
// cannot be sent as it stands (a gain of 0, a cold-junction temperature that
// is no number).
bool configurationSettings(const Edition &edition, const QString &rate, const QList<ChannelRecord> &rows,
                           QList<M310Text::Setting> &settings, QString &problem);

// The cold junctions of the rows that are not "空": "TEMP:TC:COLDTYPE" for
// the rows with an external or fixed one, the pause, then "TEMP:TC:COLD" with
// the temperatures of the fixed ones. Rows with internal compensation, or a
// compensation text the M450 does not know, are left out of both lists, so
// codes and channels always pair up.
bool coldJunctionSettings(const QList<ChannelRecord> &rows, QList<M310Text::Setting> &settings, QString &problem);

// The sensor-type commands of one row (instrument channel) before its
// coefficients are written or read.
bool probeTypeSettings(const Edition &edition, const ChannelRecord &row, QList<M310Text::Setting> &settings,
                       QString &problem);

} // namespace M450
