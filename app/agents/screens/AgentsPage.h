#pragma once

// The desktop agents page: every agent of the hub in a column of rows, most urgent first,
// beside the agent view of the one the user picked (the hub's shown agent); the empty state
// without agents. The "Agents" pill of the tab bar leads to it and counts the agents waiting.

#include "app/agents/service/AgentsHub.h"
#include "app/agents/views/AgentView.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace kit {
class ModelColumn;
class RowsModel;
} // namespace kit

namespace app {
class Openers;
class SessionTabs;
} // namespace app

namespace agents {

// The desktop's notices and pickers: the window's toast, a desk menu under the asking control.
AgentViewHost deskAgentHost();

// One agent in the list: its phase bar, tool, place, phase and turn time.
class AgentRow final : public QWidget {
    Q_OBJECT
public:
    AgentRow(AgentsHub &hub, AgentEntry entry, bool shown, QWidget *parent = nullptr);
    // Shows the agent as it is now, in place.
    void setEntry(AgentEntry entry, bool shown);
    void setNow(const QDateTime &now);
    QString phaseText() const;
    QString elapsedText() const { return _elapsed; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<AgentsHub> _hub;
    AgentEntry _entry;
    bool _shown, _hovered = false;
    QString _elapsed;
};

class AgentsPage final : public QWidget {
    Q_OBJECT
public:
    explicit AgentsPage(AgentsHub &hub, QWidget *parent = nullptr);
    AgentView *view() const { return _view; }
    // Whether the list's clock ticks (a working agent shows no turn time of its own).
    bool ticking() const;

private:
    // Brings the list and the detail to the hub's agents as they are now.
    void refresh();
    void tick();
    static QString rowId(const AgentEntry &entry);
    const AgentEntry *entryOf(const QString &id) const;
    bool isShown(const AgentEntry &entry) const;

    QPointer<AgentsHub> _hub;
    QStackedLayout *_stack;
    QWidget *_empty;
    QWidget *_both;
    kit::RowsModel *_agents;
    kit::ModelColumn *_rows;
    QLabel *_waitingCount;
    QScrollArea *_detail;
    QWidget *_pick;
    AgentView *_view;
    QTimer *_clock;
};

// The "Agents" pill of the tab bar: absent while there are no agents and the page is not shown.
class AgentsTab final : public QWidget {
    Q_OBJECT
public:
    AgentsTab(AgentsHub &hub, app::SessionTabs &tabs, app::Openers &openers, QWidget *parent = nullptr);
    void refresh();
    bool active() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<AgentsHub> _hub;
    app::SessionTabs &_tabs;
    app::Openers &_openers;
    bool _hovered = false;
};

} // namespace agents
