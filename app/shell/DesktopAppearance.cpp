#include "app/shell/DesktopAppearance.h"

#include "app/sessions/AppController.h"
#include "data/DevicePrefs.h"
#include "terminal/TerminalTheme.h"

namespace shell {

DesktopAppearance::DesktopAppearance(app::AppController &controller, appdata::DevicePrefs &prefs)
    : _controller(controller), _prefs(prefs)
{ }

DesktopAppearance::~DesktopAppearance() { dispose(); }

void DesktopAppearance::restore()
{
    if (_prefs.terminalFontSize || _prefs.terminalFont) {
        terminal::TerminalFont font = _controller.font();
        if (_prefs.terminalFont) font.family = *_prefs.terminalFont;
        if (_prefs.terminalFontSize) font.size = *_prefs.terminalFontSize;
        _controller.setFont(font);
    }
    if (const std::optional<QString> name = _prefs.terminalTheme) {
        bool found = false;
        try {
            for (const terminal::TerminalTheme &theme : terminal::terminal_theme::loadTerminalThemes()) {
                if (theme.name != *name) continue;
                _controller.setTheme(theme);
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
    _listener = QObject::connect(&_controller, &app::AppController::changed, [this] { changed(); });
}

void DesktopAppearance::dispose()
{
    if (_watching) QObject::disconnect(_listener);
    _watching = false;
}

void DesktopAppearance::remember()
{
    _size = _controller.font().size;
    _family = _controller.font().family;
    _theme = _controller.theme().name;
}

void DesktopAppearance::changed()
{
    const terminal::TerminalFont &font = _controller.font();
    const QString &theme = _controller.theme().name;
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
