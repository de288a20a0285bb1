#pragma once

// The phone page of the saved commands of the vault scope: the folders first (each a page of its
// own), the commands as tiles or rows, searched, sorted and grouped as the list choice says, with
// their hold menus and swipe actions; new commands and edits in the command form; a command run
// on several servers in the multi-run sheet. Opened by the phone vaults tab.

#include "app/sessions/Uses.h"
#include "data/vault/VaultTransfer.h"
#include "mobile/hosts/PageRebuilds.h"
#include "mobile/kit/GroupHeader.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace app {
class OpenVault;
class ToolConnections;
} // namespace app
namespace vault {
class Host;
class Snippet;
} // namespace vault

namespace mobile {
class LargePage;
}
namespace mobile::hosts {
class CardSections;
}

namespace mobile::snippets {

using CommandServices = app::Uses<app::OpenVault, app::ToolConnections>;

// A command's folder: its package trimmed, none when blank.
std::optional<QString> commandFolder(const vault::Snippet &snippet);
// The phone name of a command: its label, else its whole script.
QString commandName(const vault::Snippet &snippet);

// One page per folder level. Keys "commands-page" (a folder's "package-<name>-page"),
// "commands-add", "commands-search", "list-options-commands", "commands-empty-add",
// "commands-no-match", "list-section-<id>", "list-items-<id>", "package-tile-<name>",
// "command-<label>", "command-swipe-<label>", the menu rows "command-menu-…", and in a folder
// "package-bar" and "package-up".
class CommandsPage final : public QWidget {
    Q_OBJECT

public:
    CommandsPage(CommandServices services, std::optional<QString> folder = std::nullopt, QWidget *parent = nullptr);
    ~CommandsPage() override;

    const std::optional<QString> &folder() const { return _folder; }
    const QString &query() const { return _query; }
    QLineEdit *searchField() const { return _search; }
    // Follows the vault now instead of at the next turn of the event loop.
    void rebuildNow() { refresh(); }

    // The commands listed now, in their order, and the folders shown.
    const std::vector<std::shared_ptr<vault::Snippet>> &listed() const { return _listed; }
    const QStringList &folders() const { return _shownFolders; }

    QCoro::Task<void> edit(std::shared_ptr<vault::Snippet> snippet = nullptr);
    QCoro::Task<void> menu(std::shared_ptr<vault::Snippet> snippet);
    QCoro::Task<void> remove(std::shared_ptr<vault::Snippet> snippet);
    QCoro::Task<void> run(std::shared_ptr<vault::Snippet> snippet);
    void openFolder(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // What a card shows: a command's, or a folder's (no snippet).
    struct Card;

    void scheduleRebuild();
    // Brings the cards to the vault, the search and the list choice: only the cards that differ change.
    void refresh();
    void showState(ListState state);
    void close();
    Card commandShown(const std::shared_ptr<vault::Snippet> &snippet, bool compact, bool grouped) const;
    QWidget *commandCard(const Card &card);
    QWidget *folderCard(const Card &card);
    QCoro::Task<void> listOptions();
    void transfer(const std::shared_ptr<vault::Snippet> &snippet);

    CommandServices _services;
    app::OpenVault &_vault;
    std::optional<QString> _folder;
    QString _query;
    LargePage *_page = nullptr;
    QLineEdit *_search = nullptr;
    QWidget *_searchRow = nullptr;
    QVBoxLayout *_body = nullptr;
    QWidget *_scopeRow = nullptr;
    hosts::CardSections *_cards = nullptr;
    std::optional<ListStates> _states;
    std::vector<std::shared_ptr<vault::Snippet>> _listed;
    QStringList _shownFolders;
    bool _closing = false;
    hosts::PageRebuilds _rebuilds;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The page the phone vaults tab shows for its commands section.
QWidget *commandsPage(CommandServices services);

} // namespace mobile::snippets
