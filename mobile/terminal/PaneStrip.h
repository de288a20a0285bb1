#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"

#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace app {
class SessionTabs;
class TabLayouts;
class TerminalPane;
class TerminalTab;
} // namespace app

namespace mobile {

// The pane strip's colours, taken from the page's own.
struct StripChrome {
    QColor good, warning, text, muted, accent, onAccent, key, danger;
};

// Under the phone terminal page's top bar when a tab shows more than one pane (or its workgroup's
// scope takes in more than one): a chip per pane to switch to it (held: leave it out of typing to
// all, or take it back), the toggle of typing to all for the tab's broadcast scope, and while it
// is on a line that tells how many panes the typing reaches.
class PaneStrip final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::SessionTabs, app::TabLayouts>;

    PaneStrip(Services services, app::TerminalTab &tab, StripChrome chrome, std::function<void(int)> onSwitchPane,
              QWidget *parent = nullptr);
    void setChrome(const StripChrome &chrome);
    void rebuild();
    // The line under the chips ("Typing goes to 2 of 3 panes"), empty while typing to all is off.
    QString indicator() const;

    static bool showsPaneStrip(app::SessionTabs &tabs, app::TabLayouts &layouts, app::TerminalTab &tab);
    // Turns typing to all off (light haptic) or, once production panes that would hear are agreed
    // to, on (medium haptic); a declined question leaves it off.
    static QCoro::Task<void> toggleTypingToAll(QWidget *context, Services services, app::TerminalTab *tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool alive() const;
    QCoro::Task<void> paneMenu(app::TerminalPane *pane);

    Services _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    StripChrome _chrome;
    std::function<void(int)> _onSwitchPane;
    QScrollArea *_scroll;
    QWidget *_chips;
    QAbstractButton *_toggle;
    QLabel *_line;
    std::vector<QAbstractButton *> _chipButtons;
};

} // namespace mobile
