#include "mobile/terminal/JoinTermSettings.h"

#include "app/sessions/AppController.h"
#include "app/shell/SettingsWindow.h"
#include "core_api/modules/Terminal.h"
#include "mobile/terminal/SessionsSettingsPage.h"
#include "mobile/terminal/TerminalSettingsPage.h"

namespace mobile {

void joinTermSettings()
{
    auto &services = shell::settingsServices();
    services.otherPage = [earlier = services.otherPage](app::OpenVault &vault,
                                                        const appdata::ProfileRow &row) -> QWidget * {
        using appdata::SettingsGroup;
        const bool group = row.kind == appdata::ProfileRow::Kind::group;
        if (group && row.group == SettingsGroup::terminal)
            if (auto *controller = dynamic_cast<app::AppController *>(&vault))
                return new TerminalSettingsPage(*controller, shell::settingsLanguage());
        if (group && row.group == SettingsGroup::sessions)
            return new SessionsSettingsPage(shell::settingsLanguage(), [](int seconds) {
                return core::terminal::deadAfterSecs(uint64_t(std::max(0, seconds)));
            });
        return earlier ? earlier(vault, row) : nullptr;
    };
}

} // namespace mobile
