/*
 * Implements the per-channel record that drivers receive. buildChannelRecords spreads the stored
 * configuration's parallel per-channel lists into one record per channel, by position.
 * hasChannelInUse and checkGains then scan those records and skip empty rows. Coefficient access
 * by position goes through a member-pointer table, so command tables can address the seven
 * coefficient fields by number.
 */
#include "channelrecord.h"
#include "store/vocabulary.h"

#include <QCoreApplication>

bool ChannelRecord::operator==(const ChannelRecord &o) const
{
    return channelNo == o.channelNo && type == o.type && function == o.function && wiring == o.wiring
           && unit == o.unit && compensation == o.compensation && coldJunction == o.coldJunction && a_c0 == o.a_c0
           && b_c1 == o.b_c1 && c_c2 == o.c_c2 && d_c3 == o.d_c3 && r0_c4 == o.r0_c4 && a4_c5 == o.a4_c5
           && b4_c6 == o.b4_c6 && gain == o.gain && offset == o.offset;
}

namespace {

// The order here defines the positions: index 2 reads and writes c_c2. It must stay aligned with
// kCoefficientTitles below.
QString ChannelRecord::*const kCoefficients[ChannelRecord::CoefficientCount] = {
    &ChannelRecord::a_c0, &ChannelRecord::b_c1, &ChannelRecord::c_c2, &ChannelRecord::d_c3,
    &ChannelRecord::r0_c4, &ChannelRecord::a4_c5, &ChannelRecord::b4_c6,
};
const char *const kCoefficientTitles[ChannelRecord::CoefficientCount] = {"A/B0",  "B/B1",  "C/B2", "D/B3",
                                                                          "R0/C4", "A4/C5", "B4/C6"};

// Guards both tables: index -1 or 7 gives an empty text, and setCoefficient writes nothing.
bool validCoefficient(int index)
{
    return index >= 0 && index < ChannelRecord::CoefficientCount;
}

} // namespace

QString ChannelRecord::coefficient(int index) const
{
    return validCoefficient(index) ? this->*kCoefficients[index] : QString();
}

void ChannelRecord::setCoefficient(int index, const QString &text)
{
    if (validCoefficient(index))
        this->*kCoefficients[index] = text;
}

QString ChannelRecord::coefficientTitle(int index)
{
    return validCoefficient(index) ? QString::fromLatin1(kCoefficientTitles[index]) : QString();
}

// Only ASCII digits are accepted. With maxDigits 3, "012" gives 12 and "1234" or "1a" fails. On
// failure *number is left untouched.
bool parseChannelNumber(const QString &text, int maxDigits, int *number)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    int n = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
    }
    if (number)
        *number = n;
    return true;
}

namespace {

// A list shorter than channelCount yields empty texts for the missing positions instead of failing
// the build.
QString at(const QStringList &list, int i)
{
    return i < list.size() ? list.at(i) : QString();
}

} // namespace

bool buildChannelRecords(const ChannelConfigRecord &cfg, QList<ChannelRecord> &records)
{
    records.clear();
    if (cfg.channelCount == 0)
        return false;
    for (int i = 0; i < cfg.channelCount; ++i) {
        ChannelRecord r;
        r.channelNo = at(cfg.channelNo, i);
        r.type = at(cfg.type, i);
        r.function = at(cfg.function, i);
        r.wiring = at(cfg.wiring, i);
        r.unit = at(cfg.unit, i);
        // Compensation and cold junction are single values of the configuration, copied into every
        // record.
        r.compensation = cfg.compensation;
        r.coldJunction = cfg.coldJunction;
        r.a_c0 = at(cfg.a_c0, i);
        r.b_c1 = at(cfg.b_c1, i);
        r.c_c2 = at(cfg.c_c2, i);
        r.d_c3 = at(cfg.d_c3, i);
        r.r0_c4 = at(cfg.r0_c4, i);
        r.a4_c5 = at(cfg.a4_c5, i);
        r.b4_c6 = at(cfg.b4_c6, i);
        // A gain that is no number is not a gain of 0: the channel keeps the
        // "not set" mark, so drivers leave its correction alone.
        bool ok = false;
        const float gain = at(cfg.gainM, i).toFloat(&ok);
        r.gain = ok ? gain : ChannelRecord::GainNotSet;
        // The flag ok is reused here. An unreadable offset becomes 0, so it adds nothing to the
        // correction.
        const float offset = at(cfg.offsetB, i).toFloat(&ok);
        r.offset = ok ? offset : 0.0f;
        records.append(r);
    }
    return true;
}

bool ChannelRecord::isEmptyRow() const
{
    // An empty row is one whose type equals the vocabulary's canonical empty word.
    return type == Word::empty();
}

bool hasChannelInUse(const QList<ChannelRecord> &channels)
{
    for (const ChannelRecord &c : channels)
        if (!c.isEmptyRow())
            return true;
    return false;
}

bool checkGains(const QList<ChannelRecord> &channels, QString &error)
{
    for (const ChannelRecord &c : channels) {
        // This is an exact comparison with zero. GainNotSet (-1000) passes, so a gain that was
        // never set is not refused here.
        if (!c.isEmptyRow() && c.gain == 0.0f) {
            error = zeroGainMessage(c.channelNo);
            return false;
        }
    }
    return true;
}

QString zeroGainMessage(const QString &channelNo)
{
    return QCoreApplication::translate("ChannelRecord", "通道%1：增益不能为0！").arg(channelNo);
}
