#pragma once

#include "app/connections/history/HistoryActions.h"

// The phone command history page: every kept command with search, a server filter, an action
// sheet per command, clearing and the two history settings.

#include "app/connections/tools/CommandHistory.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
class SessionTabs;
} // namespace app

namespace mobile {

class PhoneHistoryPage final : public QWidget {
    Q_OBJECT

public:
    explicit PhoneHistoryPage(connhistory::HistoryServices services, QWidget *parent = nullptr);
    ~PhoneHistoryPage() override;

    void setSearch(const QString &text);
    void chooseServer(const std::optional<QString> &serverId);
    std::optional<QString> chosenServer() const { return _server; }
    const std::vector<app::HistoryEntry> &rows() const { return _rows; }
    // The one line under a row's command.
    QString subtitle(const app::HistoryEntry &entry) const;
    QCoro::Task<void> actions(app::HistoryEntry entry);
    QCoro::Task<void> pickServer();
    QCoro::Task<void> clear();
    void rebuild();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyColours();
    connhistory::HistoryServices _controller;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    QString _search;
    std::optional<QString> _server;
    std::vector<app::HistoryEntry> _rows;
    QWidget *_filter = nullptr;
    QWidget *_back = nullptr;
    QWidget *_searchField = nullptr;
    QVBoxLayout *_body = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile
