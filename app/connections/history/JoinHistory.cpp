#include "app/connections/history/JoinHistory.h"

#include "app/connections/history/ConnectionDetails.h"
#include "app/connections/history/HistoryActions.h"
#include "app/connections/history/HistoryPage.h"
#include "app/connections/history/HistoryPicker.h"
#include "app/connections/history/RecentConnectionsPage.h"
#include "app/connections/history/SideHistoryPage.h"
#include "app/sessions/AppController.h"
#include "app/shell/Commands.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TerminalSidePanel.h"

namespace connhistory {

namespace {

// The picker over a tab's focused pane.
class PaneHistoryPicker final : public shell::HistoryPicker {
public:
    void pick(QWidget *context, app::TerminalTab *tab) override
    {
        shell::WindowManager *windows = shell::WindowManager::current();
        if (windows && tab && !tab->panes.empty())
            showHistoryPicker(context, windows->services(), tab->pane().shared_from_this());
    }
};

} // namespace

void joinHistory()
{
    using app::AppController;
    shell::addSectionPage(app::VaultSection::logs,
                          [](shell::ShellServices services) -> QWidget * { return new HistoryPage(services); });
    shell::addSectionPage(app::VaultSection::recent, [](shell::ShellServices services) -> QWidget * {
        return new RecentConnectionsPage(services);
    });
    workspace::tabMenuHooks().connectionDetails = [](QWidget *context, app::OpenVault &controller,
                                                     app::TerminalPane &pane) {
        showConnectionDetails(context, controller, pane);
    };
    // The picker over a tab's focused pane.
    shell::historyPicker().provide<PaneHistoryPicker>();
    workspace::sidePageHooks().history = [](workspace::SidePanelServices services, app::TerminalTab &,
                                            app::TerminalPane &pane) -> QWidget * {
        return new SideHistoryPage(services, pane.shared_from_this());
    };
    shell::addDesktopShellPart([](app::HostContext, AppController &controller) -> QObject * {
        followFocusedPanes(controller);
        return nullptr;
    });
}

} // namespace connhistory
