#pragma once

// The AI coding agents on the phone: the strip of agent cards at the top of the terminal page's
// session overview, the agent page that shows one agent full screen with the agent view, the two
// ways of opening it (from a card or from an agent mark) and the phone's notices and pickers for
// the view. The terminal page places the strip and hands it its dock colours and the action that
// shows an agent's tab.

#include "app/agents/service/AgentsHub.h"
#include "app/agents/views/AgentMarks.h"
#include "app/agents/views/AgentView.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QTimer;

namespace mobile::agents {

using OpenTerminal = std::function<void(const ::agents::AgentEntry &)>;

// The terminal page's dock colours the strip and the phone marks use.
struct DockColors {
    QColor text, muted, hairline, good, danger, accent;
    bool dark = true;
    // The agent marks of the phone: waiting accent, working the palette's teal, done good,
    // error danger, neutral muted, the ring the given surface.
    ::agents::AgentMarkColors marks(QColor ring) const;
};

// Toasts, an action sheet for choices, and a way to the terminal that first closes the page
// (when given) on its navigator.
::agents::AgentViewHost phoneAgentHost(OpenTerminal openTerminal, QWidget *page = nullptr);

// Selects the agent in the hub and pushes its page on the context's navigator.
void openAgentPage(QWidget *context, ::agents::AgentsHub &hub, terminal::TerminalSession *session,
                   OpenTerminal openTerminal);
// The light haptic, then the agent's page (the agent marks of tiles, the dock and the menus).
void openAgentFromMark(QWidget *context, ::agents::AgentsHub &hub, const ::agents::AgentEntry &entry,
                       OpenTerminal openTerminal);

// One agent, full screen: its view, or "No agents running" while its session shows none; the
// page stays until the user goes back.
class AgentPage final : public QWidget {
    Q_OBJECT
public:
    AgentPage(::agents::AgentsHub &hub, terminal::TerminalSession *session, OpenTerminal openTerminal,
              QWidget *parent = nullptr);
    ::agents::AgentView *view() const { return _view; }
    bool showsAgent() const;

private:
    void rebuild();

    QPointer<::agents::AgentsHub> _hub;
    QPointer<terminal::TerminalSession> _session;
    QStackedLayout *_stack;
    QLabel *_none;
    QScrollArea *_scroll;
    ::agents::AgentView *_view;
};

// One card of the strip.
class AgentCard final : public QWidget {
    Q_OBJECT
public:
    AgentCard(::agents::AgentsHub &hub, ::agents::AgentEntry entry, DockColors colors, std::function<void()> onTap,
              QWidget *parent = nullptr);
    // Shows the agent as it is now, in place.
    void setEntry(::agents::AgentEntry entry);
    void setNow(const QDateTime &now);
    QColor phaseColor() const;
    QString elapsedText() const { return _elapsed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<::agents::AgentsHub> _hub;
    ::agents::AgentEntry _entry;
    DockColors _colors;
    std::function<void()> _onTap;
    QString _elapsed;
};

class AgentsStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 118;
    // 0 without agents, else the strip's height; the page reserves it above the overview.
    static int heightOf(const ::agents::AgentsHub &hub);

    AgentsStrip(::agents::AgentsHub &hub, DockColors colors, OpenTerminal openTerminal, QWidget *parent = nullptr);
    // Where the agent page is pushed from, when that is not the strip's own navigator (a page in
    // the tablet's split layout has none above it).
    void setPushContext(std::function<QWidget *()> context) { _context = std::move(context); }
    bool ticking() const;
    QList<AgentCard *> cards() const;
    QLabel *waitingLabel() const { return _waiting; }

private:
    // Brings the cards to the hub's agents as they are now.
    void refresh();
    void tick();

    QPointer<::agents::AgentsHub> _hub;
    DockColors _colors;
    OpenTerminal _openTerminal;
    std::function<QWidget *()> _context;
    QLabel *_waiting;
    QWidget *_cards;
    // The card of each agent shown, by its session.
    QHash<const terminal::TerminalSession *, QPointer<AgentCard>> _shown;
    QTimer *_clock;
};

} // namespace mobile::agents
