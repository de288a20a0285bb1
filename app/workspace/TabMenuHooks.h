#pragma once

#include "app/shell/ShellSeams.h"
#include "app/workspace/DesktopMenu.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app {
class OpenVault;
class SessionTabs;
class TerminalPane;
class TerminalTab;
} // namespace app
namespace vault {
class Host;
}
namespace shell {
enum class CommandId;
struct CommandState;
} // namespace shell

namespace workspace {

// What areas built beside the workspace lend the tab menu. Unset, their entries are absent.
struct TabMenuHooks {
    // The share status line, "Stop sharing" and "Copy link" of a shared focused pane; empty when
    // the pane is not shared.
    std::function<DeskEntries(QWidget *context, app::SessionTabs &, app::TerminalTab &)> shareLines;
    // Starts (true) or stops recording the pane's session.
    std::function<void(app::SessionTabs &, app::TerminalPane &, bool on)> recording;
    // "Connection details" of the focused pane of a tab with an SSH host.
    std::function<void(QWidget *context, app::OpenVault &, app::TerminalPane &)> connectionDetails;
    // "Always for this server" of hiding sensitive data: whether it is on for the pane's server
    // (none for a pane without one), and turning it on or off.
    std::function<std::optional<bool>(app::TerminalPane &)> hideAlways;
    std::function<void(app::TerminalPane &, bool on)> setHideAlways;
    // Workgroups: "Save workgroup" or "Save as workgroup" for the tab (empty when neither fits),
    // a server's pane added to the tab, and typing to all turned on (after the production
    // question) or off. Unset, the menu leaves saving out and adds and switches by itself.
    std::function<DeskEntries(QWidget *context, app::SessionTabs &, app::TerminalTab &)> workgroupLines;
    std::function<void(app::SessionTabs &, app::TerminalTab &, std::shared_ptr<vault::Host>)> addServer;
    std::function<void(QWidget *context, app::SessionTabs &, app::TerminalTab &)> toggleTypingAll;
};
TabMenuHooks &tabMenuHooks();

// A command of the table as a desktop menu item: the table's text, icon, chord, mark and enabled
// state in `state`; pressed, it runs on `tab` (when one is given and still open; else on the tab
// in front) over `where`.
DeskMenuItem commandMenuItem(shell::CommandId id, const shell::CommandState &state, shell::CommandServices services,
                             QWidget *where, const std::shared_ptr<app::TerminalTab> &tab, const QString &key);

// Puts the workspace's own tab commands in the command table (renaming a tab, closing it asking);
// once is enough, more calls do nothing.
void joinTabCommands();

} // namespace workspace
