#include "mobile/shell/HardwareKeyboardState.h"

#include <QCoreApplication>
#include <QEvent>

namespace mobile {

HardwareKeyboardState &HardwareKeyboardState::shared()
{
    static HardwareKeyboardState state;
    return state;
}

void HardwareKeyboardState::start()
{
    if (_started) return;
    _started = true;
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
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
    // Never consumes the event.
    if (event->type() == QEvent::KeyPress) keyTyped();
    return QObject::eventFilter(watched, event);
}

} // namespace mobile
