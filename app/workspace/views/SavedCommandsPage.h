#pragma once

#include "app/sessions/Uses.h"
#include "data/vault/AppData.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
class Openers;
class TabLayouts;
class TerminalPane;
} // namespace app

namespace kit {
class Field;
class ModelColumn;
class RowsModel;
} // namespace kit

namespace workspace {

// The saved commands of the current vault scope that match a query (label or script, without
// regard to case), split into those meant for the host and the others, both in stored order.
struct SavedCommandLists {
    vault::ItemList<vault::Snippet> forThisServer;
    vault::ItemList<vault::Snippet> others;
};
SavedCommandLists savedCommandsFor(const app::OpenVault &vault, const vault::Host *host, const QString &query);

// A copy of the command in its own vault, labelled "… copy" in the controller's language (an
// empty label stays empty), appended to the vault data.
std::shared_ptr<vault::Snippet> duplicateSavedCommand(app::OpenVault &vault, const vault::Snippet &snippet);

// The text a saved command sends: trailing line breaks dropped, and every control character
// other than tab and line breaks removed, so that no stored escape sequence reaches the program.
QString commandToSend(const QString &script);

// Runs a command in the pane: on a production host the user confirms it once (whatever its
// number of lines), then, when the session is connected, it is pasted as the program asked for
// pastes (bracketed or not) and one Return runs it. True when it was sent.
QCoro::Task<bool> runInPane(app::Uses<app::OpenVault, app::TabLayouts> services, std::weak_ptr<app::TerminalPane> pane,
                            QString script);
// Pastes a command into the pane without running it; nothing when only line breaks are left.
void pasteInPane(app::TerminalPane &pane, const QString &script);

// The "Commands" page of a tab's side panel for one pane: the saved commands for the pane's
// server first, a search, a click pastes, the run button runs, and a row menu runs, edits,
// duplicates or deletes. It is made afresh for every newly focused pane.
class SavedCommandsPage final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::OpenVault, app::TabLayouts, app::Openers>;
    SavedCommandsPage(Services services, app::TerminalPane &pane, QWidget *parent = nullptr);

    // Brings the list to the vault and the search as they are now.
    void refresh();
    QCoro::Task<void> edit(std::shared_ptr<vault::Snippet> snippet = nullptr);
    QCoro::Task<void> remove(std::shared_ptr<vault::Snippet> snippet);
    QCoro::Task<void> run(std::shared_ptr<vault::Snippet> snippet);
    void paste(const vault::Snippet &snippet);
    void openMenu(std::shared_ptr<vault::Snippet> snippet, QPoint global);

private:
    // What shows instead of the list: nothing, the empty page, "Nothing matches.".
    enum class State { none, listed, empty, nothing };

    void showState(State state);
    QWidget *row(const kit::RowsModel &rows, int at);
    void focusTerminal();

    Services _services;
    app::OpenVault &_controller;
    std::weak_ptr<app::TerminalPane> _pane;
    kit::Field *_search;
    QString _query;
    QVBoxLayout *_stateColumn = nullptr;
    kit::RowsModel *_lines = nullptr;
    kit::ModelColumn *_shown = nullptr;
    State _state = State::none;
};

} // namespace workspace
