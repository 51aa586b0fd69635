#pragma once

#include "instruments/channelrecord.h"
#include "instruments/fluke/flukecommon.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The 1586A scanner without its link: the option lists of the channel editor,
// table validation, scan timing, and every command text and reply the driver
// exchanges. Commands are complete lines ("...\r\n"), ready to be sent one by
// one; nothing here waits or talks to an instrument.
//
// Channels are numbered module x 100 + input (101-122, 201-222). Inputs 1-10
// and 11-20 of a module pair up for three- and four-wire sensors.
namespace Fluke1586 {

// --- option lists (canonical words) ------------------------------------------
const QStringList &resistanceRanges();
const QStringList &thermocoupleTypes();
const QStringList &prtTypes();
const QStringList &thermistorTypes();
const QStringList &voltageRanges();
const QStringList &currentRanges();
const QStringList &commTypes();
const QStringList &rates();
const QStringList &units();
const QStringList &channelTypes();
const QStringList &compensationModes();

QStringList channelTypeList(int channelNumber);
QStringList channelFunctionList(const QString &channelType);
QStringList wiringList(const QString &channelType);
QList<bool> coefficientMask(const QString &channelFunction);
QStringList channelNumberList(int count);
// As many channels as channelNumberList can number.
int maxChannelCount();

// --- timing and validation ------------------------------------------------------
double secondsPerChannel(const QString &rate);
double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels);
// First failure as a translated message (context Collection1586A).
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// --- commands -------------------------------------------------------------------
// "(@101)\r\n": the channel list that ends every per-channel command.
QString channelSuffix(int channelNumber);
QString rateCommand(const QString &rate);
// The commands of one channel, unit command first. A channel with the unit
// "Ohm" (read raw, as a calibration run asks for it) is measured as a
// resistance, two- or four-wire, with its scaling and nothing of its sensor.
// False (with a problem text for the log) when a number the commands need does
// not parse, the gain is 0, or an "Ohm" channel's wiring measures no resistance.
bool channelCommands(const ChannelRecord &channel, QStringList &commands, QString &problem);
// "*RST", the rate, then every channel that is not "空", in table order. A
// table without any channel in use is refused: nothing would be measured.
bool configurationCommands(const QString &rate, const QList<ChannelRecord> &channels,
                           QStringList &commands, QString &problem);

// Whole seconds for the instrument's timed scan: the interval truncated toward
// zero (2.9 s gives 2, 0.5 s gives 0). -1 for a negative, infinite or
// unrepresentable interval.
int scanIntervalSeconds(double seconds);
bool scanIntervalCommands(double seconds, int count, QStringList &commands);

// What the coefficient dialog writes for one channel: the probe coefficients
// of thermistor "R(T)", of the platinum resistance curves and of the
// thermocouples with a correction polynomial (S, R, POLY; type first), then
// the channel's Mx+B scaling unless its gain is not set (-1000). These are the
// values the coefficient mask offers; every one of them is sent. A gain of 0
// refuses the channel: nothing is sent.
bool coefficientWriteCommands(const ChannelRecord &channel, QStringList &commands, QString &problem);

// One coefficient query and the coefficient positions its reply fills, in order.
struct CoefficientQuery {
    QString command;
    QVector<int> fields;
};
// False for a channel whose coefficients cannot be asked for (a thermistor
// other than "R(T)", a channel number that is no number); true with an empty
// plan for types without probe coefficients.
bool coefficientQueries(const ChannelRecord &channel, QList<CoefficientQuery> &queries, QString &problem);
// Stores the reply's parts into the query's fields when it has exactly that
// many parts and each is a number; the texts are kept as the instrument wrote
// them (blanks trimmed). False leaves the record unchanged.
bool applyCoefficientReply(const QString &reply, const QVector<int> &fields, ChannelRecord &channel);
// The values a coefficient read starts from: seven "0", gain 1, offset 0.
void resetCoefficients(ChannelRecord &channel);

// Whether every "Ohm" channel of the table (read raw, as a resistance) has a
// wiring the scanner measures a resistance with (two- or four-wire); false
// with a translated message naming the first that has not.
bool validateRawChannels(const QList<ChannelRecord> &channels, QString &error);

// A measurement line split at ","; empty parts are values too.
QStringList splitReadings(const QString &reply);

// --- reply lengths ----------------------------------------------------------------
// The longest measurement line `channels` channels give, line end included:
// a reading ("-2.34567890E+02") and its separator take at most ReadingBytes
// (with room to spare). A longer line is no measurement of them.
constexpr int ReadingBytes = 32;
int readingLineBytes(int channels);
// The longest reply line of the scanner: the measurement line of every channel
// it can number, and no shorter than the other replies (identity, settings,
// coefficients) can be.
int longestReplyLine();

} // namespace Fluke1586
