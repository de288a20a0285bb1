#pragma once

#include "app/workspace/DesktopMenu.h"
#include "app/workspace/TabServices.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QTimer;

namespace sensitive {
class HiddenMark;
}

namespace terminal {
class TerminalSession;
}

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TabLayouts;
class TerminalTab;
} // namespace app

namespace workspace {

class SessionTabBar;
class SessionStateDot;
class TabProgress;
class TabIconButton;
class TabStateMark;
class TabTitle;

// Asks the session tab of a tab to edit its name ("Rename session" of the menu bar, on the tab in
// front, and of the tab menu, on its tab); every other tab ignores the request.
class RenameRequests final : public QObject {
    Q_OBJECT
public:
    static RenameRequests &instance();
    void request(app::TerminalTab *tab) { Q_EMIT requested(tab); }
Q_SIGNALS:
    void requested(app::TerminalTab *tab);
};

// The name field that replaces a tab's title while it is edited: one line of at most 80
// characters, no rewriting aids. Enter or leaving it commits, Escape cancels; one edit ends once.
class RenameField final : public QLineEdit {
    Q_OBJECT
public:
    RenameField(const QString &initial, const QString &tooltip, std::function<void(const QString &)> commit,
                std::function<void()> cancel, QWidget *parent = nullptr);
    bool done() const { return _done; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void finish();
    std::function<void(const QString &)> _commit;
    std::function<void()> _cancel;
    bool _done = false;
};

// One tab of the main window's tab bar: a pill with the tab's state mark, title, progress and
// state dot, and a close button. A click selects it, a click on the selected tab within 450 ms of
// the one before edits its name, a secondary click opens the tab menu, and a drag moves it along
// the bar, onto another window's bar or out into a window of its own.
class SessionTab final : public QWidget {
    Q_OBJECT

public:
    SessionTab(TabServices services, std::shared_ptr<app::TerminalTab> tab, QWidget *parent = nullptr);
    ~SessionTab() override;

    // The tab's index in the main window's list and the width the bar offers every tab.
    void place(int index, int offered);
    void refresh();
    app::TerminalTab *tab() const { return _tab.lock().get(); }
    int index() const { return _index; }
    bool selected() const;
    bool editing() const { return _editing; }
    bool roomy() const;
    bool hovered() const { return _hovered; }
    RenameField *renameField() const { return _field; }
    TabProgress *progress() const { return _progress; }
    QString tooltipText() const;

    void startEditing();
    // Commits an edited name: the tab's own name until it closes (empty gives back the default).
    void rename(const QString &text);
    void cancelEditing();
    // The tab menu's entries for this tab, built anew each time.
    DeskEntries menuEntries();
    DeskMenuAt *openMenu(QPoint global);

    // The clock of clicks, in milliseconds; tests move it by hand.
    static std::function<qint64()> &clock();
    // A tab dragged over another for this long selects it.
    static constexpr int hoverSelectMs = 650;
    static constexpr int doubleClickMs = 450;

Q_SIGNALS:
    void dragMoved(QPoint global);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tap();
    void drop(QPoint global);
    void listenToSessions();
    void leaveSeen(bool selectedNow);
    void closeAsking();
    SessionTabBar *bar() const;
    int naturalWidth() const;
    void placeOverlayClose();

    TabServices _services;
    app::SessionTabs &_tabs;
    app::TabLayouts &_layouts;
    app::Openers &_openers;
    app::OpenVault &_vault;
    std::weak_ptr<app::TerminalTab> _tab;
    int _index = 0;
    int _offered = 220;
    bool _editing = false;
    bool _hovered = false;
    bool _wasSelected = false;
    qint64 _lastClick = 0;
    QPointer<DeskMenuAt> _menu;
    std::optional<QPoint> _pressAt;
    bool _dragging = false;

    QHBoxLayout *_row;
    QWidget *_production;
    QWidget *_quilt;
    TabStateMark *_mark;
    QWidget *_agentPlace = nullptr;
    TabTitle *_title;
    sensitive::HiddenMark *_hidden;
    RenameField *_field = nullptr;
    TabProgress *_progress;
    QWidget *_dotPlace;
    SessionStateDot *_dot;
    QWidget *_closePlace;
    TabIconButton *_close;
    TabIconButton *_closeFloat;
    QList<QMetaObject::Connection> _listening;
    std::vector<const terminal::TerminalSession *> _heard; // the sessions _listening is for
};

} // namespace workspace
