#pragma once

#include "instruments/channelrecord.h"
#include "instruments/m310/m310textimport.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The four models of the M310 text family as tables, one row per model: what
// can be wired to their channels (the channel editor's option lists and the
// table check), the shortest scan interval, which hardware settings they
// offer, and the steps of their channel configuration. The drivers
// (m310textcollection.h) answer from these rows; nothing here talks to an
// instrument.
namespace M310Text {

// The per-table settings a configuration can send, each answered "SET OK".
enum class Step {
    Rate,              // "RATE FAST|MED|SLOW"
    ScaleGainOffsets,  // "CALC:SCAL:GAIN", a pause, "CALC:SCAL:OFFS" (rows with a set gain)
    Wiring,            // "WIRE" for every row
    NtcRawOutput,      // "TEMP:NTC:RES"
    RtdRawOutput,      // "TEMP:RTD:RES"
    TcRawOutput,       // "TEMP:TC:VOLT"
    NtcTypes,          // "TEMP:NTC:TYPE" by function
    RtdTypes,          // "TEMP:RTD:TYPE" by function
    ThermocoupleType,  // "TEMP:TC:TYPE": one type for the whole instrument
};

// Which probe coefficients a configuration writes, per row that is not "空".
enum class Probes {
    None,
    Thermistor,         // "TEMP:NTC:COEF A,B,C,D" when A is not 0
    PlatinumResistance, // "TEMP:RTD:COEF R0,A,B,C,A4,B4" when R0 is not 0
};

// Flags written one character each, "1" for a set flag: the nine
// coefficient-input flags A/B0, B/B1, C/B2, D/B3, R0/C4, A4/C5, B4/C6, M, B of
// the thermistor curves are "111100011".
QList<bool> flags(const char *pattern);

// Nine coefficient-input flags (A/B0, B/B1, C/B2, D/B3, R0/C4, A4/C5, B4/C6, M, B)
// for the functions listed.
struct MaskRow {
    QStringList functions;
    QList<bool> mask;
};

struct TextModel {
    QString className;
    int channelCount;        // channels "101" up to 100 + channelCount
    int partialListMax;      // channelNumberList(count) with count 1..this lists the first count numbers
    // Channels from specialFirst to specialLast (0: no end) offer only specialType.
    int specialFirst;
    int specialLast;
    QString specialType;
    QStringList rates;
    QStringList types;
    // The functions of `functionType` (of every type when empty); other types,
    // and every type when the list is empty, offer "自动".
    QStringList functions;
    QString functionType;
    // Units of the types listed; every other type gets `units`.
    QVector<QPair<QString, QStringList>> unitsByType;
    QStringList units;
    QStringList wirings;
    QStringList compensations;
    QVector<MaskRow> masks; // the first row listing a function decides
    QList<bool> otherMask;  // functions no row lists
    double fastInterval;    // minimum scan interval at "快速", in seconds
    bool filterCount;       // the filter count is a hardware setting
    bool oneThermocoupleType; // one thermocouple type for all channels: a mixed table is refused
    // Configuration, after "*RST": the rate when sent, `always`, then `whenFirstRowUsed`
    // unless the first row is "空", the probe coefficients, and the channels switched on.
    bool rateSent;
    QVector<Step> always;
    QVector<Step> whenFirstRowUsed;
    Probes probes;
    // The messages of the hardware-settings write (context CollectionM310).
    const char *writeSucceeded;
    const char *writeFailed;
    // Which reader walks the model's record files (m310textimport.h).
    M310TextImport::Reader importReader = M310TextImport::Reader::Shared;
};

enum class Model { Ntc, Rtd, Vs, Ht };
const TextModel &model(Model m);

// --- what the channel editor asks ----------------------------------------------
QStringList channelTypeList(const TextModel &m, int channelNumber);
QStringList channelFunctionList(const TextModel &m, const QString &type);
QStringList wiringList(const TextModel &m, const QString &type);
QStringList unitList(const TextModel &m, const QString &type);
QList<bool> coefficientMask(const TextModel &m, const QString &function);
QStringList channelNumberList(const TextModel &m, int count);
// Flags of the hardware-settings dialog: address, baud rate, IP, mask, port, filter count.
QList<bool> hardwareParamsMask(const TextModel &m);
// Seconds: 0.35 (0.1 on the RTD) at "快速", 0.5 at "中速", 1.0 at any other rate.
double minScanInterval(const TextModel &m, const QString &rate);
// The hardware settings' lists of the whole family.
const QStringList &baudRates();    // "1200" ... "115200"
const QStringList &filterCounts(); // "0" ... "15"
const QStringList &commTypes();    // "串口", "网络"

// The family's table check: the first fault as a message translated in the
// context CollectionM310; true with `error` unchanged when the table is sound.
bool validateChannels(const TextModel &m, const QList<ChannelRecord> &channels, QString &error);

// The table check of every instrument of the dialect (the M450 answers it from
// its own lists): each row's type, function, wiring and unit from the lists
// the driver offers for it, channel numbers rising strictly, at most two
// units. The messages are translated in the driver's own context.
struct TableOptions {
    std::function<QStringList(int channelNumber)> types;
    std::function<QStringList(const QString &type)> functions;
    std::function<QStringList(const QString &type)> wirings;
    std::function<QStringList(const QString &type)> units;
    bool oneThermocoupleType = false; // every thermocouple row must have the first one's type
};
struct TableMessages {
    const char *context;
    const char *noChannels;   // "通道未设置！"
    const char *type;         // channelNo + ":类型错误！"
    const char *function;     // channelNo + ":功能错误！"
    const char *wiring;       // channelNo + ":接线线制错误！"
    const char *unit;         // channelNo + ":单位错误！"
    const char *notRising;    // "通道号需要递增！"
    const char *tooManyUnits; // "单位不许超过2个！"
    const char *mixedThermocouples = nullptr; // channelNo + this, with oneThermocoupleType
};
bool checkTable(const TableOptions &options, const TableMessages &messages, const QList<ChannelRecord> &channels,
                QString &error);

// --- the configuration ------------------------------------------------------------

// One command of a configuration, answered "SET OK", and the pause after it.
struct Setting {
    enum Pause {
        None,
        GainToOffset, // 500 ms between the gain and the offset command of a correction
        ChannelsOn,   // 1500 ms after switching the channels on
        ColdJunction, // M450: 500 ms between the cold-junction kind and its temperature
    };
    QString command;
    Pause pause = None;
};

// The commands of a configuration after the reset, in order, for `rows` (the
// table with instrument channel numbers, at least one row). False, with the
// reason in `problem`, when the table cannot be sent as it stands (a gain of 0,
// a thermocouple type the instrument does not know); nothing of it is sent then.
bool configurationSettings(const TextModel &m, const QString &rate, const QList<ChannelRecord> &rows,
                           QList<Setting> &settings, QString &problem);
// The settings of one step for `rows`; false for no rows or a value that cannot be sent.
bool stepSettings(Step step, const QString &rate, const QList<ChannelRecord> &rows, QList<Setting> &settings,
                  QString &problem);

// The probe coefficients of one channel written on their own: its sensor type
// and coefficients ("热敏电阻", "铂电阻"; every coefficient, zero included),
// then its gain and offset when set. `row` carries its instrument channel.
bool coefficientSettings(const ChannelRecord &row, QList<Setting> &settings, QString &problem);
// The probe coefficients of one row (its instrument channel): thermistor A, B,
// C, D ("TEMP:NTC:COEF") or platinum-resistance R0, A, B, C, A4, B4
// ("TEMP:RTD:COEF"); a text that is not a number counts as 0.
Setting thermistorCoefficients(const ChannelRecord &row);
Setting platinumCoefficients(const ChannelRecord &row);
// The M310 text family's sensor-type command before one channel's
// coefficients are written or read: the thermistor curve of a "热敏电阻" row,
// the platinum-resistance curve of a "铂电阻" row; nothing for other rows.
bool probeTypeSettings(const ChannelRecord &row, QList<Setting> &settings, QString &problem);
// One channel's coefficients after the sensor-type commands `types` (a
// model's own): the probe coefficients of a "热敏电阻" or "铂电阻" row
// (every coefficient, zero included), then its gain and offset when set.
bool probeSettings(const ChannelRecord &row, const QList<Setting> &types, QList<Setting> &settings,
                   QString &problem);

} // namespace M310Text
