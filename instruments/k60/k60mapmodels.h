#pragma once

#include "instruments/channelrecord.h"
#include "instruments/k60/k60models.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The K60-family modules whose channels are described by a register map of
// their own: the 32-channel K60 ("K60-32CH"), the 16-channel K60_RTD
// ("K60-RTD"), the 36-channel K60 models ("K60-NTC-36CH", "K60-RTD-36CH") and
// the 32-channel K70 models ("K70-NTC-32CH", "K70-RTD-32CH"), without a link.
// One MappedModel row per model says where the module keeps what, and which
// option lists and rules it has; the pure functions below plan a channel
// configuration from it and decode what the module sends back.
// CollectionK60 (collectionk60.h) runs the plans on the K60-family link,
// through the row's MappedLayout (k60layout.h).
//
// Two-bit channel tables (the wiring and curve tables): a run of bytes in the
// order they travel; channel index i (channel number - 101) owns byte i div 4,
// bits 2 (i mod 4) (the low bit of its pair) and 2 (i mod 4) + 1, bit 0 being
// the least significant. A configuration reads the table, sets the pairs of
// the channels in the table and writes it back; other channels keep theirs.
namespace K60 {

// A two-bit table of the module; `first` 0: the model has none.
struct TwoBitTable {
    int first = 0;                    // first register
    int bytes = 0;                    // length: 8 bytes (4 registers) or 16 (8 registers)
    QList<QPair<QString, int>> codes; // the code (high bit, low bit) of a wiring or function
    int otherCode = 0;                // the code of any other text
};

// A block of measured values, one per channel from channel 101 on.
struct ValueBlock {
    int first = 0;               // first register read
    int fixedRegisters = 0;      // registers read whatever the span
    int registersPerChannel = 4; // registers the read grows by per channel of the span
    int firstByte = 0;           // data byte of channel 101's value
    int stride = 8;              // bytes from one channel's value to the next
    bool single = false;         // a float (4 bytes), else a double (8 bytes)
    bool binary = true;          // one binary block (its length is judged, not its byte
                                 // count); else a register read, K60ReadRetryPause apart
};

// Which coefficient block writeCoefficients and readCoefficients use.
enum class CoefficientChoice {
    ByFunction, // by the function: four doubles A, B, C, D or two floats A, B
    Platinum,   // always the six doubles R0, A, B, C, A4, B4
    ByType,     // type "铂电阻": the six doubles; any other type: by the function
};

// The register map and rules of one model.
struct MappedModel {
    const ValidationTexts &texts;
    int channels;                       // channel numbers "101" ... 100 + channels
    QString channelType;                // the one type of every channel
    QStringList functions;              // channelFunctionList, whatever the type
    QStringList wirings;                // wiringList, whatever the type
    QStringList units;                  // unitList, whatever the type
    QStringList rates;                  // rateList
    QList<QPair<QString, double>> scanIntervals; // minScanInterval of a rate ...
    double otherScanInterval;           // ... and of any other rate; the channels do not matter
    // coefficientMask: the nine flags (A, B, C, D, R0, A4, B4, M, B) of a
    // function, and of any other function.
    QList<QPair<QStringList, QList<bool>>> coefficientMasks;
    QList<bool> otherCoefficientMask;

    // --- configuration registers; 0: the model has no such register ---------------
    int speedRegister;        // 1 register: code 3 "快速", 2 "中速", 1 any other rate
    int channelMaskRegister;  // bit i set for every channel of the table ...
    int channelMaskBytes;     // ... 32 or 64 bits, least significant byte first
    int fourWireMaskRegister; // 2 registers: bit i set for a "四线制" channel
    TwoBitTable wiringTable;  // from each row's wiring
    TwoBitTable curveTable;   // from each row's function

    // --- values ---------------------------------------------------------------------
    ValueBlock temperatures;  // read when a channel shows "℃"
    ValueBlock resistances;   // read when a channel shows another unit (ohms)
    bool blockGap;            // K60BlockGap between the temperature and the resistance block

    // --- coefficients (16 registers per channel from the thermistor registers,
    //     24 per channel from the platinum ones; 0: the model has none) ------------
    CoefficientChoice coefficientChoice;
    QStringList fourDoubleFunctions; // thermistor functions with four doubles; others: two floats
    int fourDoubleRegister;          // channel 101's four doubles A, B, C, D
    int twoFloatRegister;            // channel 101's two floats A, B
    int sixDoubleRegister;           // channel 101's six doubles R0, A, B, C, A4, B4
    // A configuration writes a row's coefficients when its type is none of
    // these and each of these coefficients is a number other than 0.
    QStringList typesWithoutCoefficients;
    QList<QString ChannelRecord::*> requiredCoefficients;
};

// One row per model (the translation context of its messages in brackets).
extern const MappedModel K60Ch32Model;    // "K60-32CH" (CollectionK60_32_V1)
extern const MappedModel K60RtdModel;     // "K60-RTD" (CollectionK60_RTD)
extern const MappedModel K60Ch36NtcModel; // "K60-NTC-36CH" (CollectionK60_36_V1)
extern const MappedModel K60Ch36RtdModel; // "K60-RTD-36CH" (CollectionK60_36_V1)
extern const MappedModel K70NtcModel;     // "K70-NTC-32CH" (CollectionK70)
extern const MappedModel K70RtdModel;     // "K70-RTD-32CH" (CollectionK70)

// --- option lists and validation ----------------------------------------------------------
QStringList channelNumberList(const MappedModel &model, int count); // 1..channels, else all
QList<bool> coefficientMask(const MappedModel &model, const QString &function);
double minScanInterval(const MappedModel &model, const QString &rate);
// The index (channel number - 101) of a channel of the model, or -1.
int channelIndex(const MappedModel &model, const QString &channelNo);
// First failure as a message translated in the model's context; error is left
// alone on success.
bool validateChannels(const MappedModel &model, const QList<ChannelRecord> &channels, QString &error);

// --- channel configuration ---------------------------------------------------------------
// One step of a configuration: a register write, or the edit of a two-bit
// table (`tableBytes` > 0): read it, set `pairs`, write it back.
struct ConfigStep {
    int first = 0;
    QByteArray data;         // a write: register data as it goes on the wire
    int tableBytes = 0;      // an edit: the table's length
    QMap<int, int> pairs;    // an edit: channel index -> two-bit code
    bool pauseAfter = false; // a coefficient write: K60CoefficientPause follows
    bool operator==(const ConfigStep &o) const
    {
        return first == o.first && data == o.data && tableBytes == o.tableBytes && pairs == o.pairs
               && pauseAfter == o.pauseAfter;
    }
};

// What configureChannels sends for a table, in order: the speed code of the
// rate, the four-wire mask or the wiring table (when the first row's wiring is
// not "空"), the curve table (when the first row's function is not "空"), the
// coefficients of each row that has them, the channel mask; as the model has
// them. False, with a problem text for the log, when the table is empty, a
// channel number lies outside the module, or a row's coefficients have no place
// or are not numbers: then nothing may be sent.
bool configurationSteps(const MappedModel &model, const QString &rate, const QList<ChannelRecord> &channels,
                        QList<ConfigStep> &steps, QString &problem);

// Sets the pairs in a two-bit table; the other bits keep their values.
void setPairs(QByteArray &table, const QMap<int, int> &pairs);

// --- values ---------------------------------------------------------------------------------
// Registers of a block read for channels 101 .. 100 + span.
int blockRegisters(const ValueBlock &block, int span);
// The span's values from a block's data bytes (2 x blockRegisters of them).
QList<double> blockValues(const ValueBlock &block, const QByteArray &data, int span);

// --- coefficients ---------------------------------------------------------------------------
enum class CoefficientLayout { TwoFloats, FourDoubles, SixDoubles };
struct MappedCoefficients {
    int first = 0;
    int count = 0; // registers: 4, 16 or 24
    CoefficientLayout layout = CoefficientLayout::TwoFloats;
};
// The block of a channel for writeCoefficients and readCoefficients. False,
// with a problem text, for a channel outside the module or a block the module
// does not have (the 32-channel model's two floats: the registers documented
// for them are the next channel's four doubles).
bool coefficientBlock(const MappedModel &model, const ChannelRecord &channel, MappedCoefficients &block,
                      QString &problem);
// The block's register data from the record's texts; false, with a problem
// text, when one of them is not a number (or no float).
bool coefficientData(const MappedCoefficients &block, const ChannelRecord &channel, QByteArray &data,
                     QString &problem);
// The registers read back into the record's seven coefficient texts (as
// ValueText::coefficient; those the block does not hold "0"), gain 1, offset 0.
void applyCoefficients(const MappedCoefficients &block, const QByteArray &data, ChannelRecord &channel);

} // namespace K60
