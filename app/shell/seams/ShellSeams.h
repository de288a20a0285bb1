#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include "core_api/wire/records/EnrolRecords.h"
#include "data/account/AccountSwitch.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>

class QWidget;

namespace app {
class AppController;
class KeptSessions;
class LockState;
class OpenVault;
class Openers;
class ServerWatch;
class SessionTabs;
class TabLayouts;
class TerminalLook;
class TerminalTab;
class ToolConnections;
} // namespace app

namespace enrolment {
struct FirstOpenApi;
}

namespace shell {

// What the settings of an open vault work with: its model and language, its servers' audits, the
// terminal look and the lock.
using SettingsVault = app::Uses<app::OpenVault, app::ServerWatch, app::TerminalLook, app::LockState>;
// What the commands of the table work with, and hand on to the palette and the settings.
using CommandServices = app::Uses<app::OpenVault, app::SessionTabs, app::TabLayouts, app::Openers, app::TerminalLook,
                                  app::ServerWatch, app::LockState>;
// What the shell of an open vault and the views the areas give it work with (its pages, tab bar,
// deck and tab views, a detached window's strip): the vault's services but its ending, which is
// the root's.
using ShellServices = app::Uses<app::OpenVault, app::SessionTabs, app::TabLayouts, app::Openers, app::TerminalLook,
                                app::ServerWatch, app::LockState, app::ToolConnections, app::KeptSessions>;

// The page the settings window opens at.
enum class SettingsTab { general, keyboard, account, linkDevice, team, about };

// The settings window, which the frame, the palette, the menu bar and the areas' pages open at a
// page. The settings library fills it as the shell is joined.
class SettingsOpener {
public:
    virtual ~SettingsOpener() = default;
    virtual void show(QWidget *context, SettingsVault vault, SettingsTab tab) = 0;
    // The native updater's check by hand, told in the window in front.
    virtual void checkForUpdates() = 0;
};
kit::ExtensionPoint<SettingsOpener> &settingsOpener();
// Opens the settings at `tab` where the settings library is joined; without it, nothing opens.
void openSettings(QWidget *context, SettingsVault vault, SettingsTab tab);

// The command palette over the window of the context.
class PaletteOpener {
public:
    virtual ~PaletteOpener() = default;
    virtual void show(QWidget *context, CommandServices services) = 0;
};
kit::ExtensionPoint<PaletteOpener> &paletteOpener();

// The sheets of the account's enrolment that both shells show over themselves: the approval of a
// new device's request and the page of an account started over on another device. Each calls
// `done` once it has closed, with the toast to show (empty for none).
class EnrolmentSheets {
public:
    virtual ~EnrolmentSheets() = default;
    virtual void approveRequest(QWidget *context, app::OpenVault &vault, wire::EnrolRequestItem request,
                                std::function<void(const QString &toast)> done) = 0;
    virtual void showStartedOver(QWidget *context, app::OpenVault &vault,
                                 std::function<void(const QString &toast)> done) = 0;
};
kit::ExtensionPoint<EnrolmentSheets> &enrolmentSheets();

// What the root does for the vault it shows, for the areas' flows: each refuses, or does nothing,
// while no vault is open.
class VaultRoot {
public:
    virtual ~VaultRoot() = default;
    // Leaves the open vault, removing it from this device, and shows the first-open screen, from
    // which the person signs in to the account's new vault.
    virtual QCoro::Task<void> signInAgain() = 0;
    // Signs this device out of the account, leaves the vault and keeps it set aside on this
    // device, and shows the lock or sign-in screen; false when the server did not hear the
    // sign-out (the core sends it at its next connection).
    virtual QCoro::Task<bool> signOut() = 0;
    // The vault switch of the in-app account flow: leaves the open vault, sets it aside keeping
    // its Secret Key, runs `write` when the account's vault is to be written, records the copy for
    // merging or deleting by the choice, opens the new vault and shows the app for it. On failure
    // the copy is put back with its Secret Key, the lock screen shows, and the error reaches the
    // caller.
    virtual QCoro::Task<void> switchVault(account::MergeChoice choice, std::function<QCoro::Task<void>()> write) = 0;
    // Whether a vault is open now.
    virtual bool vaultOpen() const = 0;
    // The first-open wizard's operations on this device's vault location, for the in-app flow;
    // asked only while a vault is open.
    virtual enrolment::FirstOpenApi firstOpenApi() = 0;
    // The main window, which the in-app flow and the account-needed page cover; none while no
    // vault is open.
    virtual QWidget *mainWindow() = 0;
};
kit::ExtensionPoint<VaultRoot> &vaultRoot();
// The main window of the open vault, else null.
QWidget *openMainWindow();

// A question asked before the app quits with a vault open; false stops quitting. Those about live
// sessions come first, and only where quitting waits for an answer (not a phone's switcher).
enum class QuitQuestion { liveSessions, unsaved };
using QuitAsker = std::function<QCoro::Task<bool>(QWidget *context, app::SessionTabs &)>;
void addQuitAsker(QuitQuestion kind, QuitAsker asker);
enum class QuitAnswer { agreed, refused, vaultLeft };
// Asks the questions in turn, stopping at the first no; `vaultLeft` once the tabs went while one
// waited.
QCoro::Task<QuitAnswer> askBeforeQuitting(QWidget *context, app::SessionTabs &tabs, bool aboutLiveSessions);

// The menu's Quit got yes to every question: the main window's close that follows asks them no
// more. Taking the agreement forgets it.
void agreeToQuit();
bool takeQuitAgreed();

// Told of each open vault's shell once it is made, and of its controller (the quick survey lays
// its card over the shell, the assistant its parts), in the order added.
using ShellBuilt = std::function<void(app::AppController &, QWidget *shell)>;
void addShellBuilt(ShellBuilt told);
void tellShellBuilt(app::AppController &controller, QWidget *shell);

// Told each time the app shows an open vault (the account-needed page and the Secret Key notice
// check then), in the order added.
using VaultShown = std::function<void(app::OpenVault &)>;
void addVaultShown(VaultShown told);
void tellVaultShown(app::OpenVault &vault);

// How many the areas added of each (the joining test's check that the joins added theirs).
struct ShellListenerCounts {
    std::size_t quitAskers = 0, shellBuilt = 0, vaultShown = 0;
};
ShellListenerCounts shellListenerCounts();

} // namespace shell
