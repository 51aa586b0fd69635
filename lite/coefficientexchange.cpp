/*
 * Reads and writes the per-channel probe values through a driver and converts them between numbers
 * and text. The member table maps indexes 0..6 to the coefficient texts, value() gives any of the
 * nine as a number, displayText picks text that parses back to the same number, and read and write
 * share run(), which opens, walks the channels in order and closes.
 */
#include "coefficientexchange.h"

#include "instruments/collection.h"
#include "store/decimaltext.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace CoefficientExchange {

namespace {

// Index i picks the coefficient text of column i; gain and offset are floats and are not in this
// table.
QString ChannelRecord::*const kCoefficients[CoefficientCount] = {
    &ChannelRecord::a_c0,  &ChannelRecord::b_c1,  &ChannelRecord::c_c2, &ChannelRecord::d_c3,
    &ChannelRecord::r0_c4, &ChannelRecord::a4_c5, &ChannelRecord::b4_c6,
};

// The fewest decimals that are tried, and the most before the shortest
// exponent form is taken instead.
constexpr int ShownDecimals = 12;
constexpr int MostDecimals = 40;

bool keeps(const QString &text, double value, bool isFloat)
{
    double back = 0;
    if (!DecimalText::parse(text, &back))
        return false;
    // Gain and offset only need the text to come back as the same float, so fewer decimals can
    // pass for them than for a double.
    return isFloat ? float(back) == float(value) : back == value;
}

} // namespace

QString coefficient(const ChannelRecord &channel, int index)
{
    // An index outside 0..6, the gain and offset indexes included, gives an empty text.
    return index >= 0 && index < CoefficientCount ? channel.*kCoefficients[index] : QString();
}

void setCoefficient(ChannelRecord &channel, int index, const QString &text)
{
    if (index >= 0 && index < CoefficientCount)
        channel.*kCoefficients[index] = text;
}

ChannelRecord withUnknownValues(const ChannelRecord &channel)
{
    ChannelRecord c = channel;
    for (int i = 0; i < CoefficientCount; ++i)
        setCoefficient(c, i, QString());
    c.gain = std::numeric_limits<float>::quiet_NaN();
    c.offset = std::numeric_limits<float>::quiet_NaN();
    return c;
}

bool value(const ChannelRecord &channel, int index, double *out)
{
    // NaN from withUnknownValues and an infinity both count as unknown.
    if (index == GainIndex || index == OffsetIndex) {
        const float v = index == GainIndex ? channel.gain : channel.offset;
        if (!std::isfinite(v))
            return false;
        if (out)
            *out = v;
        return true;
    }
    return index >= 0 && index < CoefficientCount && DecimalText::parse(coefficient(channel, index), out);
}

QString displayText(double value, bool isFloat)
{
    // Example: -4.183e-12 at 12 decimals is "-0.000000000004", which parses back as -4e-12 and
    // fails; at 15 decimals it is "-0.000000000004183" and is kept. A value still altered at 40
    // decimals falls through to the shortest exponent form.
    for (int decimals = ShownDecimals; decimals <= MostDecimals; ++decimals) {
        const QString text = QString::number(value, 'f', decimals);
        if (keeps(text, value, isFloat))
            return text;
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

// Opens the instrument, runs `channel` on every channel in order until one
// fails, closes it again.
template <class PerChannel>
Result run(Collection &driver, const Link &link, const QList<ChannelRecord> &channels, PerChannel channel)
{
    Result r;
    if (driver.open(link.commType, link.address, link.param)) {
        for (int i = 0; i < channels.size(); ++i) {
            if (!channel(channels.at(i), r)) {
                r.outcome = Outcome::ChannelFailed;
                r.failedChannel = i;
                // A failed run returns no records, so the dialog never gets a partial read;
                // failedChannel is the index into `channels`.
                r.records.clear();
                break;
            }
        }
    } else {
        r.outcome = Outcome::OpenFailed;
    }
    // close() runs after a failed open as well.
    driver.close();
    return r;
}

} // namespace

Result read(Collection &driver, const Link &link, const QList<ChannelRecord> &channels)
{
    return run(driver, link, channels, [&driver](const ChannelRecord &channel, Result &r) {
        // Starting from a copy keeps the channel's number and words while every value the driver
        // leaves untouched stays unknown.
        ChannelRecord c = withUnknownValues(channel);
        if (!driver.readCoefficients(c))
            return false;
        r.records << c;
        return true;
    });
}

Result write(Collection &driver, const Link &link, const QList<ChannelRecord> &channels)
{
    // A write only reports success per channel; records stay empty.
    return run(driver, link, channels,
               [&driver](const ChannelRecord &channel, Result &) { return driver.writeCoefficients(channel); });
}

} // namespace CoefficientExchange
