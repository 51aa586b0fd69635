/*
 * Validates typed IPv4 addresses, subnet masks and TCP ports with plain digit checks and range
 * limits, with no name lookup.
 */
#include "netaddress.h"

#include <QStringList>

namespace {

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// One part of a dotted address: up to three digits, at most 255. Empty parts
// pass only where `allowEmpty` says so (while typing).
bool validPart(const QString &part, bool allowEmpty, int *value)
{
    if (part.isEmpty())
        return allowEmpty;
    if (part.size() > 3 || !allDigits(part))
        return false;
    const int v = part.toInt();
    if (v > 255)
        return false;
    if (value)
        *value = v;
    return true;
}

} // namespace

namespace NetAddress {

std::optional<quint32> parseIpv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        int v = 0;
        if (!validPart(part, false, &v))
            return std::nullopt;
        address = (address << 8) | quint32(v);
    }
    return address;
}

bool isSubnetMask(const QString &text)
{
    const std::optional<quint32> mask = parseIpv4(text);
    if (!mask)
        return false;
    const quint32 hostBits = ~*mask;
    return (hostBits & (hostBits + 1)) == 0;
}

std::optional<quint16> parsePort(const QString &text)
{
    // The length check comes first, so no text of more than five digits reaches toInt.
    if (text.isEmpty() || text.size() > 5 || !allDigits(text))
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

bool isIpv4Prefix(const QString &text)
{
    // An empty text splits into one empty part and is accepted.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return false;
    for (const QString &part : parts)
        if (!validPart(part, true, nullptr))
            return false;
    return true;
}

} // namespace NetAddress
