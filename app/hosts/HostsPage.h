#pragma once

#include "app/hosts/HostArrange.h"
#include "app/hosts/HostList.h"
#include "app/hosts/HostMenus.h"
#include "app/hosts/HostsPageHooks.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QHBoxLayout;
class QToolButton;

namespace app {
class LockClosers;
class OpenVault;
class Openers;
class ServerWatch;
class SessionTabs;
} // namespace app
namespace kit {
class Field;
class WithInspector;
class DeskEditShortcut;
class ElidedText;
} // namespace kit

namespace hosts {

class SelectionBar;

// The desktop's "hosts" vault section: the hosts and groups of the vault scope as a list (or
// the tiles view another area gives), searched, filtered by tag, sorted and grouped; groups are
// browsed into; hosts and groups are selected, picked for bulk actions, opened, moved and edited
// in the inspector beside the list.
class HostsPage final : public QWidget {
    Q_OBJECT

public:
    explicit HostsPage(PageServices services, QWidget *parent = nullptr);
    ~HostsPage() override;

    const PageServices &services() const { return _services; }
    QString language() const;

    // --- what is shown ---
    const PageView &view() const { return _view; }
    const Arranged &arranged() const { return _arranged; }
    const vault::ListChoice &choice() const { return _choice; }
    bool showsLocalEntry() const { return _showsLocal; }
    const GroupCounts &groupCounts() const { return _groupCounts; }
    void setQuery(const QString &query);
    void toggleTag(const QString &tag);
    void clearTags();
    void enter(const std::optional<QString> &groupId);
    void setSort(vault::ItemSort sort);
    // Works the arrangement out again and lays the page out; the page does so by itself after
    // every change of the data, the tabs, the audits, the device settings or its own state.
    void rebuild();

    // --- selection and picks ---
    const std::optional<QString> &selectedId() const { return _selectedId; }
    bool localSelected() const { return _localSelected; }
    const QStringList &pickedHosts() const { return _pickedHosts; }
    const QStringList &pickedGroups() const { return _pickedGroups; }
    bool picking() const { return !_pickedHosts.isEmpty() || !_pickedGroups.isEmpty(); }
    QCoro::Task<void> select(QString id, bool isGroup, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void selectLocal();
    void toggle(const QString &id, bool isGroup);
    void clearPicked();
    // The hosts the bulk actions act on: picked hosts, then the hosts inside picked groups,
    // those with an address only.
    vault::ItemList<vault::Host> pickedList() const;

    // --- the inspector ---
    ServerEditor *editor() const { return _edit.get(); }
    bool editing(const QString &itemId) const;
    QCoro::Task<void> editEntry(OpenItem item);
    QCoro::Task<bool> open(std::function<std::unique_ptr<ServerEditor>()> make);
    QCoro::Task<bool> mayLeave();
    QCoro::Task<void> closeEditor();
    void closeForLock();
    QWidget *inspector() const;

    // --- keys ---
    void activateSelected();
    void editSelected();
    void quickConnect(const QString &text);
    kit::Field *searchField() const { return _search; }

    // --- menus, moves and bulk actions ---
    QCoro::Task<void> hostMenu(HostPtr host, QPoint global);
    QCoro::Task<void> groupMenu(GroupPtr group, QPoint global);
    void localMenu(QPoint global);
    QCoro::Task<void> chooseGroup(HostPtr host, QPoint global);
    bool accepts(const vault::Host &host, const vault::HostGroup *group) const;
    void dropOn(const vault::Host &host, const std::optional<QString> &groupId);
    QCoro::Task<void> moveMenu(QPoint global);
    QCoro::Task<void> openPicked(bool windows = false);
    // Opens each host in a tab of its own; more than 16 ask first, and they open a few at a time.
    QCoro::Task<void> openMany(vault::ItemList<vault::Host> list);
    // The breadcrumb of the shown group (the tiles view places it).
    QWidget *makePath();
    std::optional<QString> groupTag(const vault::Host &host) const;
    void newHost(const QString &address = {});

    HostList *list() const { return _list; }
    SelectionBar *selectionBar() const { return _bar; }
    // The last short message the page showed.
    const QString &lastMessage() const { return _lastMessage; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The page paints its own colour under the empty state and the list.
    void paintEvent(QPaintEvent *event) override;

private:
    void requestRebuild();
    void layoutHeader();
    // The "View and sort" button, made again when the vault data gains its first tag or loses
    // its last: grouping by tag is offered only while a tag exists.
    void placeListOptions();
    void rebuildRows();
    void rebuildTagRow();
    QWidget *makeTagChip(const QString &tag);
    void rebuildInspector();
    void buildEmptyState();
    // Closes an editor that holds no unsaved change, after writing what auto-save still holds;
    // true when it closed.
    bool closeIfClean();
    RowCells cellsOf(const ListRow &row) const;
    void message(const QString &text);
    void openHost(const HostPtr &host);
    MenuFacts factsFor(const std::optional<QString> &vaultId) const;
    void rememberMade(const QString &id) { _madeIds.insert(id); }
    void discardOwnBlanks();
    // Editing and adding hosts and groups is offered while the forms area fills both points.
    static bool editsItems();
    std::unique_ptr<ServerEditor> editorFor(const OpenItem &item) const;
    std::unique_ptr<ServerEditor> hostEditor(HostPtr host, bool isNew) const;
    std::unique_ptr<ServerEditor> groupEditor(GroupPtr group) const;

    PageServices _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    app::Openers &_openers;
    app::ServerWatch &_servers;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    PageView _view;
    bool _searchOpen = false;
    QString _firstAddress;
    std::shared_ptr<ServerEditor> _edit;
    QStringList _pickedHosts, _pickedGroups;
    std::optional<QString> _anchorId;
    QStringList _shownIds;
    std::optional<QString> _selectedId;
    bool _localSelected = false;
    // Ids of hosts and groups this page put into the vault data; only these are discarded as
    // blank entries, never items another window is still making.
    QSet<QString> _madeIds;
    vault::ListChoice _choice;
    Arranged _arranged;
    bool _showsLocal = false;
    std::vector<HostPtr> _sorted;
    QStringList _tags;
    bool _tagsFresh = false; // worked out by the constructor for its first rebuild
    // Worked out at the first search after the hosts were sorted; empty until then.
    std::vector<QString> _searchTexts;
    bool _searchTextsValid = false;
    GroupCounts _groupCounts;
    bool _sortedValid = false;
    vault::ItemSort _sortedBy = vault::ItemSort::nameAsc;
    bool _rebuildPending = false;
    QString _lastMessage;
    QPointer<app::LockClosers> _lockClosers;
    int _closerId = 0;

    QWidget *_header = nullptr;
    kit::ElidedText *_title = nullptr;
    kit::Field *_search = nullptr;
    QWidget *_searchIcon = nullptr;
    QWidget *_searchClose = nullptr;
    QWidget *_listOptions = nullptr;
    bool _listOptionsByTag = false;
    QWidget *_add = nullptr;
    QWidget *_tagRow = nullptr;
    QHBoxLayout *_tagChips = nullptr;
    // The tag chips shown, in the row's order.
    struct TagChip {
        QString tag;
        QPointer<QWidget> view;
    };
    std::vector<TagChip> _tagChipViews;
    QPointer<QWidget> _tagClear;
    QString _tagClearLanguage;
    QWidget *_searchAll = nullptr;
    SelectionBar *_bar = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_empty = nullptr;
    QWidget *_listSide = nullptr;
    QWidget *_listColumn = nullptr;
    QWidget *_path = nullptr;
    HostList *_list = nullptr;
    QPointer<QWidget> _tiles;
    kit::WithInspector *_with = nullptr;
    QPointer<QWidget> _form;
    QString _formKey;
    kit::DeskEditShortcut *_keys = nullptr;
};

} // namespace hosts
