#pragma once

// The vault's structs that hold parsed entity content, apart from Vault.h so that the files which
// only open, lock or call a vault do not parse the JSON library.

#include "zelvik/vault/Vault.h"

#include <nlohmann/json.hpp>

namespace zelvik::vault {

struct Vault::PlainEntity {
    std::string id;
    std::string recordType;
    Json content;
    std::optional<Json> deviceOnly;
};

struct Vault::LoadedEntity {
    EntityRow row;
    Json content;
};

} // namespace zelvik::vault
