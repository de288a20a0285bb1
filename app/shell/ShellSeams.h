#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace app {
class AppController;
class TerminalTab;
} // namespace app

namespace shell {

// The page the settings window opens at.
enum class SettingsTab { general, keyboard, account, linkDevice, team, about };

// How the areas of the shell reach each other without linking each other: the frame, the
// palette and the menu bar open settings and the palette through these; the root sets each one
// once, when it builds the shell. Unset, an opener does nothing.
struct ShellSeams {
    std::function<void(QWidget *context, app::AppController &, SettingsTab)> showSettings;
    std::function<void(QWidget *context, app::AppController &)> showPalette;
    // The native updater's check by hand; answers whether the host started one.
    std::function<void()> checkForUpdates;
    // Locks the app now (the app lock of the open vault).
    std::function<void()> lockApp;
    // Closes a tab asking what closing a tab asks (guests watching, a workgroup not saved);
    // unset, the tab closes at once.
    std::function<void(QWidget *context, app::AppController &, app::TerminalTab *)> closeTab;
};

inline ShellSeams &seams()
{
    static ShellSeams seams;
    return seams;
}

} // namespace shell
