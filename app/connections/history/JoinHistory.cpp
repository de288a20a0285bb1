#include "app/connections/history/JoinHistory.h"

#include "app/connections/history/ConnectionDetails.h"
#include "app/connections/history/FocusedPane.h"
#include "app/connections/history/HistoryPage.h"
#include "app/connections/history/HistoryPicker.h"
#include "app/connections/history/RecentConnectionsPage.h"
#include "app/connections/history/SideHistoryPage.h"
#include "app/connections/service/HistoryActions.h"
#include "app/sessions/AppController.h"
#include "app/sessions/PaneViews.h"
#include "app/shell/Commands.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/TerminalSidePanel.h"

namespace connhistory {

namespace {

// The session menus' "Connection details" of a pane.
class DetailsOfPane final : public app::PaneConnectionDetails {
public:
    void show(QWidget *context, app::OpenVault &vault, app::TerminalPane &pane) override
    {
        showConnectionDetails(context, vault, pane);
    }
    void showOnPhone(QWidget *context, app::OpenVault &vault, app::TerminalPane &pane) override
    {
        showPhoneConnectionDetails(context, vault, pane);
    }
};

// The side panel's history of the focused pane.
class SideHistory final : public workspace::SidePanelPage {
public:
    QWidget *make(workspace::SidePanelServices services, app::TerminalTab &, app::TerminalPane &pane) override
    {
        return new SideHistoryPage(services, pane.shared_from_this());
    }
};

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
    app::paneConnectionDetails().provide<DetailsOfPane>();
    // The picker over a tab's focused pane.
    shell::historyPicker().provide<PaneHistoryPicker>();
    workspace::historySidePage().provide<SideHistory>();
    // Both shells: the phone's history page offers its pane actions for the last focused pane too.
    shell::addShellPart([](app::HostContext, AppController &controller) -> QObject * {
        followFocusedPanes(controller);
        return nullptr;
    });
}

} // namespace connhistory
