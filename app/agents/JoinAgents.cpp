#include "app/agents/JoinAgents.h"

#include "app/agents/AskPanel.h"
#include "app/agents/PaneSuggestions.h"
#include "app/agents/SuggestionList.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/workspace/TabView.h"
#include "terminal/view/TerminalView.h"

namespace agents {

void joinAgents()
{
    shell::paletteHooks().askAssistant = [](QWidget *context, const std::optional<QString> &question) {
        showAsk(context, question.value_or(QString()));
    };
    shell::commandHooks().ask = [](QWidget *context, app::TerminalTab *) { showAsk(context); };
    workspace::tabViewHooks().ask = [](QWidget *context, workspace::TabViewServices) { showAsk(context); };
    giveSessionsSuggestions();
    workspace::tabViewHooks().suggestions = [](workspace::TabViewServices services, app::TerminalTab &,
                                               app::TerminalPane &pane, terminal::TerminalView &view) -> QWidget * {
        terminal::completion::CompletionModel *model = completionOf(pane.session());
        if (!model) return nullptr;
        return new SuggestionList(view, *model, services.get<app::SessionTabs>().language(), view.parentWidget());
    };
}

} // namespace agents
