#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"
#include "data/vault/EnvVars.h"
#include "data/vault/ProxySetting.h"
#include "data/vault/ServerOs.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app {
class OpenVault;
class TerminalLook;
} // namespace app
namespace vault {
class Host;
class Identity;
class SshSettings;
} // namespace vault

namespace mobile::forms {

// A device found by the nearby search: the address fills the form's address.
struct NearbyDevice {
    QString name;
    QString host;
    int port = 22;
};

// What the host form's key row hands the login key picker.
struct KeyPickerRequest {
    std::shared_ptr<vault::Identity> inherited; // the login the host would inherit, or none
    bool keyMode = true;                        // false for Telnet: saved logins only
    bool ownLogin = false;                      // the host has a login of its own
    std::optional<QString> vaultId;             // none: the personal vault
    std::optional<QString> keyId;
    std::optional<QString> loginId;
};

// The pickers and sub-pages the phone host form opens, of the form pages' join. The context is a
// widget inside the form sheet's navigator: a page is pushed there. Every "on..." callback writes
// through the form's edit, which marks the form edited and rebuilds it, and does nothing once the
// form is gone. While no join fills the point the rows that open these pages lead nowhere.
class FormPages {
public:
    using Context = QWidget *;
    // What the pages read of the open vault: its items and language, and the terminal themes.
    using Services = app::Uses<app::OpenVault, app::TerminalLook>;

    virtual ~FormPages() = default;
    // The group picker: the groups of vaultId; chosen is a group id, none for "None".
    virtual void pickGroup(Context context, Services services, std::optional<QString> vaultId,
                           std::optional<QString> groupId,
                           std::function<void(std::optional<QString> groupId)> chosen) = 0;
    // The login key picker: a key (none for the first row) or a saved login.
    virtual void pickKey(Context context, Services services, KeyPickerRequest request,
                         std::function<void(std::optional<QString> keyId)> keyChosen,
                         std::function<void(QString loginId)> loginChosen) = 0;
    // The system picker over the draft's choice and the stored host's detected system.
    virtual void pickSystem(Context context, Services services, std::optional<QString> osChoice,
                            std::optional<vault::ServerOs> detected,
                            std::function<void(std::optional<QString> osChoice)> chosen) = 0;
    // The environment picker; groupId is the draft's group (the inherited environment's start).
    virtual void pickEnvironment(Context context, Services services, std::optional<QString> groupId,
                                 std::optional<QString> environment,
                                 std::function<void(std::optional<QString> environment)> chosen) = 0;
    // The vault picker of a new host; chosen is the vault id, none for the personal vault.
    virtual void pickVault(Context context, Services services, std::optional<QString> vaultId,
                           std::function<void(std::optional<QString> vaultId)> chosen) = 0;
    // The vault row's value: the vault's label, empty when it is not listed.
    virtual QString vaultLabel(Services services, std::optional<QString> vaultId) = 0;
    // The nearby search sheet; chosen is called only when a device was picked.
    virtual void findNearby(Context context, Services services, std::function<void(NearbyDevice)> chosen) = 0;
    // The theme strip row (key prefix "host"); more opens the theme picker.
    virtual QWidget *themeStrip(Services services, std::optional<QString> themeName, std::optional<QString> inherited,
                                QString keyPrefix, std::function<void(std::optional<QString> themeName)> picked,
                                std::function<void()> more) = 0;
    // The jump servers page: the new list (none to follow the groups).
    virtual void chainPage(Context context, Services services, std::optional<QStringList> chain,
                           std::optional<QStringList> inherited, QString hostId, std::optional<QString> vaultId,
                           std::function<void(std::optional<QStringList> chain)> changed) = 0;
    // The environment variables page: the new map (none to follow the groups).
    virtual void envPage(Context context, Services services, std::optional<vault::EnvVars> env,
                         vault::EnvVars inherited, std::function<void(std::optional<vault::EnvVars> env)> changed) = 0;
    // The proxy page edits settings.proxy in place; changed is called after each change. The
    // settings outlive the page (they are the form's draft, and the page lives in its sheet).
    virtual void proxyPage(Context context, Services services, vault::SshSettings &settings,
                           std::optional<vault::ProxySetting> inherited, std::function<void()> changed) = 0;
    // The agent forwarding page edits the agent fields of settings in place, like the proxy page;
    // the inherited values are the groups' agentForwarding, agentAllKeys and agentConfirm.
    virtual void agentPage(Context context, Services services, vault::SshSettings &settings,
                           std::optional<bool> inheritedForwarding, std::optional<bool> inheritedAllKeys,
                           std::optional<bool> inheritedConfirm, std::function<void()> changed) = 0;
};
kit::ExtensionPoint<FormPages> &formPages();

// The password generator of the forms' password rows, of the lock area's join: the chosen
// password, none when dismissed. While none is there the rows offer no generator.
class PasswordPicker {
public:
    virtual ~PasswordPicker() = default;
    virtual void pick(QWidget *context, std::function<void(std::optional<QString>)> picked) = 0;
};
kit::ExtensionPoint<PasswordPicker> &passwordPicker();

// After Done: offers to keep a sign-in that repeats on other hosts as a saved login. While none
// is there Done closes the form at once.
class SavedLoginOffer {
public:
    virtual ~SavedLoginOffer() = default;
    virtual QCoro::Task<void> offer(QWidget *context, FormPages::Services services,
                                    std::shared_ptr<vault::Host> host) = 0;
};
kit::ExtensionPoint<SavedLoginOffer> &savedLoginOffer();

} // namespace mobile::forms
