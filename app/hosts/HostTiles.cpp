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
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "data/Labels.h"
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

} // namespace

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
    : QScrollArea(parent), _vault(services), _tabs(services), _content(std::move(content)),
      _selection(std::move(selection)), _actions(std::move(actions))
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
    build();
}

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

void HostTilesView::build()
{
    {
        const QStringList ids = arrivalIds();
        const QSet<QString> now(ids.begin(), ids.end());
        auto &before = shownBefore();
        const QObject *key = &_vault.lifetime();
        if (before.contains(key)) {
            _arriving = kit::Arrivals::arriving(before[key], now);
        } else {
            connect(&_vault.lifetime(), &QObject::destroyed, [key] { shownBefore().remove(key); });
        }
        before[key] = now;
    }
    const QString language = _vault.language();
    const TilesTexts t(language);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 0);
    column->setSpacing(0);
    bool first = true;
    const auto gap = [&](int size) {
        if (!first) column->addSpacing(size);
        first = false;
    };

    if (_content.groupId && !_content.filtering && _actions.pathBar)
        if (QWidget *bar = _actions.pathBar()) {
            column->addWidget(bar);
            first = false;
        }
    if (_content.showsLocal) {
        gap(12);
        auto *grid = new kit::DeskTileGrid(
            1, [this](int) { return localTile(); }, localTileHeight);
        grid->setObjectName(QStringLiteral("local-grid"));
        column->addWidget(grid);
    }
    if (!_content.groups.empty()) {
        gap(22);
        auto *header = new kit::DeskSectionHeader(t.t(QStringLiteral("groups")), int(_content.groups.size()));
        header->setObjectName(QStringLiteral("section-groups"));
        column->addWidget(header);
        column->addSpacing(10);
        auto *grid = new kit::DeskTileGrid(
            int(_content.groups.size()), [this](int i) { return groupTile(_content.groups[size_t(i)]); },
            groupTileHeight());
        grid->setObjectName(QStringLiteral("groups-grid"));
        column->addWidget(grid);
    }
    const vault::ItemGroupBy grouping = _content.choice.groupBy == vault::ItemGroupBy::group ? vault::ItemGroupBy::none
                                                                                             : _content.choice.groupBy;
    for (size_t s = 0; s < _content.sections.size(); ++s) {
        const auto &section = _content.sections[s];
        if (section.items.empty()) continue;
        const QString key = section.key.value_or(QString());
        gap(22);
        auto *header = new kit::DeskSectionHeader(sectionTitle(language, grouping, section.key),
                                                  int(section.items.size()));
        header->setObjectName(QStringLiteral("section-servers-") + key);
        column->addWidget(header);
        column->addSpacing(10);
        auto *grid = new kit::DeskTileGrid(
            int(section.items.size()), [this, s](int i) { return serverTile(_content.sections[s].items[size_t(i)]); },
            serverTileHeight);
        grid->setObjectName(QStringLiteral("servers-grid-") + key);
        column->addWidget(grid);
    }
    const bool nothing = !_content.showsLocal && _content.groups.empty() &&
        std::all_of(_content.sections.begin(), _content.sections.end(),
                    [](const auto &section) { return section.items.empty(); });
    if (nothing) {
        if (_content.filtering) {
            auto *text = new kit::KitLabel(
                t.t(_content.quickTarget ? QStringLiteral("noMatch") : QStringLiteral("noMatchForms")), T::font(13),
                [] { return T::textMuted(); });
            text->setObjectName(QStringLiteral("no-match"));
            text->setAlignment(Qt::AlignCenter);
            text->setWordWrap(true);
            column->addStretch(1);
            column->addWidget(text);
            column->addStretch(1);
        } else {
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
            column->addStretch(1);
            column->addWidget(empty);
            column->addStretch(1);
        }
    }
    column->addSpacing(16);
    column->addWidget(new ClickArea([this] {
                          if (_actions.clearSelection) _actions.clearSelection();
                      }),
                      nothing ? 0 : 1);
    setWidget(page);
}

QWidget *HostTilesView::serverTile(const std::shared_ptr<vault::Host> &host)
{
    vault::AppData &data = _vault.data();
    const QString language = _vault.language();
    const TilesTexts t(language);
    const QString id = host->id;
    const auto environment = vault::parseEnvironment(data.effectiveEnvironment(*host));
    const bool serial = host->protocol == vault::HostProtocol::serial;
    const bool telnet = host->protocol == vault::HostProtocol::telnet;
    const HostLink link = hostLinkOf(_tabs, id);

    kit::DeskTile::Options o;
    auto *box = new kit::DeskTileIcon(serial ? kit::QvGlyph::terminal : kit::QvGlyph::server);
    o.icon = new HostLinkIcon(_tabs, id, box, HostLinkIcon::Options{[] { return T::raised(); }, {}, {}, 8, true});
    o.title = host->title(language);
    o.subtitle = vault::VaultView::serverAddressLine(data, *host);
    o.monoSubtitle = true;
    if (_actions.groupTag)
        if (QWidget *tag = _actions.groupTag(*host, 150)) o.trailing.push_back(tag);
    std::vector<QWidget *> footer;
    if (QWidget *badge = environmentBadge(environment, language)) {
        badge->setObjectName(QStringLiteral("env-") + id);
        footer.push_back(badge);
    }
    if (telnet) footer.push_back(new UnencryptedBadge(language));
    if (data.effectiveMosh(*host).on) {
        auto *mosh = new kit::DeskBadge(t.t(QStringLiteral("mosh")), &T::textMuted, false);
        mosh->setObjectName(QStringLiteral("mosh-badge-") + id);
        footer.push_back(mosh);
    }
    if (serial) {
        auto *badge = new kit::DeskBadge(t.t(QStringLiteral("serial")), &T::textMuted, false);
        badge->setObjectName(QStringLiteral("serial-badge-") + id);
        footer.push_back(badge);
    }
    if (link == HostLink::none) {
        auto *last = new kit::ElidedText(
            kit::deskAgo(language, host->lastConnected, t.t(QStringLiteral("neverConnected"))), T::font(11),
            [] { return T::textFaint(); });
        last->setObjectName(QStringLiteral("last-") + id);
        last->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        footer.push_back(last);
    }
    // The last-connected text shrinks into whatever the badges leave.
    o.footer = footerRow(footer, link == HostLink::none);
    o.selected = _selection.selectedId == id;
    o.editing = _selection.editingId == id;
    if (_selection.picking()) o.picked = _selection.pickedHosts.contains(id);
    o.onTap = [this, id] {
        if (_actions.select) _actions.select(id, false);
    };
    o.onDoubleTap = [this, host] {
        if (!host->address.isEmpty() || host->protocol == vault::HostProtocol::serial) _actions.openServer(host);
    };
    o.onSecondaryTap = [this, host](QPoint global) {
        if (_actions.hostMenu) _actions.hostMenu(host, global);
    };
    const bool writable = data.canWriteIn(host->vaultId);
    if (writable)
        o.onEdit = [this, id] {
            if (_actions.editEntry) _actions.editEntry(id, false);
        };
    o.editKey = QStringLiteral("server-edit-") + id;
    auto *tile = new kit::DeskTile(std::move(o));
    tile->setObjectName(QStringLiteral("server-") + id);
    if (writable) {
        tile->setProperty("qvHostId", id);
        tile->installEventFilter(this);
    }
    return arrival(QStringLiteral("arrive-server-") + id, QStringLiteral("h") + id, tile);
}

QWidget *HostTilesView::groupTile(const std::shared_ptr<vault::HostGroup> &group)
{
    vault::AppData &data = _vault.data();
    const QString language = _vault.language();
    const TilesTexts t(language);
    const QString id = group->id;
    // Counted once for the view, not a walk of every host for each tile.
    if (!_content.counts) _content.counts = groupCounts(data);
    const int hostCount = _content.counts->hosts.value(id);
    const int groupCount = _content.counts->groups.value(id);
    vault::Environment environment = vault::Environment::none;
    for (const auto &above : data.ancestors(id)) {
        environment = vault::parseEnvironment(above->environment);
        if (environment != vault::Environment::none) break;
    }
    kit::DeskTile::Options o;
    o.icon = new kit::DeskTileIcon(kit::QvGlyph::group);
    o.title = group->label.isEmpty() ? t.t(QStringLiteral("newGroup")) : group->label;
    o.subtitle = t.count(QStringLiteral("serverCount"), hostCount);
    if (groupCount > 0) o.subtitle += QStringLiteral(" · ") + t.count(QStringLiteral("groupCount"), groupCount);
    if (QWidget *badge = environmentBadge(environment, language)) o.footer = footerRow({badge});
    o.selected = _selection.selectedId == id;
    o.editing = _selection.editingId == id;
    if (_selection.picking()) o.picked = _selection.pickedGroups.contains(id);
    o.onTap = [this, id] {
        if (_actions.select) _actions.select(id, true);
    };
    o.onDoubleTap = [this, id] {
        if (_actions.enter) _actions.enter(id);
    };
    o.onSecondaryTap = [this, group](QPoint global) {
        if (_actions.groupMenu) _actions.groupMenu(group, global);
    };
    if (data.canWriteIn(group->vaultId))
        o.onEdit = [this, id] {
            if (_actions.editEntry) _actions.editEntry(id, true);
        };
    o.editKey = QStringLiteral("group-edit-") + id;
    auto *tile = new kit::DeskTile(std::move(o));
    tile->setObjectName(QStringLiteral("group-row-") + id);
    return arrival(QStringLiteral("arrive-group-") + id, QStringLiteral("g") + id,
                   new GroupDropTarget(data, group, tile, _actions));
}

QWidget *HostTilesView::localTile()
{
    const QString language = _vault.language();
    kit::DeskTile::Options o;
    o.icon = localIcon(true);
    o.title = localTitle(language);
    o.subtitle = localSubtitle(language);
    o.selected = _selection.localSelected && !_selection.selectedId;
    o.onTap = [this] {
        if (_actions.selectLocal) _actions.selectLocal();
    };
    o.onDoubleTap = [this] { _actions.openLocal(); };
    o.onSecondaryTap = [this](QPoint global) {
        if (_actions.localMenu) _actions.localMenu(global);
    };
    auto *tile = new kit::DeskTile(std::move(o));
    tile->setObjectName(QStringLiteral("this-mac"));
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
