#include "app/hosts/HostTiles.h"

#include "app/hosts/ConnectionMarks.h"
#include "app/hosts/TagChips.h"
#include "app/hosts/TilesTexts.h"
#include "app/hosts/views/UnencryptedBadge.h"
#include "app/kit/Arrivals.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/KitText.h"
#include "app/kit/QvIcons.h"
#include "app/kit/Rows.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "data/Labels.h"
#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/ServerOs.h"
#include "l10n/gen/Texts.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace hosts {

using kit::T;

namespace {

const QString hostMime = QStringLiteral("application/x-quorvane-host-id");

QWidget *environmentBadge(vault::Environment environment, const QString &language)
{
    if (!kit::widgets::environmentColour(environment)) return nullptr;
    return new kit::DeskBadge(
        l10n::environmentLabelIn(environment, l10n::AppLocalizations(language)),
        [environment] { return *kit::widgets::environmentColour(environment); },
        environment == vault::Environment::production);
}

// A row of footer elements, 6 px apart; with `lastShrinks` the last one takes what is left.
QWidget *footerRow(const std::vector<QWidget *> &elements, bool lastShrinks = false)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 0);
    layout->setSpacing(6);
    for (size_t i = 0; i < elements.size(); ++i)
        layout->addWidget(elements[i], lastShrinks && i + 1 == elements.size() ? 1 : 0, Qt::AlignVCenter);
    if (!lastShrinks) layout->addStretch(1);
    return row;
}

// The area below the tiles: a click there clears the selection.
class ClickArea final : public QWidget {
public:
    explicit ClickArea(std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("list-empty-area"));
        setMinimumHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _onTap) _onTap();
        event->accept();
    }

private:
    std::function<void()> _onTap;
};

// A group tile's frame that takes dragged hosts: the tile's border turns to the accent colour
// while a host it would accept hovers over it.
class GroupDropTarget final : public QWidget {
public:
    GroupDropTarget(vault::AppData &data, std::shared_ptr<vault::HostGroup> group, kit::DeskTile *tile,
                    const TilesActions &actions)
        : _data(data), _group(std::move(group)), _tile(tile), _accepts(actions.accepts), _dropOn(actions.dropOn)
    {
        setObjectName(QStringLiteral("group-target-") + _group->id);
        setAcceptDrops(bool(_accepts) && bool(_dropOn));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tile);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (hostOf(event->mimeData())) {
            _tile->setBorderColor(T::amber());
            event->acceptProposedAction();
            return;
        }
        event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { _tile->setBorderColor(std::nullopt); }
    void dropEvent(QDropEvent *event) override
    {
        _tile->setBorderColor(std::nullopt);
        if (auto host = hostOf(event->mimeData())) {
            event->acceptProposedAction();
            _dropOn(host, _group);
        }
    }

private:
    std::shared_ptr<vault::Host> hostOf(const QMimeData *mime) const
    {
        if (!mime || !mime->hasFormat(hostMime)) return nullptr;
        auto host = _data.host(QString::fromUtf8(mime->data(hostMime)));
        return host && _accepts(*host, *_group) ? host : nullptr;
    }

    vault::AppData &_data;
    std::shared_ptr<vault::HostGroup> _group;
    kit::DeskTile *_tile;
    std::function<bool(const vault::Host &, const vault::HostGroup &)> _accepts;
    std::function<void(const std::shared_ptr<vault::Host> &, const std::shared_ptr<vault::HostGroup> &)> _dropOn;
};

// The picture under the pointer while a host is dragged: a raised chip with the server glyph and
// the host's title, an accent border and a shadow.
QPixmap dragChip(const QString &title, double ratio)
{
    const QFont font = T::font(12.5, 600);
    const QFontMetricsF m(font);
    const QSizeF size(std::min(260.0, m.horizontalAdvance(title) + 44), 32);
    QPixmap pixmap((size + QSizeF(8, 10)).toSize() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.92);
    kit::Surface surface = kit::Surface::plain(8, T::amber(), 1, T::raised());
    surface.shadows.push_back(kit::Shadow{T::shadow(), QPointF(0, 3), 8, 0});
    T::paintSurface(p, QRectF(QPointF(2, 1), size), surface);
    kit::QvIcons::paint(p, kit::QvGlyph::server, QRectF(12, 1 + (size.height() - 14) / 2, 14, 14), T::textMuted());
    p.setFont(font);
    p.setPen(T::text());
    p.drawText(QRectF(32, 1, size.width() - 40, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m.elidedText(title, Qt::ElideRight, size.width() - 40));
    return pixmap;
}

// The tile inside what a grid holds: the tile itself or the wrapper around it.
kit::DeskTile *tileIn(QWidget *held)
{
    if (auto *tile = qobject_cast<kit::DeskTile *>(held)) return tile;
    return held ? held->findChild<kit::DeskTile *>() : nullptr;
}

// Brings a tile to a new value that differs from the one it shows in its marks alone.
template<class Shown> bool markInPlace(QWidget *held, const Shown &now)
{
    const QVariant was = held->property("qv-shown");
    if (!was.canConvert<Shown>()) return false;
    Shown same = was.value<Shown>();
    same.selected = now.selected;
    same.editing = now.editing;
    kit::DeskTile *tile = tileIn(held);
    if (!(same == now) || !tile) return false;
    tile->setMarked(now.selected, now.editing);
    held->setProperty("qv-shown", QVariant::fromValue(now));
    return true;
}

void dropWidget(QWidget *widget)
{
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

// What a server's tile shows: its tile is made again only when this differs, apart from the
// selection and the editor's mark, which a tile takes in place.
struct HostTilesView::ServerShown {
    std::shared_ptr<vault::Host> host;
    QString title;
    QString subtitle;
    std::optional<QString> tag;
    vault::Environment environment = vault::Environment::none;
    bool telnet = false;
    bool mosh = false;
    bool serial = false;
    // The last-connected text; none while the host has a live session.
    std::optional<QString> last;
    bool selected = false;
    bool editing = false;
    std::optional<bool> picked;
    bool writable = false;
    QString language;
    bool operator==(const ServerShown &) const = default;
};

struct HostTilesView::GroupShown {
    std::shared_ptr<vault::HostGroup> group;
    QString title;
    QString subtitle;
    vault::Environment environment = vault::Environment::none;
    bool selected = false;
    bool editing = false;
    std::optional<bool> picked;
    bool writable = false;
    QString language;
    bool operator==(const GroupShown &) const = default;
};

struct HostTilesView::LocalShown {
    QString title;
    QString subtitle;
    bool selected = false;
    bool editing = false; // never: the local terminal has no editor
    bool operator==(const LocalShown &) const = default;
};

QString sectionTitle(const QString &language, vault::ItemGroupBy grouping, const std::optional<QString> &key)
{
    const TilesTexts t(language);
    switch (grouping) {
    case vault::ItemGroupBy::environment:
        return key ? l10n::environmentLabelIn(vault::parseEnvironment(key), l10n::AppLocalizations(language))
                   : t.t(QStringLiteral("noEnvironment"));
    case vault::ItemGroupBy::tag:
        return key ? *key : t.t(QStringLiteral("noTag"));
    default:
        return t.t(QStringLiteral("servers"));
    }
}

QWidget *localIcon(bool tileForm)
{
    if (tileForm) return new kit::DeskTileIcon(kit::QvGlyph::terminal);
    return new kit::EntryIcon(kit::QvGlyph::terminal);
}

QString localTitle(const QString &language) { return TilesTexts(language).t(QStringLiteral("thisComputer")); }

QString localSubtitle(const QString &language)
{
    static const vault::ServerOs local = vault::ServerOs::local();
    QString system = local.name;
    if (!system.isEmpty() && !local.version.isEmpty()) system += QLatin1Char(' ') + local.version;
    const QString base = TilesTexts(language).t(QStringLiteral("localTerminal"));
    return system.isEmpty() ? base : base + QStringLiteral(" · ") + system;
}

HostTilesView::HostTilesView(Services services, TilesContent content, TilesSelection selection, TilesActions actions,
                             QWidget *parent)
    : QScrollArea(parent), _vault(services), _tabs(services), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("server-tiles"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    if (!_actions.openServer)
        _actions.openServer = [o = &services.get<app::Openers>()](const std::shared_ptr<vault::Host> &host) {
            o->openServer(host);
        };
    if (!_actions.openLocal) _actions.openLocal = [o = &services.get<app::Openers>()] { o->openLocal(); };
    auto *page = new QWidget;
    _column = new QVBoxLayout(page);
    _column->setContentsMargins(20, 16, 20, 0);
    _column->setSpacing(0);
    _clickArea = new ClickArea([this] {
        if (_actions.clearSelection) _actions.clearSelection();
    });
    _column->addWidget(_clickArea, 1);
    setWidget(page);
    setContent(std::move(content), std::move(selection));
}

HostTilesView::~HostTilesView() = default;

double HostTilesView::groupTileHeight() const
{
    const auto &data = _vault.data();
    for (const auto &group : _content.groups)
        for (const auto &above : data.ancestors(group->id))
            if (above->environment && vault::parseEnvironment(above->environment) != vault::Environment::none)
                return 92;
    return 68;
}

QStringList HostTilesView::arrivalIds() const
{
    QStringList ids;
    for (const auto &group : _content.groups) ids << QStringLiteral("g") + group->id;
    for (const auto &section : _content.sections)
        for (const auto &host : section.items) ids << QStringLiteral("h") + host->id;
    return ids;
}

namespace {

// The ids each controller's tiles view showed last, so that a rebuild can tell which tiles are
// new. A first build, or one that brings more than 4 new ids making up more than half, animates
// nothing.
QHash<const QObject *, QSet<QString>> &shownBefore()
{
    static QHash<const QObject *, QSet<QString>> ids;
    return ids;
}

} // namespace

QWidget *HostTilesView::arrival(const QString &key, const QString &id, QWidget *tile)
{
    auto *wrapper = new QWidget;
    wrapper->setObjectName(key);
    auto *layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tile);
    // A newly shown tile fades in while it scales up to its size.
    if (_arriving.contains(id)) kit::arriveWidget(wrapper);
    return wrapper;
}

void HostTilesView::noteArrivals()
{
    const QStringList ids = arrivalIds();
    const QSet<QString> now(ids.begin(), ids.end());
    auto &before = shownBefore();
    const QObject *key = &_vault.lifetime();
    _arriving.clear();
    if (before.contains(key)) {
        _arriving = kit::Arrivals::arriving(before[key], now);
    } else {
        connect(&_vault.lifetime(), &QObject::destroyed, [key] { shownBefore().remove(key); });
    }
    before[key] = now;
}

HostTilesView::Grid &HostTilesView::gridOf(Grid &grid, Tiles tiles, const QString &name, const QString &headerName,
                                           double tileHeight)
{
    if (grid.grid) {
        grid.grid->setTileHeight(tileHeight);
        return grid;
    }
    grid.rows = new kit::RowsModel(this);
    kit::DeskTileGrid::Make make;
    kit::DeskTileGrid::Update update;
    if (tiles == Tiles::servers) {
        make = [this](const kit::RowsModel &rows, int row) { return serverTileOf(rows.value<ServerShown>(row)); };
        update = [](QWidget *tile, const kit::RowsModel &rows, int row) {
            return markInPlace(tile, rows.value<ServerShown>(row));
        };
    } else if (tiles == Tiles::local) {
        make = [this](const kit::RowsModel &rows, int row) { return localTileOf(rows.value<LocalShown>(row)); };
        update = [](QWidget *tile, const kit::RowsModel &rows, int row) {
            return markInPlace(tile, rows.value<LocalShown>(row));
        };
    } else {
        make = [this](const kit::RowsModel &rows, int row) { return groupTileOf(rows.value<GroupShown>(row)); };
        update = [](QWidget *tile, const kit::RowsModel &rows, int row) {
            return markInPlace(tile, rows.value<GroupShown>(row));
        };
    }
    grid.grid = new kit::DeskTileGrid(*grid.rows, std::move(make), tileHeight);
    grid.grid->setUpdate(std::move(update));
    grid.grid->setObjectName(name);
    if (tiles != Tiles::local) {
        grid.header = new kit::DeskSectionHeader(QString(), 0);
        grid.header->setObjectName(headerName);
    }
    return grid;
}

void HostTilesView::dropGrid(Grid &grid)
{
    dropWidget(grid.header);
    dropWidget(grid.grid);
    if (grid.rows) grid.rows->deleteLater();
    grid = Grid{};
}

QWidget *HostTilesView::emptyView(bool filtering)
{
    const TilesTexts t(_vault.language());
    if (filtering) {
        auto *text = new kit::KitLabel(
            t.t(_content.quickTarget ? QStringLiteral("noMatch") : QStringLiteral("noMatchForms")), T::font(13),
            [] { return T::textMuted(); });
        text->setObjectName(QStringLiteral("no-match"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        return text;
    }
    QWidget *add = nullptr;
    const auto group = _vault.data().group(_content.groupId);
    if (group && _vault.data().canWriteIn(group->vaultId)) {
        auto *button = new kit::PrimaryButton(
            t.t(QStringLiteral("addServer")),
            [this, id = group->id] {
                if (_actions.newHost) _actions.newHost(id);
            },
            std::nullopt, kit::AnyIcon::Source(kit::QvGlyph::add));
        button->setObjectName(QStringLiteral("group-empty-add"));
        add = button;
    }
    auto *empty = new kit::EmptyState(kit::QvGlyph::group, t.t(QStringLiteral("emptyGroup")),
                                      t.t(QStringLiteral("emptyGroupMessage")), add);
    empty->setObjectName(QStringLiteral("group-empty"));
    return empty;
}

void HostTilesView::setContent(TilesContent content, TilesSelection selection)
{
    _content = std::move(content);
    _selection = std::move(selection);
    vault::AppData &data = _vault.data();
    // Counted once for the view, not a walk of every host for each tile.
    if (!_content.groups.empty() && !_content.counts) _content.counts = groupCounts(data);
    noteArrivals();
    const QString language = _vault.language();
    const TilesTexts t(language);
    // The column is laid out again from its parts: those that stay go back in their new order, and
    // only those whose content changed are made again.
    while (QLayoutItem *item = _column->takeAt(0)) delete item;
    std::vector<QWidget *> placed;
    bool first = true;
    const auto gap = [&](int size) {
        if (!first) _column->addSpacing(size);
        first = false;
    };
    const auto put = [&](QWidget *widget, int stretch = 0) {
        _column->addWidget(widget, stretch);
        placed.push_back(widget);
    };

    QString pathKey;
    if (_content.groupId && !_content.filtering && _actions.pathBar) {
        pathKey = language + QLatin1Char('/') + *_content.groupId;
        for (const auto &step : data.ancestors(*_content.groupId)) pathKey += QLatin1Char('/') + step->label;
        if (const auto shown = data.group(_content.groupId)) pathKey += QLatin1Char('/') + shown->label;
    }
    if (pathKey != _pathKey) {
        dropWidget(_pathBar);
        _pathBar = nullptr;
        _pathKey = pathKey;
        if (!pathKey.isEmpty()) _pathBar = _actions.pathBar();
    }
    if (_pathBar) {
        put(_pathBar);
        first = false;
    }
    if (_content.showsLocal) {
        gap(12);
        Grid &local = gridOf(_local, Tiles::local, QStringLiteral("local-grid"), {}, localTileHeight);
        local.rows->setRows({{QStringLiteral("local"),
                              QVariant::fromValue(LocalShown{localTitle(language), localSubtitle(language),
                                                             _selection.localSelected && !_selection.selectedId})}});
        put(local.grid);
    } else {
        dropGrid(_local);
    }
    if (!_content.groups.empty()) {
        gap(22);
        Grid &groups = gridOf(_groups, Tiles::groups, QStringLiteral("groups-grid"), QStringLiteral("section-groups"),
                              groupTileHeight());
        groups.header->set(t.t(QStringLiteral("groups")), int(_content.groups.size()));
        std::vector<kit::RowsModel::Row> rows;
        rows.reserve(_content.groups.size());
        for (const auto &group : _content.groups) rows.push_back({group->id, QVariant::fromValue(groupShown(group))});
        groups.rows->setRows(std::move(rows));
        put(groups.header);
        _column->addSpacing(10);
        put(groups.grid);
    } else {
        dropGrid(_groups);
    }
    const vault::ItemGroupBy grouping = _content.choice.groupBy == vault::ItemGroupBy::group ? vault::ItemGroupBy::none
                                                                                             : _content.choice.groupBy;
    std::vector<std::pair<QString, Grid>> sections;
    for (const auto &section : _content.sections) {
        if (section.items.empty()) continue;
        const QString key = section.key.value_or(QString());
        Grid grid;
        for (auto &kept : _sections)
            if (kept.first == key && kept.second.grid) {
                grid = kept.second;
                kept.second = Grid{};
            }
        gap(22);
        gridOf(grid, Tiles::servers, QStringLiteral("servers-grid-") + key, QStringLiteral("section-servers-") + key,
               serverTileHeight);
        grid.header->set(sectionTitle(language, grouping, section.key), int(section.items.size()));
        std::vector<kit::RowsModel::Row> rows;
        rows.reserve(section.items.size());
        for (const auto &host : section.items) rows.push_back({host->id, QVariant::fromValue(serverShown(host))});
        grid.rows->setRows(std::move(rows));
        put(grid.header);
        _column->addSpacing(10);
        put(grid.grid);
        sections.emplace_back(key, grid);
    }
    for (auto &gone : _sections) dropGrid(gone.second);
    _sections = std::move(sections);

    const bool nothing = !_content.showsLocal && _content.groups.empty() &&
        std::all_of(_content.sections.begin(), _content.sections.end(),
                    [](const auto &section) { return section.items.empty(); });
    QString emptyKey;
    if (nothing) {
        emptyKey = language +
            (_content.filtering ? (_content.quickTarget ? QStringLiteral("/quick") : QStringLiteral("/forms"))
                                : QStringLiteral("/group/") + _content.groupId.value_or(QString()));
        if (const auto group = data.group(_content.groupId); !_content.filtering && group)
            emptyKey += data.canWriteIn(group->vaultId) ? QStringLiteral("/writable") : QString();
    }
    if (emptyKey != _emptyKey) {
        dropWidget(_empty);
        _empty = nullptr;
        _emptyKey = emptyKey;
        if (nothing) _empty = emptyView(_content.filtering);
    }
    if (_empty) {
        _column->addStretch(1);
        put(_empty);
        _column->addStretch(1);
    }
    _column->addSpacing(16);
    put(_clickArea, nothing ? 0 : 1);
    for (QWidget *widget : placed) widget->show();
    // Laid out before the next event, so a click at a tile's new place hits it: each widget from
    // the page up to the window takes its layout request now, inner first.
    if (isVisible())
        for (QWidget *widget = _column->parentWidget(); widget; widget = widget->parentWidget()) {
            QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
            if (widget->isWindow()) break;
        }
}

HostTilesView::ServerShown HostTilesView::serverShown(const std::shared_ptr<vault::Host> &host) const
{
    vault::AppData &data = _vault.data();
    const QString language = _vault.language();
    const TilesTexts t(language);
    const QString &id = host->id;
    ServerShown shown;
    shown.host = host;
    shown.title = host->title(language);
    shown.subtitle = vault::VaultView::serverAddressLine(data, *host);
    // While shared vaults are listed, the line starts with the host's vault.
    if (const auto badge = teams::vaultBadge(teams::TeamTexts(language), data, host->vaultId))
        shown.subtitle = *badge + QStringLiteral(" · ") + shown.subtitle;
    if (_actions.groupTag) shown.tag = _actions.groupTag(*host);
    shown.environment = vault::parseEnvironment(data.effectiveEnvironment(*host));
    shown.serial = host->protocol == vault::HostProtocol::serial;
    shown.telnet = host->protocol == vault::HostProtocol::telnet;
    shown.mosh = data.effectiveMosh(*host).on;
    if (hostLinkOf(_tabs, id) == HostLink::none)
        shown.last = kit::deskAgo(language, host->lastConnected, t.t(QStringLiteral("neverConnected")));
    shown.selected = _selection.selectedId == id;
    shown.editing = _selection.editingId == id;
    if (_selection.picking()) shown.picked = _selection.pickedHosts.contains(id);
    shown.writable = data.canWriteIn(host->vaultId);
    shown.language = language;
    return shown;
}

QWidget *HostTilesView::serverTile(const std::shared_ptr<vault::Host> &host) { return serverTileOf(serverShown(host)); }

QWidget *HostTilesView::serverTileOf(const ServerShown &shown)
{
    const QString &language = shown.language;
    const TilesTexts t(language);
    const std::shared_ptr<vault::Host> host = shown.host;
    const QString id = host->id;

    kit::DeskTile::Options o;
    auto *box = new kit::DeskTileIcon(shown.serial ? kit::QvGlyph::terminal : kit::QvGlyph::server);
    o.icon = new HostLinkIcon(_tabs, id, box, HostLinkIcon::Options{[] { return T::raised(); }, {}, {}, 8, true});
    o.title = shown.title;
    o.subtitle = shown.subtitle;
    o.monoSubtitle = true;
    if (shown.tag) o.trailing.push_back(new kit::DeskGroupTag(*shown.tag, 150));
    std::vector<QWidget *> footer;
    if (QWidget *badge = environmentBadge(shown.environment, language)) {
        badge->setObjectName(QStringLiteral("env-") + id);
        footer.push_back(badge);
    }
    if (shown.telnet) footer.push_back(new UnencryptedBadge(language));
    if (shown.mosh) {
        auto *mosh = new kit::DeskBadge(t.t(QStringLiteral("mosh")), &T::textMuted, false);
        mosh->setObjectName(QStringLiteral("mosh-badge-") + id);
        footer.push_back(mosh);
    }
    if (shown.serial) {
        auto *badge = new kit::DeskBadge(t.t(QStringLiteral("serial")), &T::textMuted, false);
        badge->setObjectName(QStringLiteral("serial-badge-") + id);
        footer.push_back(badge);
    }
    if (shown.last) {
        auto *last = new kit::ElidedText(*shown.last, T::font(11), [] { return T::textFaint(); });
        last->setObjectName(QStringLiteral("last-") + id);
        last->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        footer.push_back(last);
    }
    // The last-connected text shrinks into whatever the badges leave.
    o.footer = footerRow(footer, shown.last.has_value());
    o.selected = shown.selected;
    o.editing = shown.editing;
    o.picked = shown.picked;
    o.onTap = [this, id] {
        if (_actions.select) _actions.select(id, false);
    };
    o.onDoubleTap = [this, host] {
        if (!host->address.isEmpty() || host->protocol == vault::HostProtocol::serial) _actions.openServer(host);
    };
    o.onSecondaryTap = [this, host](QPoint global) {
        if (_actions.hostMenu) _actions.hostMenu(host, global);
    };
    if (shown.writable)
        o.onEdit = [this, id] {
            if (_actions.editEntry) _actions.editEntry(id, false);
        };
    o.editKey = QStringLiteral("server-edit-") + id;
    auto *tile = new kit::DeskTile(std::move(o));
    tile->setObjectName(QStringLiteral("server-") + id);
    if (shown.writable) {
        tile->setProperty("qvHostId", id);
        tile->installEventFilter(this);
    }
    QWidget *held = arrival(QStringLiteral("arrive-server-") + id, QStringLiteral("h") + id, tile);
    held->setProperty("qv-shown", QVariant::fromValue(shown));
    return held;
}

HostTilesView::GroupShown HostTilesView::groupShown(const std::shared_ptr<vault::HostGroup> &group)
{
    vault::AppData &data = _vault.data();
    const QString language = _vault.language();
    const TilesTexts t(language);
    const QString &id = group->id;
    if (!_content.counts) _content.counts = groupCounts(data);
    const int hostCount = _content.counts->hosts.value(id);
    const int groupCount = _content.counts->groups.value(id);
    GroupShown shown;
    shown.group = group;
    for (const auto &above : data.ancestors(id)) {
        shown.environment = vault::parseEnvironment(above->environment);
        if (shown.environment != vault::Environment::none) break;
    }
    shown.title = group->label.isEmpty() ? t.t(QStringLiteral("newGroup")) : group->label;
    shown.subtitle = t.count(QStringLiteral("serverCount"), hostCount);
    if (groupCount > 0) shown.subtitle += QStringLiteral(" · ") + t.count(QStringLiteral("groupCount"), groupCount);
    shown.selected = _selection.selectedId == id;
    shown.editing = _selection.editingId == id;
    if (_selection.picking()) shown.picked = _selection.pickedGroups.contains(id);
    shown.writable = data.canWriteIn(group->vaultId);
    shown.language = language;
    return shown;
}

QWidget *HostTilesView::groupTile(const std::shared_ptr<vault::HostGroup> &group)
{
    return groupTileOf(groupShown(group));
}

QWidget *HostTilesView::groupTileOf(const GroupShown &shown)
{
    const std::shared_ptr<vault::HostGroup> group = shown.group;
    const QString id = group->id;
    kit::DeskTile::Options o;
    o.icon = new kit::DeskTileIcon(kit::QvGlyph::group);
    o.title = shown.title;
    o.subtitle = shown.subtitle;
    if (QWidget *badge = environmentBadge(shown.environment, shown.language)) o.footer = footerRow({badge});
    o.selected = shown.selected;
    o.editing = shown.editing;
    o.picked = shown.picked;
    o.onTap = [this, id] {
        if (_actions.select) _actions.select(id, true);
    };
    o.onDoubleTap = [this, id] {
        if (_actions.enter) _actions.enter(id);
    };
    o.onSecondaryTap = [this, group](QPoint global) {
        if (_actions.groupMenu) _actions.groupMenu(group, global);
    };
    if (shown.writable)
        o.onEdit = [this, id] {
            if (_actions.editEntry) _actions.editEntry(id, true);
        };
    o.editKey = QStringLiteral("group-edit-") + id;
    auto *tile = new kit::DeskTile(std::move(o));
    tile->setObjectName(QStringLiteral("group-row-") + id);
    QWidget *held = arrival(QStringLiteral("arrive-group-") + id, QStringLiteral("g") + id,
                            new GroupDropTarget(_vault.data(), group, tile, _actions));
    held->setProperty("qv-shown", QVariant::fromValue(shown));
    return held;
}

QWidget *HostTilesView::localTile()
{
    const QString language = _vault.language();
    return localTileOf(
        LocalShown{localTitle(language), localSubtitle(language), _selection.localSelected && !_selection.selectedId});
}

QWidget *HostTilesView::localTileOf(const LocalShown &shown)
{
    kit::DeskTile::Options o;
    o.icon = localIcon(true);
    o.title = shown.title;
    o.subtitle = shown.subtitle;
    o.selected = shown.selected;
    o.onTap = [this] {
        if (_actions.selectLocal) _actions.selectLocal();
    };
    o.onDoubleTap = [this] { _actions.openLocal(); };
    o.onSecondaryTap = [this](QPoint global) {
        if (_actions.localMenu) _actions.localMenu(global);
    };
    auto *tile = new kit::DeskTile(std::move(o));
    tile->setObjectName(QStringLiteral("this-mac"));
    tile->setProperty("qv-shown", QVariant::fromValue(shown));
    return tile;
}

bool HostTilesView::eventFilter(QObject *watched, QEvent *event)
{
    auto *tile = qobject_cast<kit::DeskTile *>(watched);
    if (!tile) return QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) _dragFrom = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        _dragFrom.reset();
    } else if (event->type() == QEvent::MouseMove && _dragFrom) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) {
            _dragFrom.reset();
        } else if ((mouse->position().toPoint() - *_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            _dragFrom.reset();
            const QString id = tile->property("qvHostId").toString();
            auto host = _vault.data().host(id);
            if (!host) return false;
            auto *mime = new QMimeData;
            mime->setData(hostMime, id.toUtf8());
            auto *drag = new QDrag(tile);
            drag->setMimeData(mime);
            drag->setPixmap(dragChip(tile->options().title, tile->devicePixelRatioF()));
            drag->setHotSpot(QPoint(0, 0));
            auto *faded = new QGraphicsOpacityEffect(tile);
            faded->setOpacity(0.45);
            tile->setGraphicsEffect(faded);
            QPointer<kit::DeskTile> guard(tile);
            drag->exec(Qt::MoveAction);
            if (guard) guard->setGraphicsEffect(nullptr);
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace hosts
