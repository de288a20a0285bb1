#pragma once

#include "core_api/wire/records/ProtectRecords.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zelvik::protect {

// Notes on the vault's SSH keys from their public key lines: weak or unknown algorithms, short
// RSA moduli, and one key used by many hosts. The lines carry no creation date, so every key
// also gets "key.age-unknown", a note the app never shows.
class KeyAudit final {
public:
    // From this many hosts on, one key is worth a note.
    static constexpr size_t kManyHosts = 10;

    // The findings of each key, most serious first; `now` is seconds since the epoch.
    static std::vector<wire::KeyAuditItem> audit(const std::vector<wire::KeyInput> &keys, int64_t now);
    // Every code a finding of `audit` can carry.
    static std::vector<std::string_view> codes();
};

} // namespace zelvik::protect
