#include "app/agents/JoinAgents.h"

#include "app/agents/AskPanel.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/workspace/TabView.h"

namespace agents {

void joinAgents()
{
    shell::paletteHooks().askAssistant = [](QWidget *context, const std::optional<QString> &question) {
        showAsk(context, question.value_or(QString()));
    };
    shell::commandHooks().ask = [](QWidget *context, app::TerminalTab *) { showAsk(context); };
    workspace::tabViewHooks().ask = [](QWidget *context, workspace::TabViewServices) { showAsk(context); };
}

} // namespace agents
