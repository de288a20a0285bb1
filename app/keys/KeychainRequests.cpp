#include "app/keys/KeychainRequests.h"

#include "app/kit/EntryEditing.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/VaultPart.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"

namespace keys {

namespace {

const QString requestsName = QStringLiteral("keychain-open-requests");

void request(app::SessionTabs &tabs, app::OpenVault &vault, std::any item)
{
    // The section is shown first, so a page made by it finds the request on its first turn.
    kit::OpenRequests &requests = KeychainRequests::of(vault);
    tabs.showVault(app::VaultSection::keychain);
    requests.request(std::move(item));
}

} // namespace

kit::OpenRequests &KeychainRequests::of(app::OpenVault &vault)
{
    return app::vaultPart<kit::OpenRequests>(vault.lifetime(), requestsName, [] { return new kit::OpenRequests; });
}

void KeychainRequests::open(app::SessionTabs &tabs, app::OpenVault &vault, std::shared_ptr<vault::SshKey> key)
{
    if (key) request(tabs, vault, std::move(key));
}

void KeychainRequests::open(app::SessionTabs &tabs, app::OpenVault &vault, std::shared_ptr<vault::Identity> login)
{
    if (login) request(tabs, vault, std::move(login));
}

} // namespace keys
