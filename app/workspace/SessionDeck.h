#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/Uses.h"

#include <QPointer>
#include <QRect>
#include <QStackedWidget>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QVariantAnimation;

namespace app {
class OpenVault;
class SessionTabs;
class TabLayouts;
class TerminalLook;
} // namespace app
namespace kit {
class ButtonFrame;
}

namespace workspace {

class TileWritePanel;

// The open vault's services the deck and its tiles work with: the tabs, the tiles with typing to
// all, the saved hosts (a tile's environment) and the look (a tile's background).
using DeckServices = app::Uses<app::SessionTabs, app::TabLayouts, app::OpenVault, app::TerminalLook>;

// The state colour of a tab, the tab bar's (the workspace's tab states); unfilled, the focused
// pane's session state decides.
class TabStateColour {
public:
    virtual ~TabStateColour() = default;
    virtual QColor colour(app::SessionTabs &tabs, app::TerminalTab &tab) = 0;
};
kit::ExtensionPoint<TabStateColour> &tabStateColour();

// The tiles' rectangles for `count` tabs in an area: rows of ceil(√n) tiles with 6 px gaps, a
// shorter last row spread over the full width; never negative sizes.
std::vector<QRect> tileRects(int count, QSize size);

// One tab in the deck: its tab view filling the area, or while the tile view is on, a framed tile
// with a header over the view, a click overlay while typing to all, and a border in the tab's tone.
class SessionTile final : public QWidget {
    Q_OBJECT

public:
    SessionTile(DeckServices services, app::TerminalTab &tab, QWidget *view, QWidget *parent = nullptr);
    app::TerminalTab *tab() const { return _tab; }
    QWidget *view() const { return _view; }
    QWidget *header() const { return _header; }
    QWidget *overlay() const { return _overlay; }
    // Follows the tabs and tiles: tiled, writing, left out, selected.
    void refresh();
    // Makes the tile's tab the active tab; with focus, its focused pane takes the keyboard.
    void bringIn(bool focus);
    QColor borderColour() const;
    // The border's colour as drawn now (changes pass over 150 ms).
    // The border as drawn: the moving colour while it changes, else the one in force now, so a
    // switch of theme is followed at once.
    QColor shownBorder() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    DeckServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TabLayouts &_layouts;
    app::TerminalTab *_tab;
    QWidget *_view;
    QWidget *_header;
    QWidget *_overlay;
    QWidget *_border;
    bool _tiled = false;
    QColor _shownBorder;
    QPointer<QVariantAnimation> _borderMove;
};

// The content of the main window below the tab bar: the section pages and one tile per tab (the
// shell adds them as to any stack). Normally only the active one shows; in the tile view every
// tab is shown at once in a grid, and while typing to all the write panel runs along the bottom.
class SessionDeck final : public QStackedWidget {
    Q_OBJECT

public:
    explicit SessionDeck(DeckServices services, QWidget *parent = nullptr);
    ~SessionDeck() override;
    bool tiled() const;
    bool writing() const;
    TileWritePanel *writePanel() const { return _panel; }
    std::vector<SessionTile *> tiles() const;
    // Places the children for the tiles' present state.
    void arrange();

    static constexpr int panelHeight = 58;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void arrangeSoon();

    DeckServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TabLayouts &_layouts;
    QPointer<TileWritePanel> _panel;
    bool _pending = false;
    bool _filtering = false;
};

// The panel that types one command line to every tile not left out.
class TileWritePanel final : public QWidget {
    Q_OBJECT

public:
    explicit TileWritePanel(app::Uses<app::SessionTabs, app::TabLayouts> services, QWidget *parent = nullptr);
    QLineEdit *field() const { return _field; }
    QLabel *title() const { return _title; }
    kit::ButtonFrame *sendButton() const { return _send; }
    bool sending() const { return _sending; }
    QCoro::Task<void> send();
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    app::Uses<app::SessionTabs, app::TabLayouts> _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TabLayouts &_layouts;
    QLineEdit *_field;
    QLabel *_title;
    QLabel *_hint;
    QWidget *_badge;
    kit::ButtonFrame *_send;
    bool _sending = false;
    bool _production = false;
};

// The tab bar's two tile buttons: "Type to all" while tiled, and the tile switch.
class TileBarButtons final : public QWidget {
    Q_OBJECT

public:
    explicit TileBarButtons(app::Uses<app::SessionTabs, app::TabLayouts> services, QWidget *parent = nullptr);
    void refresh();
    // Shown when the main window has at least two tabs or the tile view is on.
    static bool wanted(app::Uses<app::SessionTabs, app::TabLayouts> services);

private:
    app::Guarded<app::SessionTabs> _tabs;
    app::TabLayouts &_layouts;
    QWidget *_chip;
    QWidget *_toggle;
};

} // namespace workspace
