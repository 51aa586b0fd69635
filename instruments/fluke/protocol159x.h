#pragma once

#include "instruments/channelrecord.h"
#include "instruments/fluke/flukecommon.h"

#include <QList>
#include <QString>
#include <QStringList>

// The 159x thermometer readouts without their link: option lists, validation,
// scan timing, and the command texts and replies of the driver.
//
// Each input n measures through the probe definition "CH" + n stored in the
// instrument; the driver keeps definitions "CH1" to "CH14" present and writes a
// channel's probe type, conversion, current and coefficients into its own.
namespace Fluke159x {

constexpr int ProbeDefinitions = 14;

// --- option lists (canonical words) ------------------------------------------
const QStringList &rates();
const QStringList &commTypes();
const QStringList &compensationModes();
const QStringList &units();
const QStringList &channelTypes();
QStringList channelFunctionList(const QString &channelType);
QStringList wiringList(const QString &channelType);
QList<bool> coefficientMask(const QString &channelFunction);
QStringList channelNumberList(int count);
int maxChannelCount();

// --- timing and validation ------------------------------------------------------
double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels);
// First failure as a translated message (context Collection159XA).
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// --- probe definitions --------------------------------------------------------------
QString probeName(int index); // "CH" + index
QString firstProbeQuery();     // "INP:PROB:FIRS?"
QString nextProbeQuery();      // "INP:PROB:NEXT?"
// A probe-list reply: false for the empty quoted name that ends the list,
// true with the name between the quotes otherwise.
bool probeNameFromReply(const QString &reply, QString &name);
// "INP:PROB:ADD" for every definition "CH1" ... "CH14" missing from `existing`.
QStringList addProbeCommands(const QStringList &existing);
// "INPn:PROB:IDEN" assigning definition "CHn" to input n, n = 1 ... 14.
QStringList assignProbeCommands();

// --- configuration ---------------------------------------------------------------
struct Configuration {
    QStringList commands;      // in sending order
    QList<int> scanChannels;   // the channel numbers of the route scan, in table order
};
// Everything configureChannels sends between its two settling waits. False
// for a table the instrument cannot scan (0 or more than 13 channels, input 1
// in a table of more than four) or with a number that does not parse.
bool configurationCommands(const QString &rate, const QList<ChannelRecord> &channels,
                           Configuration &configuration, QString &problem);
// "ROUTE:SCAN (@...)": the reference channel first when it is above 0.
QString routeScanCommand(int reference, const QList<int> &channels);

// Coefficient commands of one channel (no type, conversion or current).
bool coefficientWriteCommands(const ChannelRecord &channel, QStringList &commands, QString &problem);
// One query per coefficient, each answered by one number.
struct CoefficientQuery {
    QString command;
    int field;
};
bool coefficientQueries(const ChannelRecord &channel, QList<CoefficientQuery> &queries, QString &problem);
// The instrument's reply as the coefficient text (blanks trimmed); false for a
// reply that is no number.
bool coefficientFromReply(const QString &reply, QString &text);

// --- readings ------------------------------------------------------------------------
QString startContinuousCommand(); // "INIT:CONT 1"
QString stopContinuousCommand();  // "INIT:CONT 0"
QString fetchCommand(int channel);
// The first field of a FETCH? reply as fixed-point text with 8 decimals;
// false when it is no number.
bool readingFromReply(const QString &reply, QString &value);

QString versionQuery(); // "SYST:CODE:VERS?"

} // namespace Fluke159x
