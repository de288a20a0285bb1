#pragma once

#include "app/sessions/Uses.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QTimer;

namespace app {
class LockState;
class SessionTabs;
class TabLayouts;
class TerminalTab;
} // namespace app

namespace shell {
class DetachedWindow;
}

namespace workspace {

class TabBarEnd;
class TabIconButton;
class WindowTab;
class DeskMenuAt;

// A tab's title in a detached window: the name in the user's language while it has one pane
// (the stored "Local Terminal" shown localised), the name as it stands with more.
QString windowTabTitle(const QString &language, const app::TerminalTab &tab);

// The bar across the top of a detached window: room for the window's buttons, one pill per tab
// of the window, the selected tab's controls and a button back to the main window. Its empty
// part drags and zooms the window; tabs dropped on it land at the slot under the pointer. While
// it lives it takes the window's tab keys (next and previous tab, a tab by number, the side
// panel) when the window is in front and the app is not locked.
class WindowStrip final : public QWidget {
    Q_OBJECT

public:
    // The open vault's services the strip works with: the tabs, their layouts (the selected tab's
    // controls) and the lock (no tab keys while locked).
    using Services = app::Uses<app::SessionTabs, app::TabLayouts, app::LockState>;
    WindowStrip(Services services, shell::DetachedWindow &window, QWidget *parent = nullptr);
    ~WindowStrip() override;

    // For a point in the window's coordinates: the slot a dropped tab takes, none outside the bar
    // grown by 8.
    std::optional<int> slotAt(QPointF windowPoint) const;
    void dropAt(app::TerminalTab *tab, QPoint global);
    void cycle(int delta);
    WindowTab *entry(const app::TerminalTab *tab) const { return _entries.value(tab); }
    TabIconButton *backButton() const { return _back; }
    TabBarEnd *end() const { return _end; }
    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class WindowTab;
    bool onKey(QKeyEvent *event);
    std::optional<int64_t> handle() const;
    void dragOver(WindowTab *dragged, QPoint global);
    void dragDone();
    void fitList();

    app::SessionTabs &_tabs;
    app::LockState &_lock;
    QPointer<shell::DetachedWindow> _window;
    QString _viewId;
    QScrollArea *_scroll;
    QWidget *_list;
    QHBoxLayout *_listRow;
    TabBarEnd *_end;
    TabIconButton *_back;
    QWidget *_mark;
    QHash<const app::TerminalTab *, QPointer<WindowTab>> _entries;
    std::optional<QPoint> _roomPress;
    bool _roomDragged = false;
    QPointer<WindowTab> _hoverTarget;
    QTimer *_hoverTimer;
};

// One tab of a detached window's strip: state dot, title and close button in a pill.
class WindowTab final : public QWidget {
    Q_OBJECT
public:
    WindowTab(app::SessionTabs &tabs, WindowStrip &strip, std::shared_ptr<app::TerminalTab> tab);
    app::TerminalTab *tab() const { return _tab.lock().get(); }
    void refresh();
    DeskMenuAt *openMenu(QPoint global);
    TabIconButton *closeButton() const { return _close; }
    QString title() const { return _title; }
    // The place of the tab's agent mark after the title; none without the agents area.
    QWidget *agentPlace() const { return _agentPlace; }
    // The share mark after the title (and the agent mark); none without the sharing area.
    QWidget *shareMark() const { return _shareMark; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool selected() const;
    int index() const;
    bool markShown() const;
    bool shareShown() const;
    int marksWidth() const;
    int titleLeft() const;
    int titleRight() const;
    void placeMark();

    app::SessionTabs &_tabs;
    WindowStrip &_strip;
    std::weak_ptr<app::TerminalTab> _tab;
    TabIconButton *_close;
    QWidget *_agentPlace = nullptr;
    QWidget *_agentMark = nullptr;
    QWidget *_shareMark = nullptr;
    int _shareWidth = 0; // the share mark's width the pill was last fitted to
    QString _title;
    QString _news;
    bool _hovered = false;
    std::optional<QPoint> _pressAt;
    bool _dragging = false;
    QList<QMetaObject::Connection> _listening;
};

} // namespace workspace
