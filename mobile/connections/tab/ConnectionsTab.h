#pragma once

// The phone shell's Connections tab: one scrolling page of what is open now (AI agents, terminal
// sessions, file connections, running tunnels) and the recent connections of this device grouped
// by day, newest first, with a way to start new connections. It follows the live objects on every
// change, row by row; durations and day labels move on at the next refresh.

#include "mobile/connections/tab/ConnectionRows.h"

#include <QDate>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace vault {
class PortRule;
}

namespace kit {
class RowsModel;
}

namespace mobile {
class LargePage;
class ModelSections;
} // namespace mobile

namespace mobile::conntab {

// Consecutive entries of one local day share a group; groups keep the order of the input.
std::vector<std::pair<QDate, std::vector<ConnectionEntry>>> byDay(const std::vector<ConnectionEntry> &entries);

// Keys "connections-agents", "connections-active", "connections-close-all", "connections-empty",
// "connections-go-vaults", "connections-day-<ISO local midnight>", "connections-clear",
// "connections-new", "session-close-<tab>", "active-files-split", "active-files-<id>",
// "active-tunnel-<rule id>".
class ConnectionsTab final : public QWidget {
    Q_OBJECT

public:
    ConnectionsTab(TabServices services, std::function<void()> goToVaults, QWidget *parent = nullptr);
    ~ConnectionsTab() override;

    QCoro::Task<void> clearAsking();
    QCoro::Task<void> closeAllAsking();
    QCoro::Task<void> newConnection();
    // The port rules whose tunnel is starting or open, in the vault's order.
    std::vector<std::shared_ptr<vault::PortRule>> liveTunnels() const;
    // Builds the page again now: the live part always, the recent part when the history, the
    // vault or the day changed since; rebuildAll builds both.
    void rebuildNow();
    void rebuildAll();
    LargePage *page() const { return _page; }
    // How many rebuilds ran (the benchmark and tests watch it).
    int rebuilds() const { return _rebuilds; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // One row of the active section: a session, an open files connection or a running tunnel,
    // with what it shows.
    struct ActiveLine;
    // The agents, the active section or the empty view, in order.
    struct LiveSection;

    void scheduleRebuild();
    // The live part follows the sessions row by row, so a row swiped open or held stays under
    // the finger; the recent part is read again when the history, the vault or the day changed,
    // and follows the entries row by row too.
    void refresh();
    void followSessions();
    QWidget *liveSection(const kit::RowsModel &sections, int row);
    QWidget *activeSection(bool closable);
    QWidget *lineWidget(const ActiveLine &line);
    // What a recent row shows, as one text.
    QString recentShown(const ConnectionEntry &entry) const;

    TabServices _services;
    std::function<void()> _goToVaults;
    QString _language;
    LargePage *_page = nullptr;
    QVBoxLayout *_live = nullptr;
    ModelSections *_recent = nullptr;
    // The recent entries shown, by id.
    QHash<QString, ConnectionEntry> _recentEntries;
    kit::RowsModel *_liveSections = nullptr;
    kit::RowsModel *_activeRows = nullptr;
    int _agentsMade = 0;
    bool _recentStale = true;
    QDate _recentDay;
    size_t _recentCount = 0;
    std::vector<QMetaObject::Connection> _sessionWatch;
    bool _scheduled = false;
    bool _stale = false;
    int _rebuilds = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The tab's page as the phone shell takes it, the go-to-Vaults callback switching the shell to
// its first tab.
QWidget *connectionsTabFor(TabServices services, std::function<void()> goToVaults);

} // namespace mobile::conntab
