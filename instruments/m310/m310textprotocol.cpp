/*
 * Builds the CRLF-framed text commands of the M310 text family and reads its replies.
 * instrumentChannel and toInstrumentRows turn table numbers such as "101" into instrument channels
 * 1 and up. The per-channel builders then join one value per row with a channel list such as
 * "(@1,2)". Code tables turn the editor's wiring and curve words into numeric codes, numbers are
 * formatted for coefficients, scales and read-back, and the reply parsers split ','- or
 * ';'-separated fields. No function here talks to an instrument; each returns text or fills
 * out-parameters.
 */
#include "instruments/m310/m310textprotocol.h"

#include "instruments/valuetext.h"
#include "store/decimaltext.h"
#include "store/netaddress.h"
#include "store/vocabulary.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <functional>

namespace M310Text {

namespace {


// Fixed-point with `decimals` where that text holds the value to 6 significant
// digits (it reads back as the same 6-digit value), otherwise `fallback`.
QString fixedOr(double value, int decimals, const QString &fallback)
{
    // Keeps the fixed text only if it reads back equal at 6 significant digits. For example, 0.001
    // with 8 decimals gives "0.00100000" and is kept. 1.23456789e-9 gives "0.00000000", reads back
    // as 0, and takes the fallback.
    const QString fixed = QString::number(value, 'f', decimals);
    const double back = QLocale::c().toDouble(fixed);
    if (QString::number(back, 'g', 6) == QString::number(value, 'g', 6))
        return fixed;
    return fallback;
}

bool channelTexts(const QList<ChannelRecord> &rows, QStringList &channels)
{
    // Accepts one to four digits and nothing else, and the toInt round trip drops leading zeros,
    // so "007" becomes "7". Any bad row fails the whole list, and an empty table fails as well.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}\\z"));
    channels.clear();
    for (const ChannelRecord &r : rows) {
        if (!digits.match(r.channelNo).hasMatch())
            return false;
        channels << QString::number(r.channelNo.toInt());
    }
    return !channels.isEmpty();
}

QStringList codesOf(const QList<ChannelRecord> &rows, const std::function<int(const ChannelRecord &)> &code)
{
    // Gives one code per row in row order, which keeps each value aligned with its channel in
    // perChannelCommand.
    QStringList values;
    for (const ChannelRecord &r : rows)
        values << QString::number(code(r));
    return values;
}

QString joinedNumbers(std::initializer_list<double> values)
{
    QStringList texts;
    for (double v : values)
        texts << formatCoefficient(v);
    return texts.join(QLatin1Char(','));
}

} // namespace

// --- framing -----------------------------------------------------------------------

QString line(const QString &text)
{
    // Every outgoing command and query ends in CR LF.
    return text + QStringLiteral("\r\n");
}

bool isAcknowledgement(const QString &reply)
{
    // This is an exact comparison, so any surrounding whitespace or line ending in the reply makes
    // it false.
    return reply == QLatin1String("SET OK");
}

// --- numbers ------------------------------------------------------------------------

bool parseNumber(const QString &text, double *value)
{
    return DecimalText::parse(text, value);
}

double numberOrZero(const QString &text)
{
    double v = 0.0;
    // Unparsable text gives 0, so a missing coefficient and a written 0 cannot be told apart.
    return parseNumber(text, &v) ? v : 0.0;
}

QString formatCoefficient(double value)
{
    // Uses eight decimals when they hold the value, otherwise 6 significant digits in g form.
    return fixedOr(value, 8, QString::number(value, 'g', 6));
}

QString formatScale(double value)
{
    // Uses six significant digits: 1.0 becomes "1" and 1234567 becomes "1.23457e+06".
    return QString::number(value, 'g', 6);
}

QString formatReadBack(double value)
{
    // Uses twelve decimals when they keep the value at 6 significant digits, otherwise the
    // shortest text that reads back exactly.
    return fixedOr(value, 12, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

// --- channels -----------------------------------------------------------------------

bool instrumentChannel(const QString &channelNo, int *channel)
{
    // Takes three or four digits and subtracts 100. "101" gives 1 and "1169" gives 1069, while
    // "100" gives 0 and is refused and "99" fails the pattern. channel may be null to validate
    // only.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{3,4}\\z"));
    if (!digits.match(channelNo).hasMatch())
        return false;
    const int n = channelNo.toInt() - 100;
    if (n < 1)
        return false;
    if (channel)
        *channel = n;
    return true;
}

bool toInstrumentRows(const QList<ChannelRecord> &table, QList<ChannelRecord> &rows, QString &problem)
{
    QList<ChannelRecord> out;
    // r is a copy, so the table keeps its editor numbers. rows is replaced only when every row
    // converts, and problem names the first bad number.
    for (ChannelRecord r : table) {
        int n = 0;
        if (!instrumentChannel(r.channelNo, &n)) {
            problem = QStringLiteral("通道号无效：") + r.channelNo;
            return false;
        }
        r.channelNo = QString::number(n);
        out << r;
    }
    rows = out;
    return true;
}

// --- codes --------------------------------------------------------------------------

int CodeTable::codeOf(const QString &word) const
{
    // The first matching word gives its code, and any other word gets otherwise.
    for (const auto &c : codes)
        if (c.first == word)
            return c.second;
    return otherwise;
}

const CodeTable &wiringCodes()
{
    // The four-wire word, like any other unlisted wiring, falls to the default 4.
    static const CodeTable table{{{Word::twoWire(), 2}, {Word::threeWire(), 3}}, 4};
    return table;
}

const CodeTable &ntcTypeCodes()
{
    // Functions not listed here get the default 4.
    static const CodeTable table{{{QStringLiteral("R(T)"), 0},
                                  {QStringLiteral("2.252kΩ"), 1},
                                  {QStringLiteral("5kΩ"), 2},
                                  {QStringLiteral("10kΩ"), 3},
                                  {QStringLiteral("T(R)"), 5}},
                                 4};
    return table;
}

const CodeTable &rtdTypeCodes()
{
    // An unlisted function gets 0, the same code as "PT".
    static const CodeTable table{{{QStringLiteral("PT"), 0},
                                  {QStringLiteral("CVD"), 1},
                                  {QStringLiteral("ITS90"), 2},
                                  {QStringLiteral("PT385"), 3},
                                  {QStringLiteral("PT392"), 4}},
                                 0};
    return table;
}

int rawOutputFlag(const QString &unit)
{
    // The four listed units give 0; Ω, mV, V and any other unit give 1.
    static const QStringList converted{QStringLiteral("℃"), QStringLiteral("Pa"), QStringLiteral("KPa"),
                                       QStringLiteral("%RH")};
    return converted.contains(unit) ? 0 : 1;
}

QString rateWord(const QString &rate)
{
    // Any text other than the three speed words gives an empty word.
    if (rate == Word::fast())
        return QStringLiteral("FAST");
    if (rate == Word::medium())
        return QStringLiteral("MED");
    if (rate == Word::slow())
        return QStringLiteral("SLOW");
    return QString();
}

const QStringList &thermocoupleTypes()
{
    static const QStringList types{"B", "E", "J", "K", "N", "R", "S", "T"};
    return types;
}

// --- commands -----------------------------------------------------------------------

QString identityQuery() { return line(QStringLiteral("*IDN?")); }
QString versionQuery() { return line(QStringLiteral("EDITION:SOFT?")); }
QString baudRateQuery() { return line(QStringLiteral("SYST:COMM:BAND?")); }
QString networkQuery() { return line(QStringLiteral("SYST:NET:IP?")); }
QString filterCountQuery() { return line(QStringLiteral("SYST:FILTERING?")); }
QString readingQuery() { return line(QStringLiteral("DATA:OFFS?")); }
QString resetCommand() { return line(QStringLiteral("*RST")); }

QString keyLockCommand(bool locked)
{
    return line(QStringLiteral("SYST:KLOC ") + (locked ? QLatin1Char('1') : QLatin1Char('0')));
}

QString rateCommand(const QString &rate)
{
    return line(QStringLiteral("RATE ") + rateWord(rate));
}

QString clockCommand(const QDateTime &now)
{
    // Writes six comma-separated fields from year to second, with hours from 00 to 23.
    return line(QStringLiteral("SYST:DATE ") + now.toString(QStringLiteral("yyyy,MM,dd,HH,mm,ss")));
}

bool baudRateCommand(const QString &baud, const QStringList &allowed, QString &command)
{
    // Only a value in the caller's allowed list makes a command; otherwise command is left
    // untouched.
    if (!allowed.contains(baud))
        return false;
    command = line(QStringLiteral("SYST:COMM:BAND ") + baud);
    return true;
}

bool filterCountCommand(const QString &count, const QStringList &allowed, QString &command)
{
    if (!allowed.contains(count))
        return false;
    command = line(QStringLiteral("SYST:FILTERING ") + count);
    return true;
}

bool networkSetting(const QString &ip, const QString &mask, const QString &port, QString &setting)
{
    // All three parts are checked before they are joined; parseNetwork splits the same
    // ip;mask;port form when it reads a reply.
    if (!NetAddress::isIpv4(ip) || !NetAddress::isSubnetMask(mask) || !NetAddress::isPort(port))
        return false;
    setting = ip + QLatin1Char(';') + mask + QLatin1Char(';') + port;
    return true;
}

QString networkCommand(const QString &setting)
{
    return line(QStringLiteral("SYST:NET:IP ") + setting);
}

bool perChannelCommand(const QString &word, const QStringList &values, const QList<ChannelRecord> &rows,
                       QString &command)
{
    QStringList channels;
    if (!channelTexts(rows, channels))
        return false;
    // For example, WIRE with values 2 and 4 for channels 1 and 2 gives "WIRE 2,4,(@1,2)" plus CR
    // LF. The callers pass one value per row.
    command = line(word + QLatin1Char(' ') + values.join(QLatin1Char(',')) + QStringLiteral(",(@")
                   + channels.join(QLatin1Char(',')) + QLatin1Char(')'));
    return true;
}

QString perChannelQuery(const QString &word, int channel)
{
    // The query form has no space, for example "CALC:SCAL:GAIN?(@3)".
    return line(word + QStringLiteral("?(@") + QString::number(channel) + QLatin1Char(')'));
}

bool wiringCommand(const QList<ChannelRecord> &rows, QString &command)
{
    return perChannelCommand(QStringLiteral("WIRE"),
                             codesOf(rows, [](const ChannelRecord &r) { return wiringCodes().codeOf(r.wiring); }),
                             rows, command);
}

bool ntcTypesCommand(const QList<ChannelRecord> &rows, const CodeTable &codes, QString &command)
{
    return perChannelCommand(QStringLiteral("TEMP:NTC:TYPE"),
                             codesOf(rows, [&](const ChannelRecord &r) { return codes.codeOf(r.function); }), rows,
                             command);
}

bool rtdTypesCommand(const QList<ChannelRecord> &rows, const CodeTable &codes, QString &command)
{
    return perChannelCommand(QStringLiteral("TEMP:RTD:TYPE"),
                             codesOf(rows, [&](const ChannelRecord &r) { return codes.codeOf(r.function); }), rows,
                             command);
}

bool rawOutputCommand(const QString &word, const QList<ChannelRecord> &rows, QString &command)
{
    return perChannelCommand(word, codesOf(rows, [](const ChannelRecord &r) { return rawOutputFlag(r.unit); }), rows,
                             command);
}

bool enableCommand(const QList<ChannelRecord> &rows, QString &command)
{
    // Every row gets 1, so all listed channels are switched on.
    return perChannelCommand(QStringLiteral("ROUT:CHAN:STAT"), codesOf(rows, [](const ChannelRecord &) { return 1; }),
                             rows, command);
}

bool thermocoupleTypeCommand(const QString &type, QString &command)
{
    // Only the eight letters of thermocoupleTypes are accepted; otherwise command is left
    // untouched.
    if (!thermocoupleTypes().contains(type))
        return false;
    command = line(QStringLiteral("TEMP:TC:TYPE ") + type);
    return true;
}

bool hasScale(const ChannelRecord &row)
{
    // A row has a scale when it is not "空" and its gain differs from the GainNotSet marker; an
    // offset alone never makes one.
    return row.type != Word::empty() && row.gain != ChannelRecord::GainNotSet;
}

bool checkScales(const QList<ChannelRecord> &rows, QString &problem)
{
    for (const ChannelRecord &r : rows) {
        if (!hasScale(r))
            continue;
        // A gain of 0 or a non-finite gain is refused, and problem names the channel and the
        // value. An offset may be 0 but must be finite.
        if (!std::isfinite(r.gain) || r.gain == 0.0f) {
            problem = QStringLiteral("增益无效：") + r.channelNo + QLatin1Char(' ') + QString::number(double(r.gain));
            return false;
        }
        if (!std::isfinite(r.offset)) {
            problem = QStringLiteral("偏移无效：") + r.channelNo + QLatin1Char(' ') + QString::number(double(r.offset));
            return false;
        }
    }
    return true;
}

bool scaleCommands(const QList<ChannelRecord> &rows, QString &gains, QString &offsets, QString &problem)
{
    // Both outputs are cleared first, so when no row is scaled they stay empty and true is
    // returned. stepSettings reads an empty gains as nothing to send.
    gains.clear();
    offsets.clear();
    if (!checkScales(rows, problem))
        return false;
    QList<ChannelRecord> scaled;
    QStringList gainTexts, offsetTexts;
    for (const ChannelRecord &r : rows) {
        if (!hasScale(r))
            continue;
        scaled << r;
        gainTexts << formatScale(double(r.gain));
        offsetTexts << formatScale(double(r.offset));
    }
    if (scaled.isEmpty())
        return true;
    // The gain and offset commands share the same channel list, and if either fails both are
    // cleared.
    if (!perChannelCommand(QStringLiteral("CALC:SCAL:GAIN"), gainTexts, scaled, gains)
        || !perChannelCommand(QStringLiteral("CALC:SCAL:OFFS"), offsetTexts, scaled, offsets)) {
        problem = QStringLiteral("通道号无效");
        gains.clear();
        offsets.clear();
        return false;
    }
    return true;
}

QString gainQuery(int channel)
{
    return perChannelQuery(QStringLiteral("CALC:SCAL:GAIN"), channel);
}

QString offsetQuery(int channel)
{
    return perChannelQuery(QStringLiteral("CALC:SCAL:OFFS"), channel);
}

QString ntcCoefficientCommand(int channel, double a, double b, double c, double d)
{
    // For example, channel 3 with A = 0.001 and the rest 0 gives "TEMP:NTC:COEF
    // 0.00100000,0.00000000,0.00000000,0.00000000,(@3)".
    return line(QStringLiteral("TEMP:NTC:COEF ") + joinedNumbers({a, b, c, d}) + QStringLiteral(",(@")
                + QString::number(channel) + QLatin1Char(')'));
}

QString rtdCoefficientCommand(int channel, double r0, double a, double b, double c, double a4, double b4)
{
    // The values go in the order R0, A, B, C, A4, B4, each formatted by formatCoefficient.
    return line(QStringLiteral("TEMP:RTD:COEF ") + joinedNumbers({r0, a, b, c, a4, b4}) + QStringLiteral(",(@")
                + QString::number(channel) + QLatin1Char(')'));
}

QString ntcCoefficientQuery(int channel)
{
    return perChannelQuery(QStringLiteral("TEMP:NTC:COEF"), channel);
}

QString rtdCoefficientQuery(int channel)
{
    return perChannelQuery(QStringLiteral("TEMP:RTD:COEF"), channel);
}

// --- replies ------------------------------------------------------------------------

bool parseNetwork(const QString &reply, QString &ip, QString &mask, QString &port)
{
    const QStringList fields = reply.split(QLatin1Char(';'));
    // Requires exactly three ';'-separated fields and returns them as text without further checks.
    if (fields.size() != 3)
        return false;
    ip = fields.at(0);
    mask = fields.at(1);
    port = fields.at(2);
    return true;
}

bool parseNumbers(const QString &reply, int count, QVector<double> &values)
{
    const QStringList fields = reply.split(QLatin1Char(','));
    // The field count must equal count and every field must parse; values changes only when both
    // hold.
    if (fields.size() != count)
        return false;
    QVector<double> parsed;
    for (const QString &f : fields) {
        double v = 0.0;
        if (!parseNumber(f, &v))
            return false;
        parsed << v;
    }
    values = parsed;
    return true;
}

bool convertReadings(const QString &reply, const QStringList &units, bool scaleUnits, QStringList &values)
{
    // values is cleared first, so a field-count mismatch leaves it empty.
    values.clear();
    const QStringList fields = reply.split(QLatin1Char(','));
    if (fields.size() != units.size())
        return false;
    for (int i = 0; i < fields.size(); ++i) {
        double x = 0.0;
        // A field that is not a number is kept as its trimmed text, and the walk continues.
        if (!parseNumber(fields.at(i), &x)) {
            values << fields.at(i).trimmed();
            continue;
        }
        // With scaleUnits, a V column is divided by 1000, so 1500 becomes 1.5, and a Pa column is
        // multiplied by 1000, so 2.5 becomes 2500. Other units pass unchanged.
        if (scaleUnits && units.at(i) == QLatin1String("V"))
            x /= 1000.0;
        else if (scaleUnits && units.at(i) == QLatin1String("Pa"))
            x *= 1000.0;
        values << ValueText::reading(x, 6);
    }
    return true;
}

} // namespace M310Text
