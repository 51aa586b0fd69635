/*
 * Builds the command texts and parses the replies for the 159x readouts, and supplies the option
 * lists and the validation of a channel table. A configuration runs through configurationCommands,
 * probeParameterCommands, curveOf and coefficientCommands. It sends the rate's sample count and a
 * route scan of every channel number, then writes each channel's probe type, conversion, current
 * and coefficients into the probe definition "CH" plus its input number. Coefficient writes and
 * queries go through coefficientChannel and the same curve tables, so the names written and the
 * names read back match. The only state is the function-local static option lists, built on their
 * first call.
 */
#include "instruments/fluke/protocol159x.h"

#include "instruments/channelrecord.h"
#include "instruments/logtext.h"
#include "store/decimaltext.h"
#include "store/utilities.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QSet>

namespace Fluke159x {

namespace {

// A channel whose unit equals this text is set up as a plain resistance: type RES and a current,
// with no curve, no coefficients and no CALC TEMP line.
const QString kOhmUnit = QStringLiteral("Ohm"); // raw resistance, set by the calibration run

// Converts UTF-8 literals to QStrings in the given order, so the unit list can hold non-ASCII
// symbols.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out << QString::fromUtf8(w);
    return out;
}

// Rate word -> samples averaged per reading and the time one channel of a
// scan takes. Any other word averages 10 samples and counts as 2 s.
// The tables below are plain constant data (const char * rows, built without
// running code) that pair a canonical word with its wire form; they keep the
// words as text. Lists handed out use the vocabulary's names (store/vocabulary.h).
struct RateRow {
    // Compared with the requested rate after conversion from UTF-8.
    const char *word;
    // Sent as the argument of SENS:APER:SAMP.
    const char *samples;
    // Multiplied by the channel count in minScanInterval.
    double secondsPerChannel;
};
const RateRow kRates[] = {
    {"快速", "1", 1.0},
    {"中速", "2", 2.0},
    {"慢速", "5", 5.0},
};
// Linear search that converts each row's word from UTF-8. It returns nullptr for an unknown word,
// and the callers then fall back to 10 samples and 2 s.
const RateRow *findRate(const QString &word)
{
    for (const RateRow &row : kRates)
        if (word == QString::fromUtf8(row.word))
            return &row;
    return nullptr;
}

// Probe coefficients by curve: the instrument's coefficient name for each
// record coefficient (0 = A/B0 ... 6 = B4/C6), in sending order. Coefficient 4
// (RTPW, R0) goes as fixed-point text, the others in exponent notation.
struct CoefRow {
    // Index passed to ChannelRecord::coefficient.
    int field;
    // Coefficient name placed after the channel prefix in both writes and queries.
    const char *name;
};
const CoefRow kThermistorRT[] = {{0, "B0"}, {1, "B1"}, {2, "B2"}, {3, "B3"}};
// Seven rows: RTPW from field 4 first, then fields 0-3 as A8-D8, then fields 5 and 6 as A4 and B4.
const CoefRow kPrtIts90[] = {{4, "RTPW"}, {0, "A8"}, {1, "B8"}, {2, "C8"}, {3, "D8"}, {5, "A4"}, {6, "B4"}};
// Four rows: R0 from field 4, then fields 0-2 as A, B and C.
const CoefRow kPrtCvd[] = {{4, "R0"}, {0, "A"}, {1, "B"}, {2, "C"}};

// A view of one static table that owns nothing. The default, null rows with a count of 0, means no
// coefficients are sent.
struct Curve {
    const CoefRow *rows = nullptr;
    int count = 0;
};
// N is deduced from the array, so the count always matches the table's length.
template <size_t N>
Curve curve(const CoefRow (&rows)[N])
{
    return Curve{rows, int(N)};
}

// Curve of a thermistor or PRT channel; false for a function the type cannot use.
bool curveOf(const ChannelRecord &ch, Curve &c)
{
    // A thermistor accepts only R(T). Any other function makes the caller report a problem.
    if (ch.type == Word::thermistor()) {
        if (ch.function != QStringLiteral("R(T)"))
            return false;
        c = curve(kThermistorRT);
        return true;
    }
    if (ch.type == Word::platinum()) {
        if (ch.function == QStringLiteral("ITS90"))
            c = curve(kPrtIts90);
        else if (ch.function == QStringLiteral("CVD"))
            c = curve(kPrtCvd);
        else
            return false;
        return true;
    }
    // Any other type gets an empty curve and succeeds, so callers send no coefficients for it
    // instead of failing.
    c = Curve{};
    return true;
}

bool number(const ChannelRecord &ch, int field, double *value, QString &problem)
{
    const QString text = ch.coefficient(field);
    if (DecimalText::parse(text, value))
        return true;
    // Sets a message naming the channel, the coefficient's title and the offending text.
    problem = QStringLiteral("通道%1：系数%2不是数字：“%3”").arg(LogText::printable(ch.channelNo), ChannelRecord::coefficientTitle(field), LogText::printable(text));
    return false;
}

bool channelNumber(const ChannelRecord &ch, int *n, QString &problem)
{
    if (parseChannelNumber(ch.channelNo, 2, n))
        return true;
    // The failure message quotes the channel number text as given.
    problem = QStringLiteral("通道号不是数字：“%1”").arg(LogText::printable(ch.channelNo));
    return false;
}

QString probePrefix(int channel)
{
    // For example, channel 3 gives `INP:PROB:PAR "CH3",`, so every parameter goes to that input's
    // own definition.
    return QStringLiteral("INP:PROB:PAR \"CH%1\",").arg(channel);
}

bool coefficientCommands(const ChannelRecord &ch, int channel, const Curve &c, QStringList &out, QString &problem)
{
    const QString prefix = probePrefix(channel);
    // Walks the rows in table order and stops at the first coefficient that is not a number. The
    // lines already appended stay in `out`.
    for (int i = 0; i < c.count; ++i) {
        double v = 0;
        if (!number(ch, c.rows[i].field, &v, problem))
            return false;
        // Field 4 (RTPW or R0) is written as fixed-point text with 10 decimals, e.g. 100 becomes
        // "100.0000000000". Other fields use exponent notation, e.g. 0.0039 becomes
        // "3.9000000000e-03".
        const QString text = c.rows[i].field == 4 ? QString::number(v, 'f', 10) : QString::number(v, 'e', 10);
        out << prefix + QString::fromLatin1(c.rows[i].name) + QLatin1Char(',') + text + QStringLiteral("\r\n");
    }
    return true;
}

// Probe type, conversion, current and coefficients of one channel.
bool probeParameterCommands(const ChannelRecord &ch, int channel, QStringList &out, QString &problem)
{
    const QString prefix = probePrefix(channel);
    // The Ohm branch returns before curveOf, so a channel with this unit needs neither a valid
    // function nor numeric coefficients. A type other than thermistor or platinum gets only
    // TYPE,RES.
    if (ch.unit == kOhmUnit) {
        out << prefix + QStringLiteral("TYPE,RES\r\n");
        if (ch.type == Word::thermistor())
            out << prefix + QStringLiteral("NOM_CURR,0.01\r\n");
        else if (ch.type == Word::platinum())
            out << prefix + QStringLiteral("NOM_CURR,1\r\n");
        return true;
    }
    Curve c;
    if (!curveOf(ch, c)) {
        problem = QStringLiteral("通道%1：功能“%2”无法设置").arg(LogText::printable(ch.channelNo), LogText::printable(ch.function));
        return false;
    }
    // A channel of another type whose unit is not Ohm passed curveOf with an empty curve, so it
    // gets no TYPE line and no coefficient lines.
    if (ch.type == Word::thermistor()) {
        out << prefix + QStringLiteral("TYPE,THER\r\n") << prefix + QStringLiteral("CONV,R_POLY\r\n")
            << prefix + QStringLiteral("NOM_CURR,0.01\r\n");
    } else if (ch.type == Word::platinum()) {
        out << prefix + QStringLiteral("TYPE,PRT\r\n");
        // ITS90 sends a 1 mA-style NOM_CURR line. The CVD branch sends no NOM_CURR line at all.
        if (ch.function == QStringLiteral("ITS90"))
            out << prefix + QStringLiteral("CONV,ITS_90\r\n") << prefix + QStringLiteral("NOM_CURR,1\r\n");
        else
            out << prefix + QStringLiteral("CONV,CVD_ABC\r\n");
    }
    return coefficientCommands(ch, channel, c, out, problem);
}

} // namespace

// --- option lists -------------------------------------------------------------------

const QStringList &rates()
{
    // Built once from the vocabulary's words and returned by reference. The lists below follow the
    // same pattern.
    static const QStringList l{Word::fast(), Word::medium(), Word::slow()};
    return l;
}
const QStringList &commTypes()
{
    static const QStringList l{CommType::serial(), CommType::network()};
    return l;
}
const QStringList &compensationModes()
{
    static const QStringList l{Word::internalCompensation()};
    return l;
}
const QStringList &units()
{
    static const QStringList l = words({"℃", "℉", "K", "Ω"});
    return l;
}
const QStringList &channelTypes()
{
    static const QStringList l{Word::thermistor(), Word::platinum(), Word::resistance()};
    return l;
}

// Any type other than thermistor or platinum, including an unknown one, is offered only the
// automatic function.
QStringList channelFunctionList(const QString &channelType)
{
    if (channelType == Word::thermistor())
        return {QStringLiteral("R(T)")};
    if (channelType == Word::platinum())
        return {QStringLiteral("ITS90"), QStringLiteral("CVD")};
    return {Word::automatic()};
}

QStringList wiringList(const QString &channelType)
{
    // A thermistor is not offered three-wire wiring.
    if (channelType == Word::thermistor())
        return QStringList{Word::twoWire(), Word::fourWire()};
    return QStringList{Word::twoWire(), Word::threeWire(), Word::fourWire()};
}

QList<bool> coefficientMask(const QString &channelFunction)
{
    int first = 0; // the first `first` coefficients are offered
    bool r0 = false;
    // Gives nine entries. For example, CVD sets first to 3 and r0 to true, so entries 0, 1, 2 and
    // 4 are true, the same fields kPrtCvd sends. R(T) marks entries 0-3, ITS90 and POLY mark 0-6,
    // and any other function marks none.
    if (channelFunction == QStringLiteral("R(T)"))
        first = 4;
    else if (channelFunction == QStringLiteral("CVD"))
        first = 3, r0 = true;
    else if (channelFunction == QStringLiteral("ITS90") || channelFunction == QStringLiteral("POLY"))
        first = 7;
    QList<bool> mask;
    for (int i = 0; i < 9; ++i)
        mask << (i < first || (r0 && i == 4));
    return mask;
}

QStringList channelNumberList(int count)
{
    // Up to four channels: inputs 1-4; more: inputs 2-14 (input 1 is then the
    // reference of a scanner).
    QStringList out;
    // A count outside 1-4, including 0 or a negative count, yields "2" to "14", which is 13
    // entries.
    if (count >= 1 && count <= 4) {
        for (int i = 1; i <= 4; ++i)
            out << QString::number(i);
    } else {
        for (int i = 2; i <= ProbeDefinitions; ++i)
            out << QString::number(i);
    }
    return out;
}

int maxChannelCount()
{
    // Equals the number of inputs 2 to 14 that channelNumberList offers for a large table.
    return 13;
}

double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels)
{
    // For example, three channels at a rate listed with 2.0 s take 3 × 2.0 = 6 s. An unknown rate
    // counts 2 s per channel, and an empty table gives 2 s.
    if (channels.isEmpty())
        return 2.0;
    const RateRow *row = findRate(rate);
    return channels.size() * (row ? row->secondsPerChannel : 2.0);
}

bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty()) {
        error = QCoreApplication::translate("Collection159XA", "通道未设置！");
        return false;
    }
    // The checks run in order and the first failure is returned, prefixed with the channel number.
    for (const ChannelRecord &ch : channels) {
        if (!channelTypes().contains(ch.type)) {
            error = ch.channelNo + QCoreApplication::translate("Collection159XA", ":类型错误！");
            return false;
        }
        if (!channelFunctionList(ch.type).contains(ch.function)) {
            error = ch.channelNo + QCoreApplication::translate("Collection159XA", ":功能错误！");
            return false;
        }
        if (!wiringList(ch.type).contains(ch.wiring)) {
            error = ch.channelNo + QCoreApplication::translate("Collection159XA", ":接线线制错误！");
            return false;
        }
        if (!units().contains(ch.unit)) {
            error = ch.channelNo + QCoreApplication::translate("Collection159XA", ":单位错误！");
            return false;
        }
    }
    // Numbers are compared with toInt, so the order must be strictly increasing. Equal numbers
    // fail.
    for (int i = 1; i < channels.size(); ++i) {
        if (channels.at(i).channelNo.toInt() <= channels.at(i - 1).channelNo.toInt()) {
            error = QCoreApplication::translate("Collection159XA", "通道号需要递增！");
            return false;
        }
    }
    QSet<QString> unitSet;
    for (const ChannelRecord &ch : channels)
        unitSet.insert(ch.unit);
    // At most two distinct units may appear across the whole table.
    if (unitSet.size() > 2) {
        error = QCoreApplication::translate("Collection159XA", "单位不许超过2个！");
        return false;
    }
    return true;
}

// --- probe definitions --------------------------------------------------------------

QString probeName(int index)
{
    return QStringLiteral("CH%1").arg(index);
}

QString firstProbeQuery()
{
    return QStringLiteral("INP:PROB:FIRS?\r\n");
}

QString nextProbeQuery()
{
    return QStringLiteral("INP:PROB:NEXT?\r\n");
}

bool probeNameFromReply(const QString &reply, QString &name)
{
    // A two-character reply is the empty quoted name that ends the list. Otherwise the first and
    // last characters are stripped, so `"CH3"` yields CH3.
    if (reply.size() == 2)
        return false;
    name = reply.mid(1, reply.size() - 2);
    return true;
}

QStringList addProbeCommands(const QStringList &existing)
{
    QStringList out;
    // Only names missing from `existing` get an ADD line, so repeating the call after the list is
    // complete sends nothing.
    for (int i = 1; i <= ProbeDefinitions; ++i)
        if (!existing.contains(probeName(i)))
            out << QStringLiteral("INP:PROB:ADD \"%1\"\r\n").arg(probeName(i));
    return out;
}

QStringList assignProbeCommands()
{
    QStringList out;
    // Every input from 1 to 14 is assigned, whether or not it appears in the table.
    for (int i = 1; i <= ProbeDefinitions; ++i)
        out << QStringLiteral("INP%1:PROB:IDEN \"%2\"\r\n").arg(i).arg(probeName(i));
    return out;
}

// --- configuration ---------------------------------------------------------------

QString routeScanCommand(int reference, const QList<int> &channels)
{
    QStringList list;
    // A reference of 0 or below is left out. For example, reference 1 with channels {2, 5} gives
    // `ROUTE:SCAN (@1,2,5)`.
    if (reference > 0)
        list << QString::number(reference);
    for (int c : channels)
        list << QString::number(c);
    return QStringLiteral("ROUTE:SCAN (@") + list.join(QLatin1Char(',')) + QStringLiteral(")\r\n");
}

bool configurationCommands(const QString &rate, const QList<ChannelRecord> &channels,
                           Configuration &configuration, QString &problem)
{
    // Reset first, so a failing call leaves the caller an empty configuration.
    configuration = Configuration{};
    if (channels.isEmpty() || channels.size() > maxChannelCount()) {
        problem = QStringLiteral("通道数%1超出1至%2").arg(channels.size()).arg(maxChannelCount());
        return false;
    }
    QList<int> numbers;
    for (const ChannelRecord &ch : channels) {
        int n = 0;
        if (!channelNumber(ch, &n, problem))
            return false;
        numbers << n;
    }
    // Only the first number is checked. It is the smallest only in an increasing table, which
    // validateChannels requires.
    if (channels.size() > 4 && numbers.first() == 1) {
        problem = QStringLiteral("多于4个通道时不能使用通道1");
        return false;
    }

    const RateRow *row = findRate(rate);
    QStringList out;
    // An unknown rate sends 10 samples. The route scan passes -1 as the reference, so it lists
    // only the table's numbers.
    out << QStringLiteral("SENS:APER:SAMP %1\r\n").arg(QString::fromLatin1(row ? row->samples : "10"))
        << QStringLiteral("SENS:APER[:DISP] 2\r\n")
        << routeScanCommand(-1, numbers);

    for (int i = 0; i < channels.size(); ++i) {
        const ChannelRecord &ch = channels.at(i);
        // An empty channel is skipped here but still keeps its place in the route scan.
        if (ch.type == Word::empty())
            continue;
        // A probe whose defining coefficient is 0 is not set up: no probe data.
        const int defining = ch.type == Word::platinum() ? 4 : ch.type == Word::thermistor() ? 0 : -1;
        if (defining >= 0) {
            double v = 0;
            if (!number(ch, defining, &v, problem))
                return false;
            // A zero skips the channel entirely, so it gets neither probe lines nor a CALC line.
            if (v == 0)
                continue;
        }
        if (!probeParameterCommands(ch, numbers.at(i), out, problem))
            return false;
        // Only a channel that does not use the Ohm unit is switched to temperature calculation.
        if (ch.unit != kOhmUnit)
            out << QStringLiteral("CALC%1:TYPE TEMP\r\n").arg(numbers.at(i));
    }
    // Both fields are filled only after every channel succeeded.
    configuration.commands = out;
    configuration.scanChannels = numbers;
    return true;
}

namespace {

// The curve of a channel's function and, when the curve takes coefficients,
// the channel's input number. False with `problem` for a function without a
// curve or a channel number that names no input.
bool coefficientChannel(const ChannelRecord &channel, Curve &c, int &n, QString &problem)
{
    if (!curveOf(channel, c)) {
        problem = QStringLiteral("通道%1：功能“%2”没有系数").arg(LogText::printable(channel.channelNo), LogText::printable(channel.function));
        return false;
    }
    // The channel number is parsed only when the curve has rows, so a resistance channel succeeds
    // even with an unparsable number.
    return c.count == 0 || channelNumber(channel, &n, problem);
}

} // namespace

bool coefficientWriteCommands(const ChannelRecord &channel, QStringList &commands, QString &problem)
{
    commands.clear();
    Curve c;
    int n = 0;
    if (!coefficientChannel(channel, c, n, problem))
        return false;
    // An empty curve succeeds with no commands. A failure partway through leaves the earlier lines
    // in `commands`.
    return c.count == 0 || coefficientCommands(channel, n, c, commands, problem);
}

bool coefficientQueries(const ChannelRecord &channel, QList<CoefficientQuery> &queries, QString &problem)
{
    queries.clear();
    Curve c;
    int n = 0;
    if (!coefficientChannel(channel, c, n, problem))
        return false;
    if (c.count == 0)
        return true;
    const QString prefix = probePrefix(n);
    // For example, an ITS90 channel 2 gives seven queries, the first being `INP:PROB:PAR
    // "CH2",RTPW?` paired with field 4.
    for (int i = 0; i < c.count; ++i)
        queries << CoefficientQuery{prefix + QString::fromLatin1(c.rows[i].name) + QStringLiteral("?\r\n"),
                                    c.rows[i].field};
    return true;
}

bool coefficientFromReply(const QString &reply, QString &text)
{
    // The reply is only checked for being a number. The trimmed reply text is kept as given, so
    // the instrument's own digits are not reformatted.
    if (!DecimalText::parse(reply, nullptr))
        return false;
    text = reply.trimmed();
    return true;
}

// --- readings ------------------------------------------------------------------------

QString startContinuousCommand()
{
    return QStringLiteral("INIT:CONT 1\r\n");
}

QString stopContinuousCommand()
{
    return QStringLiteral("INIT:CONT 0\r\n");
}

QString fetchCommand(int channel)
{
    return QStringLiteral("FETCH? %1\r\n").arg(channel);
}

bool readingFromReply(const QString &reply, QString &value)
{
    double v = 0;
    // Only the text before the first comma is parsed. For example, "23.5,x" becomes "23.50000000".
    if (!DecimalText::parse(reply.section(QLatin1Char(','), 0, 0), &v))
        return false;
    value = QString::number(v, 'f', 8);
    return true;
}

QString versionQuery()
{
    return QStringLiteral("SYST:CODE:VERS?\r\n");
}

} // namespace Fluke159x
