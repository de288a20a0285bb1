#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::vault {

// The clear columns of one entity row; all of them are bound into the seal of its content.
struct EntityRow {
    std::string id;
    std::string vaultId;
    std::string recordType;
    int64_t revision = 0;
    std::string deviceId;
    int64_t changedAt = 0;
    bool deleted = false;
};

// Seals and opens entity contents under the vault's entity key (XChaCha20-Poly1305).
class EntitySealer final {
public:
    explicit EntitySealer(crypto::SecureBytes key);
    // A sealer of its own under the same key, for work done outside the vault's lock.
    EntitySealer copy() const { return EntitySealer(_key.clone()); }

    std::vector<uint8_t> seal(const EntityRow &row, std::string_view content) const;
    // False when the row was altered or sealed under another key.
    bool open(const EntityRow &row, std::span<const uint8_t> sealed, std::string &content) const;

private:
    static std::string associatedData(const EntityRow &row);

    crypto::SecureBytes _key;
};

} // namespace zelvik::vault
