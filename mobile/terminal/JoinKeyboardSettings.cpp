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
    shell::addSettingsPage({appdata::ProfileRow::Kind::group, appdata::SettingsGroup::keyboard},
                           [](shell::SettingsVault vault) -> QWidget * {
                               auto &open = vault.get<app::OpenVault>();
                               term::KeyboardSettingsPage::Services services;
                               services.data = &open.data();
                               QPointer<QObject> alive(&open.lifetime());
                               services.applyKeyboard = [alive, look = &vault.get<app::TerminalLook>()] {
                                   if (alive) look->applyKeyboardSettings();
                               };
                               return new term::KeyboardSettingsPage(keyboardFormHere(), std::move(services),
                                                                     shell::settingsLanguage());
                           });
}

} // namespace mobile
