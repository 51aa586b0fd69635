#include "instruments/fluke/flukecommon.h"

#include "store/decimaltext.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace Fluke {

bool parseNumber(const QString &text, double *value)
{
    return DecimalText::parse(text, value);
}

QString formatNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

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

QString printable(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QStringList clockCommands(const QDateTime &now)
{
    return {QStringLiteral("SYST:DATE ") + now.toString(QStringLiteral("yyyy,MM,dd")) + QStringLiteral("\r\n"),
            QStringLiteral("SYST:TIME ") + now.toString(QStringLiteral("hh,mm,ss")) + QStringLiteral("\r\n")};
}

namespace {
QString ChannelRecord::*const kFields[CoefficientCount] = {
    &ChannelRecord::a_c0, &ChannelRecord::b_c1, &ChannelRecord::c_c2, &ChannelRecord::d_c3,
    &ChannelRecord::r0_c4, &ChannelRecord::a4_c5, &ChannelRecord::b4_c6,
};
const char *const kTitles[CoefficientCount] = {"A/B0", "B/B1", "C/B2", "D/B3", "R0/C4", "A4/C5", "B4/C6"};
} // namespace

QString coefficient(const ChannelRecord &channel, int index)
{
    return (index >= 0 && index < CoefficientCount) ? channel.*kFields[index] : QString();
}

void setCoefficient(ChannelRecord &channel, int index, const QString &text)
{
    if (index >= 0 && index < CoefficientCount)
        channel.*kFields[index] = text;
}

QString coefficientTitle(int index)
{
    return (index >= 0 && index < CoefficientCount) ? QString::fromLatin1(kTitles[index]) : QString();
}

} // namespace Fluke
