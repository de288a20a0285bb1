#pragma once

// The small marks of an AI coding agent: the mark on a tab (a sparkles icon, boxed in amber while
// the agent waits, with a ringed dot of its phase), its badge, and the phase mark of the agent
// view's header; the phase colours and labels every agent screen shares.

#include "app/agents/service/AgentsHub.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace agents {

// Waiting amber, working teal, done green, error red, any other phase slate.
QColor agentPhaseColor(const QString &phase);

struct AgentMarkColors {
    QColor waiting, working, done, error, neutral, ring;
    // The dot of the four known phases; none for any other.
    std::optional<QColor> dotOf(const QString &phase) const;
    // The desktop palette's colours with the surface under the mark as the ring.
    static AgentMarkColors app(QColor ring);
};

// The dot's diameter for an icon size: 0.46 of it, kept between 5.5 and 8.
double agentMarkDot(double iconSize);

// The first (most urgent) agent of the tab, or none.
const AgentEntry *agentOfTab(const AgentsHub &hub, const app::TerminalTab *tab);
// "Claude Code: Waiting for you"; "The AI tool: …" for a tool without a name.
QString agentMarkText(const AgentsHub &hub, const AgentEntry &entry);

// The mark a tab strip puts after a tab's title (the main window's and a detached window's):
// icon size 12.5, the tab's surface as the ring, a tap opens the agent on the agents page. None
// when the tabs are not an open vault's.
QWidget *tabAgentMark(app::SessionTabs &tabs, std::weak_ptr<app::TerminalTab> tab, std::function<bool()> selected,
                      QWidget *parent);

// The badge drawn into a square of iconSize + 6 at topLeft (its ringed dot may draw outside it):
// for the widgets below and for painted surfaces such as the phone overview's tiles.
void paintAgentMarkBadge(QPainter &p, QPointF topLeft, const QString &phase, double iconSize,
                         const AgentMarkColors &colors);

class AgentMarkBadge final : public QWidget {
    Q_OBJECT
public:
    AgentMarkBadge(QString phase, double iconSize, std::function<AgentMarkColors()> colors, QWidget *parent = nullptr);
    void setPhase(const QString &phase);
    const QString &phase() const { return _phase; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _phase;
    double _size;
    std::function<AgentMarkColors()> _colors;
};

// The mark of the agent in a tab; takes no space while the tab has none.
class AgentTabMark final : public QWidget {
    Q_OBJECT
public:
    AgentTabMark(AgentsHub &hub, std::weak_ptr<app::TerminalTab> tab, double iconSize,
                 std::function<AgentMarkColors()> colors, std::function<void(const AgentEntry &)> onTap, double gap,
                 QWidget *parent = nullptr);
    void refresh();
    AgentMarkBadge *badge() const { return _badge; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<AgentsHub> _hub;
    std::weak_ptr<app::TerminalTab> _tab;
    std::function<void(const AgentEntry &)> _onTap;
    AgentMarkBadge *_badge;
};

// A 7 px dot in the phase colour and the phase label.
class AgentPhaseMark final : public QWidget {
    Q_OBJECT
public:
    AgentPhaseMark(const QString &phase, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _phase, _label;
};

} // namespace agents
