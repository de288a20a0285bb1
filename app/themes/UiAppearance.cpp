#include "app/themes/UiAppearance.h"

#include "app/kit/SystemAppearance.h"
#include "app/themes/views/ThemeTexts.h"
#include "data/DevicePrefs.h"

namespace themes {

QString toString(UiTheme theme)
{
    switch (theme) {
    case UiTheme::light:
        return QStringLiteral("light");
    case UiTheme::dark:
        return QStringLiteral("dark");
    case UiTheme::system:
        break;
    }
    return QStringLiteral("system");
}

QString uiThemeName(const MT &mt, UiTheme theme)
{
    switch (theme) {
    case UiTheme::light:
        return mt.t(QStringLiteral("uiLight"));
    case UiTheme::dark:
        return mt.t(QStringLiteral("uiDark"));
    case UiTheme::system:
        break;
    }
    return mt.t(QStringLiteral("uiSystem"));
}

UiAppearance::UiAppearance(appdata::DevicePrefs &prefs, std::function<kit::Brightness()> system,
                           std::function<void(bool)> tellWindows, QObject *parent)
    : QObject(parent), _prefs(prefs), _system(std::move(system)), _tellWindows(std::move(tellWindows))
{ }

UiTheme UiAppearance::choice() const
{
    if (!_prefs.uiThemeChosen) return UiTheme::system;
    for (UiTheme theme : {UiTheme::system, UiTheme::light, UiTheme::dark})
        if (toString(theme) == _prefs.uiTheme) return theme;
    return UiTheme::system;
}

std::optional<kit::Brightness> UiAppearance::chosenBrightness() const
{
    switch (choice()) {
    case UiTheme::dark:
        return kit::Brightness::dark;
    case UiTheme::light:
        return kit::Brightness::light;
    case UiTheme::system:
        break;
    }
    return std::nullopt;
}

kit::Brightness UiAppearance::brightness() const
{
    if (auto chosen = chosenBrightness()) return *chosen;
    return _system ? _system() : kit::Brightness::light;
}

void UiAppearance::choose(UiTheme theme)
{
    _prefs.change([theme](appdata::DevicePrefs &prefs) {
        prefs.uiTheme = toString(theme);
        prefs.uiThemeChosen = true;
    });
    apply(true);
}

void UiAppearance::apply(bool redraw)
{
    const kit::Brightness wanted = brightness();
    const bool differs = kit::T::palette().brightness != wanted;
    if (differs && redraw) kit::applyAppearance(wanted);
    else if (differs) kit::T::usePalette(wanted);
    if (_tellWindows) _tellWindows(wanted == kit::Brightness::dark);
    Q_EMIT applied();
}

} // namespace themes
