/*
 * Builds the hex text of device-information read and write requests, and converts setting values
 * between the user's text and register data bytes. Each write helper checks a text and fills the
 * data bytes only when the text is accepted. Each read helper turns the data bytes of a read reply
 * back into display text. Words travel low byte first, and address octets travel in written order.
 */
#include "deviceinfo.h"

#include "instruments/registerframe.h"
#include "store/netaddress.h"

namespace DeviceInfo {

namespace {

// Keeps only the low 16 bits, low byte first: 502 (0x01F6) gives f6 01.
QByteArray lowFirst(int value)
{
    QByteArray out;
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    return out;
}

} // namespace

QString readRequest(quint16 firstRegister, int count)
{
    return QStringLiteral("03") + RegisterFrame::hex16(firstRegister) + RegisterFrame::hex16(count);
}

QString writeRequest(quint16 firstRegister, const QByteArray &data)
{
    // The register count is half the byte count, so four octets write two registers: "10", the
    // register, "0002", "04", then eight hex digits.
    return QStringLiteral("10") + RegisterFrame::hex16(firstRegister) + RegisterFrame::hex16(data.size() / 2)
           + RegisterFrame::hexByte(data.size()) + QString::fromLatin1(data.toHex());
}

bool addressData(const QString &address, QByteArray &data)
{
    int unit = 0;
    if (!RegisterFrame::parseUnitAddress(address, unit))
        return false;
    data = lowFirst(unit);
    return true;
}

bool indexData(const QStringList &list, const QString &entry, QByteArray &data)
{
    const int index = list.indexOf(entry);
    if (index < 0)
        return false;
    data = lowFirst(index);
    return true;
}

bool octetData(const QString &text, QByteArray &data)
{
    const std::optional<quint32> address = NetAddress::parseIpv4(text);
    if (!address)
        return false;
    data.clear();
    for (int shift = 24; shift >= 0; shift -= 8)
        data.append(char((*address >> shift) & 0xFF));
    return true;
}

bool maskData(const QString &text, QByteArray &data)
{
    return NetAddress::isSubnetMask(text) && octetData(text, data);
}

bool portData(const QString &text, QByteArray &data)
{
    const std::optional<quint16> port = NetAddress::parsePort(text);
    if (!port)
        return false;
    data = lowFirst(*port);
    return true;
}

bool indexEntry(const QByteArray &data, const QStringList &list, QString &entry)
{
    if (data.isEmpty())
        return false;
    // Only the first data byte is taken as the index; the second byte of the word is not read.
    const int index = quint8(data.at(0));
    if (index >= list.size())
        return false;
    entry = list.at(index);
    return true;
}

QString octets(const QByteArray &data)
{
    QStringList parts;
    // Fewer than four bytes give fewer parts instead of a failure.
    for (int i = 0; i < 4 && i < data.size(); ++i)
        parts << QString::number(quint8(data.at(i)));
    return parts.join(QLatin1Char('.'));
}

QString port(const QByteArray &data)
{
    if (data.size() < 2)
        return QString();
    return QString::number(quint8(data.at(0)) | (quint8(data.at(1)) << 8));
}

QString serialNumber(const QByteArray &data)
{
    const int end = data.indexOf('\0');
    // With no zero byte, all of the data is taken as text.
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

QString version(const QByteArray &data, HexCase hexCase)
{
    const QString hex = QString::fromLatin1(data.left(2).toHex());
    return hexCase == HexCase::Upper ? hex.toUpper() : hex;
}

} // namespace DeviceInfo
