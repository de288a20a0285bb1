#pragma once

#include "data/vault/CloudLink.h"
#include "data/vault/JsonFields.h"
#include "data/vault/Models.h"
#include "data/vault/SerialConfig.h"
#include "data/vault/ServerOs.h"
#include "data/vault/SshSettings.h"
#include "data/vault/VaultEnums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vault {

// One saved server. Its SSH settings hold only what the host sets itself; the rest comes from
// its groups (AppData's effective settings).
class Host final {
public:
    Host() = default;
    // A host read from a vault keeps its id: no new one is made for it first.
    explicit Host(QString existingId) : id(std::move(existingId)) { }

    QString id = Models::newId();
    std::optional<QString> vaultId;
    QString address;
    QString label;
    std::optional<QString> groupId;
    std::optional<QString> environment; // none = inherited from the groups
    QStringList tags;
    bool backspaceCtrlH = false;
    SshSettings ssh;
    std::optional<QDateTime> lastConnected;
    std::optional<QDateTime> trashedAt;
    std::optional<QDateTime> createdAt;
    HostProtocol protocol = HostProtocol::ssh;
    std::optional<int> telnetPort;
    std::optional<ServerOs> os;
    std::optional<QString> osChoice;
    SerialConfig serial;
    std::optional<CloudOrigin> cloud;
    std::optional<QString> rootPassword; // a secret

    // The text that names the host wherever it is shown (tabs, lists, dialogs, searches): the
    // label unless empty, else the address unless empty, else "Serial console" for a serial host
    // and "New server" for the others, in the language ("en", "es", "fr", "it"; English else).
    QString title(const QString &language = QStringLiteral("en")) const;
    // The title while the host is being made or named: "New server" while it has neither label
    // nor address, also for a serial host; the title otherwise.
    QString titleIn(const QString &language) const;
    bool isSsh() const { return protocol == HostProtocol::ssh; }

    // The item JSON: vault, environment, trash time, detected system, cloud origin and root
    // password are not part of it.
    Json toJson() const;
    // Throws JsonReadError for a value of the wrong type.
    static Host fromJson(const Json &map);
    bool operator==(const Host &) const = default;
};

} // namespace vault
