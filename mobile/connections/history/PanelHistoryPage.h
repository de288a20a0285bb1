#pragma once

#include "app/connections/service/HistoryActions.h"

// The history page of the phone terminal panel: the commands of the pane's server, newest first,
// with the panel's search field. A tap puts a command on the pane's line; a long press offers to
// run, copy, save or delete it; a last row opens the whole history inside the panel.

#include "app/connections/tools/CommandHistory.h"
#include "app/kit/RowsModel.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {
class OpenVault;
class SessionTabs;
class TerminalPane;
} // namespace app

namespace mobile {

class Section;
class TextBlock;

// What a page of the terminal panel needs of the panel sheet that hosts it.
class TerminalPanelHost {
public:
    virtual ~TerminalPanelHost() = default;
    // Closes the panel's sheet when it is the current route; otherwise does nothing.
    virtual void close() = 0;
    // The search field of the panel's pages. The default is the phone's rounded search field: a
    // search glyph in front, text of 17, corners of 8, no autocorrection or input learning;
    // onChanged gets the text on every change.
    virtual QWidget *searchField(const QString &placeholder, const QString &key,
                                 std::function<void(const QString &)> onChanged);
};

class PanelHistoryPage final : public QWidget {
    Q_OBJECT

public:
    PanelHistoryPage(connhistory::HistoryServices services, const std::shared_ptr<app::TerminalPane> &pane,
                     TerminalPanelHost &panel, QWidget *parent = nullptr);
    ~PanelHistoryPage() override;

    void setSearch(const QString &text);
    const QString &serverId() const { return _serverId; }
    const std::vector<app::HistoryEntry> &rows() const { return _rows; }
    // The line shown when no row is listed.
    QString emptyText() const;
    // A tap on a row.
    void insert(const app::HistoryEntry &entry);
    // A long press on a row: the hold menu and what its choice does.
    QCoro::Task<void> menu(app::HistoryEntry entry);
    // The "All history" row: the whole history, pushed on the panel's navigator.
    void showAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What a row shows.
    struct Line {
        QString command;
        QString when;
        bool operator==(const Line &) const = default;
    };

    // Brings the rows to the history, the search and the history setting as they are now.
    void refresh();
    void applyColours();
    static QString rowId(const app::HistoryEntry &entry);
    std::optional<app::HistoryEntry> entry(const QString &id) const;
    QWidget *rowWidget(const kit::RowsModel &rows, int at);

    connhistory::HistoryServices _controller;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    std::weak_ptr<app::TerminalPane> _pane;
    TerminalPanelHost &_panel;
    QString _serverId;
    QString _query;
    std::vector<app::HistoryEntry> _rows;
    kit::RowsModel _lines;
    TextBlock *_empty = nullptr;
    QWidget *_emptyBox = nullptr;
    Section *_listSection = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile
