/*
 * Builds what the single-channel K90 meter is sent, and only the first row of a table counts.
 * Coefficient texts are parsed into doubles in a fixed order per set and packed by the M580
 * helpers. configurationWrite writes a set only when the row's R0 or A is nonzero, while
 * coefficientWrite always writes the set of the channel's function. The resulting plan reads one
 * value, from the temperature or the resistance register chosen by the row's unit. The setWrite,
 * setBlock and applySet functions let ProtocolTable write, read back and store a channel's
 * coefficients through the register at Reg::Coefficients.
 */
#include "instruments/k60/k90protocol.h"

#include "instruments/channelrecord.h"
#include "instruments/logtext.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QVector>

namespace K90 {

namespace {


// This context must match the literal in each QT_TRANSLATE_NOOP below.
const char *const kContext = "CollectionK90";

// The record's coefficient texts in the order a set carries them, with their names for the log.
struct SetText {
    QString ChannelRecord::*field;
    const char *name;
};
// The order of the list is the order of the doubles in the data written. Every set other than
// Channel gets the six-value list, but the callers only reach this function with Channel or
// Reference.
QList<SetText> setTexts(M580::CoefficientSet set)
{
    if (set == M580::CoefficientSet::Channel)
        return {{&ChannelRecord::a_c0, "A"}, {&ChannelRecord::b_c1, "B"}, {&ChannelRecord::c_c2, "C"},
                {&ChannelRecord::d_c3, "D"}};
    return {{&ChannelRecord::r0_c4, "R0"}, {&ChannelRecord::a_c0, "A"},   {&ChannelRecord::b_c1, "B"},
            {&ChannelRecord::c_c2, "C"},   {&ChannelRecord::a4_c5, "A4"}, {&ChannelRecord::b4_c6, "B4"}};
}

// The offending text and the channel number are escaped with printable, so a line break stored in
// the table cannot split the problem text or the log line.
bool number(const ChannelRecord &ch, const QString &text, const char *name, double &value, QString &problem)
{
    if (M580::coefficientValue(text, value))
        return true;
    problem = QStringLiteral("通道%1的系数%2不是有效的数字：“%3”")
                  .arg(LogText::printable(ch.channelNo), QLatin1String(name), LogText::printable(text));
    return false;
}

// Stops at the first text that is no number and leaves data alone; both callers clear data
// beforehand, so a failure leaves it empty.
bool setData(const ChannelRecord &ch, M580::CoefficientSet set, QByteArray &data, QString &problem)
{
    QVector<double> values;
    for (const SetText &t : setTexts(set)) {
        double v = 0.0;
        if (!number(ch, ch.*t.field, t.name, v, problem))
            return false;
        values << v;
    }
    data = M580::doublesData(values);
    return true;
}

} // namespace

QStringList channelTypes()
{
    return {Word::platinum(), Word::thermistor()};
}

bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty()) {
        error = QCoreApplication::translate(kContext, "通道未设置！");
        return false;
    }
    const ChannelRecord &first = channels.first();
    const char *problem = nullptr;
    // The function list depends on the type, so the type is checked before the function; the rows
    // after the first are never looked at.
    if (!channelTypes().contains(first.type))
        problem = QT_TRANSLATE_NOOP("CollectionK90", ":类型错误！");
    else if (!M580::channelFunctionList(first.type).contains(first.function))
        problem = QT_TRANSLATE_NOOP("CollectionK90", ":功能错误！");
    else if (!M580::units().contains(first.unit))
        problem = QT_TRANSLATE_NOOP("CollectionK90", ":单位错误！");
    if (problem) {
        error = first.channelNo + QCoreApplication::translate(kContext, problem);
        return false;
    }
    return true;
}

quint16 valueRegister(const QString &unit)
{
    // Only an exact "℃" selects the temperature register; every other unit, including the empty
    // one that unconfigured passes, selects the resistance register.
    return unit == QStringLiteral("℃") ? Reg::Temperature : Reg::Resistance;
}

int coefficientRegisters(M580::CoefficientSet set)
{
    // Each double takes four registers, so the count is four times the set's coefficient count;
    // None gives 0, which makes setBlock read nothing.
    switch (set) {
    case M580::CoefficientSet::Channel:
        return 4 * M580::ChannelCoefficientCount;
    case M580::CoefficientSet::Reference:
        return 4 * M580::ReferenceCoefficientCount;
    case M580::CoefficientSet::None:
        break;
    }
    return 0;
}

bool coefficientWrite(const ChannelRecord &channel, QByteArray &data, QString &problem)
{
    data.clear();
    // A function with no coefficient set succeeds and leaves data empty, so setWrite sends no data
    // for it.
    const M580::CoefficientSet set = M580::coefficientSet(channel.function);
    return set == M580::CoefficientSet::None || setData(channel, set, data, problem);
}

// The gate is R0 for a platinum row and A for a thermistor row. A platinum row with R0 "0" writes
// nothing and returns true, while R0 "100" writes six doubles (48 bytes). A gate text that is no
// number fails before any data is built.
bool configurationWrite(const ChannelRecord &row, QByteArray &data, QString &problem)
{
    data.clear();
    M580::CoefficientSet set = M580::CoefficientSet::None;
    double gate = 0.0;
    if (row.type == Word::platinum()) {
        set = M580::CoefficientSet::Reference;
        if (!number(row, row.r0_c4, "R0", gate, problem))
            return false;
    } else if (row.type == Word::thermistor()) {
        set = M580::CoefficientSet::Channel;
        if (!number(row, row.a_c0, "A", gate, problem))
            return false;
    }
    if (set == M580::CoefficientSet::None || gate == 0.0)
        return true;
    return setData(row, set, data, problem);
}

// --- the protocol table -----------------------------------------------------------------

namespace {

// The one value of a reading in `unit`.
Protocol::Reading readingIn(const QString &unit)
{
    // One block of ValueRegisters registers at the register chosen by the unit, with no failure
    // text; the single Value takes entry 0 of block 0 and carries the unit.
    return {{Protocol::Block{valueRegister(unit), ValueRegisters, nullptr}}, {Protocol::Value{0, 0, unit}}};
}

bool plan(const QList<ChannelRecord> &channels, Protocol::Plan &plan, QString &problem)
{
    if (channels.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    QByteArray data;
    if (!configurationWrite(channels.first(), data, problem))
        return false;
    // The plan is reset only after configurationWrite succeeds, so a failure leaves the caller's
    // plan as it was.
    plan = Protocol::Plan();
    if (!data.isEmpty())
        plan.writes << Protocol::Write{Reg::Coefficients, data};
    plan.reading = readingIn(channels.first().unit);
    return true;
}

Protocol::Reading unconfigured()
{
    return readingIn(QString());
}

QList<double> doubles(const QByteArray &data)
{
    return M580::blockValues(data).toList();
}

bool setWrite(const ChannelRecord &channel, Protocol::Write &write, QString &problem)
{
    // The write's data is filled in place by coefficientWrite and stays empty for a function
    // without a set.
    write = Protocol::Write{Reg::Coefficients, {}};
    return coefficientWrite(channel, write.data, problem);
}

int setBlock(const ChannelRecord &channel, quint16 &first)
{
    first = Reg::Coefficients;
    return coefficientRegisters(M580::coefficientSet(channel.function));
}

// The set is looked up again from the function, so the data is decoded as the same set that
// setBlock sized the read for.
bool applySet(ChannelRecord &channel, const QByteArray &data)
{
    return M580::applyCoefficients(channel, M580::coefficientSet(channel.function), M580::blockValues(data));
}

} // namespace

const Protocol::Table ProtocolTable{
    plan, unconfigured, doubles,
    true,                       // a failed reading leaves the list alone
    3, std::nullopt,            // three tries without a pause
    std::nullopt, std::nullopt, // one block; no pause after the coefficient write
    std::nullopt,               // no settling
    setWrite, setBlock, applySet,
    QtWarningMsg, "通道配置未发送：", "系数未写入：",
};

} // namespace K90
