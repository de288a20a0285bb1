#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/ExtraWindows.h"
#include "app/sessions/Tabs.h"
#include "app/shell/WindowManagerChannel.h"
#include "app/shell/seams/ShellSeams.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {
class LockState;
class SessionTabs;
class TabLayouts;
} // namespace app

namespace shell {

class DetachedWindow;

// The answer of the close question of a detached window.
enum class CloseWindowChoice { moveToMain, closeSessions, cancel };

// The present drop-slot hint of a tab drag (slot, view id); the tab bars draw an insertion
// mark there. Set by the tab-drag follower, none otherwise.
// The workspace's views of a detached window: its tab strip (none shows a plain tab bar) and the
// view of one tab (pane headers, search bar, notices, pane keys). Unfilled, the window shows a
// plain tab bar and the tab's terminals in plain splitters.
class DetachedViews {
public:
    virtual ~DetachedViews() = default;
    virtual QWidget *strip(ShellServices services, DetachedWindow &window) = 0;
    virtual QWidget *tabView(ShellServices services, app::TerminalTab &tab) = 0;
};
kit::ExtensionPoint<DetachedViews> &detachedViews();

// Closes tabs of `open` asking what closing a tab asks (guests watching, a workgroup not saved),
// answering whether they were closed; unfilled, the tabs close at once.
class TabsClosing {
public:
    virtual ~TabsClosing() = default;
    virtual QCoro::Task<bool> close(QWidget *context, app::SessionTabs &open, std::vector<app::TerminalTab *> tabs) = 0;
};
kit::ExtensionPoint<TabsClosing> &tabsClosing();

class TabSlotHint final : public QObject {
    Q_OBJECT
public:
    const std::optional<std::pair<int, QString>> &value() const { return _value; }
    void set(std::optional<std::pair<int, QString>> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<std::pair<int, QString>> _value;
};

// The terminal windows beside the main window. Made by the shell over the open vault's services,
// a child of the vault's lifetime (the controller, which reads its tabs); it detaches tabs into new windows,
// moves them back and between windows, answers drops of tabs and panes at screen points, asks
// before a window with sessions closes, and returns the tabs of a window that goes to the main
// window, sessions running. Frames come from the host's window channel (X11 and XWayland give
// global coordinates; on Wayland a drop outside a window opens a new one).
class WindowManager final : public QObject, public app::ExtraWindows {
    Q_OBJECT

public:
    // A tab bar's slot function: for a point in its view, the index a dropped tab would take,
    // none outside the bar.
    using SlotFunction = std::function<std::optional<int>(QPointF)>;
    // What lies under a screen point.
    struct Under {
        DetachedWindow *window = nullptr;
        bool overMain = false;
    };

    WindowManager(ShellServices services, channels::BinaryMessenger *messenger);
    ~WindowManager() override;
    // The tabs' window manager, none before the shell made one.
    static WindowManager *of(const app::SessionTabs &tabs);
    // The last window manager made, for code without one at hand; none once it is gone.
    static WindowManager *current();

    // The open vault's services, for the windows' own views.
    const ShellServices &services() const { return _services; }
    app::SessionTabs &sessionTabs() const;
    const app::LockState &lockState() const;
    const WindowManagerChannel &channel() const { return _channel; }
    // The main window, for focus and its content frame.
    void setMainWindow(QWidget *window) { _mainWindow = window; }
    QWidget *mainWindow() const { return _mainWindow; }

    const std::vector<DetachedWindow *> &windows() const { return _windows; }
    // The detached window in front: the active one, or while the app is not active the one that
    // was last, unless the main window came after it.
    DetachedWindow *inFront() const;
    QWidget *contextInFront() const;
    // The place for dialogs: the detached window in front, else the main window.
    QWidget *dialogContext() const;
    std::vector<std::shared_ptr<app::TerminalTab>> tabs() const;
    DetachedWindow *windowOf(const app::TerminalTab *tab) const;

    QCoro::Task<DetachedWindow *> detachTab(app::TerminalTab *tab, std::optional<vault::SavedFrame> frame = {});
    void moveToMain(app::TerminalTab *tab, std::optional<int> at = {});
    std::shared_ptr<app::TerminalTab> release(app::TerminalTab *tab);
    QCoro::Task<DetachedWindow *> openRestored(std::vector<std::shared_ptr<app::TerminalTab>> tabs,
                                               vault::SavedFrame frame);
    QCoro::Task<std::optional<vault::SavedFrame>> savedFrameOf(DetachedWindow *window);

    // Drops at a screen point (the frame's x and y; its size is the new window's).
    QCoro::Task<void> dropTab(app::TerminalTab *tab, vault::SavedFrame frame);
    QCoro::Task<void> dropPane(app::TerminalTab *tab, app::TerminalPane *pane, vault::SavedFrame frame);
    void moveToWindow(app::TerminalTab *tab, DetachedWindow *window, std::optional<int> slot);
    QCoro::Task<DetachedWindow *> detachPane(app::TerminalTab *tab, app::TerminalPane *pane,
                                             std::optional<vault::SavedFrame> frame = {});
    // Takes a pane out of its tab into a new tab (not yet placed anywhere).
    std::shared_ptr<app::TerminalTab> splitOut(app::TerminalTab *tab, app::TerminalPane *pane);
    // Every pane but the focused one of a detached window's tab into tabs of their own beside it.
    void unsplit(app::TerminalTab *tab);
    QCoro::Task<Under> under(double x, double y);
    int64_t handleOfView(const QWidget *view) const;
    QCoro::Task<std::vector<std::pair<ChannelFrame, QString>>> contentFrames();

    // The close question of a window with sessions; a window without asks nothing.
    QCoro::Task<void> askToClose(DetachedWindow *window);
    // The native window was destroyed: its tabs go back to the main window, unselected.
    void windowGone(DetachedWindow *window);

    // Registered slot functions by view id; the main window's view is `mainViewId`.
    static QHash<QString, SlotFunction> &tabBarSlots();
    static std::optional<SlotFunction> mainTabSlotAt();
    static TabSlotHint &tabSlotHint();
    static const QString mainViewId;
    // Whether the platform places windows in global coordinates (not so on Wayland).
    static bool globalCoordinates();

    // The settings window, which the settings area makes: whether it is in front, and closing it.
    std::function<bool()> settingsInFront;
    std::function<void()> closeSettings;
    // Replaces the close question (a detached window's dialog) where a caller has its own.
    std::function<QCoro::Task<CloseWindowChoice>(QWidget *context, int sessions)> askCloseWindow;

    // ExtraWindows
    std::vector<std::shared_ptr<app::TerminalTab>> windowTabs() const override { return tabs(); }
    app::TerminalTab *tabInFront() const override;
    std::vector<app::TerminalTab *> currentTabs() const override;
    void showTab(app::TerminalTab *tab) override;
    void tabClosed(app::TerminalTab *tab) override;
    void closeAllNow() override;
    std::vector<std::vector<std::shared_ptr<app::TerminalTab>>> tabsByWindow() const override;
    QCoro::Task<std::vector<vault::SavedFrame>> tiledFrames(int count) override;
    QCoro::Task<void> openInWindow(std::vector<std::shared_ptr<app::TerminalTab>> tabs,
                                   vault::SavedFrame frame) override;
    QCoro::Task<std::optional<vault::SavedFrame>> savedFrameOfWindowWith(const app::TerminalTab *tab) override;
    void retitle() override;

Q_SIGNALS:
    void changed();
    // A pane's request for the keyboard once its view exists.
    void focusRequested(app::TerminalPane *pane);

private:
    DetachedWindow *create(QSize size);
    QCoro::Task<DetachedWindow *> openWith(std::shared_ptr<app::TerminalTab> tab,
                                           std::optional<vault::SavedFrame> frame);
    void removeFrom(DetachedWindow *window, app::TerminalTab *tab);
    void destroyNative(DetachedWindow *window);
    std::shared_ptr<app::TerminalTab> shared(const app::TerminalTab *tab) const;
    void polishLater(DetachedWindow *window);
    void notify();

    app::TabLayouts &layouts() const;

    ShellServices _services;
    // The vault's lifetime: its services are gone with it.
    QPointer<QObject> _vault;
    WindowManagerChannel _channel;
    QPointer<QWidget> _mainWindow;
    std::vector<DetachedWindow *> _windows;
    // The detached window that last had the focus, none when the main window had it last: what
    // stays in front while the app is not the active one.
    QPointer<QWidget> _lastFront;
    int _nextView = 1;
};

// Gives every pane of the tab a fresh view key, so its views are built anew where it goes.
void renewViewKeys(app::TerminalTab &tab);

} // namespace shell
