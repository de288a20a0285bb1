#pragma once

#include <memory>

namespace app {
class OpenVault;
class SessionTabs;
} // namespace app
namespace kit {
class OpenRequests;
}
namespace vault {
class Identity;
class SshKey;
} // namespace vault

namespace keys {

// How other screens open a key or a login in the keychain: the open vault's one pending request,
// which the keychain page takes once it is shown (it opens the item in its inspector, read-only
// when its vault may not be written).
class KeychainRequests final {
public:
    // Made on first use, it lives as long as the open vault.
    static kit::OpenRequests &of(app::OpenVault &vault);
    static void open(app::SessionTabs &tabs, app::OpenVault &vault, std::shared_ptr<vault::SshKey> key);
    static void open(app::SessionTabs &tabs, app::OpenVault &vault, std::shared_ptr<vault::Identity> login);
};

} // namespace keys
