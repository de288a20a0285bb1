#pragma once

// The desktop connection log: the connection history by day, newest first, with the details of
// the selected entry beside it; reconnecting, saving a typed target as a server, clearing.

#include "data/connections/ConnectionHistory.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace app {
class AppController;
}
namespace vault {
class Host;
}
namespace kit {
class WithInspector;
}

namespace connhistory {

class HistoryTexts;

// What the page asks of places other areas own; by default the nearest the controller offers.
struct RecentHooks {
    // A host's file browser.
    std::function<void(app::AppController &, std::shared_ptr<vault::Host>)> showFilesOf;
    // The hosts section with the host selected.
    std::function<void(app::AppController &, std::shared_ptr<vault::Host>)> openItem;
};
RecentHooks &recentHooks();

struct QuickTarget {
    QString user;
    QString address;
    std::optional<int> port;
};

QString connectionKindLabel(appdata::ConnectionKind kind);
QuickTarget quickTarget(const QString &hostKey);
std::shared_ptr<vault::Host> savedHostOf(app::AppController &controller, const appdata::ConnectionEntry &entry);
std::shared_ptr<vault::Host> savedLaterOf(app::AppController &controller, const appdata::ConnectionEntry &entry);
bool canReconnect(app::AppController &controller, const appdata::ConnectionEntry &entry);
void reconnectEntry(app::AppController &controller, const appdata::ConnectionEntry &entry);
void saveEntryAsServer(app::AppController &controller, const appdata::ConnectionEntry &entry);
QDate connectionDay(const QDateTime &time);
QString connectionDayLabel(const QString &language, const QDate &day, const QDateTime &now);
std::vector<std::pair<QDate, std::vector<appdata::ConnectionEntry>>>
groupConnectionsByDay(std::vector<appdata::ConnectionEntry> entries);

class RecentConnectionsPage final : public QWidget {
    Q_OBJECT

public:
    explicit RecentConnectionsPage(app::AppController &controller, QWidget *parent = nullptr);
    ~RecentConnectionsPage() override;

    void select(const std::optional<QString> &id);
    std::optional<QString> selected() const { return _selected; }
    kit::WithInspector *frame() const { return _frame; }
    QCoro::Task<void> clearAsking();
    // The clock of the day headers.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *row(const appdata::ConnectionEntry &entry);
    void showDetails();
    std::pair<QString, QColor> result(const appdata::ConnectionEntry &entry) const;

    app::AppController &_controller;
    std::optional<QString> _selected;
    kit::WithInspector *_frame = nullptr;
    QWidget *_clear = nullptr;
    QVBoxLayout *_body = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace connhistory
