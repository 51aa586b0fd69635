#pragma once

#include "instruments/channelrecord.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The text dialect spoken by the M310 text family and the M450, without any
// link: framing, number formats, the codes of the per-channel settings, every
// command text and the parsing of the replies. Nothing here waits or talks to
// an instrument.
//
// Wire format: one command per write, the command text followed by "\r\n",
// sent as Latin-1; queries end in "?". The instrument answers one line. A
// command that changes a setting is answered with exactly "SET OK".
//
// Per-channel settings carry their values and then the channel list:
// "WIRE 2,4,(@1,2)\r\n" sets channel 1 to two-wire and channel 2 to four-wire.
// Channels are the instrument's own numbers, 1 onwards: the configured channel
// "101" is instrument channel 1.
//
// Nothing the user typed or a stored table holds reaches a command as text:
// numbers are parsed and formatted again, channel numbers are checked to be
// digits, words are looked up in their code tables.
namespace M310Text {

// --- framing ---------------------------------------------------------------

// The command line for a text: text + "\r\n".
QString line(const QString &text);
// The acknowledgement of a setting: exactly "SET OK" (after the line end was
// taken off); anything else, a trailing blank included, is a refusal.
bool isAcknowledgement(const QString &reply);

// --- numbers ----------------------------------------------------------------

// A plain decimal number: optional sign, digits with an optional fraction,
// optional exponent; blanks around it are ignored. Infinity, NaN, hexadecimal,
// thousands separators and an empty text are refused.
bool parseNumber(const QString &text, double *value);
// The stored coefficient texts: a text that is not a number counts as 0.
double numberOrZero(const QString &text);

// Probe coefficients on the wire: fixed-point with 8 decimals wherever that
// holds the value to 6 significant digits (0.001 goes out as "0.00100000");
// values it would cut short (CVD B and C, Steinhart-Hart terms) go out in
// general notation with 6 significant digits ("-5.775e-07").
QString formatCoefficient(double value);
// Gain and offset: general notation, 6 significant digits ("1", "0.5", "-2.5e-05").
QString formatScale(double value);
// A coefficient read back: fixed-point with 12 decimals ("0.003900000000")
// wherever that holds the value to 6 significant digits; values it would cut
// short in the shortest general notation that reads back exactly ("-4.183e-12").
QString formatReadBack(double value);

// --- channels ---------------------------------------------------------------

// The instrument channel of a configured channel number: "101" is 1. Digits
// only (at most 4), and at least 101.
bool instrumentChannel(const QString &channelNo, int *channel);
// A copy of the table with every channelNo replaced by its instrument channel
// as decimal text. False, with the offending text in `problem`, when a row's
// number is not a channel number.
bool toInstrumentRows(const QList<ChannelRecord> &table, QList<ChannelRecord> &rows, QString &problem);

// --- codes ------------------------------------------------------------------

// Word -> code, in table order; a word not listed gets the table's default.
struct CodeTable {
    QVector<QPair<QString, int>> codes;
    int otherwise = 0;
    int codeOf(const QString &word) const;
};

// Wiring: "二线制" 2, "三线制" 3, anything else 4.
const CodeTable &wiringCodes();
// Thermistor curves of the M310: "R(T)" 0, "2.252kΩ" 1, "5kΩ" 2, "10kΩ" 3,
// "T(R)" 5, anything else 4.
const CodeTable &ntcTypeCodes();
// Platinum-resistance curves of the M310: "PT" 0, "CVD" 1, "ITS90" 2,
// "PT385" 3, "PT392" 4, anything else 0.
const CodeTable &rtdTypeCodes();
// The raw-output flag of a channel's unit: 0 (converted value) for "℃", "Pa",
// "KPa" and "%RH", 1 (the sensor's own quantity) for any other unit.
int rawOutputFlag(const QString &unit);
// The rate word: "快速" FAST, "中速" MED, "慢速" SLOW; any other rate an empty word.
QString rateWord(const QString &rate);
// The thermocouple types the instrument knows: "B", "E", "J", "K", "N", "R", "S", "T".
const QStringList &thermocoupleTypes();

// --- commands (complete lines) ---------------------------------------------

QString identityQuery();        // "*IDN?\r\n"
QString versionQuery();         // "EDITION:SOFT?\r\n"
QString baudRateQuery();        // "SYST:COMM:BAND?\r\n"
QString networkQuery();         // "SYST:NET:IP?\r\n"
QString filterCountQuery();     // "SYST:FILTERING?\r\n"
QString readingQuery();         // "DATA:OFFS?\r\n"
QString resetCommand();         // "*RST\r\n"
QString keyLockCommand(bool locked);          // "SYST:KLOC 1\r\n" / "SYST:KLOC 0\r\n"
QString rateCommand(const QString &rate);     // "RATE MED\r\n", "RATE \r\n" for an unknown rate
QString clockCommand(const QDateTime &now);   // "SYST:DATE 2024,03,05,08,09,10\r\n"
// The hardware settings; false (nothing to send) for a value outside `allowed`.
bool baudRateCommand(const QString &baud, const QStringList &allowed, QString &command);
bool filterCountCommand(const QString &count, const QStringList &allowed, QString &command);
// "ip;mask;port": the address as four decimal parts 0-255 (digits only), the
// mask such an address with its one bits from the top, the port 1-65535
// (store/netaddress.h). False for anything else.
bool networkSetting(const QString &ip, const QString &mask, const QString &port, QString &setting);
QString networkCommand(const QString &setting); // "SYST:NET:IP " + setting + "\r\n"

// A per-channel setting: word + " " + values + ",(@" + channels + ")\r\n",
// values and channels joined by ",". Channels are the rows' channelNo, which
// must already be instrument channels. False for no rows or a channel that is
// not a number. `values` may hold several values per channel (coefficients).
bool perChannelCommand(const QString &word, const QStringList &values, const QList<ChannelRecord> &rows,
                       QString &command);
// A per-channel query: word + "?(@" + channel + ")\r\n".
QString perChannelQuery(const QString &word, int channel);

// The per-channel settings of a row list (false for no rows):
bool wiringCommand(const QList<ChannelRecord> &rows, QString &command);                       // WIRE
bool ntcTypesCommand(const QList<ChannelRecord> &rows, const CodeTable &codes, QString &command); // TEMP:NTC:TYPE
bool rtdTypesCommand(const QList<ChannelRecord> &rows, const CodeTable &codes, QString &command); // TEMP:RTD:TYPE
// Raw-output flags under `word` ("TEMP:NTC:RES", "TEMP:RTD:RES", "TEMP:TC:VOLT").
bool rawOutputCommand(const QString &word, const QList<ChannelRecord> &rows, QString &command);
// "ROUT:CHAN:STAT 1,1,(@1,2)": switches on exactly the listed channels.
bool enableCommand(const QList<ChannelRecord> &rows, QString &command);
// "TEMP:TC:TYPE K": one type for the whole instrument; false for a type the
// instrument does not know.
bool thermocoupleTypeCommand(const QString &type, QString &command);

// Gain and offset (the Mx+B correction) are sent for the rows that are not
// "空" and whose gain is set (not GainNotSet).
bool hasScale(const ChannelRecord &row);
// A gain that is sent must be a finite number other than 0, an offset finite.
// False, with the reason in `problem`, for the first row that breaks this.
bool checkScales(const QList<ChannelRecord> &rows, QString &problem);
// "CALC:SCAL:GAIN ..." and "CALC:SCAL:OFFS ..." for the rows with a scale.
// True with two empty commands when no row has one; false when a scale fails
// checkScales or a channel is not a number.
bool scaleCommands(const QList<ChannelRecord> &rows, QString &gains, QString &offsets, QString &problem);
QString gainQuery(int channel);   // "CALC:SCAL:GAIN?(@3)\r\n"
QString offsetQuery(int channel); // "CALC:SCAL:OFFS?(@3)\r\n"

// Probe coefficients of one channel.
QString ntcCoefficientCommand(int channel, double a, double b, double c, double d);
QString rtdCoefficientCommand(int channel, double r0, double a, double b, double c, double a4, double b4);
QString ntcCoefficientQuery(int channel); // "TEMP:NTC:COEF?(@2)\r\n"
QString rtdCoefficientQuery(int channel); // "TEMP:RTD:COEF?(@2)\r\n"

// --- replies ------------------------------------------------------------------

// "ip;mask;port": exactly three fields; false leaves the outputs untouched.
bool parseNetwork(const QString &reply, QString &ip, QString &mask, QString &port);
// Exactly `count` comma-separated numbers; false leaves `values` untouched.
bool parseNumbers(const QString &reply, int count, QVector<double> &values);

// One reading line: one field per channel of `units` (the table's units in
// table order), empty fields kept. A number is scaled when `scaleUnits` is set
// ("V" divided by 1000, "Pa" multiplied by 1000) and written with 6 decimals;
// a field that is not a number (the instrument's overrange or error text, an
// empty field) is handed on as it stands, never as 0. False, with `values`
// empty, when the number of fields differs from the number of units.
bool convertReadings(const QString &reply, const QStringList &units, bool scaleUnits, QStringList &values);

} // namespace M310Text
