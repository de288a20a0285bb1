#pragma once

#include <QString>

#include <optional>

namespace appdata {

// A server typed to connect to at once, as a user of ssh(1) writes it: "user@host",
// "user@host:port", "ssh -p port user@host" or "ssh user@host -p port", "-l user", an IPv6
// address in brackets ("[2001:db8::1]:2222"). The one reading of such text for every place that
// takes it (the hosts page, the new-tab page, the connection log).
struct QuickTarget {
    QString user; // empty: none typed
    QString host; // without brackets
    std::optional<int> port;
    bool bracketed = false; // the host was an IPv6 address in brackets
};

// The target the text names; none for any other text (a bad port, two different ports or users,
// a user that reads as an option, an option ssh has that we don't take, several words).
std::optional<QuickTarget> parseQuickTarget(const QString &text);

} // namespace appdata
