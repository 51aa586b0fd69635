#include "instruments/k60/k60registers.h"

#include "instruments/modbushex.h"

#include <QLocale>
#include <charconv>
#include <cmath>

namespace K60 {

namespace {

QString shortestFloat(float value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(end.ptr - buffer));
}

} // namespace

QByteArray word(int value)
{
    QByteArray out;
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    return out;
}

QByteArray mask(const QList<int> &bits, int bytes)
{
    QByteArray out(bytes, '\0');
    for (const int bit : bits)
        if (bit >= 0 && bit < 8 * bytes)
            out[bit / 8] = char(quint8(out.at(bit / 8)) | (1u << (bit % 8)));
    return out;
}

QByteArray floats(const QList<float> &values)
{
    QString hex;
    for (const float v : values)
        hex += floatToHexLE(v);
    return QByteArray::fromHex(hex.toLatin1());
}

QByteArray doubles(const QList<double> &values)
{
    QString hex;
    for (const double v : values)
        hex += doubleToHexLE(v);
    return QByteArray::fromHex(hex.toLatin1());
}

float floatAt(const QByteArray &bytes, int at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0.0f;
    return hexLEToFloat(QString::fromLatin1(bytes.mid(at, 4).toHex()));
}

double doubleAt(const QByteArray &bytes, int at)
{
    if (at < 0 || at + 8 > bytes.size())
        return 0.0;
    return hexLEToDouble(QString::fromLatin1(bytes.mid(at, 8).toHex()));
}

QString valueText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("NaN");
    return QString::number(value, 'f', 10);
}

bool channelValues(const QList<ChannelRecord> &channels, const QList<double> &temperatures,
                   const QList<double> &resistances, QStringList &values)
{
    for (const ChannelRecord &ch : channels) {
        const bool celsius = ch.unit == QStringLiteral("℃");
        const QList<double> &block = celsius ? temperatures : resistances;
        const int index = ch.channelNo.toInt() - 101;
        if (index < 0 || index >= block.size())
            return false;
        double value = block.at(index);
        if (ch.unit == QStringLiteral("kΩ"))
            value /= 1000.0;
        else if (ch.unit == QStringLiteral("MΩ"))
            value /= 1000000.0;
        values << valueText(value);
    }
    return true;
}

QString coefficientText(double value, bool single)
{
    if (!std::isfinite(value))
        return QStringLiteral("NaN");
    const QString fixed = QString::number(value, 'f', 12);
    const double back = QLocale::c().toDouble(fixed);
    if (single ? float(back) == float(value) : back == value)
        return fixed;
    return single ? shortestFloat(float(value)) : QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace K60
