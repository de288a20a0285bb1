#pragma once

#include "data/vault/JsonFields.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vault {

// A server's operating system as detected after a connection; kept with its host in the vault
// ("sv_os") as this JSON. Texts are cleaned and cut when read, since they come from the server.
class ServerOs final {
public:
    QString family; // "linux", "macos", "windows", "freebsd", "openbsd", "netbsd" or "unix"
    QString id;
    QString name;
    QString version;
    QString kernel;
    QString shell;
    QString pm;
    std::optional<QDateTime> at;

    Json toJson() const;
    static std::optional<ServerOs> fromJson(const Json &value);
    bool operator==(const ServerOs &) const = default;
    // Same system (the detection time is not compared).
    bool sameAs(const std::optional<ServerOs> &other) const;
    QString displayName() const;
    // The platform folder of the command pages that suit the system.
    QString tldrPlatform() const;
    // This machine, as a pane of the local terminal shows it.
    static ServerOs local();

    static QString familyName(const QString &family);
    static QString shortName(const QString &name);
};

} // namespace vault
