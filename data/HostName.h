#pragma once

#include <QString>

#include <optional>

namespace appdata {

// What a valid host name is, for every place that reads one the user typed: letters and digits of
// any script, '_', '.' and '-', not starting with '.' or '-', at most 253 characters (RFC 1123
// section 2.1, with internationalised names, and '_' as resolvers and OpenSSH take it). An IPv4
// address is one; an IPv6 address is not, see wire::isIpv6Address.
bool isHostName(const QString &name);

// The stricter form a link from outside the app must have: ASCII letters, digits, '.' and '-'
// only, so that a link cannot name a server that looks like another.
bool isLinkHostName(const QString &name);

// A server and its port as typed, read by wire::splitHostPort: a host name, or an IPv6 address
// (in brackets when it has a port). None for anything else.
struct TypedHostPort {
    QString host; // without brackets
    std::optional<int> port;
    bool bracketed = false;
};
std::optional<TypedHostPort> splitHostPort(const QString &text);

// "host:port", an IPv6 address in brackets.
QString joinHostPort(const QString &host, int port);

} // namespace appdata
