#pragma once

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

// The pickers and sub-pages the phone host form opens. They live in other areas; the composition
// root sets them. The context is a widget inside the form sheet's navigator: a hook pushes its
// page there. Every "on..." callback writes through the form's edit, which marks the form edited
// and rebuilds it, and does nothing once the form is gone. A hook that is not set makes its row
// show the "not available yet" page.
struct FormPages {
    using Context = QWidget *;
    // What the pages read of the open vault: its items and language, and the terminal themes.
    using Services = app::Uses<app::OpenVault, app::TerminalLook>;

    // The group picker: the groups of vaultId; chosen is a group id, none for "None".
    std::function<void(Context, Services, std::optional<QString> vaultId, std::optional<QString> groupId,
                       std::function<void(std::optional<QString> groupId)> chosen)>
        pickGroup;
    // The login key picker: a key (none for the first row) or a saved login.
    std::function<void(Context, Services, KeyPickerRequest request,
                       std::function<void(std::optional<QString> keyId)> keyChosen,
                       std::function<void(QString loginId)> loginChosen)>
        pickKey;
    // The system picker over the draft's choice and the stored host's detected system.
    std::function<void(Context, Services, std::optional<QString> osChoice, std::optional<vault::ServerOs> detected,
                       std::function<void(std::optional<QString> osChoice)> chosen)>
        pickSystem;
    // The environment picker; groupId is the draft's group (the inherited environment's start).
    std::function<void(Context, Services, std::optional<QString> groupId, std::optional<QString> environment,
                       std::function<void(std::optional<QString> environment)> chosen)>
        pickEnvironment;
    // The vault picker of a new host; chosen is the vault id, none for the personal vault.
    std::function<void(Context, Services, std::optional<QString> vaultId,
                       std::function<void(std::optional<QString> vaultId)> chosen)>
        pickVault;
    // The vault row's value: the vault's label, empty when it is not listed.
    std::function<QString(Services, std::optional<QString> vaultId)> vaultLabel;
    // The nearby search sheet; chosen is called only when a device was picked.
    std::function<void(Context, Services, std::function<void(NearbyDevice)> chosen)> findNearby;
    // The theme strip row (key prefix "host"); more opens the theme picker.
    std::function<QWidget *(Services, std::optional<QString> themeName, std::optional<QString> inherited,
                            QString keyPrefix, std::function<void(std::optional<QString> themeName)> picked,
                            std::function<void()> more)>
        themeStrip;
    // The jump servers page: the new list (none to follow the groups).
    std::function<void(Context, Services, std::optional<QStringList> chain, std::optional<QStringList> inherited,
                       QString hostId, std::optional<QString> vaultId,
                       std::function<void(std::optional<QStringList> chain)> changed)>
        chainPage;
    // The environment variables page: the new map (none to follow the groups).
    std::function<void(Context, Services, std::optional<vault::EnvVars> env, vault::EnvVars inherited,
                       std::function<void(std::optional<vault::EnvVars> env)> changed)>
        envPage;
    // The proxy page edits settings.proxy in place; changed is called after each change. The
    // settings outlive the page (they are the form's draft, and the page lives in its sheet).
    std::function<void(Context, Services, vault::SshSettings &settings, std::optional<vault::ProxySetting> inherited,
                       std::function<void()> changed)>
        proxyPage;
    // The agent forwarding page edits the agent fields of settings in place, like the proxy page;
    // the inherited values are the groups' agentForwarding, agentAllKeys and agentConfirm.
    std::function<void(Context, Services, vault::SshSettings &settings, std::optional<bool> inheritedForwarding,
                       std::optional<bool> inheritedAllKeys, std::optional<bool> inheritedConfirm,
                       std::function<void()> changed)>
        agentPage;

    // The password generator of the password row: the chosen password, none when dismissed.
    std::function<void(Context, std::function<void(std::optional<QString>)>)> generatePassword;
    // After Done: offers to keep a sign-in that repeats on other hosts as a saved login.
    std::function<QCoro::Task<void>(Context, Services, std::shared_ptr<vault::Host> host)> offerSavedLogin;

    static FormPages &instance();
};

} // namespace mobile::forms
