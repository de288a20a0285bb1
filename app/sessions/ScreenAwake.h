#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace appdata {
class DevicePrefs;
}
namespace channels {
class BinaryMessenger;
}

namespace app {

class SessionTabs;

// Keeps the display awake while a terminal tab is in front of the main window, when the device
// setting asks for it and the app is active. It follows the tabs, the device choices and
// the application's state, sends only changes, and always leaves the display free when it ends.
class ScreenAwake final : public QObject {
    Q_OBJECT

public:
    // `send` tells the host (true: hold the display awake); its failures are the sender's to ignore.
    // Without a parent it lives as long as the tabs.
    ScreenAwake(SessionTabs &tabs, appdata::DevicePrefs &prefs, std::function<void(bool)> send,
                QObject *parent = nullptr);
    ~ScreenAwake() override;
    // Over the host's window channel ("keepScreenOn" on "quorvane/window").
    static ScreenAwake *overWindowChannel(SessionTabs &tabs, channels::BinaryMessenger *messenger);

    bool on() const { return _on; }
    // The application's state changed (the lifecycle listener; tests call it directly).
    void appStateChanged(Qt::ApplicationState state);

private:
    void update();

    SessionTabs &_tabs;
    appdata::DevicePrefs &_prefs;
    std::function<void(bool)> _send;
    bool _on = false;
    bool _stateKnown = false;
    bool _active = true;
};

} // namespace app
