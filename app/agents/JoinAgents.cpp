#include "app/agents/JoinAgents.h"

#include "app/agents/AgentsHub.h"
#include "app/agents/AskHome.h"
#include "app/agents/AskPanel.h"
#include "app/agents/Dictation.h"
#include "app/agents/PaneSuggestions.h"
#include "app/agents/SuggestionList.h"
#include "app/agents/screens/AgentMarks.h"
#include "app/agents/screens/AgentsPage.h"
#include "app/channels/MethodChannel.h"
#include "app/kit/T.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabView.h"
#include "data/DevicePrefs.h"
#include "terminal/view/TerminalView.h"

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

void joinAgentScreens(app::HostContext host)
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
    shell::frameViews().agentsPage = [](shell::ShellServices services) -> QWidget * {
        return new AgentsPage(AgentsHub::of(HubServices(services)));
    };
    workspace::tabBarAgents().provide<AgentsInTabBar>();
}

// The command assistant in a pane: the terminal menu's question and the suggestion popup.
class Assistant final : public workspace::PaneAssistant {
public:
    void ask(QWidget *context, workspace::TabViewServices) override { showAsk(context); }
    QWidget *suggestions(workspace::TabViewServices services, app::TerminalTab &, app::TerminalPane &pane,
                         terminal::TerminalView &view) override
    {
        terminal::completion::CompletionModel *model = completionOf(pane.session());
        if (!model) return nullptr;
        return new SuggestionList(view, *model, services.get<app::SessionTabs>().language(), view.parentWidget());
    }
};

} // namespace

void joinAgents(app::HostContext host)
{
    joinAgentScreens(host);
    AskHome::joinVaults();
    shell::paletteHooks().askAssistant = [](QWidget *context, const std::optional<QString> &question) {
        showAsk(context, question.value_or(QString()));
    };
    shell::addCommand(
        {.id = shell::CommandId::ask,
         .textKey = "ask",
         .icon = kit::QvGlyph::assistant,
         .chords = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J)},
         .places = shell::inMenu,
         .enabled = [](const shell::CommandState &s) { return s.tab && appdata::DevicePrefs::shared().commandAssist; },
         .run = [](shell::CommandScope &s) { showAsk(s.where); }});
    giveSessionsSuggestions();
    workspace::paneAssistant().provide<Assistant>();
}

} // namespace agents
