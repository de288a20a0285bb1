#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/shell/seams/ShellSeams.h"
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

// What areas built beside the workspace lend the tab menu; the pane's recording, hiding and
// connection details, which the phone's session menu shows too, are points of app/sessions/
// (PaneViews.h).

// The share status line, "Stop sharing" and "Copy link" of a shared focused pane; empty when the
// pane is not shared. Unfilled, the menu shows none (the sharing area's).
class TabMenuSharing {
public:
    virtual ~TabMenuSharing() = default;
    virtual DeskEntries shareLines(QWidget *context, app::SessionTabs &tabs, app::TerminalTab &tab) = 0;
};
kit::ExtensionPoint<TabMenuSharing> &tabMenuSharing();

// Workgroups: "Save workgroup" or "Save as workgroup" for the tab (empty when neither fits), a
// server's pane added to the tab, and typing to all turned on (after the production question) or
// off. Unfilled, the menu leaves saving out and adds and switches by itself (the workgroups area's).
class TabMenuWorkgroups {
public:
    virtual ~TabMenuWorkgroups() = default;
    virtual DeskEntries workgroupLines(QWidget *context, app::SessionTabs &tabs, app::TerminalTab &tab) = 0;
    virtual void addServer(app::SessionTabs &tabs, app::TerminalTab &tab, std::shared_ptr<vault::Host> host) = 0;
    virtual void toggleTypingAll(QWidget *context, app::SessionTabs &tabs, app::TerminalTab &tab) = 0;
};
kit::ExtensionPoint<TabMenuWorkgroups> &tabMenuWorkgroups();

// A command of the table as a desktop menu item: the table's text, icon, chord, mark and enabled
// state in `state`; pressed, it runs on `tab` (when one is given and still open; else on the tab
// in front) over `where`.
DeskMenuItem commandMenuItem(shell::CommandId id, const shell::CommandState &state, shell::CommandServices services,
                             QWidget *where, const std::shared_ptr<app::TerminalTab> &tab, const QString &key);

// Puts the workspace's own tab commands in the command table (renaming a tab, closing it asking);
// once is enough, more calls do nothing.
void joinTabCommands();

} // namespace workspace
