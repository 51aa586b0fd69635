#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The one check of the network addresses the user types and the transport
// connects to. Only these plain forms are taken, with nothing before, between
// or after them (no blanks, no line end, no sign): a host name is never looked
// up, an IPv6 address is refused.
namespace NetAddress {

// An IPv4 address in dotted decimal: exactly four parts of one to three digits
// 0-9, each 0 to 255 ("010" is 10). The value has the first part in its top byte.
std::optional<quint32> parseIpv4(const QString &text);
inline bool isIpv4(const QString &text) { return parseIpv4(text).has_value(); }

// A subnet mask: an IPv4 address whose one bits run without a gap from the top
// ("255.255.255.0", "0.0.0.0" and "255.255.255.255" included).
bool isSubnetMask(const QString &text);

// A TCP port: one to five digits 0-9, 1 to 65535.
std::optional<quint16> parsePort(const QString &text);
inline bool isPort(const QString &text) { return parsePort(text).has_value(); }

// While typing: true when `text` can still grow into an IPv4 address (at most
// four parts, each at most three digits and at most 255; empty parts allowed).
bool isIpv4Prefix(const QString &text);

} // namespace NetAddress
