#pragma once

#include "data/vault/JsonFields.h"

#include <QString>

#include <optional>
#include <string>

namespace vault {

// Overwrites texts that held an entity's clear text (its JSON, a dump of it, a secret field read
// out of it) before they are freed, so that a locked vault leaves no password or key in the
// process's memory. A QString is wiped only when nothing else shares its text: a copy elsewhere
// (a form, an undo step) still needs it and is wiped by its own holder.
class SecretWipe final {
public:
    static void wipe(std::string &text);
    static void wipe(QString &text);
    static void wipe(std::optional<QString> &text);
    // Every string value of the tree, then the tree itself.
    static void wipe(Json &json);
};

} // namespace vault
