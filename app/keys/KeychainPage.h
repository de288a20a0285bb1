#pragma once

#include "app/keys/KeyForms.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"
#include "data/keys/KeychainView.h"
#include "data/vault/VaultTransfer.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QStackedWidget;

namespace app {
class LockState;
class OpenVault;
class ToolConnections;
} // namespace app
namespace kit {
template<class Item> struct DeskLook;
class DeskEditShortcut;
class DeskSearchField;
class DeskSections;
class WithInspector;
} // namespace kit

namespace keys {

using KeychainServices = app::Uses<app::OpenVault, app::LockState, app::ToolConnections>;

// The columns of the rows view a width holds.
struct KeychainColumns {
    bool type = false;    // from 480 px
    bool details = false; // from 680 px
    bool review = false;  // from 860 px, while some key has a note
    bool operator==(const KeychainColumns &) const = default;
    static KeychainColumns forWidth(int width, bool anyNote);
};

// Moving or copying a key or login to another vault (the teams area's); the menu leaves the entry
// out while no area fills the point.
class KeyTransfer {
public:
    virtual ~KeyTransfer() = default;
    virtual void transfer(QWidget *context, app::OpenVault &vault, vault::TransferSelection selection,
                          std::optional<QString> source) = 0;
};
kit::ExtensionPoint<KeyTransfer> &keyTransfer();

// The desktop page of the vault section "keychain": the keys and logins of the vault scope as
// tiles or rows with a search field, the "New key" menu, item menus, and the key or login form in
// the inspector beside the list. What it shows comes from a KeychainView, worked out again when
// the vault data changes; a keystroke in the search field only filters it.
class KeychainPage final : public QWidget {
    Q_OBJECT

public:
    explicit KeychainPage(KeychainServices services, QWidget *parent = nullptr);
    ~KeychainPage() override;

    const KeychainView &view() const { return *_view; }
    const std::vector<KeychainSection> &sections() const { return _sections; }
    KeychainColumns columns() const { return _columns; }
    const QString &query() const { return _query; }
    void setQuery(const QString &query);
    const std::optional<KeychainItem> &selected() const { return _selected; }
    kit::EntryEditBase *entryEdit() const { return _editing->entryEdit().get(); }
    QSet<QString> &revealed() { return _revealed; }
    QString language() const;

    QCoro::Task<bool> select(KeychainItem item);
    QCoro::Task<void> edit(KeychainItem item);
    // Opens an item asked for from elsewhere in the inspector, without changing the selection; an
    // item of a vault this user may not write opens read-only.
    QCoro::Task<void> openItem(KeychainItem item);
    // The "New key" menu's entries.
    QCoro::Task<void> generate();
    QCoro::Task<void> newKey();
    QCoro::Task<void> newLogin();
    QCoro::Task<void> securityKey();
    // The element keys and texts of an item's menu entries, in the menu's order; a divider has neither.
    std::vector<std::pair<QString, QString>> itemMenuEntries(const KeychainItem &item) const;
    QCoro::Task<void> runItemAction(KeychainItem item, QString action);
    // Adds the stored key's public key to a server the user picks, then offers to sign in there
    // with it; the outcome shows as a toast (also kept as lastMessage).
    QCoro::Task<void> exportToServer(std::shared_ptr<vault::SshKey> key);
    const QString &lastMessage() const { return _lastMessage; }

    // Draws the page again from the view (the data is read again first when dataChanged).
    void rebuild(bool dataChanged = false);
    // The seam of the key file picker (a file dialog); tests give their own.
    static std::function<QString(QWidget *context)> &filePicker();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildRow(const KeychainItem &item);
    QWidget *buildTile(const KeychainItem &item);
    QWidget *headerRow();
    // What an item's row or tile shows now.
    kit::DeskLook<KeychainItem> lookOf(const KeychainItem &item) const;
    void rebuildList();
    void rebuildInspector();
    void itemMenu(const KeychainItem &item, QPoint global);
    void newMenu();
    kit::EntryEditPtr editFor(const KeychainItem &item, bool isNew = false, bool anyVault = false) const;
    bool highlighted(const KeychainItem &item) const;
    int listWidth() const;
    // What of the list's width an open inspector lies over (it lies over the list's right part).
    int coveredWidth() const;
    // Keeps the list in the room the inspector leaves it.
    void fitBesideInspector();

    KeychainServices _services;
    std::shared_ptr<KeychainView> _view;
    std::unique_ptr<kit::EntryEditing> _editing;
    std::vector<KeychainSection> _sections;
    KeychainColumns _columns;
    QString _query;
    std::optional<KeychainItem> _selected;
    QSet<QString> _revealed;
    bool _wasEmpty = false;
    QString _inspectorKey;
    bool _rebuildPending = false;
    QString _lastMessage;

    kit::WithInspector *_with = nullptr;
    QWidget *_listSide = nullptr;
    QWidget *_bar = nullptr;
    kit::DeskSearchField *_search = nullptr;
    QWidget *_newButton = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_bodyRoom = nullptr;
    QWidget *_empty = nullptr;
    kit::DeskSections *_list = nullptr;
    KeychainColumns _listColumns;
    kit::DeskEditShortcut *_keys = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace keys
