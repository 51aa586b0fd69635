#pragma once

#include "instruments/channelrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The 16- and 4-channel K60-family modules ("K60", "K60-NTC", "K60-Plus" and
// "K70"; "QV27N"; "QV27R") without a link: their model table, option lists,
// table validation and the register writes a channel configuration needs.
// CollectionK60 (collectionk60.h) sends what this plans, through the row's
// ModuleLayout (k60layout.h).
//
// The pattern for a family's models: one ModuleModel row per kind of module, each
// field commented with what it changes; the register map the rows share as
// constants; pure functions that take the row. A model differing in one field
// is one more row, not one more class body.
namespace K60 {

// How a channel's coefficients sit in its 16-register block.
enum class CoefficientSet {
    ByFunction, // "R(T)" and "T(R)": four doubles A, B, C, D; other functions: two floats A, B
    R0ABC,      // four doubles R0, A, B, C (platinum-resistance channels)
};

struct ModuleModel {
    int channels;                  // channel numbers "101" ... 100 + channels
    bool network;                  // "网络" offered; IP address, subnet mask and port are settings
    QString channelType;           // the one channel type of every channel
    QStringList functions;         // channelFunctionList, whatever the type
    CoefficientSet coefficients;   // coefficient layout; also coefficientMask
    bool characteristic;           // configuration writes the thermistor characteristic (0x000B)
    bool channelMask;              // configuration writes the channel-enable mask (0x0003-0x0004)
};

// One row per kind of module.
extern const ModuleModel K60Module;   // 16 thermistor channels, serial or network
extern const ModuleModel QV27NModule; // 4 thermistor channels, serial or network
extern const ModuleModel QV27RModule; // 4 platinum-resistance channels, serial only

// --- register map shared by the rows (index = channel number - 101) -------------------
constexpr int ChannelMaskRegister = 0x0003;     // 2 registers, bit i = channel index i
constexpr int CharacteristicRegister = 0x000B;  // 1 register: code 1, 2 or 3
constexpr int TemperatureRegister = 0x0019;     // + 4 x index: one double, degrees Celsius
constexpr int ResistanceRegister = 0x0059;      // + 4 x index: one double, ohms
constexpr int CoefficientRegister = 0x0099;     // + 16 x index: the coefficient block
constexpr int CoefficientStride = 16;
constexpr int ValueRegisters = 4;               // registers per value

// --- option lists ----------------------------------------------------------------------
const QStringList &rates();         // "标准"
const QStringList &units();         // "℃", "Ω", "kΩ", "MΩ"
const QStringList &compensations(); // "内部补偿"
const QStringList &wirings();       // "四线制"
QStringList commTypes(const ModuleModel &model);
QStringList channelNumberList(const ModuleModel &model, int count); // 1..channels, else all
QList<bool> coefficientMask(const ModuleModel &model, const QString &function);
QList<bool> hardwareMask(const ModuleModel &model);

// First failure as a translated message (context "CollectionK60"); error is left
// alone on success.
bool validateChannels(const ModuleModel &model, const QList<ChannelRecord> &channels, QString &error);

// --- table validation shared by the family's drivers ------------------------------------
// The validation messages of one driver class: its translation context and the
// texts, each registered in that context with QT_TRANSLATE_NOOP. Null for a
// rule the model does not have.
struct ValidationTexts {
    const char *context;
    const char *noChannels;       // "通道未设置！"
    const char *badNumber;        // after the channel number: no channel of the module
    const char *badType;          // after the channel number
    const char *badFunction;      // after the channel number
    const char *badWiring;        // after the channel number
    const char *badUnit;          // after the channel number
    const char *notIncreasing;    // "通道号需要递增！"
    const char *tooManyTypes;     // more than one type
    const char *tooManyFunctions; // more than one function (null: functions may differ)
    const char *tooManyWirings;   // more than one wiring (null: wirings may differ)
    const char *tooManyUnits;     // more than two units
};

// What a table is checked against.
struct TableRules {
    const ValidationTexts &texts;
    int channels; // channel numbers "101" ... 100 + channels
    QStringList types, functions, wirings, units;
};

// The first failure, in this order: an empty table; per row in table order its
// channel number, type, function, wiring and unit; numbers rising strictly;
// one type; one function and one wiring where the model says so; at most two
// units. The message goes into `error` (a row's message after its channel
// number); error is left alone on success.
bool validateTable(const TableRules &rules, const QList<ChannelRecord> &channels, QString &error);

// The index (channel number - 101) of a channel of a module with `channels`
// channels, or -1 (the number must be one to three decimal digits).
int channelIndex(int channels, const QString &channelNo);
// "101" ... 100 + count for a count 1..channels, else all of them.
QStringList channelNumberList(int channels, int count);

// --- channel configuration -------------------------------------------------------------
// One register write of a configuration.
struct Write {
    int first = 0;
    QByteArray data;         // register data as it goes on the wire
    bool pauseAfter = false; // a coefficient write: the module needs K60CoefficientPause
    bool operator==(const Write &o) const { return first == o.first && data == o.data && pauseAfter == o.pauseAfter; }
};

// What configureChannels sends for a table, in order: the characteristic (of
// the first row's function), each channel's coefficients (rows whose type is
// neither "空" nor "电阻" and whose first coefficient, A or R0, is a number
// other than 0), then the channel mask. False, with a problem text for the log,
// when the table is empty, a channel number lies outside the model or a
// coefficient to be written is not a number: then nothing may be sent.
bool configurationWrites(const ModuleModel &model, const QList<ChannelRecord> &channels, QList<Write> &writes,
                         QString &problem);

// The coefficient write of one channel (writeCoefficients: whatever its type
// and values). False when the channel number or a coefficient does not parse.
bool coefficientWrite(const ModuleModel &model, const ChannelRecord &channel, Write &write, QString &problem);

// The coefficient block of one channel: its first register and register count
// (4 for two floats, 16 for four doubles).
struct CoefficientBlock {
    int first = 0;
    int count = 0;
};
CoefficientBlock coefficientBlock(const ModuleModel &model, int index, const QString &function);
// Puts the registers read from a coefficient block into the record (texts as
// ValueText::coefficient; the unused ones "0"; gain 1, offset 0).
void applyCoefficients(const ModuleModel &model, const QByteArray &data, ChannelRecord &channel);

// The index (channel number - 101) of a channel of the model, or -1.
int channelIndex(const ModuleModel &model, const QString &channelNo);

} // namespace K60
