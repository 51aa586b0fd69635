/*
 * Builds each M320 request as hex text with the reply length and try count that go with it, and
 * turns replies back into values. Reads are function-03 frames sent once; writes check their value
 * first and return false before any frame exists, then use function 06 or one of two function-10
 * helpers that differ only in how the reply length is counted. Decoders take their fields from
 * digit 6 on, after address, function and byte count. Measured floats are finally rescaled from
 * the module's volts, ohms and amperes to the channel's unit.
 */
#include "instruments/m320/m320registers.h"

#include "instruments/m320/m320model.h"
#include "instruments/modbushex.h"
#include "instruments/registerframe.h"
#include "instruments/valuetext.h"
#include "store/netaddress.h"
#include "store/vocabulary.h"

#include <cmath>

namespace M320 {

namespace {

using RegisterFrame::hex16;
using RegisterFrame::hex16LowFirst;
using RegisterFrame::hexByte;

QString reg(quint16 number)
{
    return hex16(number);
}

// Example: probe() gives "03" + "0001" + "0001"; its 12 reply digits are address, function and
// byte count (6), one data byte (2) and the CRC (4).
Exchange read(quint16 first, int registers, int replyDigits)
{
    return {QStringLiteral("03") + reg(first) + hex16(registers), replyDigits, 1};
}

// A function-10 write whose reply carries the read layout: address, function,
// byte count, the data (two bytes per register) and the CRC.
Exchange writeLayout(quint16 first, int registers, const QString &data, int tries)
{
    // The reply length is 6 header digits, four per register and 4 CRC digits, so a one-register
    // write expects 14 digits.
    return {QStringLiteral("10") + reg(first) + hex16(registers) + hexByte(registers * 2) + data,
            6 + 4 * registers + 4, tries};
}

// A function-10 write answered by a reply exactly as long as the request with
// its CRC.
Exchange writeEcho(quint16 first, int registers, const QString &data, int tries)
{
    Exchange e{QStringLiteral("10") + reg(first) + hex16(registers) + hexByte(registers * 2) + data,
               0, tries};
    // Address (2), the request as sent and the CRC (4); for the clock's 24-digit request that is
    // 30.
    e.replyDigits = 2 + e.request.size() + 4;
    return e;
}

// Four decimal parts 0-255 as eight hex digits in written order.
bool octets(const QString &text, QString &data)
{
    const std::optional<quint32> value = NetAddress::parseIpv4(text);
    if (!value)
        return false;
    data = hex16(int(*value >> 16)) + hex16(int(*value & 0xFFFF));
    return true;
}

bool validIndex(int channelIndex)
{
    // A negative index is refused too, so coefficientRegister never lands below Reg::Coefficients.
    return channelIndex >= 0 && channelIndex < ChannelCount;
}

quint16 coefficientRegister(int channelIndex)
{
    // Two registers (one float) per channel: index 3 starts at 0x0016.
    return quint16(Reg::Coefficients + 2 * channelIndex);
}

bool floats(const QVector<float> &values, QString &data)
{
    // Every value is checked before data is set, so on a non-finite value the caller's text stays
    // as it was.
    QString out;
    for (float v : values) {
        if (!std::isfinite(v))
            return false;
        out += floatToHexLE(v);
    }
    data = out;
    return true;
}

bool coefficientWrite(int channelIndex, const QVector<float> &values, Exchange &out)
{
    QString data;
    if (!validIndex(channelIndex) || !floats(values, data))
        return false;
    // Two registers per float: gain and offset make a four-register write with 16 data digits,
    // sent up to three times.
    out = writeEcho(coefficientRegister(channelIndex), 2 * values.size(), data, 3);
    return true;
}

int hexAt(const QString &text, int pos, int digits)
{
    bool ok = false;
    const int v = text.mid(pos, digits).toInt(&ok, 16);
    // A slice that is not hex, or empty because the reply is too short, gives -1.
    return ok ? v : -1;
}

} // namespace

QString probeAddress()
{
    return QStringLiteral("00");
}

// --- reads ------------------------------------------------------------------------------

Exchange probe()
{
    return read(Reg::Address, 1, 12); // one data byte: the address
}

Exchange serialNumberRead()
{
    // Five registers are ten bytes: 6 + 20 + 4 = 30 digits.
    return read(Reg::SerialNumber, 5, 30);
}

Exchange baudRateRead()
{
    return read(Reg::BaudRate, 1, 14);
}

Exchange portRead()
{
    return read(Reg::Port, 1, 14);
}

Exchange ipRead()
{
    return read(Reg::Ip, 2, 18);
}

Exchange maskRead()
{
    return read(Reg::Mask, 2, 18);
}

Exchange its90Read(int channelIndex)
{
    // Twelve registers hold six floats: 6 + 48 + 4 = 58 digits.
    return read(coefficientRegister(channelIndex), 12, 58);
}

Exchange rtRead(int channelIndex)
{
    return read(coefficientRegister(channelIndex), 8, 42);
}

Exchange r0Read(int channelIndex)
{
    return read(coefficientRegister(channelIndex), 2, 18);
}

Exchange gainOffsetRead(int channelIndex)
{
    return read(coefficientRegister(channelIndex), 4, 26);
}

// --- writes -----------------------------------------------------------------------------

bool moduleAddressWrite(const QString &address, Exchange &out)
{
    int unit = 0;
    if (!RegisterFrame::parseUnitAddress(address, unit))
        return false;
    // The unit address fills the first data byte and the second is zero.
    out = writeLayout(Reg::Address, 1, hexByte(unit) + QStringLiteral("00"), 3);
    return true;
}

bool baudRateWrite(const QString &baudRate, Exchange &out)
{
    // The code sent is the rate's position in baudRates(), written low byte first.
    const int index = baudRates().indexOf(baudRate);
    if (index < 0)
        return false;
    out = writeLayout(Reg::BaudRate, 1, hex16LowFirst(index), 3);
    return true;
}

bool portWrite(const QString &port, Exchange &out)
{
    const std::optional<quint16> value = NetAddress::parsePort(port);
    if (!value)
        return false;
    out = writeLayout(Reg::Port, 1, hex16LowFirst(*value), 3);
    return true;
}

bool ipWrite(const QString &ip, Exchange &out)
{
    QString data;
    if (!octets(ip, data))
        return false;
    out = writeLayout(Reg::Ip, 2, data, 3);
    return true;
}

bool maskWrite(const QString &mask, Exchange &out)
{
    QString data;
    if (!octets(mask, data))
        return false;
    out = writeLayout(Reg::Mask, 2, data, 3);
    return true;
}

Exchange speedWrite(const QString &rate)
{
    int code = 0;
    // A text that matches none of the three words is sent as code 0 and is not refused.
    if (rate == Word::fast())
        code = 3;
    else if (rate == Word::medium())
        code = 2;
    else if (rate == Word::slow())
        code = 1;
    // Function 06 answers with the standard echo of the request.
    return {QStringLiteral("06") + reg(Reg::Speed) + hex16(code), 16, 4};
}

bool clockWrite(const QDateTime &time, Exchange &out)
{
    if (!time.isValid())
        return false;
    const QDate d = time.date();
    const QTime t = time.time();
    // The year must fit one byte after 2000: 2024-05-06 12:00:00 becomes "18" "05" "06" "0c" "00"
    // "00".
    if (d.year() < 2000 || d.year() > 2255)
        return false;
    const QString data = hexByte(d.year() - 2000) + hexByte(d.month()) + hexByte(d.day())
                         + hexByte(t.hour()) + hexByte(t.minute()) + hexByte(t.second());
    out = writeEcho(Reg::Clock, 3, data, 3);
    return true;
}

Exchange enableMaskWrite(quint64 mask)
{
    // Zero-padded to 16 digits, so bit 0 (channel 101) is the last digit.
    return writeLayout(Reg::EnableMask, 4, QStringLiteral("%1").arg(mask, 16, 16, QLatin1Char('0')), 3);
}

Exchange scanControlClear()
{
    // Answered in the read layout with a single data byte.
    return {QStringLiteral("06") + reg(Reg::ScanControl) + QStringLiteral("0000"), 12, 3};
}

bool scanIntervalFields(double seconds, int fields[4])
{
    if (!std::isfinite(seconds) || seconds < 0)
        return false;
    // Whole hundredths, rounded: 0.29 s is 29 hundredths although 0.29 - 0 is
    // a little less than 0.29 in binary.
    const double hundredths = std::round(seconds * 100.0);
    // The hours field is one byte, so 256 hours (92,160,000 hundredths) or more is refused.
    if (hundredths >= 256.0 * 3600.0 * 100.0)
        return false;
    // Example: 3725.5 s is 372550 hundredths, so 3725 whole seconds, which give 1 h, 2 min, 5 s
    // and 50 hundredths.
    const qint64 total = qint64(hundredths);
    const qint64 whole = total / 100;
    fields[0] = int(whole / 3600);
    fields[1] = int((whole / 60) % 60);
    fields[2] = int(whole % 60);
    fields[3] = int(total % 100);
    return true;
}

bool scanIntervalWrite(double seconds, Exchange &out)
{
    int f[4];
    if (!scanIntervalFields(seconds, f))
        return false;
    out = writeLayout(Reg::ScanInterval, 2,
                      hexByte(f[0]) + hexByte(f[1]) + hexByte(f[2]) + hexByte(f[3]), 3);
    return true;
}

Exchange trigger(int channelCount)
{
    // The reply is 6 header digits, one 8-digit float per channel and 4 CRC digits: three channels
    // expect 34.
    return {QStringLiteral("06") + reg(Reg::Trigger) + QStringLiteral("0001"), 8 * channelCount + 10, 1};
}

bool channelConfigWrite(const ChannelRecord &channel, Exchange &out)
{
    // The row's channel number picks the register, and the word must exist for the row's settings
    // before anything is built.
    const int index = channelIndex(channel.channelNo);
    quint16 word = 0;
    if (index < 0 || !configWord(channel, word))
        return false;
    out = {QStringLiteral("06") + reg(quint16(Reg::ChannelConfig + index)) + hex16(word), 14, 3};
    return true;
}

bool coldJunctionWrite(float celsius, Exchange &out)
{
    QString data;
    // A non-finite temperature has no frame; the float fills two registers and is sent up to four
    // times.
    if (!floats({celsius}, data))
        return false;
    out = writeEcho(Reg::ColdJunction, 2, data, 4);
    return true;
}

bool its90Write(int channelIndex, const QVector<float> &r0abca4b4, Exchange &out)
{
    // The count is checked first, so a list of the wrong length is refused rather than written
    // over the wrong registers.
    return r0abca4b4.size() == 6 && coefficientWrite(channelIndex, r0abca4b4, out);
}

bool rtWrite(int channelIndex, const QVector<float> &abcd, Exchange &out)
{
    return abcd.size() == 4 && coefficientWrite(channelIndex, abcd, out);
}

bool r0Write(int channelIndex, float r0, Exchange &out)
{
    return coefficientWrite(channelIndex, {r0}, out);
}

bool gainOffsetWrite(int channelIndex, float gain, float offset, Exchange &out)
{
    return coefficientWrite(channelIndex, {gain, offset}, out);
}

// --- decoding ---------------------------------------------------------------------------------

QString decodeSerialNumber(const QString &reply)
{
    // Digits 6-25 are the ten bytes of the five registers; the text ends at the first zero byte so
    // padding is dropped.
    QByteArray bytes = QByteArray::fromHex(reply.mid(6, 20).toLatin1());
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

bool decodeBaudRate(const QString &reply, QString &baudRate)
{
    // Only the first data byte is read, the byte where baudRateWrite puts the index's low byte.
    const int index = hexAt(reply, 6, 2);
    if (index < 0 || index >= baudRates().size())
        return false;
    baudRate = baudRates().at(index);
    return true;
}

QString decodePort(const QString &reply)
{
    // The two data bytes are swapped back before parsing: "f601" becomes "01f6", 502; unreadable
    // digits give "0".
    const int value = hexAt(reply.mid(8, 2) + reply.mid(6, 2), 0, 4);
    return QString::number(qMax(value, 0));
}

QString decodeOctets(const QString &reply)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::number(qMax(hexAt(reply, 6 + 2 * i, 2), 0));
    return parts.join(QLatin1Char('.'));
}

QVector<float> decodeFloats(const QString &reply, int count)
{
    QVector<float> out;
    out.reserve(count);
    for (int k = 0; k < count; ++k)
        out << hexLEToFloat(reply.mid(6 + 8 * k, 8));
    return out;
}

// --- values -----------------------------------------------------------------------------------

float scaleByUnit(float value, const QString &unit)
{
    // Example: 0.0125 V for a "mV" channel becomes 12.5, and 1500 Ω for "kΩ" becomes 1.5.
    if (unit == QStringLiteral("mV"))
        return value * 1000.0f;
    if (unit == QStringLiteral("kΩ"))
        return value / 1000.0f;
    if (unit == QStringLiteral("MΩ"))
        return value / 1000000.0f;
    if (unit == QStringLiteral("μA"))
        return value * 1000000.0f;
    if (unit == QStringLiteral("mA"))
        return value * 1000.0f;
    return value;
}

float scaleMeasured(float value, const ChannelRecord &channel)
{
    float v = scaleByUnit(value, channel.unit);
    static const QStringList transmitterUnits{"℃", "%RH", "bar", "Pa", "KPa", "MPa"};
    // scaleByUnit leaves these units unchanged, so a current of 0.012 A on such a channel becomes
    // 12.
    if (channel.type == Word::dcCurrent() && transmitterUnits.contains(channel.unit))
        v *= 1000.0f;
    return v;
}

bool decodeMeasurement(const QString &reply, const QList<ChannelRecord> &table, QStringList &values)
{
    // The reply arrives without its CRC, so two rows need 8 × 2 + 6 = 22 digits; on a mismatch
    // values is left as it was.
    if (reply.size() != 8 * table.size() + 6)
        return false;
    const QVector<float> raw = decodeFloats(reply, table.size());
    QStringList out;
    for (int k = 0; k < table.size(); ++k)
        out << ValueText::reading(scaleMeasured(raw.at(k), table.at(k)), 6);
    values = out;
    return true;
}

} // namespace M320
