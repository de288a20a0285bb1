#include "app/stats/JoinStats.h"

#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/ServerStatsPanel.h"
#include "app/workspace/TerminalSidePanel.h"

namespace stats {

void joinStats()
{
    // The host of the focused pane; the side panel makes the page again for another host.
    workspace::sidePageHooks().serverStats = [](workspace::SidePanelServices services, app::TerminalTab &,
                                                app::TerminalPane &pane) -> QWidget * {
        if (!pane.host()) return nullptr;
        auto &connections = services.get<app::ToolConnections>();
        return new ServerStatsPanel(ServerStatsModel::of(connections, pane.host()), connections.language(), false);
    };
}

} // namespace stats
