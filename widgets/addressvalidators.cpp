/*
 * Maps NetAddress's checks onto typing states: a complete value is Acceptable, a value that can
 * still become one is Intermediate.
 */
#include "addressvalidators.h"

#include "store/netaddress.h"

QValidator::State Ipv4Validator::validate(QString &input, int &) const
{
    if (NetAddress::isIpv4(input))
        return Acceptable;
    return NetAddress::isIpv4Prefix(input) ? Intermediate : Invalid;
}

QValidator::State PortValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Intermediate;
    // Any leading zero is refused outright, so "0" and "080" can never be typed.
    if (input.startsWith(QLatin1Char('0')))
        return Invalid;
    return NetAddress::isPort(input) ? Acceptable : Invalid;
}
