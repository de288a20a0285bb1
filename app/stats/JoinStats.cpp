#include "app/stats/JoinStats.h"

#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/ServerStatsPanel.h"
#include "app/workspace/TerminalSidePanel.h"

namespace stats {

namespace {

// The statistics of the focused pane's host; the side panel makes the page again for another host.
class StatsPage final : public workspace::SidePanelPage {
public:
    QWidget *make(workspace::SidePanelServices services, app::TerminalTab &, app::TerminalPane &pane) override
    {
        if (!pane.host()) return nullptr;
        auto &connections = services.get<app::ToolConnections>();
        return new ServerStatsPanel(ServerStatsModel::of(connections, pane.host()), connections.language(), false);
    }
};

} // namespace

void joinStats() { workspace::serverStatsSidePage().provide<StatsPage>(); }

} // namespace stats
