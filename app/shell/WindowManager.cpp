#include "app/shell/WindowManager.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/ModalHost.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/DetachedWindowView.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/WindowManagerGeometry.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>

#include <algorithm>

namespace shell {

const QString WindowManager::mainViewId = QStringLiteral("main");

namespace {
QPointer<WindowManager> &lastMade()
{
    static QPointer<WindowManager> manager;
    return manager;
}
} // namespace

WindowManager *WindowManager::current() { return lastMade(); }

void TabSlotHint::set(std::optional<std::pair<int, QString>> value)
{
    if (value == _value) return;
    _value = std::move(value);
    Q_EMIT changed();
}

void renewViewKeys(app::TerminalTab &tab)
{
    for (const auto &pane : tab.panes) pane->viewKey += 100000;
}

namespace {

// Runs a task nobody awaits; its failure is logged, never lost.
template<typename T> void detached(QCoro::Task<T> task, const char *what)
{
    [](QCoro::Task<T> t, const char *name) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (const std::exception &e) {
            qWarning().noquote() << name << e.what();
        }
    }(std::move(task), what);
}

// The close question of a detached window: "Cancel", "Close sessions", "Back to main window".
QCoro::Task<CloseWindowChoice> closeQuestion(QWidget *context, int sessions, QString language)
{
    const MenuBarTexts texts(language);
    auto *cancel = new kit::FlatButton(texts.t("cancel"), nullptr);
    cancel->setObjectName(QStringLiteral("close-window-cancel"));
    auto *close = new kit::FlatButton(texts.t("closeSessions"), nullptr);
    close->setObjectName(QStringLiteral("close-window-sessions"));
    auto *back = new kit::PrimaryButton(texts.t("backToMain"), nullptr);
    back->setObjectName(QStringLiteral("close-window-main"));
    auto closeWith = [](QWidget *inside, CloseWindowChoice choice) {
        for (QWidget *w = inside; w; w = w->parentWidget())
            if (auto *layer = qobject_cast<kit::ModalLayer *>(w)) {
                for (const auto &route : kit::ModalHost::of(layer)->routes())
                    if (route && route->layer() == layer) return route->close(int(choice));
            }
    };
    cancel->setOnPressed([cancel, closeWith] { closeWith(cancel, CloseWindowChoice::cancel); });
    close->setOnPressed([close, closeWith] { closeWith(close, CloseWindowChoice::closeSessions); });
    back->setOnPressed([back, closeWith] { closeWith(back, CloseWindowChoice::moveToMain); });
    auto *card = new kit::DialogCard(texts.t("closeWindowTitle"),
                                     kit::dialogMessage(texts.closeWindowMessage(sessions), 440),
                                     {cancel, close, back});
    card->setObjectName(QStringLiteral("close-window"));
    const std::optional<QVariant> answer = co_await kit::openDialog(context, card);
    if (!answer) co_return CloseWindowChoice::cancel;
    co_return CloseWindowChoice(answer->toInt());
}

} // namespace

WindowManager::WindowManager(ShellServices services, channels::BinaryMessenger *messenger)
    : QObject(&services.get<app::SessionTabs>().lifetime()), _services(services),
      _vault(&services.get<app::SessionTabs>().lifetime()), _channel(messenger)
{
    app::SessionTabs &tabs = sessionTabs();
    tabs.setWindows(this);
    lastMade() = this;
    // Titles follow renames and the app lock, which reach the tabs' listeners.
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, [this] {
        for (DetachedWindow *window : _windows) window->updateTitle();
    });
    connect(&tabs.paneFocus(), &app::PaneFocus::requested, this, &WindowManager::focusRequested);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now) return;
        QWidget *top = now->window();
        for (DetachedWindow *window : _windows)
            if (!window->_destroyed && window->_view && top == window->_view) {
                _lastFront = top;
                return;
            }
        if (top == _mainWindow) _lastFront.clear();
    });
}

app::SessionTabs &WindowManager::sessionTabs() const { return _services.get<app::SessionTabs>(); }

app::TabLayouts &WindowManager::layouts() const { return _services.get<app::TabLayouts>(); }

const app::LockState &WindowManager::lockState() const { return _services.get<app::LockState>(); }

WindowManager::~WindowManager()
{
    if (_vault && sessionTabs().windows() == this) sessionTabs().setWindows(nullptr);
    for (DetachedWindow *window : _windows) {
        window->_tabs.clear();
        if (DetachedWindowView *view = window->_view) {
            disconnect(view, nullptr, this, nullptr);
            delete view;
        }
    }
}

WindowManager *WindowManager::of(const app::SessionTabs &tabs) { return dynamic_cast<WindowManager *>(tabs.windows()); }

namespace {
kit::ExtensionPoint<DetachedViews> detachedViewsPoint("shell::detachedViews");
kit::ExtensionPoint<TabsClosing> tabsClosingPoint("shell::tabsClosing");
} // namespace

kit::ExtensionPoint<DetachedViews> &detachedViews() { return detachedViewsPoint; }
kit::ExtensionPoint<TabsClosing> &tabsClosing() { return tabsClosingPoint; }

QHash<QString, WindowManager::SlotFunction> &WindowManager::tabBarSlots()
{
    static QHash<QString, SlotFunction> registered;
    return registered;
}

std::optional<WindowManager::SlotFunction> WindowManager::mainTabSlotAt()
{
    const auto found = tabBarSlots().constFind(mainViewId);
    if (found == tabBarSlots().constEnd()) return std::nullopt;
    return *found;
}

TabSlotHint &WindowManager::tabSlotHint()
{
    static TabSlotHint hint;
    return hint;
}

bool WindowManager::globalCoordinates()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void WindowManager::notify() { Q_EMIT changed(); }

// --- finding ---

DetachedWindow *WindowManager::inFront() const
{
    for (DetachedWindow *window : _windows)
        if (!window->_destroyed && window->_view && window->_view->isActiveWindow()) return window;
    QWidget *focus = QApplication::focusWidget();
    if (_windows.empty()) return nullptr;
    if (focus) {
        for (DetachedWindow *window : _windows)
            if (!window->_destroyed && window->_view && focus->window() == window->_view) return window;
        return nullptr;
    }
    // The app is not the active one (a link arrives from the browser): the last in front.
    if (QApplication::activeWindow() || !_lastFront) return nullptr;
    for (DetachedWindow *window : _windows)
        if (!window->_destroyed && window->_view && window->_view == _lastFront) return window;
    return nullptr;
}

QWidget *WindowManager::contextInFront() const
{
    DetachedWindow *window = inFront();
    return window ? window->context() : nullptr;
}

QWidget *WindowManager::dialogContext() const
{
    if (QWidget *context = contextInFront()) return context;
    return _mainWindow;
}

app::TerminalTab *WindowManager::tabInFront() const
{
    DetachedWindow *window = inFront();
    return window ? window->currentTab() : nullptr;
}

std::vector<app::TerminalTab *> WindowManager::currentTabs() const
{
    std::vector<app::TerminalTab *> out;
    for (DetachedWindow *window : _windows)
        if (app::TerminalTab *tab = window->currentTab()) out.push_back(tab);
    return out;
}

void WindowManager::showTab(app::TerminalTab *tab)
{
    DetachedWindow *window = windowOf(tab);
    if (!window || window->_destroyed) return;
    window->show(window->indexOf(tab));
    window->bringToFront();
}

std::vector<std::shared_ptr<app::TerminalTab>> WindowManager::tabs() const
{
    std::vector<std::shared_ptr<app::TerminalTab>> all;
    for (DetachedWindow *window : _windows) all.insert(all.end(), window->_tabs.begin(), window->_tabs.end());
    return all;
}

DetachedWindow *WindowManager::windowOf(const app::TerminalTab *tab) const
{
    for (DetachedWindow *window : _windows)
        if (window->holds(tab)) return window;
    return nullptr;
}

std::shared_ptr<app::TerminalTab> WindowManager::shared(const app::TerminalTab *tab) const
{
    if (!_vault || !tab) return nullptr;
    for (const auto &each : sessionTabs().allTabs())
        if (each.get() == tab) return each;
    return nullptr;
}

int64_t WindowManager::handleOfView(const QWidget *view) const
{
    for (DetachedWindow *window : _windows)
        if (view && window->_view && (view == window->_view || window->_view->isAncestorOf(view)))
            return window->handle();
    return 0;
}

// --- making and ending windows ---

DetachedWindow *WindowManager::create(QSize size)
{
    auto *window = new DetachedWindow(*this);
    window->_viewId = QStringLiteral("detached-%1").arg(_nextView++);
    window->_view = new DetachedWindowView(*window);
    window->_view->resize(size);
    window->_view->setWindowTitle(windowTitle(std::nullopt));
    connect(window->_view, &QObject::destroyed, this, [this, guard = QPointer(window)] {
        if (guard) windowGone(guard);
    });
    connect(window, &DetachedWindow::changed, this, &WindowManager::changed);
    _windows.push_back(window);
    polishLater(window);
    return window;
}

void WindowManager::polishLater(DetachedWindow *window)
{
    detached(_channel.polish(window->handle()), "Window not polished:");
}

void WindowManager::destroyNative(DetachedWindow *window)
{
    if (window->_destroyed) return;
    DetachedWindowView *view = window->_view;
    // The window is gone for the app at once; its widget goes on the event loop, as the request
    // may come from inside the window's own events.
    windowGone(window);
    if (view) {
        view->hide();
        view->deleteLater();
    }
}

void WindowManager::windowGone(DetachedWindow *window)
{
    const auto found = std::find(_windows.begin(), _windows.end(), window);
    if (found == _windows.end()) return;
    _windows.erase(found);
    window->_destroyed = true;
    const auto left = window->_tabs;
    window->_tabs.clear();
    if (_vault)
        for (const auto &tab : left) {
            renewViewKeys(*tab);
            layouts().addTab(tab, std::nullopt, false);
        }
    window->deleteLater();
    notify();
    if (_vault) sessionTabs().refresh();
}

void WindowManager::removeFrom(DetachedWindow *window, app::TerminalTab *tab)
{
    const int index = window->indexOf(tab);
    if (index < 0) return;
    window->_tabs.erase(window->_tabs.begin() + index);
    window->_selected = window->_tabs.empty() ? 0 : std::clamp(window->_selected, 0, int(window->_tabs.size()) - 1);
    if (window->_tabs.empty()) {
        destroyNative(window);
        return;
    }
    window->updateTitle();
    Q_EMIT window->changed();
}

QCoro::Task<DetachedWindow *> WindowManager::openWith(std::shared_ptr<app::TerminalTab> tab,
                                                      std::optional<vault::SavedFrame> frame)
{
    renewViewKeys(*tab);
    QPointer<WindowManager> self(this);
    DetachedWindow *window = create(QSize(900, 560));
    QPointer<DetachedWindow> guard(window);
    window->_tabs.push_back(tab);
    notify();
    if (_vault) sessionTabs().refresh();
    window->updateTitle();
    if (frame) co_await _channel.setFrame(window->handle(), *frame);
    if (!self || !guard || window->_destroyed) co_return nullptr;
    window->_view->show();
    window->show(0);
    co_return window;
}

QCoro::Task<DetachedWindow *> WindowManager::detachTab(app::TerminalTab *tab, std::optional<vault::SavedFrame> frame)
{
    std::shared_ptr<app::TerminalTab> kept = shared(tab);
    if (!kept) co_return nullptr;
    if (DetachedWindow *from = windowOf(tab)) removeFrom(from, tab);
    else if (_vault) layouts().releaseTab(tab);
    co_return co_await openWith(std::move(kept), frame);
}

void WindowManager::moveToMain(app::TerminalTab *tab, std::optional<int> at)
{
    DetachedWindow *window = windowOf(tab);
    if (!window || !_vault) return;
    std::shared_ptr<app::TerminalTab> kept = shared(tab);
    renewViewKeys(*tab);
    removeFrom(window, tab);
    layouts().addTab(kept, at);
    notify();
}

std::shared_ptr<app::TerminalTab> WindowManager::release(app::TerminalTab *tab)
{
    std::shared_ptr<app::TerminalTab> kept = shared(tab);
    if (DetachedWindow *window = windowOf(tab)) removeFrom(window, tab);
    notify();
    return kept;
}

void WindowManager::tabClosed(app::TerminalTab *tab)
{
    if (DetachedWindow *window = windowOf(tab)) removeFrom(window, tab);
}

QCoro::Task<DetachedWindow *> WindowManager::openRestored(std::vector<std::shared_ptr<app::TerminalTab>> tabs,
                                                          vault::SavedFrame frame)
{
    QPointer<WindowManager> self(this);
    DetachedWindow *window = create(QSize(int(frame.w), int(frame.h)));
    QPointer<DetachedWindow> guard(window);
    for (auto &tab : tabs) window->_tabs.push_back(std::move(tab));
    notify();
    if (_vault) sessionTabs().refresh();
    window->updateTitle();
    const std::vector<ScreenInfo> screens = co_await _channel.screens();
    if (!self || !guard || window->_destroyed) co_return nullptr;
    const auto placed = placeFrame(frame, screens);
    co_await _channel.setFrame(window->handle(), placed);
    if (!self || !guard || window->_destroyed) co_return nullptr;
    window->_view->show();
    window->show(0);
    co_return window;
}

QCoro::Task<std::optional<vault::SavedFrame>> WindowManager::savedFrameOf(DetachedWindow *window)
{
    QPointer<DetachedWindow> guard(window);
    const std::optional<ChannelFrame> answer = co_await _channel.frameOf(window->handle());
    if (!answer) co_return std::nullopt;
    std::optional<vault::SavedFrame> frame = WindowManagerChannel::savedFrame(*answer);
    if (!frame) co_return std::nullopt;
    const std::vector<ScreenInfo> screens = co_await _channel.screens();
    if (const auto screen = screenOf(*frame, screens)) frame->monitor = screen->name;
    co_return frame;
}

void WindowManager::closeAllNow()
{
    for (DetachedWindow *window : std::vector(_windows)) destroyNative(window);
    if (closeSettings) closeSettings();
}

std::vector<std::vector<std::shared_ptr<app::TerminalTab>>> WindowManager::tabsByWindow() const
{
    std::vector<std::vector<std::shared_ptr<app::TerminalTab>>> out;
    for (const DetachedWindow *window : _windows) out.push_back(window->tabs());
    return out;
}

QCoro::Task<std::vector<vault::SavedFrame>> WindowManager::tiledFrames(int count)
{
    std::vector<ScreenInfo> screens;
    try {
        auto listing = _channel.screens();
        screens = co_await std::move(listing);
    } catch (const std::exception &) {
        // A host that cannot list its screens gives no frames.
        screens.clear();
    }
    if (screens.empty()) co_return std::vector<vault::SavedFrame>{};
    co_return tileOver(screens.front(), count);
}

QCoro::Task<void> WindowManager::openInWindow(std::vector<std::shared_ptr<app::TerminalTab>> tabs,
                                              vault::SavedFrame frame)
{
    co_await openRestored(std::move(tabs), frame);
}

QCoro::Task<std::optional<vault::SavedFrame>> WindowManager::savedFrameOfWindowWith(const app::TerminalTab *tab)
{
    DetachedWindow *window = windowOf(tab);
    if (!window) co_return std::nullopt;
    co_return co_await savedFrameOf(window);
}

void WindowManager::retitle()
{
    for (DetachedWindow *window : _windows) window->updateTitle();
}

// --- drops ---

QCoro::Task<WindowManager::Under> WindowManager::under(double x, double y)
{
    if (!globalCoordinates()) co_return Under{};
    QPointer<WindowManager> self(this);
    const std::vector<QPointer<DetachedWindow>> windows(_windows.begin(), _windows.end());
    std::vector<std::optional<ChannelFrame>> frames;
    for (const auto &window : windows) {
        if (!window || window->_destroyed) {
            frames.emplace_back();
            continue;
        }
        frames.push_back(co_await _channel.frameOf(window->handle()));
        if (!self) co_return Under{};
    }
    const std::optional<ChannelFrame> mainFrame = co_await _channel.frameOf(0);
    const DropPlace place = dropPlaceAt(mainFrame, frames, x, y);
    Under result;
    result.overMain = place.overMain;
    if (place.window) {
        DetachedWindow *window = windows[size_t(*place.window)];
        result.window = window && !window->_destroyed ? window : nullptr;
    }
    co_return result;
}

QCoro::Task<void> WindowManager::dropTab(app::TerminalTab *tab, vault::SavedFrame frame)
{
    std::shared_ptr<app::TerminalTab> kept = shared(tab);
    if (!kept) co_return;
    QPointer<WindowManager> self(this);
    const Under hit = co_await under(frame.x, frame.y);
    if (!self || !shared(tab)) co_return;
    QPointer<DetachedWindow> target(hit.window);
    DetachedWindow *home = windowOf(tab);
    if (target && target != home) {
        std::optional<int> slot;
        const std::optional<ChannelFrame> content = co_await _channel.contentFrameOf(target->handle());
        if (!self || !target || !shared(tab)) co_return;
        const auto function = tabBarSlots().constFind(target->viewId());
        if (content && content->x && content->y && function != tabBarSlots().constEnd())
            slot = (*function)(QPointF(frame.x - *content->x, frame.y - *content->y));
        moveToWindow(tab, target, slot);
        co_return;
    }
    if (!hit.window && hit.overMain && home) {
        std::optional<int> slot;
        const std::optional<ChannelFrame> content = co_await _channel.contentFrameOf(0);
        if (!self || !shared(tab)) co_return;
        const auto function = mainTabSlotAt();
        if (content && content->x && content->y && function)
            slot = (*function)(QPointF(frame.x - *content->x, frame.y - *content->y));
        moveToMain(tab, slot);
        co_return;
    }
    co_await detachTab(tab, frame);
}

void WindowManager::moveToWindow(app::TerminalTab *tab, DetachedWindow *window, std::optional<int> slot)
{
    if (!window || window->_destroyed || window->holds(tab)) return;
    std::shared_ptr<app::TerminalTab> kept = shared(tab);
    if (!kept) return;
    renewViewKeys(*tab);
    if (DetachedWindow *from = windowOf(tab)) removeFrom(from, tab);
    else if (_vault) layouts().releaseTab(tab);
    const int at = slot ? std::clamp(*slot, 0, int(window->_tabs.size())) : int(window->_tabs.size());
    window->_tabs.insert(window->_tabs.begin() + at, kept);
    window->updateTitle();
    window->show(at);
    window->bringToFront();
    notify();
}

std::shared_ptr<app::TerminalTab> WindowManager::splitOut(app::TerminalTab *tab, app::TerminalPane *pane)
{
    const int index = tab->paneIndex(pane);
    if (index < 0) return nullptr;
    std::shared_ptr<app::TerminalPane> moving = tab->panes[size_t(index)];
    tab->panes.erase(tab->panes.begin() + index);
    tab->scope().leftOut.remove(pane);
    if (tab->splitFrom == pane) tab->splitFrom = nullptr;
    tab->clampFocus();
    auto single = std::make_shared<app::TerminalTab>(std::vector{moving}, pane->session().name(), pane->host());
    if (tab->workgroupScope) {
        // The new tab types with the workgroup it came from.
        single->workgroupScope = tab->workgroupScope;
        return single;
    }
    if (tab->scope().on) pane->session().settings().broadcastProduction = false;
    if (_vault) layouts().refreshBroadcast(tab->scope());
    return single;
}

QCoro::Task<void> WindowManager::dropPane(app::TerminalTab *tab, app::TerminalPane *pane, vault::SavedFrame frame)
{
    if (!shared(tab)) co_return;
    QPointer<WindowManager> self(this);
    const Under hit = co_await under(frame.x, frame.y);
    if (!self || !shared(tab) || !tab->holds(pane)) co_return;
    if (hit.window || hit.overMain) {
        if (tab->panes.size() == 1) {
            co_await dropTab(tab, frame);
            co_return;
        }
        std::shared_ptr<app::TerminalTab> single = splitOut(tab, pane);
        renewViewKeys(*single);
        if (!hit.window) {
            if (_vault) layouts().addTab(single);
        } else {
            hit.window->_tabs.push_back(single);
            hit.window->updateTitle();
            hit.window->show(int(hit.window->_tabs.size()) - 1);
        }
        notify();
        if (_vault) sessionTabs().refresh();
        co_return;
    }
    co_await detachPane(tab, pane, frame);
}

QCoro::Task<DetachedWindow *> WindowManager::detachPane(app::TerminalTab *tab, app::TerminalPane *pane,
                                                        std::optional<vault::SavedFrame> frame)
{
    if (!shared(tab) || !tab->holds(pane)) co_return nullptr;
    if (tab->panes.size() == 1) co_return co_await detachTab(tab, frame);
    std::shared_ptr<app::TerminalTab> single = splitOut(tab, pane);
    if (_vault) sessionTabs().refresh();
    co_return co_await openWith(std::move(single), frame);
}

void WindowManager::unsplit(app::TerminalTab *tab)
{
    DetachedWindow *window = windowOf(tab);
    if (!window || tab->panes.size() < 2) return;
    app::TerminalPane *focused = &tab->pane();
    app::TerminalTab *shown = window->currentTab();
    int at = window->indexOf(tab);
    for (app::TerminalPane *pane : tab->layout().leaves()) {
        if (pane == focused) continue;
        auto single = splitOut(tab, pane);
        renewViewKeys(*single);
        window->_tabs.insert(window->_tabs.begin() + (++at), single);
    }
    tab->focus = tab->paneIndex(focused);
    tab->zoomed = false;
    window->_selected = std::max(0, window->indexOf(shown));
    Q_EMIT window->changed();
    notify();
    if (_vault) sessionTabs().refresh();
}

QCoro::Task<std::vector<std::pair<ChannelFrame, QString>>> WindowManager::contentFrames()
{
    QPointer<WindowManager> self(this);
    std::vector<std::pair<ChannelFrame, QString>> frames;
    const std::vector<QPointer<DetachedWindow>> windows(_windows.begin(), _windows.end());
    for (const auto &window : windows) {
        if (!window || window->_destroyed) continue;
        const QString id = window->viewId();
        const std::optional<ChannelFrame> frame = co_await _channel.contentFrameOf(window->handle());
        if (!self) co_return frames;
        if (frame) frames.emplace_back(*frame, id);
    }
    if (_mainWindow)
        if (const std::optional<ChannelFrame> frame = co_await _channel.contentFrameOf(0))
            frames.emplace_back(*frame, mainViewId);
    co_return frames;
}

// --- closing ---

QCoro::Task<void> WindowManager::askToClose(DetachedWindow *window)
{
    if (!window || window->_destroyed) co_return;
    QPointer<WindowManager> self(this);
    QPointer<DetachedWindow> guard(window);
    if (!window->_view || window->_tabs.empty()) {
        destroyNative(window);
        co_return;
    }
    int sessions = 0;
    for (const auto &tab : window->_tabs) sessions += int(tab->panes.size());
    const QString language = _vault ? sessionTabs().language() : QStringLiteral("en");
    const CloseWindowChoice choice = askCloseWindow ? co_await askCloseWindow(window->context(), sessions)
                                                    : co_await closeQuestion(window->context(), sessions, language);
    if (!self || !guard || window->_destroyed || !_vault) co_return;
    const auto tabs = window->_tabs;
    switch (choice) {
    case CloseWindowChoice::moveToMain:
        for (const auto &tab : tabs) moveToMain(tab.get());
        break;
    case CloseWindowChoice::closeSessions:
        // The same questions as closing the tabs one by one.
        if (TabsClosing *closer = tabsClosing().get()) {
            std::vector<app::TerminalTab *> closing;
            for (const auto &tab : tabs) closing.push_back(tab.get());
            QWidget *context = window->context();
            co_await closer->close(context, sessionTabs(), std::move(closing));
        } else {
            for (const auto &tab : tabs) sessionTabs().closeTab(tab.get());
        }
        break;
    case CloseWindowChoice::cancel:
        break;
    }
}

} // namespace shell
