#include "mobile/terminal/JoinKeyboardSettings.h"

#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "app/shell/SettingsWindow.h"
#include "mobile/kit/FormFactor.h"

#include <QPointer>

namespace mobile {

term::KeyboardForm keyboardFormHere()
{
    // The touch form edits the phone terminal's key bar and gestures; the tablet's terminals are
    // the desktop shell's, which have neither.
    return FormFactor::forced() == UiLayout::phone ? term::KeyboardForm::touch : term::KeyboardForm::desktop;
}

void joinKeyboardSettings()
{
    auto &settings = shell::settingsServices();
    settings.otherPage = [earlier = settings.otherPage](app::OpenVault &vault,
                                                        const appdata::ProfileRow &row) -> QWidget * {
        if (row.kind != appdata::ProfileRow::Kind::group || row.group != appdata::SettingsGroup::keyboard)
            return earlier ? earlier(vault, row) : nullptr;
        term::KeyboardSettingsPage::Services services;
        services.data = &vault.data();
        if (auto *look = dynamic_cast<app::TerminalLook *>(&vault)) {
            QPointer<QObject> alive(&vault.lifetime());
            services.applyKeyboard = [alive, look] {
                if (alive) look->applyKeyboardSettings();
            };
        }
        return new term::KeyboardSettingsPage(keyboardFormHere(), std::move(services), shell::settingsLanguage());
    };
}

} // namespace mobile
