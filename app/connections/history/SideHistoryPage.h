#pragma once

// The history page of the desktop terminal side panel: the history of the focused pane's server,
// for putting a command on the line (a click) or running it there (the menu).

#include "app/connections/tools/CommandHistory.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace app {
class AppController;
class TerminalPane;
} // namespace app

namespace connhistory {

class SideHistoryPage final : public QWidget {
    Q_OBJECT

public:
    SideHistoryPage(app::AppController &controller, std::shared_ptr<app::TerminalPane> pane, QWidget *parent = nullptr);

    void setSearch(const QString &text);
    const std::vector<app::HistoryEntry> &rows() const { return _rows; }
    QString emptyText() const;
    void insert(const app::HistoryEntry &entry);
    void openMenu(const app::HistoryEntry &entry, QPoint global);

private:
    void rebuild();

    app::AppController &_controller;
    std::weak_ptr<app::TerminalPane> _pane;
    QString _serverId;
    QString _text;
    std::vector<app::HistoryEntry> _rows;
    QVBoxLayout *_list = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace connhistory
