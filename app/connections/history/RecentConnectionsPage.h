#pragma once

// The desktop connection log: the connection history by day, newest first, with the details of
// the selected entry beside it; reconnecting, saving a typed target as a server, clearing.

#include "app/kit/RowsModel.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/Uses.h"
#include "data/connections/ConnectionHistory.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class ToolConnections;
} // namespace app
namespace vault {
class Host;
}
namespace kit {
class RowList;
class WithInspector;
} // namespace kit

namespace connhistory {

class HistoryTexts;

QString connectionKindLabel(appdata::ConnectionKind kind);
// What reconnecting an entry and saving it as a server work with: the vault's hosts, the pages
// and the openers.
using EntryServices = app::Uses<app::OpenVault, app::SessionTabs, app::Openers>;
std::shared_ptr<vault::Host> savedHostOf(app::OpenVault &vault, const appdata::ConnectionEntry &entry);
std::shared_ptr<vault::Host> savedLaterOf(app::OpenVault &vault, const appdata::ConnectionEntry &entry);
bool canReconnect(app::OpenVault &vault, const appdata::ConnectionEntry &entry);
void reconnectEntry(EntryServices services, const appdata::ConnectionEntry &entry);
void saveEntryAsServer(EntryServices services, const appdata::ConnectionEntry &entry);
QDate connectionDay(const QDateTime &time);
QString connectionDayLabel(const QString &language, const QDate &day, const QDateTime &now);
std::vector<std::pair<QDate, std::vector<appdata::ConnectionEntry>>>
groupConnectionsByDay(std::vector<appdata::ConnectionEntry> entries);

class RecentConnectionsPage final : public QWidget {
    Q_OBJECT

public:
    // What the entries' actions use, and the device's connection log the page lists.
    using Services = app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ToolConnections>;

    explicit RecentConnectionsPage(Services services, QWidget *parent = nullptr);
    ~RecentConnectionsPage() override;

    void select(const std::optional<QString> &id);
    std::optional<QString> selected() const { return _selected; }
    kit::WithInspector *frame() const { return _frame; }
    QCoro::Task<void> clearAsking();
    // The clock of the day headers.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Reads the log, the vault and the selection again: a row whose entry shows otherwise is made
    // again, and the other rows keep theirs.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeRow(const kit::RowsModel &model, int at);
    QWidget *row(const appdata::ConnectionEntry &entry);
    // What the entry's row shows, to compare it with what it showed.
    QStringList shownOf(const appdata::ConnectionEntry &entry) const;
    void showDetails();
    std::pair<QString, kit::ColourRole> result(const appdata::ConnectionEntry &entry) const;

    EntryServices _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    appdata::ConnectionHistory &_history;
    std::optional<QString> _selected;
    kit::WithInspector *_frame = nullptr;
    QWidget *_clear = nullptr;
    QVBoxLayout *_body = nullptr;
    kit::RowsModel _rows;
    // The entries shown, by id.
    QHash<QString, appdata::ConnectionEntry> _entries;
    kit::RowList *_list = nullptr;
    QWidget *_empty = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace connhistory
