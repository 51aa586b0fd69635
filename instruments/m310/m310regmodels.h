#pragma once

#include "instruments/channelrecord.h"
#include "instruments/m310/m310regprotocol.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The five models of the M310 register family and what sets them apart, as
// tables: their option lists, coefficient masks, and the settings and
// coefficients a channel table makes them write. The table check, scan timing
// and the request plans of a configuration or a coefficient write are built
// from these without a link.
namespace M310Reg {

enum class Model {
    Tc,     // thermocouples
    Rtd,    // platinum resistance
    Ntc,    // thermistors
    Pcr,    // thermistors without a wiring setting
    Ntc1_1, // thermistors with a choice of curve
};

// What a channel table writes once, for its first row (unless that row is "空").
enum class FirstRowSetting {
    Nothing,
    Wiring,                  // the wiring code
    ThermistorTypeAndWiring, // the thermistor code, then the wiring code
    ThermocoupleType,        // the thermocouple code
};

// What a channel table writes per row that is not "空".
enum class TableCoefficients {
    RtWhenA,     // the A-D set when A is not 0
    Its90WhenR0, // the ITS-90 set when R0 is not 0 (PT385 rows: R0 and zeros)
    GainOffset,  // gain and offset unless the gain is not set; written first, before the speed
};

struct ModelRow {
    Model model;
    const char *modelString; // the factory's model string
    QStringList units;
    QStringList types;
    QStringList wirings;
    QStringList functions;
    FirstRowSetting firstRow;
    TableCoefficients tableCoefficients;
    // Thermocouple modules serve 16 channels unless the first wiring is "空"
    // (the others: 16 for two-wire tables, 8 otherwise).
    bool sixteenUnlessEmptyWiring;
    // Thermocouple modules read back gain and offset, whatever the function.
    bool readsGainOffset;
};

// One row per model:
//
// model   string           units      type      wirings              functions
// Tc      "M310-TC"        ℃, mV      热电偶    二线制               A B C D E G J K L M N P R S T U BP XK Au_Pt Pt_Pd
// Rtd     "M310-RTD-V1"    ℃, Ω       铂电阻    二线制 三线制 四线制  PT385, ITS90
// Ntc     "M310-NTC-V1"    ℃, Ω       热敏电阻  二线制 四线制         R(T)
// Pcr     "M310-PCR"       ℃, Ω       热敏电阻  二线制               R(T)
// Ntc1_1  "M310-NTC-V1.1"  ℃, Ω       热敏电阻  二线制 四线制         R(T), 2.252kΩ, 5kΩ, 10kΩ
const QVector<ModelRow> &models();
const ModelRow &modelRow(Model model);

// --- option lists shared by the five models ----------------------------------------
const QStringList &commTypes();     // "串口", "网络"
const QStringList &compensations(); // "内部补偿"
QStringList channelNumberList(int count); // count <= 0 or > 16: all 16
QList<bool> hardwareParamsMask();   // address, baud, IP, mask, port settable; no filter count

// Nine flags (A/B0, B/B1, C/B2, D/B3, R0/C4, A4/C5, B4/C6, M, B):
//   Tc                any function            M, B
//   Rtd               "PT385"                 R0
//   Rtd               "ITS90"                 A, B, C, R0, A4, B4
//   Ntc, Pcr, Ntc1_1  "R(T)"                  A, B, C, D
//   Ntc1_1            "2.252kΩ" "5kΩ" "10kΩ"  A
//   any other                                 none
QList<bool> coefficientMask(Model model, const QString &function);

// --- tables ---------------------------------------------------------------------------

// The first failure as a translated message (context CollectionM310_1): an
// empty table, channel numbers that do not increase, a four-wire table with a
// channel from 109 on, more than one type, function, wiring or unit.
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);
// 0.01 s ("快速"), 0.075 s ("中速") or 0.15 s per channel, times 16 for an
// empty or two-wire table, times 8 otherwise.
double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels);

// What a configured table leaves in the driver: the block measurements read,
// how many channels the module serves and which of them the table holds.
struct TableState {
    bool unitIsCelsius = false;
    int activeChannelCount = 0;
    QList<bool> channelMask;
};

// The requests of a configuration, in the order they go out (thermocouple
// gains, speed, first-row setting, per-row coefficients). `state` is set from
// the table's first row on, also when the table is then refused. A table is
// refused (false, nothing to send, a problem text for the log) when it is
// empty, a channel lies outside the served range, or a value to be written
// is no number (a gain of 0 or not finite included).
bool configurationPlan(Model model, const QString &address, const QString &rate,
                       const QList<ChannelRecord> &channels, TableState &state, QList<Exchange> &plan,
                       QString &problem);

// The coefficient write of one channel: on thermocouple modules its gain and
// offset (nothing when the gain is not set), on the others the probe
// coefficients of its function (nothing for a function without them). False
// when the channel number is not 101-116, a coefficient is no number, or the
// gain is 0 or not finite.
bool coefficientWritePlan(Model model, const QString &address, const ChannelRecord &record, QList<Exchange> &plan,
                          QString &problem);

// A coefficient read starts from a reset record: the seven texts "0" and, on
// all but thermocouple modules, the gain 1.
void resetForRead(Model model, ChannelRecord &record);
// The set a coefficient read fetches for a channel function: gain and offset
// on thermocouple modules, else the function's probe coefficients; false when
// there is nothing to read.
bool coefficientReadSet(Model model, const QString &function, CoefficientSet *set);

} // namespace M310Reg
