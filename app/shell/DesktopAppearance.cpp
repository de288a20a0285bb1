#include "app/shell/DesktopAppearance.h"

#include "app/sessions/TerminalLook.h"
#include "data/DevicePrefs.h"
#include "terminal/TerminalTheme.h"

namespace shell {

DesktopAppearance::DesktopAppearance(app::TerminalLook &look, appdata::DevicePrefs &prefs) : _look(look), _prefs(prefs)
{ }

DesktopAppearance::~DesktopAppearance() { dispose(); }

void DesktopAppearance::restore()
{
    if (_prefs.terminalFontSize || _prefs.terminalFont) {
        terminal::TerminalFont font = _look.font();
        if (_prefs.terminalFont) font.family = *_prefs.terminalFont;
        if (_prefs.terminalFontSize) font.size = *_prefs.terminalFontSize;
        _look.setFont(font);
    }
    if (const std::optional<QString> name = _prefs.terminalTheme) {
        bool found = false;
        try {
            for (const terminal::TerminalTheme &theme : terminal::terminal_theme::loadTerminalThemes()) {
                if (theme.name != *name) continue;
                _look.setTheme(theme);
                found = true;
                break;
            }
        } catch (const std::exception &) {
            // Without the built-in list the name can only be one of the user's themes.
        }
        if (!found && wantTheme) wantTheme(*name);
    }
    remember();
}

void DesktopAppearance::watch()
{
    if (_watching) return;
    _watching = true;
    _listener = QObject::connect(&_look.lookNotifier(), &app::Notifier::changed, [this] { changed(); });
}

void DesktopAppearance::dispose()
{
    if (_watching) QObject::disconnect(_listener);
    _watching = false;
}

void DesktopAppearance::remember()
{
    _size = _look.font().size;
    _family = _look.font().family;
    _theme = _look.theme().name;
}

void DesktopAppearance::changed()
{
    const terminal::TerminalFont &font = _look.font();
    const QString &theme = _look.theme().name;
    if (font.size == _size && font.family == _family && theme == _theme) return;
    const bool themeChanged = theme != _theme;
    const bool sizeChanged = font.size != _size;
    remember();
    _prefs.change([&](appdata::DevicePrefs &prefs) {
        if (sizeChanged || prefs.terminalFontSize) prefs.terminalFontSize = font.size;
        prefs.terminalFont = font.family;
        if (themeChanged || prefs.terminalTheme) prefs.terminalTheme = theme;
    });
}

} // namespace shell
