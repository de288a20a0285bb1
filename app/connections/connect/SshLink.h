#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vault {
class Host;
}

namespace connections {

// A server address from an ssh:// link (or the app's quorvane://connect/ link), read strictly:
// anything that is not a plain server address (a password, a query, a path, a bad port, an odd
// host or user name) is refused.
class SshLink final {
public:
    QString host; // a name, or an IPv6 address without brackets
    QString user; // may be empty
    std::optional<int> port;

    static std::optional<SshLink> parse(const QString &text);
    // user@host:port for people (no port when none or 22; IPv6 in brackets).
    QString display() const;
    // The link in normal form: the user percent-encoded, any given port kept.
    QString url() const;
    // The first saved SSH host at this address (any letter case) and port (22 when none) and, when
    // the link names a user, with that login user.
    std::shared_ptr<vault::Host> savedIn(const std::vector<std::shared_ptr<vault::Host>> &hosts,
                                         const std::function<std::optional<QString>(const vault::Host &)> &userOf,
                                         const std::function<int(const vault::Host &)> &portOf) const;
    bool operator==(const SshLink &) const = default;
};

} // namespace connections
