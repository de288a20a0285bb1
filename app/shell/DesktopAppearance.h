#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

namespace app {
class TerminalLook;
}
namespace appdata {
class DevicePrefs;
}

namespace shell {

// Keeps the terminal font and theme across launches: restores them from the device settings
// when the shell starts, then writes each change of the terminal look's font or theme back. A
// device that never changed the size or the theme stores no value for it and follows the
// defaults; once stored, a value follows every change.
class DesktopAppearance final {
public:
    DesktopAppearance(app::TerminalLook &look, appdata::DevicePrefs &prefs);
    ~DesktopAppearance();
    DesktopAppearance(const DesktopAppearance &) = delete;
    DesktopAppearance &operator=(const DesktopAppearance &) = delete;

    // A stored theme name that is not built in names one of the user's themes: it is handed
    // here, to be applied once that theme exists.
    std::function<void(const QString &)> wantTheme;

    void restore();
    void watch();
    void dispose();
    bool watching() const { return _watching; }

private:
    void changed();
    void remember();

    app::TerminalLook &_look;
    appdata::DevicePrefs &_prefs;
    double _size = 0;
    QString _family;
    QString _theme;
    bool _watching = false;
    QMetaObject::Connection _listener;
};

} // namespace shell
