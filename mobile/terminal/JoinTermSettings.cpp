#include "mobile/terminal/JoinTermSettings.h"

#include "app/shell/SettingsWindow.h"
#include "core_api/modules/Terminal.h"
#include "mobile/terminal/SessionsSettingsPage.h"
#include "mobile/terminal/TerminalSettingsPage.h"

namespace mobile {

void joinTermSettings()
{
    using appdata::ProfileRow;
    using appdata::SettingsGroup;
    shell::addSettingsPage({ProfileRow::Kind::group, SettingsGroup::terminal}, [](shell::SettingsVault vault) {
        return new TerminalSettingsPage(vault, shell::settingsLanguage());
    });
    shell::addSettingsPage({ProfileRow::Kind::group, SettingsGroup::sessions}, [](shell::SettingsVault) {
        return new SessionsSettingsPage(shell::settingsLanguage(), [](int seconds) {
            return core::terminal::deadAfterSecs(uint64_t(std::max(0, seconds)));
        });
    });
}

} // namespace mobile
