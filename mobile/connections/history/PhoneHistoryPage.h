#pragma once

#include "app/connections/service/HistoryActions.h"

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

class QPushButton;

namespace kit {
class RowsModel;
}

namespace mobile {

class HapticSwitch;
class ModelSections;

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
    // Reads the history again: the parts follow its state, and only the rows that differ change.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What a row shows.
    struct HistoryLine {
        QString command;
        QString subtitle;
        bool operator==(const HistoryLine &) const = default;
    };

    static QString rowId(const app::HistoryEntry &entry);
    void applyColours();
    void buildParts();
    QWidget *rowWidget(const kit::RowsModel &rows, int at);
    std::optional<app::HistoryEntry> entry(const QString &id) const;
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
    QWidget *_emptyOn = nullptr;
    QWidget *_emptyOff = nullptr;
    QWidget *_offSection = nullptr;
    ModelSections *_list = nullptr;
    QWidget *_emptySearch = nullptr;
    HapticSwitch *_keep = nullptr;
    HapticSwitch *_suggest = nullptr;
    QWidget *_keepSection = nullptr;
    QWidget *_suggestSection = nullptr;
    QPushButton *_clearRow = nullptr;
    QWidget *_clearSection = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile
