#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::vault {

// Secrets the core keeps in guarded memory under a reference: snapshots taken for drafts,
// secrets held for open sessions while the app is locked, and the secrets of entities deleted
// during this session (an item moved to another vault is deleted before it is created anew, and
// its new entity still names the old one's secrets). Nothing here is ever written to disk.
class SecretStore final {
public:
    enum Reason : uint8_t { Snapshot = 1, Held = 2, Deleted = 4 };

    void put(const std::string &reference, std::string_view value, Reason reason);
    std::optional<crypto::SecureBytes> find(std::string_view reference) const;
    // Hands the kept secret to `use` where it lies, without a copy; false when none is kept.
    bool use(std::string_view reference, const std::function<void(std::string_view)> &use) const;
    // Takes the reason away from every entry; entries left without a reason are wiped.
    void drop(Reason reason);
    void clear();
    size_t size() const;

private:
    struct Entry {
        crypto::SecureBytes value;
        uint8_t reasons = 0;
    };
    mutable std::mutex _mutex;
    std::map<std::string, Entry, std::less<>> _entries;
};

} // namespace zelvik::vault
