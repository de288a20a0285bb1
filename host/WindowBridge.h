#pragma once

#include "host/HostChannel.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

namespace kit {
class SystemAppearance;
}

namespace host {

class HostTimers;
class MainWindow;
class NetworkWatch;

// Serves "quorvane/window": moving, zooming, raising and closing windows, frames in screen
// points (x from the left, y from the top), the screens, dark or light for every window, the
// look of secondary and settings windows, keeping the display awake through the desktop's
// screen saver (org.freedesktop.ScreenSaver Inhibit), and "networkChanged" when the network's
// path changes (NetworkWatch) or the machine wakes (logind's PrepareForSleep).
class WindowBridge final : public QObject {
    Q_OBJECT
public:
    // `sessionBus` carries the screen saver, `systemBus` logind; `timers` tell when a settings
    // window's frame has settled (the system's unless given).
    WindowBridge(MainWindow *window, QDBusConnection sessionBus, QDBusConnection systemBus, QObject *parent = nullptr);
    WindowBridge(MainWindow *window, QDBusConnection sessionBus, QDBusConnection systemBus, HostTimers &timers,
                 QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);

    // The saved appearance: `WindowDark` once the user chose, else the desktop's colour scheme
    // (the UI kit's reader of the desktop portal), else dark.
    static bool savedDark(std::optional<bool> desktopDark = std::nullopt);
    static void applyAppearance(QWidget *window, std::optional<bool> desktopDark = std::nullopt);
    // Windows follow the desktop's colour scheme until the user chooses an appearance.
    void followDesktop(const kit::SystemAppearance *desktop);
    static QColor backgroundOf(bool dark);

    // Follows the network's path: its status and the names of its available interfaces.
    void watchNetwork();
    // A new network signature; the first is only remembered.
    void networkSeen(const QString &signature);
    // "countryName": the name of a two-letter region code in the given language ("en" when
    // none), or null; arguments with a value that is not a text count as none.
    static QVariant countryName(const QVariant &arguments);
    bool keepsScreenOn() const { return _inhibitCookie.has_value(); }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void handle(const QString &method, const QVariant &arguments, const std::function<void(QVariant)> &answer,
                const std::function<void()> &notImplemented);
    QWidget *windowForCall(const QVariant &arguments) const;
    void setKeepScreenOn(bool on);
    void askInhibit();
    void releaseInhibit();
    void settingsWindow(QWidget *window);

    QPointer<MainWindow> _window;
    QDBusConnection _sessionBus;
    QDBusConnection _systemBus;
    HostTimers &_timers;
    std::optional<HostChannel> _channel;
    std::optional<uint> _inhibitCookie;
    bool _inhibitAsked = false;
    bool _wantScreenOn = false;
    std::optional<QString> _lastPath;
    NetworkWatch *_network = nullptr;
};

} // namespace host
