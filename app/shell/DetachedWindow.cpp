#include "app/shell/DetachedWindow.h"

#include "app/sessions/LockState.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabTitle.h"
#include "app/shell/DetachedWindowView.h"
#include "app/shell/WindowManager.h"
#include "app/shell/WindowManagerGeometry.h"

#include <QTimer>

#include <algorithm>

namespace shell {

DetachedWindow::DetachedWindow(WindowManager &manager) : QObject(&manager), _manager(manager) { }

DetachedWindow::~DetachedWindow() = default;

app::TerminalTab *DetachedWindow::currentTab() const
{
    if (_tabs.empty()) return nullptr;
    return _tabs[size_t(std::clamp(_selected, 0, int(_tabs.size()) - 1))].get();
}

int DetachedWindow::indexOf(const app::TerminalTab *tab) const
{
    for (size_t i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].get() == tab) return int(i);
    return -1;
}

QWidget *DetachedWindow::context() const { return _destroyed || !_view ? nullptr : _view->page(); }

int64_t DetachedWindow::handle() const { return _view && !_destroyed ? int64_t(_view->winId()) : 0; }

void DetachedWindow::show(int index)
{
    _selected = _tabs.empty() ? 0 : std::clamp(index, 0, int(_tabs.size()) - 1);
    updateTitle();
    Q_EMIT changed();
    _manager.sessionTabs().refresh();
    // The views of the tab exist once the page has rebuilt.
    QTimer::singleShot(0, this, [this] {
        app::TerminalTab *tab = currentTab();
        if (tab && !tab->panes.empty() && _view && !_destroyed) _view->focusPane(&tab->pane());
    });
}

void DetachedWindow::bringToFront()
{
    if (!_view || _destroyed) return;
    _view->show();
    _view->raise();
    _view->activateWindow();
}

void DetachedWindow::updateTitle()
{
    if (!_view || _destroyed) return;
    app::TerminalTab *tab = currentTab();
    const bool locked = _manager.lockState().locked();
    _view->setWindowTitle(
        windowTitle(locked || !tab ? std::nullopt : std::optional(app::workgroupTitle(*tab).value_or(tab->name))));
}

void DetachedWindow::moveTabToSlot(app::TerminalTab *tab, int slot)
{
    const int from = indexOf(tab);
    if (from < 0) return;
    app::TerminalTab *shown = currentTab();
    auto moving = _tabs[size_t(from)];
    _tabs.erase(_tabs.begin() + from);
    const int to = std::clamp(from < slot ? slot - 1 : slot, 0, int(_tabs.size()));
    _tabs.insert(_tabs.begin() + to, moving);
    _selected = std::max(0, indexOf(shown));
    Q_EMIT changed();
    _manager.sessionTabs().refresh();
}

DetachedWindowView *DetachedWindow::view() const { return _view; }

} // namespace shell
