#pragma once

#include <QString>

#include <optional>

namespace appdata {

// The connection history's key of a server that is not saved: "user@address:port", without
// "user@" when there is no user. The address is written as it is, an IPv6 address too, so the
// port is always after the key's last ":".
QString historyKeyOf(const QString &user, const QString &address, int port);

struct HistoryTarget {
    QString user; // empty: none
    QString address;
    std::optional<int> port;
};

// The target a key names: the user is what stands before the last "@" (a user may hold one);
// the port is the number after the last ":" when what stands before it is an address ("[v6]"
// loses its brackets); otherwise the whole rest is the address and there is no port.
HistoryTarget readHistoryKey(const QString &key);

} // namespace appdata
