#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::vault {

// Recovery kits read from what the user typed or pasted (the kit's text, or the codes alone),
// held in guarded memory behind a handle until the app forgets them. The recovery code and the
// Secret Key are found in the text by their shapes; their symbols are then checked by KitCodes.
class RecoveryKits final {
public:
    struct Reading {
        // "ok", "empty", "recovery_typo", "secret_key_typo", "only_secret_key" or "not_kit".
        std::string status;
        std::optional<std::string> kit;
        bool withSecretKey = false;
    };
    struct Kit {
        std::string recoveryCode;
        std::optional<std::string> secretKey;
    };

    static RecoveryKits &shared();

    Reading read(std::string_view text);
    void forget(const std::string &handle);
    // The held kit; a VaultError "recovery_kit_missing" when the handle holds none.
    Kit kit(const std::string &handle) const;

private:
    Reading hold(const std::string &recoveryCode, const std::optional<std::string> &secretKey);
    struct Held {
        crypto::SecureBytes recoveryCode;
        crypto::SecureBytes secretKey; // empty when the text held none
    };
    mutable std::mutex _mutex;
    std::map<std::string, Held> _held;
};

} // namespace zelvik::vault
