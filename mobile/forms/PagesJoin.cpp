#include "mobile/forms/PagesJoin.h"

#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "mobile/forms/AgentPage.h"
#include "mobile/forms/ChainPage.h"
#include "mobile/forms/EnvPage.h"
#include "mobile/forms/FormPages.h"
#include "mobile/forms/FormPickers.h"
#include "mobile/forms/GroupForm.h"
#include "mobile/forms/HostSettingsPages.h"
#include "mobile/forms/ProxyPage.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/forms/ThemeStrip.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/PhoneNavigator.h"

namespace mobile::forms {

namespace {
void pushOnNavigator(QWidget *context, QWidget *page)
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(context)) navigator->push(page);
    else delete page;
}

// The host form's pickers and pages.
class PhoneFormPages final : public FormPages {
public:
    void pickGroup(Context context, Services services, std::optional<QString> vaultId, std::optional<QString> groupId,
                   std::function<void(std::optional<QString>)> chosen) override
    {
        forms::pickGroup(context, services, std::move(vaultId), std::move(groupId), std::move(chosen));
    }
    void pickKey(Context context, Services services, KeyPickerRequest request,
                 std::function<void(std::optional<QString>)> keyChosen,
                 std::function<void(QString)> loginChosen) override
    {
        KeyChoice choice{request.inherited, request.keyMode, request.ownLogin,
                         request.vaultId,   request.keyId,   request.loginId};
        forms::pickKey(context, services, choice, std::move(keyChosen), std::move(loginChosen));
    }
    void pickSystem(Context context, Services services, std::optional<QString> osChoice,
                    std::optional<vault::ServerOs> detected,
                    std::function<void(std::optional<QString>)> chosen) override
    {
        forms::pickSystem(context, services, std::move(osChoice), std::move(detected), std::move(chosen));
    }
    void pickEnvironment(Context context, Services services, std::optional<QString> groupId,
                         std::optional<QString> environment,
                         std::function<void(std::optional<QString>)> chosen) override
    {
        forms::pickEnvironment(context, services, std::move(groupId), std::move(environment), std::move(chosen));
    }
    void pickVault(Context context, Services services, std::optional<QString> vaultId,
                   std::function<void(std::optional<QString>)> chosen) override
    {
        forms::pickVault(context, services, std::move(vaultId), std::move(chosen));
    }
    QString vaultLabel(Services services, std::optional<QString> vaultId) override
    {
        return forms::vaultLabel(services, vaultId);
    }
    void findNearby(Context context, Services services, std::function<void(NearbyDevice)> chosen) override
    {
        forms::findNearby(context, services, [chosen](FoundDevice device) {
            if (chosen) chosen(NearbyDevice{device.name, device.host, device.port});
        });
    }
    QWidget *themeStrip(Services services, std::optional<QString> themeName, std::optional<QString> inherited,
                        QString keyPrefix, std::function<void(std::optional<QString>)> picked,
                        std::function<void()> more) override
    {
        return new ThemeStrip(services, std::move(themeName), std::move(inherited), std::move(picked), std::move(more),
                              keyPrefix);
    }
    void chainPage(Context context, Services services, std::optional<QStringList> chain,
                   std::optional<QStringList> inherited, QString hostId, std::optional<QString> vaultId,
                   std::function<void(std::optional<QStringList>)> changed) override
    {
        app::OpenVault &vault = services;
        auto check = ChainPage::checkFor(vault.data(), hostId, vault.language());
        pushOnNavigator(context,
                        new ChainPage(vault.data(), vault.language(), std::move(chain), std::move(inherited), hostId,
                                      std::move(vaultId), std::move(changed), std::move(check)));
    }
    void envPage(Context context, Services services, std::optional<vault::EnvVars> env, vault::EnvVars inherited,
                 std::function<void(std::optional<vault::EnvVars>)> changed) override
    {
        pushOnNavigator(context,
                        new EnvPage(services.get<app::OpenVault>().language(), std::move(env), std::move(inherited),
                                    std::move(changed)));
    }
    void proxyPage(Context context, Services services, vault::SshSettings &settings,
                   std::optional<vault::ProxySetting> inherited, std::function<void()> changed) override
    {
        pushOnNavigator(context,
                        new ProxyPage(services.get<app::OpenVault>().language(), settings, std::move(inherited),
                                      std::move(changed)));
    }
    void agentPage(Context context, Services services, vault::SshSettings &settings, std::optional<bool> forwarding,
                   std::optional<bool> allKeys, std::optional<bool> confirm, std::function<void()> changed) override
    {
        pushOnNavigator(context,
                        new AgentPage(services.get<app::OpenVault>().language(), settings,
                                      {forwarding, allKeys, confirm}, std::move(changed)));
    }
};

// The phone host and group forms, opened by the servers page.
class PhoneHostForms final : public hosts::HostForms {
public:
    void showServer(QWidget *context, hosts::ServersServices services, hosts::HostPtr host,
                    std::optional<QString> groupId) override
    {
        showServerForm(context, services, std::move(host), std::move(groupId));
    }
    void showGroup(QWidget *context, hosts::ServersServices services, hosts::GroupPtr group,
                   std::optional<QString> vaultId) override
    {
        GroupForm::show(context, services, std::move(group), std::move(vaultId));
    }
};

} // namespace

void joinFormPages()
{
    formPages().provide<PhoneFormPages>();
    hosts::hostForms().provide<PhoneHostForms>();
}

} // namespace mobile::forms
