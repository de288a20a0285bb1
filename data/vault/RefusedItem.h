#pragma once

#include "data/vault/VaultEnums.h"

#include <QString>

#include <optional>

namespace vault {

// One entity the core library refused to store at the last write, kept until a later write
// succeeds for its key or no longer wants it.
class RefusedItem final {
public:
    QString key;  // the entity's key in the store
    QString type; // its record type
    RefusalReason reason = RefusalReason::other;
    std::optional<QString> itemId; // the app item the entity belongs to
    std::optional<QString> name;   // a tag or package name

    static RefusedItem fromEntry(const QString &key, const QString &type, const QString &errorText);
    static RefusalReason reasonOf(const QString &errorText);

    bool operator==(const RefusedItem &) const = default;
};

} // namespace vault
