#include "app/account/JoinDeviceVaults.h"

#include "app/sessions/AppController.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "core_api/modules/Vault.h"
#include "data/account/DeviceVaults.h"
#include "data/vault/AppData.h"
#include "data/vault/VaultStore.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/AccountVaultsPage.h"
#include "mobile/account/PhoneTidyView.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/vaults/VaultSelector.h"

#include <QPointer>
#include <QTimer>

namespace account {

namespace {

QCoro::Task<std::vector<wire::AsideVaultInfo>> listOfDevice()
{
    const shell::VaultLocation location = shell::VaultLocation::system();
    const std::vector<uint8_t> localKey = co_await location.localKeyRef();
    const std::string path = location.databasePath.toStdString();
    const std::vector<wire::AsideVaultInfo> all = co_await core::vault::vaultAsideList(path, localKey);
    std::vector<wire::AsideVaultInfo> ofNoAccount;
    for (const wire::AsideVaultInfo &copy : all)
        if (!copy.account) ofNoAccount.push_back(copy);
    co_return ofNoAccount;
}

QCoro::Task<void> deleteOfDevice(QString asideName)
{
    const shell::VaultLocation location = shell::VaultLocation::system();
    const std::string path = location.databasePath.toStdString();
    const std::string id = asideName.toStdString();
    co_await core::vault::vaultAsideDelete(path, id);
}

QCoro::Task<uint64_t> mergeIntoOpen(QPointer<vault::AppData> data, QString asideName, std::optional<QString> password)
{
    shell::SecretKeyFlow flow(shell::VaultLocation::system());
    auto merge = flow.mergeAside(std::move(asideName), std::move(password));
    const uint64_t merged = co_await merge;
    if (data) {
        if (auto *store = dynamic_cast<vault::VaultStore *>(data->store())) {
            auto reload = store->reload(*data);
            co_await reload;
        }
    }
    co_return merged;
}

// Lives as long as the shell of the open vault: merging goes into that vault until it ends.
class OpenVaultMerge final : public QObject {
public:
    explicit OpenVaultMerge(vault::AppData &data)
    {
        QPointer<vault::AppData> guarded(&data);
        DeviceVaults::ops().merge = [guarded](QString asideName, std::optional<QString> password) {
            return mergeIntoOpen(guarded, std::move(asideName), std::move(password));
        };
    }
    ~OpenVaultMerge() override { DeviceVaults::ops().merge = DeviceVaults::defaults().merge; }
};

QCoro::Task<void> offerAfterOpen(QPointer<QWidget> shell, QString language)
{
    auto offer = DeviceVaults::offerTidy();
    const std::vector<wire::AsideVaultInfo> copies = co_await offer;
    if (!shell || copies.empty() || DeviceVaults::tidyOffered()) co_return;
    DeviceVaults::tidyOffered() = true;
    auto open = mobile::openPhoneTidy(shell, language);
    co_await open;
}

// The account page's vaults and the vaults left on this device.
class PhoneAccountVaults final : public mobile::accountpage::AccountVaults {
public:
    // The account's vaults; its team line without a team vault opens the team page, as the vault
    // sheet's does.
    QWidget *page(app::OpenVault &vault, const QString &language) override
    {
        return new mobile::accountpage::AccountVaultsPage(vault, language, [&vault](QWidget *context) {
            if (auto *team = mobile::hosts::teamPage().get()) team->open(context, vault);
        });
    }
    QCoro::Task<int> leftCount() override
    {
        auto list = DeviceVaults::listLeftVaults();
        const std::vector<wire::AsideVaultInfo> copies = co_await list;
        co_return int(copies.size());
    }
    QCoro::Task<void> openTidy(QWidget *context, app::OpenVault &vault) override
    {
        return mobile::openPhoneTidy(context, vault.language());
    }
};

} // namespace

QObject *installOpenVaultMerge(vault::AppData &data) { return new OpenVaultMerge(data); }

void joinDeviceVaults(app::HostContext)
{
    DeviceVaultOps &ops = DeviceVaults::ops();
    ops.list = [] { return listOfDevice(); };
    ops.remove = [](QString asideName) { return deleteOfDevice(std::move(asideName)); };
    mobile::accountpage::accountVaults().provide<PhoneAccountVaults>();
    shell::addOpenVaultPart([](app::HostContext, app::AppController &controller, QWidget *shown) -> QObject * {
        QObject *merge = installOpenVaultMerge(controller.data());
        // Once the shell shows: the offer comes after what the shell lays over it first.
        QPointer<QWidget> shell(shown);
        const QString language = controller.language();
        QTimer::singleShot(0, merge, [shell, language] { offerAfterOpen(shell, language); });
        return merge;
    });
}

} // namespace account
