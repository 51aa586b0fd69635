#pragma once

#include <QString>
#include <QStringList>

// The text dialects of the temperature sources: the commands a dry well and a
// bath are sent, the strict reading of their replies and their model tables.
// No links and no waits here; the sources (fielddry.*, fieldtank.*) sequence
// these.
//
// A reply reaches these functions as one line without its line end. Readings
// are numbers in C notation and nothing else: a reply that is not a finite
// number is refused rather than read as 0.
namespace SourceProtocol {

// A set point as commands carry it: fixed point with two decimals ("25.00").
// Empty for a value that is not finite (such a set point is never sent).
QString setpointText(double temperature);

// `text` as a finite number in C notation, with nothing before or after it.
bool parseNumber(const QString &text, double &value);

// The answer to a stability question.
enum class Stability { Stable, Unstable, Invalid };

// The stability band and set-point range texts of a model ("0.2", "33", "350").
struct ModelLimits {
    QString band;
    QString minimum;
    QString maximum;
};

namespace DryWell {

// Commands (each sent followed by "\r\n").
inline QString identify() { return QStringLiteral("*IDN?"); }
inline QString outputOn() { return QStringLiteral("OUTP:STAT 1"); }
inline QString unitCelsius() { return QStringLiteral("u C"); }
inline QString temperature() { return QStringLiteral("t"); }
inline QString referenceTemperature() { return QStringLiteral("READ?"); }
inline QString setpointQuery() { return QStringLiteral("s"); }
inline QString stabilityQuery() { return QStringLiteral("SOUR1:STAB:TEST?"); }
// "s 25.00"
QString setpointCommand(const QString &setpointText);

// The reply with every " ", "\r" and "\n" removed.
QString stripReply(const QString &reply);
// An identification line begins with "NORVALE-ELEC" (case-sensitive).
bool isIdentification(const QString &line);
// A temperature or set-point reply: a number once cleaned.
bool parseTemperature(const QString &reply, double &value);
// "0" is not stable, any other integer is stable; anything else is no answer.
Stability parseStability(const QString &reply);
// The read-back set point confirms when its value equals that of the set-point
// text exactly ("25.0" confirms "25.00", "25.01" does not).
bool setpointConfirmed(const QString &reply, const QString &setpointText);

QStringList models();
ModelLimits limits(const QString &model);

} // namespace DryWell

namespace Bath {

inline QString serialNumberQuery() { return QStringLiteral("sn"); }
inline QString temperature() { return QStringLiteral("r"); }
inline QString setpointQuery() { return QStringLiteral("s"); }
inline QString stabilityQuery() { return QStringLiteral("st"); }
// The start settings, sent in this order (their meaning is the bath's own).
QStringList startCommands();
// "s=25.00"
QString setpointCommand(const QString &setpointText);

// "sn:<text>": the text after the first ":" (spaces around it removed).
bool parseSerialNumber(const QString &reply, QString &serialNumber);
// "<prefix><number>[ C]", e.g. "r: 25.31 C" or "set: 25.01 C": every " " and
// "C" removed, the number after the first ":".
bool parseValue(const QString &reply, const QString &prefix, double &value);
// "r:" reply of a temperature reading.
bool parseTemperature(const QString &reply, double &value);
// "set:" reply confirming a set point within 0.01 of the requested temperature.
bool setpointConfirmed(const QString &reply, double requested);
// "st:1" stable, "st:0" not stable (spaces ignored); anything else is no answer.
Stability parseStability(const QString &reply);

QStringList models();
ModelLimits limits(const QString &model);

} // namespace Bath

} // namespace SourceProtocol
