#pragma once

// The desktop page of the vault's saved commands: the snippets of the vault scope in folders (a
// folder is a package some snippet names), as tiles or rows, searched by every word, sorted and
// grouped by the device's list choices; one snippet at a time in the inspector beside the list,
// driven by the page's EntryEditing (name, folder, script, default servers), run on several
// servers, duplicated and moved to the trash.

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {
class OpenVault;
class ToolConnections;
} // namespace app
namespace kit {
class DeskEditShortcut;
class DeskSections;
class DeskSearchField;
class EntryEditing;
class WithInspector;
} // namespace kit
namespace vault {
class Host;
class Snippet;
} // namespace vault

namespace kit {
class OpenRequests;
}

namespace snippets {

class SnippetEdit;

// A snippet's folder: its package trimmed, none when that is empty.
std::optional<QString> snippetFolder(const vault::Snippet &snippet);

// One item of the list: a snippet, or a folder by its name.
struct SnippetItem {
    std::shared_ptr<vault::Snippet> snippet;
    QString folder;
    bool operator==(const SnippetItem &) const = default;
};
struct SnippetSection {
    QString key; // "packages", "commands", "in", a folder's name, or empty for no folder
    QString title;
    std::vector<SnippetItem> items;
};

// Running a snippet on several servers, its saved servers to start with (the snippets join's
// multi-run dialog); the page's Run does nothing while no area fills the point.
class SnippetOnHosts {
public:
    virtual ~SnippetOnHosts() = default;
    virtual void run(QWidget *context, std::shared_ptr<vault::Snippet> snippet,
                     std::vector<std::shared_ptr<vault::Host>> hosts) = 0;
};
kit::ExtensionPoint<SnippetOnHosts> &snippetOnHosts();

// "Share with team…" of a snippet: the move or copy to another vault (the teams area's); the menu
// leaves the entry out while no area fills the point.
class SnippetSharing {
public:
    virtual ~SnippetSharing() = default;
    virtual void share(QWidget *context, app::OpenVault &vault, std::shared_ptr<vault::Snippet> snippet) = 0;
};
kit::ExtensionPoint<SnippetSharing> &snippetSharing();

class SnippetsPage final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::OpenVault, app::ToolConnections>;
    explicit SnippetsPage(Services services, QWidget *parent = nullptr);
    ~SnippetsPage() override;

    // Where other screens ask for a snippet to be opened in this page's editor: the page takes a
    // request for a snippet it may write, at once or when it is next made.
    static kit::OpenRequests &openRequests(app::OpenVault &vault);

    QCoro::Task<bool> select(std::shared_ptr<vault::Snippet> snippet);
    QCoro::Task<void> selectFolder(QString name);
    void enter(std::optional<QString> folder);
    QCoro::Task<void> edit(std::shared_ptr<vault::Snippet> snippet);
    QCoro::Task<void> newCommand();
    QCoro::Task<void> run(std::shared_ptr<vault::Snippet> snippet);
    QCoro::Task<void> remove(std::shared_ptr<vault::Snippet> snippet);
    std::shared_ptr<vault::Snippet> duplicate(const std::shared_ptr<vault::Snippet> &snippet);
    // A snippet's menu at a global position, once it is selected.
    void itemMenu(const std::shared_ptr<vault::Snippet> &snippet, QPoint global);

    const std::vector<SnippetSection> &sections() const { return _sections; }
    const std::optional<QString> &openedFolder() const { return _opened; }
    kit::EntryEditing &editing() const { return *_editing; }
    QString nameOf(const vault::Snippet &snippet) const;

private:
    void rebuild();
    void rebuildBar(bool anyShown);
    void rebuildInspector();
    std::vector<SnippetSection> arrange(const std::vector<std::shared_ptr<vault::Snippet>> &shown);
    QWidget *rowOf(const SnippetItem &item);
    QWidget *tileOf(const SnippetItem &item);
    QWidget *form(const std::shared_ptr<SnippetEdit> &edit);
    QWidget *targets(const std::shared_ptr<SnippetEdit> &edit);
    void folderMenu(const QString &name, QPoint global);
    bool writable(const vault::Snippet &snippet) const;
    // The chip text of a snippet's vault: none while no shared vault is listed.
    std::optional<QString> vaultBadge(const vault::Snippet &snippet) const;
    QString folderCount(int n) const;

    app::OpenVault &_vault;
    app::ToolConnections &_tools;
    std::unique_ptr<kit::EntryEditing> _editing;
    kit::WithInspector *_with = nullptr;
    QWidget *_listSide = nullptr;
    QWidget *_bar = nullptr;
    std::optional<bool> _barFor;
    QWidget *_listHolder = nullptr;
    kit::DeskSearchField *_search = nullptr;
    kit::DeskEditShortcut *_keys = nullptr;
    kit::DeskSections *_list = nullptr;
    std::optional<QString> _listOpened;
    QString _query;
    std::shared_ptr<vault::Snippet> _selected;
    std::optional<QString> _selectedFolder;
    std::optional<QString> _opened;
    std::vector<SnippetSection> _sections;
    QString _inspectorKey;
    bool _grouped = false;
    bool _searching = false;
};

} // namespace snippets
