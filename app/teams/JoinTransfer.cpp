#include "app/teams/JoinTransfer.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/keys/KeychainPage.h"
#include "app/sessions/OpenVault.h"
#include "app/snippets/commands/SnippetsPage.h"
#include "app/teams/TransferDialog.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/teams/TransferSheet.h"

namespace teams {

namespace {

vault::TransferSelection hostsAndGroups(QStringList hostIds, QStringList groupIds)
{
    vault::TransferSelection selection;
    selection.hostIds = std::move(hostIds);
    selection.groupIds = std::move(groupIds);
    return selection;
}

void deskTransfer(QWidget *context, app::OpenVault &vault, vault::TransferSelection selection,
                  std::optional<QString> source)
{
    showTransfer(context, vault.data(), vault.language(), std::move(selection), std::move(source));
}

QCoro::Task<void> phoneTransfer(QWidget *context, app::OpenVault &vault, vault::TransferSelection selection,
                                std::optional<QString> source)
{
    return showTransferPhone(context, vault.data(), vault.language(), std::move(selection), std::move(source));
}

// The phone's moves and copies to another vault, from every page that offers them.
class PhoneVaultTransfer final : public mobile::hosts::VaultTransfer {
public:
    QCoro::Task<void> transfer(QWidget *context, app::OpenVault &vault, vault::TransferSelection selection,
                               std::optional<QString> source) override
    {
        return phoneTransfer(context, vault, std::move(selection), std::move(source));
    }
};

// The hosts page's "Transfer" of hosts and groups.
class PageTransfer final : public hosts::HostTransfer {
public:
    void transfer(QWidget *context, hosts::PageServices services, QStringList hostIds, QStringList groupIds,
                  std::optional<QString> vaultId) override
    {
        deskTransfer(context, services.get<app::OpenVault>(), hostsAndGroups(std::move(hostIds), std::move(groupIds)),
                     std::move(vaultId));
    }
};

// The snippets page's "Share with team…" of a snippet.
class DeskSnippetSharing final : public snippets::SnippetSharing {
public:
    void share(QWidget *context, app::OpenVault &vault, std::shared_ptr<vault::Snippet> snippet) override
    {
        if (!snippet) return;
        vault::TransferSelection selection;
        selection.snippetIds = {snippet->id};
        deskTransfer(context, vault, std::move(selection), snippet->vaultId);
    }
};

// The keychain's "Share with team" of a key or a login.
class DeskKeyTransfer final : public keys::KeyTransfer {
public:
    void transfer(QWidget *context, app::OpenVault &vault, vault::TransferSelection selection,
                  std::optional<QString> source) override
    {
        deskTransfer(context, vault, std::move(selection), std::move(source));
    }
};

} // namespace

void joinTransfer()
{
    hosts::hostTransfer().provide<PageTransfer>();
    snippets::snippetSharing().provide<DeskSnippetSharing>();
    keys::keyTransfer().provide<DeskKeyTransfer>();
    mobile::hosts::vaultTransfer().provide<PhoneVaultTransfer>();
}

} // namespace teams
