#include "app/assistant/JoinAssistant.h"

#include "app/assistant/AskPanel.h"
#include "app/assistant/SuggestionList.h"
#include "app/assistant/service/AskHome.h"
#include "app/assistant/service/PaneSuggestions.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/shell/ShellSeams.h"
#include "app/workspace/TabView.h"
#include "data/DevicePrefs.h"
#include "terminal/view/TerminalView.h"

namespace agents {

namespace {

// The palette's question for the assistant.
class AskFromPalette final : public shell::PaletteAsk {
public:
    void ask(QWidget *context, const std::optional<QString> &question) override
    {
        showAsk(context, question.value_or(QString()));
    }
};

} // namespace

void joinAssistant()
{
    // Each vault the root opens gets its home at once, loaded ahead of the first question.
    auto earlier = shell::seams().shellBuilt;
    shell::seams().shellBuilt = [earlier](app::AppController &controller, QWidget *shell) {
        if (earlier) earlier(controller, shell);
        AskHome::of(controller.lifetime()).loadAhead(controller.language());
    };
    shell::paletteAsk().provide<AskFromPalette>();
    shell::addCommand(
        {.id = shell::CommandId::ask,
         .textKey = "ask",
         .icon = kit::QvGlyph::assistant,
         .chords = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J)},
         .places = shell::inMenu,
         .enabled = [](const shell::CommandState &s) { return s.tab && appdata::DevicePrefs::shared().commandAssist; },
         .run = [](shell::CommandScope &s) { showAsk(s.where); }});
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
