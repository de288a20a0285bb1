// How every terminal looks and behaves where the user chooses it: theme, font, bold in bright
// colours, bell, command history, scrollback and the Alt-key behaviours, pushed into every running pane at once.
#include "app/sessions/AppController.h"

#include "app/sessions/ControllerCore.h"
#include "app/themes/service/MyThemes.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace app {

std::vector<terminal::TerminalTheme> AppController::themes() const
{
    if (_myThemes) return _myThemes->themes();
    std::vector<terminal::TerminalTheme> out;
    for (const auto &custom : _data.themes) {
        if (auto read = themes::toTerminal(*custom)) out.push_back(read->theme);
    }
    out.insert(out.end(), _builtInThemes.begin(), _builtInThemes.end());
    return out;
}

void AppController::setBuiltInThemes(std::vector<terminal::TerminalTheme> themes)
{
    _builtInThemes = std::move(themes);
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes)
            if (pane->host()) retheme(*pane, true, false);
    notify(Aspect::look);
}

terminal::TerminalTheme AppController::themeFor(const vault::Host *host) const
{
    if (!host) return _theme;
    const std::optional<QString> name = _data.effectiveThemeName(*host);
    if (!name) return _theme;
    for (const terminal::TerminalTheme &theme : themes())
        if (theme.name == *name) return theme;
    return _theme;
}

void AppController::retheme(TerminalPane &pane, bool theme, bool font)
{
    terminal::TerminalSession &session = pane.session();
    terminal::TerminalRenderer &renderer = session.renderer();
    if (theme) renderer.setTheme(themeFor(pane.host().get()));
    if (font) renderer.setFont(_font);
    renderer.invalidate();
    if (session.started() && !session.disposed()) session.pushTheme();
    Q_EMIT session.changed();
}

void AppController::setTheme(const terminal::TerminalTheme &theme)
{
    // The owner tells us back through its change.
    if (_myThemes) _myThemes->setTheme(theme);
    else applyTheme(theme);
}

void AppController::followThemes(themes::MyThemes *myThemes)
{
    QObject::disconnect(_followingThemes);
    QObject::disconnect(_themesGone);
    _myThemes = myThemes;
    if (!myThemes) return;
    _followingThemes = QObject::connect(myThemes, &themes::MyThemes::changed, this, [this] {
        if (_myThemes) applyTheme(_myThemes->current());
    });
    _themesGone = QObject::connect(myThemes, &QObject::destroyed, this, [this] { _myThemes = nullptr; });
    applyTheme(myThemes->current());
}

void AppController::wantTheme(const QString &name)
{
    if (_myThemes) _myThemes->setWanted(name);
}

void AppController::applyTheme(const terminal::TerminalTheme &theme)
{
    _theme = theme;
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes) retheme(*pane, true, false);
    notify(Aspect::look);
}

void AppController::setFont(const terminal::TerminalFont &font)
{
    _font = font;
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes) retheme(*pane, false, true);
    notify(Aspect::look);
}

void AppController::changeFontSize(double delta)
{
    terminal::TerminalFont font = _font;
    font.size = std::clamp(font.size + delta, 4.0, 40.0);
    setFont(font);
}

void AppController::applyBoldSetting()
{
    const bool bright = appdata::DevicePrefs::shared().boldIsBright;
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes) {
            pane->session().renderer().setBoldBright(bright);
            retheme(*pane, false, false);
        }
    notify(Aspect::look);
}

void AppController::applyBellSetting()
{
    const bool bell = appdata::DevicePrefs::shared().bell;
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes) pane->session().settings().bellSound = bell;
    notify(Aspect::all);
}

void AppController::applyHistorySetting()
{
    const bool watch = appdata::DevicePrefs::shared().commandHistory;
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes) {
            pane->session().settings().watchCommands = watch;
            if (pane->session().started()) _core->watchCommands(pane->session().id(), watch);
        }
    notify(Aspect::all);
}

void AppController::applyScrollbackSetting()
{
    const auto lines = uint32_t(appdata::DevicePrefs::shared().scrollback);
    _core->defaultScrollback(lines);
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes)
            if (pane->session().started()) _core->setScrollback(pane->session().id(), lines);
    notify(Aspect::all);
}

void AppController::applyKeyboardSettings()
{
    const appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes) {
            pane->session().settings().optionIsMeta = prefs.optionIsMeta;
            pane->session().settings().optionFKeys = prefs.optionFKeys;
        }
    notify(Aspect::all);
}

} // namespace app
