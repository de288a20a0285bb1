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
#include "app/shell/seams/ShellSeams.h"
#include "app/workspace/TabView.h"
#include "data/DevicePrefs.h"
#include "terminal/view/TerminalView.h"

namespace assistant {

namespace {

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
    static const bool loadsAhead = [] {
        shell::addShellBuilt([](app::AppController &controller, QWidget *) {
            AskHome::of(controller.lifetime()).loadAhead(controller.language());
        });
        return true;
    }();
    (void)loadsAhead;
    shell::paletteAsk().provide<AskFromPalette>();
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

} // namespace assistant
