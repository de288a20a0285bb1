#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::vault {

class VaultModule;

// The core's `secrets` operations on references: making one for a stored field, revealing,
// snapshotting, holding the secrets of open sessions while the app is locked, and forgetting.
// Other core modules (connections, keys, cloud) call `resolve` to turn a value that may be a
// reference into the secret it stands for.
class SecretsModule final {
public:
    explicit SecretsModule(VaultModule &vaults);

    static SecretsModule &shared();

    // secrets.secretReference: a pure function of the entity and the field path.
    std::string secretReference(const std::string &entityId, const std::string &field) const;
    // The secret behind a reference, in guarded memory; none when the reference is not known.
    std::optional<crypto::SecureBytes> reveal(const std::string &reference) const;
    // `reveal` for work that keeps nothing of the secret: it is handed to `use` where it lies
    // for the call, without a copy in guarded memory; false when the reference is not known.
    bool use(const std::string &reference, const std::function<void(std::string_view)> &use) const;
    // secrets.secretReveal: `reveal` as the text the wire carries to the app. The caller wipes
    // it (crypto::wipe) once it is encoded.
    std::optional<std::string> secretReveal(const std::string &reference) const;
    // secrets.secretSnapshot: a new reference to the secret as it is now; values that are not
    // references, and references that are not known, come back unchanged.
    std::string secretSnapshot(const std::string &reference);
    // Keeps a secret in memory and gives its reference.
    std::string secretStore(std::string_view value);
    // secrets.secretsHold / secretsRelease / secretsForgetAll
    uint32_t secretsHold(const std::vector<std::string> &references);
    void secretsRelease();
    void secretsForgetAll();

    // The secret a value stands for: the value itself when it is not a reference; throws
    // VaultError when it is a reference that is not known.
    crypto::SecureBytes resolve(const std::string &valueOrReference) const;

private:
    VaultModule &_vaults;
};

} // namespace zelvik::vault
