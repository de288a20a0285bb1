#include "app/sessions/ScreenAwake.h"

#include "app/channels/MethodChannel.h"
#include "app/sessions/SessionTabs.h"
#include "data/DevicePrefs.h"

#include <QGuiApplication>

#include <memory>

namespace app {

ScreenAwake::ScreenAwake(SessionTabs &tabs, appdata::DevicePrefs &prefs, std::function<void(bool)> send,
                         QObject *parent)
    : QObject(parent ? parent : &tabs.lifetime()), _tabs(tabs), _prefs(prefs), _send(std::move(send))
{
    connect(&tabs.tabsNotifier(), &Notifier::changed, this, &ScreenAwake::update);
    connect(&prefs, &appdata::DevicePrefs::changed, this, &ScreenAwake::update);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &ScreenAwake::appStateChanged);
    update();
}

ScreenAwake::~ScreenAwake()
{
    if (_on && _send) _send(false);
}

ScreenAwake *ScreenAwake::overWindowChannel(SessionTabs &tabs, channels::BinaryMessenger *messenger)
{
    auto channel = std::make_shared<channels::MethodChannel>(messenger, QStringLiteral("quorvane/window"));
    return new ScreenAwake(tabs, appdata::DevicePrefs::shared(), [channel](bool on) {
        [](std::shared_ptr<channels::MethodChannel> channel, bool on) -> QCoro::Task<void> {
            try {
                const auto method2 = QStringLiteral("keepScreenOn");
                co_await channel->invokeMethod(method2, on);
            } catch (const std::exception &) {
                // A host without the method, or a closed channel: the display simply sleeps.
            }
        }(channel, on);
    });
}

void ScreenAwake::appStateChanged(Qt::ApplicationState state)
{
    _stateKnown = true;
    _active = state == Qt::ApplicationActive;
    update();
}

void ScreenAwake::update()
{
    const int active = _tabs.active();
    const bool tabInFront = active >= 0 && active < int(_tabs.tabs().size());
    const bool wanted = _prefs.keepScreenOn && tabInFront && (!_stateKnown || _active);
    if (wanted == _on) return;
    _on = wanted;
    if (_send) _send(wanted);
}

} // namespace app
