#include "app/shell/DetachedWindowView.h"
#include "app/lock/QuickUnlockView.h"

#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/LockState.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabTitle.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/MenuBar.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/WindowManager.h"
#include "data/Labels.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QCloseEvent>
#include <QLabel>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

QString paneShape(const app::PaneTree &tree)
{
    if (tree.isLeaf()) return QStringLiteral("%1.%2").arg(quintptr(tree.value())).arg(tree.value()->viewKey);
    QString shape = tree.vertical() ? QStringLiteral("v(") : QStringLiteral("h(");
    for (const auto &child : tree.children()) shape += paneShape(child) + QLatin1Char(',');
    return shape + QLatin1Char(')');
}

} // namespace

DetachedWindowView::DetachedWindowView(DetachedWindow &window)
    : QWidget(nullptr, Qt::Window), _window(&window), _viewId(window.viewId())
{
    setObjectName(QStringLiteral("detached-window"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(480, 320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _menuBar = new MenuBar(window.manager().services(), this);
    column->setMenuBar(_menuBar);
    _page = new QWidget;
    _page->setObjectName(QStringLiteral("detached-page"));
    column->addWidget(_page, 1);
    auto *pageColumn = new QVBoxLayout(_page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    _tabBar = new QTabBar;
    _tabBar->setObjectName(QStringLiteral("detached-tabs"));
    _tabBar->setDocumentMode(true);
    _tabBar->setExpanding(false);
    _tabBar->setTabsClosable(true);
    _tabBar->setMovable(true);
    _tabBar->setFocusPolicy(Qt::NoFocus);
    pageColumn->addWidget(_tabBar);
    if (DetachedViews *views = detachedViews().get()) {
        _strip = views->strip(window.manager().services(), window);
        if (_strip) {
            _tabBar->hide();
            pageColumn->addWidget(_strip);
        }
    }
    _body = new QStackedWidget;
    pageColumn->addWidget(_body, 1);
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("detached-content"));
    new QVBoxLayout(_content);
    _content->layout()->setContentsMargins(6, 6, 6, 6);
    _body->addWidget(_content);
    _cover = new app::LockedWindowCover({});
    _body->addWidget(_cover);

    connect(_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (_building || !_window || index < 0 || index == _window->selected()) return;
        _window->show(index);
    });
    connect(_tabBar, &QTabBar::tabMoved, this, [this](int from, int to) {
        if (_building || !_window || from < 0 || from >= int(_window->tabs().size())) return;
        _window->moveTabToSlot(_window->tabs()[size_t(from)].get(), to > from ? to + 1 : to);
    });
    connect(_tabBar, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (!_window || index < 0 || index >= int(_window->tabs().size())) return;
        if (_window->manager().lockState().locked()) return;
        _window->manager().sessionTabs().closeTab(_window->tabs()[size_t(index)].get());
    });
    connect(&window, &DetachedWindow::changed, this, &DetachedWindowView::rebuild);
    // Tab names, the window's tabs and the lock reach the tabs' listeners.
    connect(&window.manager().sessionTabs().tabsNotifier(), &app::Notifier::changed, this,
            &DetachedWindowView::rebuild);
    // A pane of this window that asks for the keys (a new split, a reconnection) gets them once
    // its view exists.
    connect(&window.manager(), &WindowManager::focusRequested, this, [this](app::TerminalPane *pane) {
        QTimer::singleShot(0, this, [this, pane] {
            if (_window && _window->currentTab() && _window->currentTab()->holds(pane)) focusPane(pane);
        });
    });

    // A tab dropped over this window's tab strip lands at the gap under the point (the
    // workspace's strip registers its own).
    QPointer<DetachedWindowView> self(this);
    if (!_strip)
        WindowManager::tabBarSlots().insert(_viewId, [self](QPointF point) -> std::optional<int> {
            if (!self) return std::nullopt;
            const QPoint inBar = self->_tabBar->mapFrom(self, point.toPoint());
            if (!self->_tabBar->rect().contains(inBar)) return std::nullopt;
            const int count = self->_tabBar->count();
            for (int i = 0; i < count; ++i) {
                const QRect tab = self->_tabBar->tabRect(i);
                if (inBar.x() < tab.center().x()) return i;
            }
            return count;
        });
    rebuild();
}

DetachedWindowView::~DetachedWindowView()
{
    if (!_strip) WindowManager::tabBarSlots().remove(_viewId);
}

bool DetachedWindowView::showsCover() const { return _body->currentWidget() == _cover; }

terminal::TerminalView *DetachedWindowView::viewOf(const app::TerminalPane *pane) const
{
    if (!_tabDeck) return _views.value(pane);
    // The workspace's view holds the pane's terminal somewhere inside its grid.
    for (const auto &view : _tabViews) {
        if (!view) continue;
        for (auto *terminal : view->findChildren<terminal::TerminalView *>())
            if (terminal->session() == &pane->session()) return terminal;
    }
    return nullptr;
}

void DetachedWindowView::focusPane(const app::TerminalPane *pane)
{
    if (showsCover()) return;
    if (terminal::TerminalView *view = viewOf(pane)) view->setFocus(Qt::OtherFocusReason);
}

void DetachedWindowView::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (_window && !_window->destroyed()) {
        WindowManager &manager = _window->manager();
        manager.askToClose(_window);
    }
}

void DetachedWindowView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The app's appearance switched: the colours come from the tokens again.
    if (event->type() == QEvent::PaletteChange) restyle();
}

void DetachedWindowView::restyle()
{
    kit::followStyleSheet(this, [] {
        return QStringLiteral("#detached-window, #detached-content, #locked-window-cover { background: %1; }"
                              "QTabBar::tab { color: %2; background: %3; padding: 6px 12px; border: none;"
                              " border-right: 1px solid %4; }"
                              "QTabBar::tab:selected { color: %5; background: %1; }")
            .arg(kit::T::paper().name(), kit::T::textMuted().name(), kit::T::sheet().name(), kit::T::line().name(),
                 kit::T::text().name());
    });
}

QWidget *DetachedWindowView::paneTree(const void *node)
{
    const auto &tree = *static_cast<const app::PaneTree *>(node);
    if (tree.isLeaf()) {
        app::TerminalPane *pane = tree.value();
        auto *view = new terminal::TerminalView(&pane->session());
        view->setObjectName(QStringLiteral("detached-terminal"));
        view->setMinimumSize(120, 80);
        _views.insert(pane, view);
        return view;
    }
    auto *splitter = new QSplitter(tree.vertical() ? Qt::Vertical : Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(4);
    QList<int> sizes;
    for (size_t i = 0; i < tree.children().size(); ++i) {
        splitter->addWidget(paneTree(&tree.children()[i]));
        sizes.append(int(tree.sizes()[i] * 1000));
    }
    splitter->setSizes(sizes);
    return splitter;
}

void DetachedWindowView::showTabViews()
{
    const ShellServices &services = _window->manager().services();
    if (!_tabDeck) {
        _tabDeck = new QStackedWidget;
        _content->layout()->setContentsMargins(0, 0, 0, 0);
        _content->layout()->addWidget(_tabDeck);
    }
    QSet<const app::TerminalTab *> live;
    for (const auto &tab : _window->tabs()) {
        if (tab->panes.empty()) continue;
        live.insert(tab.get());
        QPointer<QWidget> &view = _tabViews[tab.get()];
        if (view) continue;
        view = detachedViews().get()->tabView(services, *tab);
        _tabDeck->addWidget(view);
    }
    for (auto it = _tabViews.begin(); it != _tabViews.end();) {
        if (live.contains(it.key()) && *it) {
            ++it;
            continue;
        }
        if (*it) {
            _tabDeck->removeWidget(*it);
            (*it)->deleteLater();
        }
        it = _tabViews.erase(it);
    }
    if (QWidget *view = _tabViews.value(_window->currentTab())) _tabDeck->setCurrentWidget(view);
}

void DetachedWindowView::rebuild()
{
    if (!_window || _window->destroyed()) return;
    const app::SessionTabs &tabs = _window->manager().sessionTabs();
    restyle();
    const MenuBarTexts texts(tabs.language());
    const bool locked = _window->manager().lockState().locked();
    _body->setCurrentWidget(locked ? _cover : _content);
    _content->setVisible(!locked);
    // Tab names tell which servers are open: they go with the terminals.
    _tabBar->setVisible(!locked && !_strip);
    if (_strip) _strip->setVisible(!locked);

    const l10n::AppLocalizations names(tabs.language());
    QString tabsShape = QString::number(_window->selected());
    for (const auto &tab : _window->tabs())
        tabsShape += QStringLiteral("|%1:%2").arg(quintptr(tab.get())).arg(tab->name);
    if (tabsShape != _tabsShape) {
        _tabsShape = tabsShape;
        _building = true;
        while (_tabBar->count() > 0) _tabBar->removeTab(0);
        for (const auto &tab : _window->tabs()) _tabBar->addTab(app::shownTitle(*tab, names));
        _tabBar->setCurrentIndex(_window->tabs().empty() ? -1 : _window->selected());
        _building = false;
    }

    if (detachedViews().filled()) {
        showTabViews();
        return;
    }
    app::TerminalTab *tab = _window->currentTab();
    const QString contentShape = tab && !tab->panes.empty()
        ? QStringLiteral("%1/%2").arg(quintptr(tab)).arg(paneShape(tab->layout()))
        : QString();
    if (contentShape == _contentShape) return;
    _contentShape = contentShape;
    QLayout *layout = _content->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) widget->deleteLater();
        delete item;
    }
    _views.clear();
    if (tab && !tab->panes.empty()) {
        const app::PaneTree &tree = tab->layout();
        layout->addWidget(paneTree(&tree));
    }
}

DetachedWindow *DetachedWindowView::detachedWindow() const { return _window; }

} // namespace shell
