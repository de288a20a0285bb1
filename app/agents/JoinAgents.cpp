#include "app/agents/JoinAgents.h"

#include "app/agents/screens/AgentsPage.h"
#include "app/agents/service/AgentsHub.h"
#include "app/agents/service/Dictation.h"
#include "app/agents/views/AgentMarks.h"
#include "app/channels/MethodChannel.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/AppShell.h"
#include "app/workspace/TabBar.h"

#include <QMainWindow>
#include <QPointer>

namespace agents {

namespace {

// The tab strips' agents entry and the mark of a tab's running agent.
class AgentsInTabBar final : public workspace::TabBarAgents {
public:
    QWidget *entry(app::Uses<app::SessionTabs, app::Openers> services) override
    {
        AgentsHub *hub = AgentsHub::of(services.get<app::SessionTabs>());
        if (!hub) return nullptr;
        return new AgentsTab(*hub, services.get<app::SessionTabs>(), services.get<app::Openers>());
    }
    QWidget *mark(app::SessionTabs &tabs, std::weak_ptr<app::TerminalTab> tab, std::function<bool()> selected,
                  QWidget *parent) override
    {
        return tabAgentMark(tabs, std::move(tab), std::move(selected), parent);
    }
};

} // namespace

void joinAgents(app::HostContext host)
{
    Dictation::messenger() = host.messenger;
    QPointer<QMainWindow> main(host.window);
    AgentsHub::defaultFront() = [messenger = host.messenger, main] {
        if (main) {
            main->raise();
            main->activateWindow();
        }
        if (!messenger) return;
        [](channels::MethodChannel channel) -> QCoro::Task<void> {
            try {
                const QString method = QStringLiteral("front");
                co_await channel.invokeMethod(method);
            } catch (...) {
                // Bringing the window forward is a courtesy; a refusal changes nothing else.
            }
        }(channels::MethodChannel(messenger, QStringLiteral("quorvane/window")));
    };
    shell::agentsPage().provide(shell::deckPage([](shell::ShellServices services) -> QWidget * {
        return new AgentsPage(AgentsHub::of(HubServices(services)));
    }));
    workspace::tabBarAgents().provide<AgentsInTabBar>();
}

} // namespace agents
