#pragma once

#include "app/AppEntry.h"
#include "app/sessions/Tabs.h"
#include "app/shell/seams/ShellSeams.h"

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace app {
class AppController;
}

namespace shell {

// A page of the vault sections that an area gives the shell (the hosts page, the history).
using SectionPage = std::function<QWidget *(ShellServices)>;
void addSectionPage(app::VaultSection section, SectionPage page);

// What an area adds to each shell of an open vault, before the shell is made: what it returns
// (if anything) lives as long as the shell. Parts are the composition of the open vault (the
// user's themes followed, connect prompts answered, the files channel served), so they take the
// controller. Desktop parts serve the desktop shell only (its host's files channel, its panes);
// the others serve every form, the phone's too.
using ShellPart = std::function<QObject *(app::HostContext host, app::AppController &controller)>;
void addDesktopShellPart(ShellPart part);
void addShellPart(ShellPart part);

// What an area adds to the shell of an open vault whatever its form (desktop or phone), once
// the shell is made: what it returns (if anything) lives as long as the shell.
using OpenVaultPart = std::function<QObject *(app::HostContext host, app::AppController &controller, QWidget *shell)>;
void addOpenVaultPart(OpenVaultPart part);

// The phone's shell, given by the phone's areas; the root shows it when the phone form factor
// is asked for.
using PhoneShellMaker = std::function<QWidget *(app::HostContext host, app::AppController &, QWidget *parent)>;
void setPhoneShell(PhoneShellMaker maker);

// The shell's part of the app: the frame's seams, the settings, the updater, the menu bar and
// the rail's commands, and the shell the root shows (the desktop one with the parts the areas
// gave, or the phone's when that form factor is asked for).
void joinShell(app::HostContext host);

} // namespace shell
