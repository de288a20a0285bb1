#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/Models.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vault {

// A saved command, optionally filed under a package and aimed at some hosts.
class Snippet final {
public:
    QString id = Models::newId();
    std::optional<QString> vaultId;
    QString label;
    QString script;
    std::optional<QString> package;
    std::optional<QDateTime> trashedAt;
    std::optional<QStringList> targetIds;

    Json toJson() const;
    bool operator==(const Snippet &) const = default;
};

} // namespace vault
