#pragma once

#include "app/sessions/Notifier.h"
#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"

#include <vector>

namespace vault {
class Host;
}

namespace app {

// The terminal look of the open vault's controller (which implements it): the app's theme and
// font, and the device's terminal settings, pushed into every running pane. lookNotifier() changes after a change of either, and
// after any change the controller cannot narrow down; a change of the tabs does not reach it.
class TerminalLook {
public:
    // Lives as long as the open vault: the context of connections and what awaits check (Guarded).
    virtual QObject &lifetime() = 0;
    // The user's themes, then the built-in ones.
    virtual std::vector<terminal::TerminalTheme> themes() const = 0;
    virtual const terminal::TerminalTheme &theme() const = 0;
    virtual const terminal::TerminalFont &font() const = 0;
    // The host's chosen theme, else the app's.
    virtual terminal::TerminalTheme themeFor(const vault::Host *host) const = 0;
    virtual void setTheme(const terminal::TerminalTheme &theme) = 0;
    // A stored theme name that none of themes() bears yet (a theme of the user's still to sync
    // in): it becomes the theme once the user's themes hold it.
    virtual void wantTheme(const QString &name) = 0;
    virtual void setFont(const terminal::TerminalFont &font) = 0;
    // Within 4 to 40 points.
    virtual void changeFontSize(double delta) = 0;
    // The device's settings of the bell, the command history, the scrollback, the keyboard and
    // bold text, read again and given to every pane; these reach every aspect's listeners.
    virtual void applyBoldSetting() = 0;
    virtual void applyBellSetting() = 0;
    virtual void applyHistorySetting() = 0;
    virtual void applyScrollbackSetting() = 0;
    virtual void applyKeyboardSettings() = 0;

    Notifier &lookNotifier() { return _lookNotifier; }

protected:
    TerminalLook() = default;
    ~TerminalLook() = default;
    TerminalLook(const TerminalLook &) = delete;
    TerminalLook &operator=(const TerminalLook &) = delete;

    Notifier _lookNotifier;
};

} // namespace app
