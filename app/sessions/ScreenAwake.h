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

class AppController;

// Keeps the display awake while a terminal tab is in front of the main window, when the device
// setting asks for it and the app is active. It follows the controller, the device choices and
// the application's state, sends only changes, and always leaves the display free when it ends.
class ScreenAwake final : public QObject {
    Q_OBJECT

public:
    // `send` tells the host (true: hold the display awake); its failures are the sender's to ignore.
    ScreenAwake(AppController &controller, appdata::DevicePrefs &prefs, std::function<void(bool)> send,
                QObject *parent = nullptr);
    ~ScreenAwake() override;
    // Over the host's window channel ("keepScreenOn" on "quorvane/window").
    static ScreenAwake *overWindowChannel(AppController &controller, channels::BinaryMessenger *messenger);

    bool on() const { return _on; }
    // The application's state changed (the lifecycle listener; tests call it directly).
    void appStateChanged(Qt::ApplicationState state);

private:
    void update();

    AppController &_controller;
    appdata::DevicePrefs &_prefs;
    std::function<void(bool)> _send;
    bool _on = false;
    bool _stateKnown = false;
    bool _active = true;
};

} // namespace app
