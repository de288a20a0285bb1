#pragma once

#include "app/sessions/Uses.h"

#include "core_api/wire/records/EnrolRecords.h"
#include "data/account/AccountSwitch.h"

#include <QString>

#include <qcoro/qcorotask.h>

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

// How the areas of the shell reach each other without linking each other: the frame, the
// palette and the menu bar open settings and the palette through these; the root sets each one
// once, when it builds the shell. Unset, an opener does nothing.
struct ShellSeams {
    std::function<void(QWidget *context, SettingsVault, SettingsTab)> showSettings;
    std::function<void(QWidget *context, CommandServices)> showPalette;
    // The native updater's check by hand; answers whether the host started one.
    std::function<void()> checkForUpdates;
    // Locks the app now (the app lock of the open vault).
    std::function<void()> lockApp;
    // Closes a tab asking what closing a tab asks (guests watching, a workgroup not saved);
    // unset, the tab closes at once.
    std::function<void(QWidget *context, app::SessionTabs &, app::TerminalTab *)> closeTab;
    // Asked before the app quits with a vault open (workgroups with unsaved changes); false stops
    // quitting. Unset, quitting asks nothing of it.
    std::function<QCoro::Task<bool>(app::SessionTabs &)> mayQuit;
    // Asked first, over the context, before the app quits with live sessions that quitting ends;
    // false stops quitting. Unset, quitting asks nothing of it.
    std::function<QCoro::Task<bool>(QWidget *context, app::SessionTabs &)> mayEndSessions;
    // The menu's Quit got yes to both questions: the main window's close that follows asks them
    // no more.
    bool quitAgreed = false;
    // Told of each open vault's shell once it is made, and of its controller (the quick survey
    // lays its card over the shell).
    std::function<void(app::AppController &, QWidget *shell)> shellBuilt;
    // Shows the approval sheet of a new device's request over the context and calls done once it
    // has closed, with the toast to show (empty for none). Unset, requests wait on the server for
    // the "Link a device" page.
    std::function<void(QWidget *context, app::OpenVault &, wire::EnrolRequestItem,
                       std::function<void(const QString &toast)> done)>
        approveEnrolRequest;
    // Shows the page of an account started over on another device over the context and calls
    // done once it has closed, with the toast to show (empty for none).
    std::function<void(QWidget *context, app::OpenVault &, std::function<void(const QString &toast)> done)>
        showStartedOver;
    // Leaves the open vault, removing it from this device, and shows the first-open screen, from
    // which the person signs in to the account's new vault. Set by the root while a vault is open.
    std::function<QCoro::Task<void>()> signInAgain;
    // Signs this device out of the account, leaves the vault and keeps it set aside on this
    // device, and shows the lock or sign-in screen; false when the server did not hear the
    // sign-out (the core sends it at its next connection). Set by the root while a vault is open.
    std::function<QCoro::Task<bool>()> signOut;
    // The vault switch of the in-app account flow: leaves the open vault, sets it aside keeping its
    // Secret Key, runs `write` when the account's vault is to be written, records the copy for
    // merging or deleting by the choice, opens the new vault and shows the app for it. On failure
    // the copy is put back with its Secret Key, the lock screen shows, and the error reaches the
    // caller. Set by the root while a vault is open.
    std::function<QCoro::Task<void>(account::MergeChoice, std::function<QCoro::Task<void>()> write)> switchVault;
    // The first-open wizard's operations on this device's vault location, for the in-app flow.
    std::function<enrolment::FirstOpenApi()> firstOpenApi;
    // The main window, which the in-app flow and the account-needed page cover.
    std::function<QWidget *()> mainWindow;
    // Told each time the app shows an open vault (the account-needed page checks then).
    std::function<void(app::OpenVault &)> vaultShown;
};

inline ShellSeams &seams()
{
    static ShellSeams seams;
    return seams;
}

} // namespace shell
