#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace app {
class TerminalTab;
}

namespace shell {

class DetachedWindowView;
class WindowManager;

// One terminal window beside the main window: its tabs in tab-bar order and the selected one.
// The window manager makes, fills and ends it; its native window is a DetachedWindowView, which
// lives until the window is destroyed.
class DetachedWindow final : public QObject {
    Q_OBJECT

public:
    explicit DetachedWindow(WindowManager &manager);
    ~DetachedWindow() override;

    WindowManager &manager() const { return _manager; }
    const std::vector<std::shared_ptr<app::TerminalTab>> &tabs() const { return _tabs; }
    int selected() const { return _selected; }
    // The tab at the selected index, clamped; none without tabs.
    app::TerminalTab *currentTab() const;
    bool holds(const app::TerminalTab *tab) const { return indexOf(tab) >= 0; }
    int indexOf(const app::TerminalTab *tab) const;

    // The native window; none once it is destroyed.
    DetachedWindowView *view() const;
    // The place for this window's dialogs while its page is shown.
    QWidget *context() const;
    // The native handle the window channel names the window by; 0 once destroyed.
    int64_t handle() const;
    // Names the window's page across rebuilds (the key of its tab bar's slot function).
    const QString &viewId() const { return _viewId; }
    bool destroyed() const { return _destroyed; }

    // Selects the tab at the index (clamped) and gives its focused pane the keyboard focus
    // once the views exist.
    void show(int index);
    void bringToFront();
    // "Quorvane: " and the current tab's name; "Quorvane" while locked or without a tab.
    void updateTitle();
    // Moves one of its tabs to a slot counted before the move, so dropping a tab on the gap
    // after itself leaves it where it was; the selected tab stays selected.
    void moveTabToSlot(app::TerminalTab *tab, int slot);

Q_SIGNALS:
    void changed();

private:
    friend class WindowManager;
    WindowManager &_manager;
    std::vector<std::shared_ptr<app::TerminalTab>> _tabs;
    int _selected = 0;
    QPointer<DetachedWindowView> _view;
    QString _viewId;
    bool _destroyed = false;
};

} // namespace shell
