#include "mobile/forms/PagesJoin.h"

#include "app/sessions/AppController.h"
#include "data/vault/AppData.h"
#include "mobile/forms/AgentPage.h"
#include "mobile/forms/ChainPage.h"
#include "mobile/forms/EnvPage.h"
#include "mobile/forms/FormPages.h"
#include "mobile/forms/FormPickers.h"
#include "mobile/forms/GroupForm.h"
#include "mobile/forms/HostSettingsPages.h"
#include "mobile/forms/ProxyPage.h"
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
} // namespace

void joinFormPages()
{
    FormPages &pages = FormPages::instance();
    pages.pickGroup = &pickGroup;
    pages.pickKey = [](QWidget *context, app::AppController &app, KeyPickerRequest request,
                       std::function<void(std::optional<QString>)> keyChosen,
                       std::function<void(QString)> loginChosen) {
        KeyChoice choice{request.inherited, request.keyMode, request.ownLogin,
                         request.vaultId,   request.keyId,   request.loginId};
        pickKey(context, app, choice, std::move(keyChosen), std::move(loginChosen));
    };
    pages.pickSystem = &pickSystem;
    pages.pickEnvironment = &pickEnvironment;
    pages.pickVault = &pickVault;
    pages.vaultLabel = [](app::AppController &app, std::optional<QString> vaultId) { return vaultLabel(app, vaultId); };
    pages.findNearby = [](QWidget *context, app::AppController &app, std::function<void(NearbyDevice)> chosen) {
        findNearby(context, app, [chosen](FoundDevice device) {
            if (chosen) chosen(NearbyDevice{device.name, device.host, device.port});
        });
    };
    pages.themeStrip = [](app::AppController &app, std::optional<QString> themeName, std::optional<QString> inherited,
                          QString keyPrefix, std::function<void(std::optional<QString>)> picked,
                          std::function<void()> more) -> QWidget * {
        return new ThemeStrip(app, std::move(themeName), std::move(inherited), std::move(picked), std::move(more),
                              keyPrefix);
    };
    pages.chainPage = [](QWidget *context, app::AppController &app, std::optional<QStringList> chain,
                         std::optional<QStringList> inherited, QString hostId, std::optional<QString> vaultId,
                         std::function<void(std::optional<QStringList>)> changed) {
        auto check = ChainPage::checkFor(app.data(), hostId, app.language());
        pushOnNavigator(context,
                        new ChainPage(app.data(), app.language(), std::move(chain), std::move(inherited), hostId,
                                      std::move(vaultId), std::move(changed), std::move(check)));
    };
    pages.envPage = [](QWidget *context, app::AppController &app, std::optional<vault::EnvVars> env,
                       vault::EnvVars inherited, std::function<void(std::optional<vault::EnvVars>)> changed) {
        pushOnNavigator(context, new EnvPage(app.language(), std::move(env), std::move(inherited), std::move(changed)));
    };
    pages.proxyPage = [](QWidget *context, app::AppController &app, vault::SshSettings &settings,
                         std::optional<vault::ProxySetting> inherited, std::function<void()> changed) {
        pushOnNavigator(context, new ProxyPage(app.language(), settings, std::move(inherited), std::move(changed)));
    };
    pages.agentPage = [](QWidget *context, app::AppController &app, vault::SshSettings &settings,
                         std::optional<bool> forwarding, std::optional<bool> allKeys, std::optional<bool> confirm,
                         std::function<void()> changed) {
        pushOnNavigator(context,
                        new AgentPage(app.language(), settings, {forwarding, allKeys, confirm}, std::move(changed)));
    };

    GroupForm::Hooks &group = GroupForm::hooks();
    group.pickTheme = [](QWidget *context, app::AppController &app, std::optional<QString> inherited,
                         std::optional<QString> current, std::function<void(std::optional<QString>)> chosen) {
        HostSettingsPages::pushThemePicker(context, app, std::move(inherited), std::move(chosen), std::move(current));
    };
    group.pickStartup = [](QWidget *context, app::AppController &app, std::shared_ptr<vault::Snippet> inherited,
                           std::optional<QString> current, std::optional<QString> vaultId,
                           std::function<void(std::optional<QString>)> chosen) {
        HostSettingsPages::pushStartupPicker(context, app, std::move(inherited), std::move(chosen), std::move(current),
                                             std::move(vaultId));
    };
    group.generatePassword = [](QWidget *context, std::function<void(std::optional<QString>)> picked) {
        if (auto &generator = FormPages::instance().generatePassword) generator(context, std::move(picked));
    };

    hosts::ServersHooks::instance().showGroupForm =
        [](QWidget *context, app::AppController &app, std::shared_ptr<vault::HostGroup> group,
           std::optional<QString> vaultId) { GroupForm::show(context, app, std::move(group), std::move(vaultId)); };
}

} // namespace mobile::forms
