#pragma once

// The history page of the desktop terminal side panel: the history of the focused pane's server,
// for putting a command on the line (a click) or running it there (the menu).

#include "app/connections/service/HistoryActions.h"
#include "app/connections/tools/CommandHistory.h"
#include "app/kit/RowsModel.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace app {
class OpenVault;
class SessionTabs;
class TerminalPane;
} // namespace app

namespace connhistory {

class SideHistoryPage final : public QWidget {
    Q_OBJECT

public:
    SideHistoryPage(HistoryActions::RunServices services, std::shared_ptr<app::TerminalPane> pane,
                    QWidget *parent = nullptr);

    void setSearch(const QString &text);
    const std::vector<app::HistoryEntry> &rows() const { return _rows; }
    QString emptyText() const;
    void insert(const app::HistoryEntry &entry);
    void openMenu(const app::HistoryEntry &entry, QPoint global);

private:
    // Reads the history again: an entry that changed gets its row made again, the other rows keep
    // theirs.
    void refresh();
    QWidget *row(const kit::RowsModel &model, int at);

    HistoryActions::RunServices _controller;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    std::weak_ptr<app::TerminalPane> _pane;
    QString _serverId;
    QString _text;
    std::vector<app::HistoryEntry> _rows;
    kit::RowsModel _model;
    QLabel *_empty = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace connhistory
