#include "app/shell/ShellKeys.h"

#include "app/lock/service/AppLock.h"
#include "app/sessions/LockState.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/Commands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace shell {

namespace {

// A focused view keeps every chord but Ctrl+Shift ones for itself (the terminal sends the
// others), unless the command is the filter's own or takes its chord from the terminal.
bool takesFromView(const CommandEntry &command, const QKeyEvent &event)
{
    constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    if (command.places & (inKeyFilter | fromTerminal)) return true;
    return (event.modifiers() & ctrlShift) == ctrlShift;
}

} // namespace

ShellKeys::ShellKeys(CommandServices services, QWidget *shellView, QObject *parent)
    : QObject(parent), _services(services), _view(shellView)
{ }

ShellKeys::~ShellKeys() { remove(); }

void ShellKeys::install()
{
    if (_installed || !qApp) return;
    qApp->installEventFilter(this);
    _installed = true;
}

void ShellKeys::remove()
{
    if (!_installed) return;
    if (qApp) qApp->removeEventFilter(this);
    _installed = false;
}

bool ShellKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!mayAct(*key, target)) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // A chord this table will use is claimed before any menu shortcut can take it; the key
        // press that follows does the work.
        if (!act(*key, false)) return false;
        event->accept();
        return true;
    }
    return act(*key, true);
}

bool ShellKeys::mayAct(const QKeyEvent &event, QWidget *target) const
{
    if (!_view) return false;
    if (const app::AppLock *lock = _services.get<app::LockState>().appLock(); lock && lock->locked()) return false;
    if (event.isAutoRepeat()) return false;
    if (otherWindowInFront && otherWindowInFront()) return false;
    QWidget *window = _view->window();
    if (QWidget *active = QApplication::activeWindow(); active && active != window) return false;
    if (target && target->window() != window) return false;
    return true;
}

bool ShellKeys::handle(const QKeyEvent &event, QWidget *target)
{
    if (event.type() != QEvent::KeyPress || !mayAct(event, target)) return false;
    return act(event, true);
}

void ShellKeys::cycle(int delta)
{
    if (delta != 0) runCommand(delta > 0 ? CommandId::nextTab : CommandId::previousTab, _services, _view);
}

bool ShellKeys::act(const QKeyEvent &event, bool run)
{
    // Without `run` it only tells whether the chord would be used.
    const CommandState state = commandState(_services);
    if (const std::optional<CommandId> id = commandForKey(event, inMenu | inPalette | inPaneKeys | inKeyFilter, &state);
        id && takesFromView(command(*id), event)) {
        if (run) runCommand(*id, _services, _view);
        return true;
    }
    // The workspace decides on the key press itself.
    app::TerminalTab *tab = _services.get<app::SessionTabs>().currentTab();
    return tab && !tab->panes.empty() && paneKeys && run && paneKeys(event);
}

} // namespace shell
