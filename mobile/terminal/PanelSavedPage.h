#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace app {
class OpenVault;
class TerminalPane;
} // namespace app
namespace vault {
class Snippet;
}

namespace kit {
class RowsModel;
}
namespace mobile {
class ModelSections;
class TerminalPanelHost;
} // namespace mobile

namespace mobile::term {

// The Commands page of the phone terminal panel: the saved commands of the vault scope, those
// meant for the pane's server in a section of their own, with the panel's search field and a
// button for a new command. A tap pastes a command at the prompt and the run button runs it,
// each closing the panel first; a long press offers Run, Edit, Duplicate and Delete. New commands
// and edits go through the phone's command form. Made afresh for every newly focused pane.
class PanelSavedPage final : public QWidget {
    Q_OBJECT

public:
    using Send = std::function<void(const QString &)>;
    PanelSavedPage(app::OpenVault &vault, const std::shared_ptr<app::TerminalPane> &pane, TerminalPanelHost &panel,
                   Send paste, Send run, QWidget *parent = nullptr);
    ~PanelSavedPage() override;

    void setSearch(const QString &text);
    // The commands listed now: those for this server, then the others.
    const std::vector<std::shared_ptr<vault::Snippet>> &listed() const { return _listed; }

    // A tap on a row (paste) or on its run button (run): a light haptic, the panel closes, then
    // the terminal page gets the script.
    void paste(const vault::Snippet &snippet);
    void run(const vault::Snippet &snippet);
    // A long press on a row: the hold menu and what its choice does.
    QCoro::Task<void> menu(std::shared_ptr<vault::Snippet> snippet);
    QCoro::Task<void> edit(std::shared_ptr<vault::Snippet> snippet = nullptr);
    QCoro::Task<void> remove(std::shared_ptr<vault::Snippet> snippet);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What a row shows: the title, and the script under it when the command has a name.
    struct Line {
        QString title;
        QString script;
        bool operator==(const Line &) const = default;
    };

    // What shows instead of the lists, or beside them: nothing, the empty page, "Nothing matches.".
    enum class State { none, listed, empty, nothing };

    // Brings the lists to the vault and the search as they are now.
    void refresh();
    void showState(State state);
    QWidget *row(const kit::RowsModel &rows, int at);
    QWidget *emptyState();
    void handOff(const QString &script, bool running);

    app::OpenVault &_vault;
    std::weak_ptr<app::TerminalPane> _pane;
    TerminalPanelHost &_panel;
    Send _paste, _run;
    QString _query;
    std::vector<std::shared_ptr<vault::Snippet>> _listed;
    ModelSections *_lists = nullptr;
    QVBoxLayout *_stateColumn = nullptr;
    QWidget *_stateView = nullptr;
    State _state = State::none;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile::term
