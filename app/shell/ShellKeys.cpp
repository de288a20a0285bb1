#include "app/shell/ShellKeys.h"

#include "app/lock/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/shell/ShellSeams.h"
#include "data/DevicePrefs.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace shell {

namespace {

constexpr Qt::KeyboardModifiers chordMask = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
    Qt::MetaModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

} // namespace

ShellKeys::ShellKeys(app::AppController &controller, QWidget *shellView, QObject *parent)
    : QObject(parent), _controller(controller), _view(shellView)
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
    if (const app::AppLock *lock = _controller.appLock(); lock && lock->locked()) return false;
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
    const int count = int(_controller.tabs().size());
    if (count == 0) return;
    if (_controller.active() < 0) {
        _controller.showTab(0);
        return;
    }
    _controller.showTab(((_controller.active() + delta) % count + count) % count);
}

bool ShellKeys::act(const QKeyEvent &event, bool run)
{
    // Without `run` it only tells whether the chord would be used.
    const auto use = [run](const auto &action) {
        if (run) action();
        return true;
    };
    const Qt::KeyboardModifiers mods = event.modifiers() & chordMask;
    const int key = event.key();
    app::TerminalTab *tab = _controller.currentTab();
    if (tab && tab->panes.empty()) tab = nullptr;

    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods == ctrl || mods == ctrlShift))
        return use([&] { cycle(mods == ctrl && key == Qt::Key_Tab ? 1 : -1); });
    if (mods == ctrlShift && key == Qt::Key_G) return use([&] { _controller.setTiled(!_controller.tiled()); });
    if (mods == ctrlShift && key == Qt::Key_I) {
        if (!_controller.tiled()) return false;
        return use([&] { _controller.setTileWriting(true); });
    }
    // The workspace decides on the key press itself.
    if (tab && paneKeys && run && paneKeys(event)) return true;
    if (mods == ctrlShift && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (!tab || !tab->pane().session().hasShellIntegration()) return false;
        return use([&] { tab->pane().session().jumpToPrompt(key == Qt::Key_Down); });
    }
    if (mods == ctrlShift && key == Qt::Key_K)
        return use([&] {
            if (seams().showPalette) seams().showPalette(_view, _controller);
        });
    if (mods == ctrlShift && key == Qt::Key_J) {
        if (!tab || !appdata::DevicePrefs::shared().commandAssist || !askAssistant) return false;
        return use([&] { askAssistant(); });
    }
    if (mods == (ctrlShift | Qt::AltModifier) && key == Qt::Key_T) return use([&] { _controller.reopenClosedTab(); });
    if (mods == ctrlShift && key == Qt::Key_T) return use([&] { _controller.showNewTab(); });
    if (mods == ctrlShift && key == Qt::Key_L) return use([&] { _controller.openLocal(); });
    if (mods == ctrlShift && key == Qt::Key_W) {
        if (!tab) return false;
        return use([&] {
            if (seams().closeTab) seams().closeTab(_view, _controller, tab);
            else _controller.closeTab(tab);
        });
    }
    if (mods == ctrlShift && key == Qt::Key_P)
        return use([&] { _controller.showVault(app::VaultSection::portForwarding); });
    if (mods == ctrlShift && key == Qt::Key_S) return use([&] { _controller.showVault(app::VaultSection::snippets); });
    if (mods == ctrl && key == Qt::Key_Period) {
        if (!tab) return false;
        return use([&] {
            tab->sidePanel = !tab->sidePanel;
            if (tab->sidePanel) tab->sideMounted = true;
            _controller.refresh();
        });
    }
    if (mods == ctrlShift && key == Qt::Key_F) {
        if (!tab) return false;
        return use([&] {
            tab->findOpen = !tab->findOpen;
            _controller.refresh();
        });
    }
    // Plus needs Shift on most layouts; the logical key decides.
    if ((mods == ctrl || mods == ctrlShift) && (key == Qt::Key_Equal || key == Qt::Key_Plus))
        return use([&] { _controller.changeFontSize(1); });
    if (mods == ctrl && key == Qt::Key_Minus) return use([&] { _controller.changeFontSize(-1); });
    if (mods == ctrl && (key == Qt::Key_PageDown || key == Qt::Key_PageUp))
        return use([&] { cycle(key == Qt::Key_PageDown ? 1 : -1); });
    if (mods == ctrl && key == Qt::Key_Comma)
        return use([&] {
            if (seams().showSettings) seams().showSettings(_view, _controller, SettingsTab::general);
        });
    if (mods == ctrlShift && key == Qt::Key_Y) {
        if (!tab) return use([&] { _controller.showVault(app::VaultSection::logs); });
        if (!historyPicker) return false;
        return use([&] { historyPicker(); });
    }
    if (mods == Qt::AltModifier && key >= Qt::Key_1 && key <= Qt::Key_9) {
        const int index = key - Qt::Key_1;
        if (index >= int(_controller.tabs().size())) return false;
        return use([&] { _controller.showTab(index); });
    }
    return false;
}

} // namespace shell
