#include "app/shell/WindowPresence.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace shell {

WindowPresence::WindowPresence(QObject *parent) : QObject(parent), _settle(new QTimer(this))
{
    // Checked once the events of one change have run: a dialog that closes as another window
    // opens is no moment of absence.
    _settle->setSingleShot(true);
    _settle->setInterval(0);
    connect(_settle, &QTimer::timeout, this, &WindowPresence::check);
    if (qGuiApp) qGuiApp->installEventFilter(this);
    _seenShown = anyWindowShown();
}

WindowPresence::~WindowPresence()
{
    if (qGuiApp) qGuiApp->removeEventFilter(this);
}

bool WindowPresence::anyWindowShown()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows) {
        const Qt::WindowType type = window->type();
        if (type != Qt::Window && type != Qt::Dialog) continue;
        if (window->isVisible() && !(window->windowStates() & Qt::WindowMinimized)) return true;
    }
    return false;
}

bool WindowPresence::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowStateChange:
        if (const auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow()) _settle->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowPresence::check()
{
    if (!qGuiApp) return;
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    if (anyWindowShown()) {
        _seenShown = true;
        if (!_toldHidden) return;
        _toldHidden = false;
        Q_EMIT qGuiApp->applicationStateChanged(state);
        return;
    }
    // Before the first window there is nothing to leave; where the platform reports Hidden
    // itself, it has been told already.
    if (!_seenShown || _toldHidden || state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) return;
    _toldHidden = true;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
}

} // namespace shell
