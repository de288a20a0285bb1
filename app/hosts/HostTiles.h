#pragma once

#include "app/hosts/HostArrange.h"
#include "app/sessions/Uses.h"
#include "data/vault/ListChoices.h"
#include "data/vault/VaultView.h"

#include <QPoint>
#include <QScrollArea>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
} // namespace app

namespace vault {
class Host;
class HostGroup;
} // namespace vault

class QVBoxLayout;

namespace kit {
class DeskSectionHeader;
class DeskTile;
class DeskTileGrid;
class RowsModel;
} // namespace kit

namespace hosts {

// What the hosts page shows at the level the user is in, already filtered and arranged by it.
struct TilesContent {
    std::optional<QString> groupId; // the group shown; none at the top level
    std::vector<std::shared_ptr<vault::HostGroup>> groups;
    std::vector<vault::ItemSection<std::shared_ptr<vault::Host>>> sections;
    vault::ListChoice choice;
    bool filtering = false;   // a search text or a tag filter is in force
    bool quickTarget = false; // the search text names a server to connect to at once
    bool showsLocal = false;  // the local terminal's entry is shown
    // What the group tiles count; worked out by the view when not given.
    std::optional<GroupCounts> counts;
};

// The page's selection as the tiles show it.
struct TilesSelection {
    std::optional<QString> selectedId; // a host's or a group's
    bool localSelected = false;
    QSet<QString> pickedHosts;
    QSet<QString> pickedGroups;
    std::optional<QString> editingId; // the host or group open in the inspector
    bool picking() const { return !pickedHosts.isEmpty() || !pickedGroups.isEmpty(); }
};

// The page's operations the tiles call. Missing ones do nothing, except where noted.
struct TilesActions {
    std::function<void(const QString &id, bool group)> select;
    std::function<void(const QString &id, bool group)> editEntry;
    std::function<void(const QString &groupId)> enter;
    std::function<void(const std::shared_ptr<vault::Host> &host, QPoint global)> hostMenu;
    std::function<void(const std::shared_ptr<vault::HostGroup> &group, QPoint global)> groupMenu;
    std::function<void()> selectLocal;
    std::function<void(QPoint global)> localMenu;
    // A click below the tiles: clear the selection, close an unchanged editor.
    std::function<void()> clearSelection;
    // "Add server" of an empty group.
    std::function<void(const QString &groupId)> newHost;
    // The path bar above a group's inside; none: no bar.
    std::function<QWidget *()> pathBar;
    // The name of the group of a host listed outside its own group, for its tag; none: no tag.
    std::function<std::optional<QString>(const vault::Host &host)> groupTag;
    // Dragging hosts onto groups.
    std::function<bool(const vault::Host &host, const vault::HostGroup &group)> accepts;
    std::function<void(const std::shared_ptr<vault::Host> &host, const std::shared_ptr<vault::HostGroup> &group)>
        dropOn;
    // Default: the controller's openServer / openLocal.
    std::function<void(const std::shared_ptr<vault::Host> &host)> openServer;
    std::function<void()> openLocal;
};

// The title of a section of hosts: the environment's label or "No environment", the tag or "No
// tag", else "Servers".
QString sectionTitle(const QString &language, vault::ItemGroupBy grouping, const std::optional<QString> &key);

// The local terminal's icon: the "terminal" glyph in a tile's icon box (tile form) or the row's
// icon (row form). Linux systems have no logo of their own here.
QWidget *localIcon(bool tileForm);

// The name of the local computer's tile and its second line ("Local terminal" and the system's
// name from os-release when known).
QString localTitle(const QString &language);
QString localSubtitle(const QString &language);

// The hosts page's tiles view: the local terminal, the groups and each section of hosts as grids
// of tiles, an empty state, and a click area below. Each grid follows a model of its items: a new
// arrangement (setContent) makes again only the tiles whose item or look changed, brings a
// selection to the tiles in place, and leaves every other tile, its hover and focus, and the place
// scrolled to as they are. A tile new since the last arrangement fades in.
class HostTilesView final : public QScrollArea {
    Q_OBJECT

public:
    // The vault's items and language, the tabs (connection marks) and the openers.
    using Services = app::Uses<app::OpenVault, app::SessionTabs, app::Openers>;
    HostTilesView(Services services, TilesContent content, TilesSelection selection, TilesActions actions,
                  QWidget *parent = nullptr);
    ~HostTilesView() override;

    // Shows another arrangement and selection in place.
    void setContent(TilesContent content, TilesSelection selection);

    // Group tiles are taller when a shown group has an environment, itself or above it.
    double groupTileHeight() const;
    static constexpr double serverTileHeight = 92;
    static constexpr double localTileHeight = 68;
    // The ids the arrival animation follows: "g" + group id, then "h" + host id.
    QStringList arrivalIds() const;

    // The tiles, for the page and tests.
    QWidget *serverTile(const std::shared_ptr<vault::Host> &host);
    QWidget *groupTile(const std::shared_ptr<vault::HostGroup> &group);
    QWidget *localTile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a tile shows; a tile is made again only when it differs.
    struct ServerShown;
    struct GroupShown;
    struct LocalShown;
    ServerShown serverShown(const std::shared_ptr<vault::Host> &host) const;
    GroupShown groupShown(const std::shared_ptr<vault::HostGroup> &group);
    QWidget *serverTileOf(const ServerShown &shown);
    QWidget *groupTileOf(const GroupShown &shown);
    QWidget *localTileOf(const LocalShown &shown);
    // A section's header, its grid and the grid's rows.
    struct Grid {
        kit::DeskSectionHeader *header = nullptr;
        kit::DeskTileGrid *grid = nullptr;
        kit::RowsModel *rows = nullptr;
    };
    // Notes which ids are new since the view's last arrangement (or the last view's).
    void noteArrivals();
    enum class Tiles { local, groups, servers };
    // The grid of `name`, made on first use for tiles of that kind (under a header but the local one's).
    Grid &gridOf(Grid &grid, Tiles tiles, const QString &name, const QString &headerName, double tileHeight);
    void dropGrid(Grid &grid);
    QWidget *emptyView(bool filtering);
    // Wraps a tile under its arrival key; a tile whose id is new since the last build arrives
    // (fades in while it scales up to its size).
    QWidget *arrival(const QString &key, const QString &id, QWidget *tile);
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    TilesContent _content;
    TilesSelection _selection;
    TilesActions _actions;
    std::optional<QPoint> _dragFrom;
    QSet<QString> _arriving;
    QVBoxLayout *_column = nullptr;
    QWidget *_clickArea = nullptr;
    // The path bar and the empty view, made again only when what they show changes.
    QWidget *_pathBar = nullptr;
    QString _pathKey;
    QWidget *_empty = nullptr;
    QString _emptyKey;
    Grid _local;
    Grid _groups;
    // The sections of hosts, by their keys.
    std::vector<std::pair<QString, Grid>> _sections;
};

} // namespace hosts
