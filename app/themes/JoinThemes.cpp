#include "app/themes/JoinThemes.h"

#include "app/sessions/AppController.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/AppShell.h"
#include "app/shell/JoinShell.h"
#include "app/themes/service/MyThemes.h"
#include "terminal/TerminalTheme.h"

namespace themes {

namespace {

// A stored theme that is one of the user's own, applied once the vault's themes hold it.
class WantedMyTheme final : public shell::WantedTheme {
public:
    void want(shell::ShellServices services, const QString &name) override
    {
        if (auto *mine = app::findVaultPart<MyThemes>(services.get<app::OpenVault>())) mine->setWanted(name);
    }
};

} // namespace

void joinThemes()
{
    shell::wantedTheme().provide<WantedMyTheme>();
    shell::addShellPart([](app::HostContext, app::AppController &controller) -> QObject * {
        std::vector<terminal::TerminalTheme> included;
        try {
            included = terminal::terminal_theme::loadTerminalThemes();
        } catch (const std::exception &) {
            // Without the built-in list only the default and the user's own themes are offered.
        }
        controller.followThemes(new MyThemes(controller.data(), std::move(included), &controller));
        return nullptr;
    });
}

} // namespace themes
