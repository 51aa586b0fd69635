/*
 * Builds the hex-text request frames of the M310 register modules and decodes the data of their
 * replies. Every read or write goes through readRegisters, writeRegister or writeRegisters, which
 * put the address, function code, start register and fields together; the specific requests only
 * add their register and try count. Setting writes check their text first and give a problem text
 * instead of a frame. Coefficient sets map to fields in wire order: valuesFromRecord turns a
 * record into floats for coefficientWrite, and decodeFloats with storeIntoRecord carries a read
 * reply back into the record.
 */
#include "instruments/m310/m310regprotocol.h"

#include "store/decimaltext.h"
#include "instruments/registerframe.h"
#include "instruments/valuetext.h"
#include "store/netaddress.h"
#include "store/vocabulary.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace M310Reg {

using RegisterFrame::hex16;
using RegisterFrame::hexByte;

namespace {

const QString kRead = QStringLiteral("03");
const QString kWriteOne = QStringLiteral("06");
const QString kWriteMany = QStringLiteral("10");

// Reads built without a tries argument get the header's default of 1: serial, baud, IP, mask, port
// and coefficient reads.
constexpr int kValueTries = 4;    // measurement reads
constexpr int kSettingTries = 4;  // speed, wiring and sensor writes
constexpr int kWriteTries = 3;    // every other write

// Puts four bytes together least significant first and reinterprets the bit pattern through
// memcpy, e.g. bytes 00 00 80 3F give 0x3F800000, which is 1.0f. The caller must keep offset + 4
// within data; decodeValues and decodeFloats check this before each call.
float floatAt(const QByteArray &data, int offset)
{
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= quint32(quint8(data.at(offset + i))) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Empty text counts as not digits, so channelIndex refuses "".
bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// --- registers ------------------------------------------------------------------

int channelIndex(const QString &channelNo)
{
    // The digit and length checks refuse a sign and texts longer than three characters, such as
    // "0101", before toInt sees them. Example: "105" gives 4; "117" gives 16, which is outside
    // 0..15, so -1.
    if (channelNo.size() > 3 || !allDigits(channelNo))
        return -1;
    const int index = channelNo.toInt() - FirstChannel;
    return index >= 0 && index < ChannelCount ? index : -1;
}

int coefficientRegister(int index)
{
    // Each channel starts two registers after the one before, e.g. index 3 gives 0x0010 + 6 =
    // 0x0016.
    return index >= 0 && index < ChannelCount ? CoefficientRegister + 2 * index : -1;
}

// --- frames ---------------------------------------------------------------------

Exchange readRegisters(const QString &address, int start, int count, int tries)
{
    // A register holds two bytes, so the reply carries 2 * count data bytes, e.g. serialRead's 5
    // registers expect 10 bytes.
    return {address + kRead + hex16(start) + hex16(count), 2 * count, tries};
}

Exchange writeRegister(const QString &address, int reg, int value, int tries)
{
    return {address + kWriteOne + hex16(reg) + hex16(value), -1, tries};
}

// An odd byte count is rounded up to whole registers and padded with one NUL, so the byte-count
// field always equals 2 * count. Example: 5 bytes give count 3 and byte count 06; the clock's 6
// bytes give 3 registers, an IPv4 address's 4 bytes give 2.
Exchange writeRegisters(const QString &address, int start, const QByteArray &data, int tries)
{
    const int count = (data.size() + 1) / 2;
    QByteArray padded = data;
    if (padded.size() % 2)
        padded.append('\0');
    return {address + kWriteMany + hex16(start) + hex16(count) + hexByte(padded.size())
                + QString::fromLatin1(padded.toHex()),
            -1, tries};
}

// --- measurement -------------------------------------------------------------------

Exchange valueRead(const QString &address, bool celsius, int channels)
{
    // Each value is a float over two registers, so `channels` channels need 2 * channels registers
    // and the reply holds 4 * channels bytes.
    return readRegisters(address, celsius ? TemperatureRegister : RawRegister, 2 * channels, kValueTries);
}

QStringList decodeValues(const QByteArray &data, const QList<bool> &mask)
{
    QStringList values;
    // Position j is the channel 101 + j. The loop ends at the mask's end or where the data runs
    // short, so a short reply gives fewer values. Channels whose flag is clear leave no entry, so
    // a list position is not a channel index.
    for (int j = 0; j < mask.size() && 4 * j + 4 <= data.size(); ++j)
        if (mask.at(j))
            values << ValueText::reading(floatAt(data, 4 * j), 6);
    return values;
}

// --- device information and settings ------------------------------------------------------

const QStringList &baudRates()
{
    static const QStringList list{"2400", "4800", "9600", "19200", "38400", "57600"};
    return list;
}

Exchange serialRead(const QString &address)
{
    return readRegisters(address, SerialRegister, 5);
}

QString decodeSerial(const QByteArray &data)
{
    // Without a NUL the whole reply becomes the text.
    const int end = data.indexOf('\0');
    return QString::fromLatin1(end < 0 ? data : data.left(end));
}

Exchange baudRead(const QString &address)
{
    return readRegisters(address, BaudRegister, 1);
}

bool decodeBaud(const QByteArray &data, QString *baud)
{
    if (data.size() != 2)
        return false;
    // Only the low byte is used; an index of 6 or more returns false and leaves *baud unchanged.
    const int index = quint8(data.at(1)); // the register's low byte
    if (index >= baudRates().size())
        return false;
    *baud = baudRates().at(index);
    return true;
}

Exchange ipRead(const QString &address)
{
    return readRegisters(address, IpRegister, 2);
}

Exchange maskRead(const QString &address)
{
    return readRegisters(address, MaskRegister, 2);
}

QString decodeIpv4(const QByteArray &data)
{
    QStringList parts;
    // Takes up to four bytes in order; shorter data gives fewer parts, e.g. two bytes give
    // "192.168".
    for (int i = 0; i < 4 && i < data.size(); ++i)
        parts << QString::number(quint8(data.at(i)));
    return parts.join(QLatin1Char('.'));
}

Exchange portRead(const QString &address)
{
    return readRegisters(address, PortRegister, 1);
}

QString decodePort(const QByteArray &data)
{
    if (data.size() != 2)
        return {};
    // High byte first, e.g. 01 F6 gives 502; any size but 2 gives an empty text.
    return QString::number((quint8(data.at(0)) << 8) | quint8(data.at(1)));
}

bool addressWrite(const QString &address, const QString &newAddress, Exchange &out, QString &problem)
{
    int unit = 0;
    if (!RegisterFrame::parseUnitAddress(newAddress, unit)) {
        problem = QStringLiteral("模块地址无效：") + newAddress;
        return false;
    }
    out = writeRegister(address, AddressRegister, unit, kWriteTries);
    return true;
}

bool baudWrite(const QString &address, const QString &baud, Exchange &out, QString &problem)
{
    // The list position is the register value, e.g. "9600" writes 2.
    const int index = baudRates().indexOf(baud);
    if (index < 0) {
        problem = QStringLiteral("波特率无效：") + baud;
        return false;
    }
    out = writeRegister(address, BaudRegister, index, kWriteTries);
    return true;
}

bool portWrite(const QString &address, const QString &port, Exchange &out, QString &problem)
{
    const std::optional<quint16> value = NetAddress::parsePort(port);
    if (!value) {
        problem = QStringLiteral("端口无效：") + port;
        return false;
    }
    out = writeRegister(address, PortRegister, *value, kWriteTries);
    return true;
}

namespace {
bool ipv4Write(const QString &address, int reg, const QString &text, bool mask, const QString &what, Exchange &out,
               QString &problem)
{
    const std::optional<quint32> value = NetAddress::parseIpv4(text);
    // Only mask writes add the gap-free check; both refuse text that does not parse as IPv4.
    if (!value || (mask && !NetAddress::isSubnetMask(text))) {
        problem = what + text;
        return false;
    }
    QByteArray bytes;
    // The parsed 32-bit value goes out most significant byte first, in the byte order decodeIpv4
    // reads back.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((*value >> shift) & 0xFF));
    out = writeRegisters(address, reg, bytes, kWriteTries);
    return true;
}
} // namespace

bool ipWrite(const QString &address, const QString &ip, Exchange &out, QString &problem)
{
    return ipv4Write(address, IpRegister, ip, false, QStringLiteral("IP地址无效："), out, problem);
}

bool maskWrite(const QString &address, const QString &mask, Exchange &out, QString &problem)
{
    return ipv4Write(address, MaskRegister, mask, true, QStringLiteral("子网掩码无效："), out, problem);
}

bool clockWrite(const QString &address, const QDateTime &time, Exchange &out, QString &problem)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // The year goes into one byte as year - 2000, so only 2000 (byte 0) to 2255 (byte 255) fit; an
    // invalid time is refused too.
    if (!time.isValid() || d.year() < 2000 || d.year() > 2255) {
        problem = QStringLiteral("时间无效：") + time.toString(Qt::ISODate);
        return false;
    }
    QByteArray bytes;
    // Six bytes, which writeRegisters sends as three registers starting at the clock register.
    for (int v : {d.year() - 2000, d.month(), d.day(), t.hour(), t.minute(), t.second()})
        bytes.append(char(v));
    out = writeRegisters(address, ClockRegister, bytes, kWriteTries);
    return true;
}

// --- channel settings ---------------------------------------------------------------

const QStringList &rates()
{
    static const QStringList list{Word::fast(), Word::medium(), Word::slow()};
    return list;
}

int speedCode(const QString &rate)
{
    const int index = rates().indexOf(rate);
    // The list order fast, medium, slow becomes codes 3, 2, 1; any text not in the list gives 0.
    return index < 0 ? 0 : 3 - index;
}

int wiringCode(const QString &wiring)
{
    if (wiring == Word::threeWire())
        return 1;
    if (wiring == Word::fourWire())
        return 2;
    return 0;
}

const QStringList &thermocoupleTypes()
{
    static const QStringList list{"A", "B", "C", "D", "E", "G", "J", "K", "L", "M",
                                  "N", "P", "R", "S", "T", "U", "BP", "XK", "Au_Pt", "Pt_Pd"};
    return list;
}

int thermocoupleCode(const QString &function)
{
    // indexOf gives -1 for an unknown text, so the code is 0; "A" gives 1 and "Pt_Pd" 20.
    return thermocoupleTypes().indexOf(function) + 1; // 0 when not found
}

int thermistorCode(const QString &function)
{
    static const QStringList codes{QStringLiteral("R(T)"), QStringLiteral("2.252kΩ"), QStringLiteral("5kΩ"),
                                   QStringLiteral("10kΩ")};
    const int index = codes.indexOf(function);
    return index < 0 ? 0 : index;
}

Exchange speedWrite(const QString &address, const QString &rate)
{
    return writeRegister(address, SpeedRegister, speedCode(rate), kSettingTries);
}

Exchange wiringWrite(const QString &address, const QString &wiring)
{
    return writeRegister(address, WiringRegister, wiringCode(wiring), kSettingTries);
}

Exchange thermocoupleWrite(const QString &address, const QString &function)
{
    return writeRegister(address, SensorRegister, thermocoupleCode(function), kSettingTries);
}

Exchange thermistorWrite(const QString &address, const QString &function)
{
    return writeRegister(address, SensorRegister, thermistorCode(function), kSettingTries);
}

// --- coefficients ------------------------------------------------------------------

QVector<Field> fields(CoefficientSet set)
{
    // The order of each list is the wire order; registerCount, valuesFromRecord and
    // storeIntoRecord all follow it. A value outside the four cases gives an empty list.
    switch (set) {
    case CoefficientSet::Its90:
        return {Field::R0, Field::A, Field::B, Field::C, Field::A4, Field::B4};
    case CoefficientSet::Rt:
        return {Field::A, Field::B, Field::C, Field::D};
    case CoefficientSet::R0:
        return {Field::R0};
    case CoefficientSet::GainOffset:
        return {Field::Gain, Field::Offset};
    }
    return {};
}

int registerCount(CoefficientSet set)
{
    // Two registers per float, e.g. Its90's six fields give 12 and GainOffset's two give 4.
    return 2 * fields(set).size();
}

bool coefficientSetOf(const QString &function, CoefficientSet *set)
{
    // *set is written only when the function is known; on false it keeps its value.
    if (function == QLatin1String("R(T)") || function == QStringLiteral("2.252kΩ")
        || function == QStringLiteral("5kΩ") || function == QStringLiteral("10kΩ")) {
        *set = CoefficientSet::Rt;
        return true;
    }
    if (function == QLatin1String("PT385")) {
        *set = CoefficientSet::R0;
        return true;
    }
    if (function == QLatin1String("ITS90")) {
        *set = CoefficientSet::Its90;
        return true;
    }
    return false;
}

Exchange coefficientRead(const QString &address, int index, CoefficientSet set)
{
    return readRegisters(address, coefficientRegister(index), registerCount(set));
}

Exchange coefficientWrite(const QString &address, int index, CoefficientSet set, const QVector<float> &values)
{
    QByteArray data;
    // Each float goes out least significant byte first, the layout floatAt reads. The data is
    // always a multiple of four bytes, so writeRegisters never pads it; two floats give 8 bytes
    // and 4 registers, as registerCount(GainOffset) says.
    for (float v : values) {
        quint32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i)
            data.append(char((bits >> (8 * i)) & 0xFF));
    }
    return writeRegisters(address, coefficientRegister(index), data, kWriteTries);
}

QVector<float> decodeFloats(const QByteArray &data)
{
    QVector<float> values;
    // One to three bytes left over at the end are dropped.
    for (int offset = 0; offset + 4 <= data.size(); offset += 4)
        values << floatAt(data, offset);
    return values;
}

bool parseCoefficient(const QString &text, float *value)
{
    // A blank text stands for 0 and is accepted. The size check refuses a finite double beyond the
    // float range, which would turn into an infinite float.
    if (text.trimmed().isEmpty()) {
        *value = 0.0f;
        return true;
    }
    double v = 0.0;
    if (!DecimalText::parse(text, &v) || std::fabs(v) > double(FLT_MAX))
        return false;
    *value = float(v);
    return true;
}

namespace {

// Gain and offset are numbers in the record, not texts, so they have no text field and give
// nullptr; valuesFromRecord and storeIntoRecord handle them before reaching this call.
QString *textField(ChannelRecord &record, Field field)
{
    switch (field) {
    case Field::A: return &record.a_c0;
    case Field::B: return &record.b_c1;
    case Field::C: return &record.c_c2;
    case Field::D: return &record.d_c3;
    case Field::R0: return &record.r0_c4;
    case Field::A4: return &record.a4_c5;
    case Field::B4: return &record.b4_c6;
    default: return nullptr;
    }
}

const char *fieldName(Field field)
{
    // The array is indexed by the Field value, so its order must follow the enum: A first, offset
    // last.
    static const char *names[] = {"A", "B", "C", "D", "R0", "A4", "B4", "MX+B(M)", "MX+B(B)"};
    return names[int(field)];
}

} // namespace

bool valuesFromRecord(const ChannelRecord &record, CoefficientSet set, QVector<float> &values, QString &problem)
{
    values.clear();
    // textField takes a non-const record, so the texts are read through this copy.
    ChannelRecord copy = record;
    for (Field field : fields(set)) {
        float v = 0.0f;
        if (field == Field::Gain || field == Field::Offset) {
            v = field == Field::Gain ? record.gain : record.offset;
            // Both values must be finite; only the gain must also not be 0, an offset of 0 is
            // accepted.
            if (!std::isfinite(v) || (field == Field::Gain && v == 0.0f)) {
                problem = QStringLiteral("通道%1的%2无效：%3")
                              .arg(record.channelNo, QLatin1String(fieldName(field)), QString::number(double(v)));
                return false;
            }
        } else {
            const QString text = *textField(copy, field);
            if (!parseCoefficient(text, &v)) {
                problem = QStringLiteral("通道%1的系数%2不是有效的数字：%3")
                              .arg(record.channelNo, QLatin1String(fieldName(field)), text);
                return false;
            }
        }
        values << v;
    }
    return true;
}

void storeIntoRecord(CoefficientSet set, const QVector<float> &values, ChannelRecord &record)
{
    const QVector<Field> order = fields(set);
    // Fewer values than fields leave the remaining fields as they were; extra values are ignored.
    for (int i = 0; i < order.size() && i < values.size(); ++i) {
        const Field field = order.at(i);
        if (field == Field::Gain)
            record.gain = values.at(i);
        else if (field == Field::Offset)
            record.offset = values.at(i);
        else
            *textField(record, field) = ValueText::coefficient(values.at(i));
    }
}

void zeroCoefficients(ChannelRecord &record)
{
    // Gain and offset are left as they are; resetting them is the caller's part.
    for (Field field : {Field::A, Field::B, Field::C, Field::D, Field::R0, Field::A4, Field::B4})
        *textField(record, field) = QStringLiteral("0");
}

} // namespace M310Reg
