#pragma once

#include "app/sessions/Guarded.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace app {
class SessionTabs;
class TerminalTab;
} // namespace app

namespace mobile {
class OverviewBar;
class SessionOverview;
class SeveralTyping;
} // namespace mobile

namespace mobile::snippets {
class BroadcastComposer;
}
namespace mobile::agents {
class AgentsStrip;
}
namespace agents {
struct AgentEntry;
}

namespace mobile::term {

class TerminalPage;

// Whether the tab may close: asked only while guests watch one of its sessions.
QCoro::Task<bool> mayCloseSharedTab(QPointer<TerminalPage> page, app::TerminalTab *tab);

// The session overview of one phone terminal page: it zooms out of the page's terminal into the
// grid of every session and back, puts the overview bar over the top bar while open, and carries
// the page's actions on tiles (open, close, the tile menu) and typing to several sessions. A page
// made for a tab that another page's overview handed over starts with the overview open at the
// handed page and zooms into its terminal, or stays in the overview.
class PageOverview final : public QObject {
    Q_OBJECT

public:
    static PageOverview &of(TerminalPage &page);

    bool open() const { return _open; }
    SessionOverview *overview() const;
    OverviewBar *bar() const;
    // The cards of the open tabs' agents above the grid; none while no agent runs.
    agents::AgentsStrip *agentsStrip() const;
    SeveralTyping &several() const { return *_several; }
    // Open and typing to several sessions: the composer shows at the bottom.
    bool writingHere() const;
    snippets::BroadcastComposer *composer() const;

    // The dock's overview button: opens it; open, it ends writing, else leaves choosing, else
    // returns to the page's own session.
    void toggle();
    void openAt(int page, bool animated = true);
    void close(bool animated = true);
    void openFromOverview(app::TerminalTab *tab);
    // Leaves the next page of the tab the overview's state: the hand-off at the overview page that
    // shows the tab, not staying; choosing ends.
    void handOver(app::TerminalTab &tab);
    void closeFromOverview(app::TerminalTab *tab);
    QCoro::Task<void> tileMenu(app::TerminalTab *tab);
    // Closes a tab from the dock: the page's own moves to the neighbour first.
    void closeFromDock(app::TerminalTab *tab);
    // Shows another tab: from the overview while it is open, else in place of the page's own.
    void showSession(app::TerminalTab *tab);
    // The agent's page from one of its marks; its way back to the terminal shows the agent's tab
    // from the overview (a tile's mark) or as showSession does (the dock's, the menu's).
    void openAgent(const ::agents::AgentEntry &entry, bool fromOverview);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PageOverview(TerminalPage &page);
    void build();
    void wire();
    void place();
    void animateTo(double value, bool animated);
    void setZoom(double value);
    void showLayer(bool shown);
    void followAgents();
    void followWriting();
    app::TerminalTab *neighbourOf(app::TerminalTab *tab) const;

    TerminalPage &_page;
    app::Guarded<app::SessionTabs> _tabs;
    SeveralTyping *_several;
    QPointer<SessionOverview> _overview;
    QPointer<OverviewBar> _bar;
    QPointer<agents::AgentsStrip> _strip;
    QColor _stripBackground;
    QPointer<snippets::BroadcastComposer> _composer;
    QVariantAnimation *_zoom;
    bool _open = false;
    // The page's terminal had the keyboard when the overview opened (the overview takes it
    // away): the session brought back from it has it again.
    bool _keysBack = false;
};

} // namespace mobile::term
