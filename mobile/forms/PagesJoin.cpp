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

// The group form's pickers: the host settings pages and the password generator of the form pages.
class GroupPickers final : public GroupForm::Pickers {
public:
    void pickTheme(QWidget *context, FormPages::Services services, std::optional<QString> inherited,
                   std::optional<QString> current, std::function<void(std::optional<QString>)> chosen) override
    {
        HostSettingsPages::pushThemePicker(context, services, std::move(inherited), std::move(chosen),
                                           std::move(current));
    }
    void pickStartup(QWidget *context, FormPages::Services services, std::shared_ptr<vault::Snippet> inherited,
                     std::optional<QString> current, std::optional<QString> vaultId,
                     std::function<void(std::optional<QString>)> chosen) override
    {
        HostSettingsPages::pushStartupPicker(context, services, std::move(inherited), std::move(chosen),
                                             std::move(current), std::move(vaultId));
    }
    void generatePassword(QWidget *context, std::function<void(std::optional<QString>)> picked) override
    {
        if (auto &generator = FormPages::instance().generatePassword) generator(context, std::move(picked));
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
    FormPages &pages = FormPages::instance();
    pages.pickGroup = &pickGroup;
    pages.pickKey = [](QWidget *context, FormPages::Services services, KeyPickerRequest request,
                       std::function<void(std::optional<QString>)> keyChosen,
                       std::function<void(QString)> loginChosen) {
        KeyChoice choice{request.inherited, request.keyMode, request.ownLogin,
                         request.vaultId,   request.keyId,   request.loginId};
        pickKey(context, services, choice, std::move(keyChosen), std::move(loginChosen));
    };
    pages.pickSystem = &pickSystem;
    pages.pickEnvironment = &pickEnvironment;
    pages.pickVault = &pickVault;
    pages.vaultLabel = [](FormPages::Services services, std::optional<QString> vaultId) {
        return vaultLabel(services, vaultId);
    };
    pages.findNearby = [](QWidget *context, FormPages::Services services, std::function<void(NearbyDevice)> chosen) {
        findNearby(context, services, [chosen](FoundDevice device) {
            if (chosen) chosen(NearbyDevice{device.name, device.host, device.port});
        });
    };
    pages.themeStrip = [](FormPages::Services services, std::optional<QString> themeName,
                          std::optional<QString> inherited, QString keyPrefix,
                          std::function<void(std::optional<QString>)> picked, std::function<void()> more) -> QWidget * {
        return new ThemeStrip(services, std::move(themeName), std::move(inherited), std::move(picked), std::move(more),
                              keyPrefix);
    };
    pages.chainPage = [](QWidget *context, FormPages::Services services, std::optional<QStringList> chain,
                         std::optional<QStringList> inherited, QString hostId, std::optional<QString> vaultId,
                         std::function<void(std::optional<QStringList>)> changed) {
        app::OpenVault &vault = services;
        auto check = ChainPage::checkFor(vault.data(), hostId, vault.language());
        pushOnNavigator(context,
                        new ChainPage(vault.data(), vault.language(), std::move(chain), std::move(inherited), hostId,
                                      std::move(vaultId), std::move(changed), std::move(check)));
    };
    pages.envPage = [](QWidget *context, FormPages::Services services, std::optional<vault::EnvVars> env,
                       vault::EnvVars inherited, std::function<void(std::optional<vault::EnvVars>)> changed) {
        pushOnNavigator(context,
                        new EnvPage(services.get<app::OpenVault>().language(), std::move(env), std::move(inherited),
                                    std::move(changed)));
    };
    pages.proxyPage = [](QWidget *context, FormPages::Services services, vault::SshSettings &settings,
                         std::optional<vault::ProxySetting> inherited, std::function<void()> changed) {
        pushOnNavigator(context,
                        new ProxyPage(services.get<app::OpenVault>().language(), settings, std::move(inherited),
                                      std::move(changed)));
    };
    pages.agentPage = [](QWidget *context, FormPages::Services services, vault::SshSettings &settings,
                         std::optional<bool> forwarding, std::optional<bool> allKeys, std::optional<bool> confirm,
                         std::function<void()> changed) {
        pushOnNavigator(context,
                        new AgentPage(services.get<app::OpenVault>().language(), settings,
                                      {forwarding, allKeys, confirm}, std::move(changed)));
    };

    GroupForm::pickers().provide<GroupPickers>();
    hosts::hostForms().provide<PhoneHostForms>();
}

} // namespace mobile::forms
