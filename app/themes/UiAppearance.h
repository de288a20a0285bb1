#pragma once

#include "app/kit/T.h"

#include <QObject>

#include <functional>
#include <optional>

namespace appdata {
class DevicePrefs;
}

namespace themes {

class MT;

// The app's own colouring around the terminal, as the user chose it.
enum class UiTheme { system, light, dark };
QString toString(UiTheme theme);
// "System", "Light" or "Dark" in the table's language.
QString uiThemeName(const MT &mt, UiTheme theme);

// Applies the chosen light or dark palette and follows the desktop while System is chosen. The
// choice counts only once the user made one (uiThemeChosen); it is read at every apply.
class UiAppearance final : public QObject {
    Q_OBJECT
public:
    // system: the desktop's current brightness; tellWindows: the native windows' appearance
    // (true for dark), whose failure is of no concern here.
    UiAppearance(appdata::DevicePrefs &prefs, std::function<kit::Brightness()> system,
                 std::function<void(bool)> tellWindows, QObject *parent = nullptr);

    UiTheme choice() const;
    std::optional<kit::Brightness> chosenBrightness() const;
    kit::Brightness brightness() const;

    // The start-up apply: nothing is shown yet, so nothing is redrawn.
    void start() { apply(false); }
    void choose(UiTheme theme);
    // The desktop's appearance changed.
    void systemChanged() { apply(true); }
    void apply(bool redraw = true);

Q_SIGNALS:
    void applied();

private:
    appdata::DevicePrefs &_prefs;
    std::function<kit::Brightness()> _system;
    std::function<void(bool)> _tellWindows;
};

} // namespace themes
