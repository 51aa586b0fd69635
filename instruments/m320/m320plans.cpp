/*
 * Builds the register exchanges that program an M320 channel table, write or read one channel's
 * coefficients, and change its link settings, each as a list the caller sends in order. Each
 * planner clears its output first and fills it only once nothing more can fail, so a bad row
 * leaves an empty plan and a problem text naming the row. Coefficients are parsed from the
 * record's texts as 32-bit floats. Each read is paired with the record positions its decoded
 * floats go to.
 */
#include "instruments/m320/m320plans.h"

#include "instruments/channelrecord.h"
#include "instruments/logtext.h"
#include "instruments/m320/m320model.h"
#include "instruments/valuetext.h"
#include "store/decimaltext.h"
#include "store/vocabulary.h"

#include <cmath>

namespace M320 {

namespace {

// Coefficient positions in a channel record.
enum : int { A = 0, B, C, D, R0, A4, B4, Gain, Offset };

const QString kIts90 = QStringLiteral("ITS90");
const QString kRt = QStringLiteral("R(T)");

QString row(const ChannelRecord &c)
{
    return QStringLiteral("通道") + LogText::printable(c.channelNo);
}

// A coefficient text of the record as a 32-bit float.
bool coefficient(const ChannelRecord &c, int position, float &value, QString &problem)
{
    const QString text = c.coefficient(position);
    double v = 0;
    // The float cast is what gets tested, so a double beyond float range, such as 1e39 becoming
    // infinity, is refused rather than sent.
    if (DecimalText::parse(text, &v) && std::isfinite(float(v))) {
        value = float(v);
        return true;
    }
    problem = QStringLiteral("%1：系数%2不是数字：“%3”")
                  .arg(row(c), ChannelRecord::coefficientTitle(position), LogText::printable(text));
    return false;
}

bool coefficients(const ChannelRecord &c, std::initializer_list<int> positions, QVector<float> &values,
                  QString &problem)
{
    values.clear();
    for (int p : positions) {
        float v = 0;
        if (!coefficient(c, p, v, problem))
            return false;
        values << v;
    }
    return true;
}

bool index(const ChannelRecord &c, int &i, QString &problem)
{
    i = channelIndex(c.channelNo);
    if (i >= 0)
        return true;
    problem = QStringLiteral("通道号无效：“%1”").arg(LogText::printable(c.channelNo));
    return false;
}

// The gain/offset write of a row; nothing when the gain is not set.
bool gainOffset(const ChannelRecord &c, int i, QList<Exchange> &plan, QString &problem)
{
    if (c.gain == ChannelRecord::GainNotSet)
        return true;
    Exchange e;
    // A gain of 0 is refused outright; any other set gain is handed to gainOffsetWrite, which may
    // also refuse it.
    if (c.gain == 0.0f || !gainOffsetWrite(i, c.gain, c.offset, e)) {
        problem = QStringLiteral("%1：增益或偏移无效：%2，%3")
                      .arg(row(c), QString::number(double(c.gain)), QString::number(double(c.offset)));
        return false;
    }
    plan << e;
    return true;
}

bool isPlatinumOtherThanIts90(const QString &function)
{
    // Callers write only R0 for these functions.
    return function != kIts90 && channelFunctionList(Word::platinum()).contains(function);
}

} // namespace

bool configurationPlan(const QString &rate, const QList<ChannelRecord> &channels, QList<Exchange> &plan,
                       QString &problem)
{
    plan.clear();
    if (channels.isEmpty()) {
        problem = QStringLiteral("通道表为空");
        return false;
    }
    // Scanning is cleared and the speed written before any channel is configured; the enable mask
    // goes last, after every channel's writes.
    QList<Exchange> out{scanControlClear(), speedWrite(rate)};
    quint64 mask = 0;
    for (const ChannelRecord &c : channels) {
        int i = 0;
        if (!index(c, i, problem))
            return false;
        // Index 0 is channel 101, so rows 101 and 103 set bits 0 and 2, giving a mask of 5. Empty
        // rows still set their bit; they only skip the configuration writes.
        mask |= quint64(1) << i;
        if (c.type == Word::empty())
            continue;
        Exchange e;
        if (!channelConfigWrite(c, e)) {
            // The failure names all four settings that select the row's configuration word.
            problem = QStringLiteral("%1：没有对应的配置字：%2，%3，%4，%5")
                          .arg(row(c), LogText::printable(c.type), LogText::printable(c.function),
                               LogText::printable(c.wiring), LogText::printable(c.compensation));
            return false;
        }
        out << e;
        QVector<float> v;
        if (c.type == Word::platinum()) {
            float r0 = 0;
            if (!coefficient(c, R0, r0, problem))
                return false;
            // An R0 of 0 means no coefficient write for the channel, and for ITS90 the other five
            // texts are then not parsed at all.
            if (r0 != 0.0f) {
                if (c.function == kIts90) {
                    if (!coefficients(c, {R0, A, B, C, A4, B4}, v, problem))
                        return false;
                    its90Write(i, v, e);
                } else {
                    r0Write(i, r0, e);
                }
                // The configuration exchange was already appended, so e is reused for the
                // coefficient write.
                out << e;
            }
        } else if (c.type == Word::thermistor() && c.function == kRt) {
            float a = 0;
            if (!coefficient(c, A, a, problem))
                return false;
            // Likewise, a thermistor R(T) row whose A is 0 sends no coefficient write.
            if (a != 0.0f) {
                if (!coefficients(c, {A, B, C, D}, v, problem))
                    return false;
                rtWrite(i, v, e);
                out << e;
            }
        }
        if (!gainOffset(c, i, out, problem))
            return false;
    }
    // Only the first row decides the cold-junction write; when it uses a fixed cold junction, its
    // coldJunction text must be a number.
    const ChannelRecord &first = channels.first();
    if (first.type != Word::empty() && first.compensation == Word::fixedColdJunction()) {
        double t = 0;
        Exchange e;
        if (!DecimalText::parse(first.coldJunction, &t) || !coldJunctionWrite(float(t), e)) {
            problem = QStringLiteral("冷端温度不是数字：“%1”").arg(LogText::printable(first.coldJunction));
            return false;
        }
        out << e;
    }
    out << enableMaskWrite(mask);
    plan = out;
    return true;
}

bool coefficientWritePlan(const ChannelRecord &c, QList<Exchange> &plan, QString &problem)
{
    plan.clear();
    int i = 0;
    if (!index(c, i, problem))
        return false;
    QList<Exchange> out;
    QVector<float> v;
    Exchange e;
    // Unlike configurationPlan, this writes the coefficients even when R0 or A is 0, and it checks
    // only the function, not the type.
    if (c.function == kRt) {
        if (!coefficients(c, {A, B, C, D}, v, problem))
            return false;
        rtWrite(i, v, e);
        out << e;
    } else if (isPlatinumOtherThanIts90(c.function)) {
        if (!coefficients(c, {R0}, v, problem))
            return false;
        r0Write(i, v.at(0), e);
        out << e;
    } else if (c.function == kIts90) {
        if (!coefficients(c, {R0, A, B, C, A4, B4}, v, problem))
            return false;
        its90Write(i, v, e);
        out << e;
    }
    if (!gainOffset(c, i, out, problem))
        return false;
    plan = out;
    return true;
}

bool coefficientReadPlan(const ChannelRecord &c, QList<CoefficientRead> &plan, QString &problem)
{
    plan.clear();
    int i = 0;
    if (!index(c, i, problem))
        return false;
    // Each read names the positions its floats fill and the positions set to "0", so coefficients
    // the function does not use are cleared in the record. The gain/offset read is always added
    // last, and it is the only read for other functions.
    if (c.function == kRt)
        plan << CoefficientRead{rtRead(i), {A, B, C, D}, {R0, A4, B4}};
    else if (isPlatinumOtherThanIts90(c.function))
        plan << CoefficientRead{r0Read(i), {R0}, {A, B, C, D, A4, B4}};
    else if (c.function == kIts90)
        plan << CoefficientRead{its90Read(i), {R0, A, B, C, A4, B4}, {D}};
    plan << CoefficientRead{gainOffsetRead(i), {Gain, Offset}, {}};
    return true;
}

void applyCoefficientRead(const QString &reply, const CoefficientRead &read, ChannelRecord &channel)
{
    // Values are assigned in the order of read.fields. For example, the ITS90 read fills R0, A, B,
    // C, A4 and B4 from its six floats and sets D to "0".
    const QVector<float> values = decodeFloats(reply, read.fields.size());
    for (int k = 0; k < read.fields.size(); ++k) {
        const int field = read.fields.at(k);
        if (field == Gain)
            channel.gain = values.at(k);
        else if (field == Offset)
            channel.offset = values.at(k);
        else
            channel.setCoefficient(field, ValueText::shortest(values.at(k)));
    }
    for (int field : read.zeroed)
        channel.setCoefficient(field, QStringLiteral("0"));
}

bool hardwareSettingsPlan(const QString &address, const QString &baudRate, const QString &ip, const QString &mask,
                          const QString &port, QList<Exchange> &plan, QString &problem)
{
    plan.clear();
    Exchange a, b, i, m, p;
    // The fields are checked in order and only the first invalid one is reported; the plan holds
    // all five writes or none.
    if (!moduleAddressWrite(address, a))
        problem = QStringLiteral("模块地址无效：“%1”").arg(LogText::printable(address));
    else if (!baudRateWrite(baudRate, b))
        problem = QStringLiteral("波特率无效：“%1”").arg(LogText::printable(baudRate));
    else if (!ipWrite(ip, i))
        problem = QStringLiteral("IP地址无效：“%1”").arg(LogText::printable(ip));
    else if (!maskWrite(mask, m))
        problem = QStringLiteral("子网掩码无效：“%1”").arg(LogText::printable(mask));
    else if (!portWrite(port, p))
        problem = QStringLiteral("端口无效：“%1”").arg(LogText::printable(port));
    else {
        plan = {a, b, i, m, p};
        return true;
    }
    return false;
}

} // namespace M320
