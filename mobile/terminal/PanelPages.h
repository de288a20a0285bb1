#pragma once

// The phone looks of the terminal panel's server pages: the files of the focused pane's host
// from the shell's folder, its containers and its live statistics. The panel keeps, per tab, the
// browse session of its files page, so the folder last browsed there is where the tab's next
// files page starts.

#include "app/sessions/Uses.h"

#include <functional>
#include <memory>

class QWidget;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TabLayouts;
class TerminalLook;
class TerminalTab;
class ToolConnections;
} // namespace app
namespace vault {
class Host;
}
namespace mobile::files {
class BrowseSession;
}

namespace mobile::term {

using PanelPageServices =
    app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::TerminalLook, app::ToolConnections, app::TabLayouts>;

// The files page of the tab's focused pane; `closePanel` is its "Terminal" choice.
QWidget *panelFilesPage(PanelPageServices services, app::TerminalTab &tab, std::function<void()> closePanel);
// The host's containers without its name in the summary line (the panel's header names it);
// `closePanel` runs before a container's shell shows its terminal.
QWidget *panelContainersPage(PanelPageServices services, std::shared_ptr<vault::Host> host,
                             std::function<void()> closePanel);
// The host's live statistics in the phone look.
QWidget *panelServerPage(PanelPageServices services, std::shared_ptr<vault::Host> host);

// The browse session the panel's files page shows for the tab, if one does.
std::shared_ptr<files::BrowseSession> panelBrowsing(const app::TerminalTab *tab);
// Takes the tab's browse session from the panel and keeps its folder on the tab (the folder kept
// before stays when the session knows none). With `only`, does so only while that session is the
// tab's; a tab that is no longer open keeps nothing.
void keepPanelFolder(app::SessionTabs &tabs, app::TerminalTab *tab, const files::BrowseSession *only = nullptr);

} // namespace mobile::term
