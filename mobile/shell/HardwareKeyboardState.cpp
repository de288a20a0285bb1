#include "mobile/shell/HardwareKeyboardState.h"

#include "app/channels/MethodChannel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <qcoro/qcorotask.h>

namespace mobile {

HardwareKeyboardState &HardwareKeyboardState::shared()
{
    static HardwareKeyboardState state;
    return state;
}

void HardwareKeyboardState::start(channels::BinaryMessenger *messenger)
{
    // The host's reports reach the state over the messenger of the shell started last.
    if (messenger && messenger != _messenger) {
        _messenger = messenger;
        QPointer<HardwareKeyboardState> self(this);
        channels::MethodChannel(_messenger, QString::fromLatin1(kChannel))
            .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
                if (call.method != QLatin1String("hardwareKeyboard")) return result.notImplemented();
                if (self) self->connected(call.arguments.typeId() == QMetaType::Bool && call.arguments.toBool());
                result.success();
            });
        if (_started) refresh();
    }
    if (_started) return;
    _started = true;
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) refresh();
        });
    refresh();
}

void HardwareKeyboardState::refresh()
{
    if (!_messenger) return;
    [](QPointer<HardwareKeyboardState> self, QPointer<channels::BinaryMessenger> messenger) -> QCoro::Task<void> {
        QVariant answer;
        try {
            const channels::MethodChannel channel(messenger, QString::fromLatin1(kChannel));
            const QString method = QStringLiteral("hardwareKeyboard");
            answer = co_await channel.invokeMethod(method);
        } catch (const std::exception &) {
            // A host that does not serve the channel leaves the report as it is.
            co_return;
        }
        if (self && answer.typeId() == QMetaType::Bool) self->connected(answer.toBool());
    }(this, _messenger);
}

void HardwareKeyboardState::connected(bool value)
{
    _reported = value;
    _typed = false;
    update();
}

void HardwareKeyboardState::keyTyped()
{
    if (_typed || _onScreenUp) return;
    _typed = true;
    update();
}

void HardwareKeyboardState::bottomInset(double inset)
{
    _onScreenUp = inset > 120;
    if (_onScreenUp) _typed = false;
    update();
}

void HardwareKeyboardState::update()
{
    const bool inUse = (_reported || _typed) && !_onScreenUp;
    if (inUse == _inUse) return;
    _inUse = inUse;
    Q_EMIT changed(inUse);
}

bool HardwareKeyboardState::eventFilter(QObject *watched, QEvent *event)
{
    // Never consumes the event. Only the platform's own key presses are a physical keyboard's:
    // the key bar's keys are sent by the app.
    if (event->type() == QEvent::KeyPress && event->spontaneous()) keyTyped();
    return QObject::eventFilter(watched, event);
}

} // namespace mobile
