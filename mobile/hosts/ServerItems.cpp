// The host and group items of the phone servers page, and moving a host by dragging it onto a
// group.

#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "data/vault/VaultView.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace mobile::hosts {

namespace {

constexpr double kDragTravel = 12;

enum class Link { none, connected, reconnecting };

// Whether the host has a connected or reconnecting pane.
Link linkOf(const app::SessionTabs &c, const QString &hostId)
{
    Link link = Link::none;
    for (const auto &tab : c.allTabs())
        for (const auto &pane : tab->panes) {
            if (!pane->host() || pane->host()->id != hostId) continue;
            if (pane->reconnection && pane->reconnection->running()) link = Link::reconnecting;
            else if (link == Link::none && !pane->disposed() &&
                     pane->session().state() == terminal::SessionState::connected)
                link = Link::connected;
        }
    return link;
}

RoleColor environmentRole(vault::Environment environment)
{
    const auto colour = [&](bool dark) {
        return Ws::environmentOn(static_cast<Environment>(static_cast<int>(environment)), dark);
    };
    return RoleColor{colour(false), colour(true)};
}

} // namespace

ServersPage::Card ServersPage::hostShown(const std::shared_ptr<vault::Host> &host, bool tiles) const
{
    const vault::AppData &data = _vault.data();
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::servers());
    Card card;
    card.host = host;
    card.compact = !tiles;
    card.selecting = _selecting;
    card.writable = data.canWriteIn(host->vaultId);
    card.title = host->title(_texts.language());
    card.subtitle = ServersLayout::cardLine(data, *host, _texts);
    card.environment = ServersLayout::hostEnvironment(data, *host);
    card.showEnvironment = card.environment != vault::Environment::none && card.environment != pageEnvironment();
    if (const auto group = ServersLayout::shownGroup(data, *host, filter(), choice))
        card.groupTag = ServersLayout::groupName(*group, _texts);
    card.telnet = host->protocol == vault::HostProtocol::telnet;
    card.serial = host->protocol == vault::HostProtocol::serial;
    card.mosh = data.effectiveMosh(*host).on;
    card.link = int(linkOf(_tabs, host->id));
    card.last = ServersLayout::ago(host->lastConnected, data.now(), _texts);
    card.picked = _selected.contains(host->id);
    card.flashed = _flashedId == host->id;
    return card;
}

VaultCard *ServersPage::serverCard(const Card &c)
{
    const std::shared_ptr<vault::Host> host = c.host;
    const bool compact = c.compact;
    const vault::Environment environment = c.environment;
    const bool showEnv = c.showEnvironment;
    const RoleColor envColour = environmentRole(environment);
    const bool picked = c.picked;
    const Link link = Link(c.link);

    VaultCard::Parts parts;
    if (c.groupTag) {
        auto *tag = new GroupTag(*c.groupTag, compact ? 120 : 96);
        tag->setObjectName(QStringLiteral("group-tag-") + host->id);
        parts.badges.push_back(tag);
    }
    if (c.telnet) {
        auto *badge = new CardBadge(_texts.t("unencrypted"), Ws::warning);
        badge->setObjectName(QStringLiteral("unencrypted-") + host->id);
        parts.badges.push_back(badge);
    }
    if (c.mosh) {
        auto *badge = new CardBadge(QStringLiteral("Mosh"), Ws::secondary);
        badge->setObjectName(QStringLiteral("mosh-badge-") + host->id);
        parts.badges.push_back(badge);
    }
    if (compact && showEnv && environment == vault::Environment::production)
        parts.badges.push_back(new CardBadge(ServersLayout::environmentName(environment, _texts), envColour));
    const QString &last = c.last;
    if (!compact) {
        auto *bottom = new QWidget;
        auto *row = new QHBoxLayout(bottom);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (showEnv) {
            auto *env = new CardBadge(ServersLayout::environmentName(environment, _texts), envColour,
                                      environment == vault::Environment::production);
            env->setObjectName(QStringLiteral("env-") + host->id);
            row->addWidget(env);
        }
        if (link == Link::none) {
            auto *text = new TextBlock(last, Ws::caption.sized(12), Ws::tertiary, 1, 0,
                                       showEnv ? Qt::AlignRight : Qt::AlignLeft);
            text->setObjectName(QStringLiteral("last-") + host->id);
            row->addWidget(text, 1);
        } else {
            row->addStretch(1);
        }
        parts.bottomRow = bottom;
    }
    auto *icon = new CardIcon(c.serial ? kit::QvGlyph::terminal : kit::QvGlyph::server, compact);
    if (link == Link::connected) icon->setLink(Ws::success);
    if (link == Link::reconnecting) icon->setLink(Ws::warning);
    if (environment != vault::Environment::none)
        icon->setAccessibleName(ServersLayout::environmentName(environment, _texts));
    parts.icon = icon;
    parts.title = c.title;
    parts.subtitle = c.subtitle;
    parts.monospaced = true;
    if (compact && link == Link::none) {
        parts.trailingText = last;
        parts.trailingKey = QStringLiteral("last-") + host->id;
    }
    if (c.selecting) {
        auto *check = new CardCheck(picked);
        check->setObjectName(QStringLiteral("pick-") + host->id);
        parts.trailingMark = check;
    }
    parts.selected = c.selecting && picked;
    parts.compact = compact;
    parts.key = QStringLiteral("host-") + host->id;
    QPointer<ServersPage> self(this);
    parts.onTap = [self, host] {
        if (!self) return;
        if (self->_selecting) {
            if (self->_selected.contains(host->id)) self->_selected.remove(host->id);
            else self->_selected.insert(host->id);
            self->scheduleRebuild();
            return;
        }
        self->connectHost(host);
    };
    return new VaultCard(parts);
}

QWidget *ServersPage::server(const Card &c)
{
    const std::shared_ptr<vault::Host> host = c.host;
    VaultCard *card = serverCard(c);
    if (c.selecting) {
        card->setLiftable(false);
        return card;
    }
    QPointer<ServersPage> self(this);
    QWidget *item = card;
    if (c.compact && c.writable) {
        // A row stays open while the data changes: its actions take the server as it is now,
        // and none when it went meanwhile (deleted on another device).
        const QString id = host->id;
        const auto current = [self, id]() -> std::shared_ptr<vault::Host> {
            return self ? self->_vault.data().host(id) : nullptr;
        };
        std::vector<SwipeAction> actions;
        if (hostForms().filled())
            actions.push_back(SwipeAction{_texts.t("edit"), kit::QvGlyph::general, Ws::actionNeutral,
                                          [self, current] {
                                              const auto host = current();
                                              if (!host) return;
                                              if (auto *forms = hostForms().get())
                                                  forms->showServer(self, self->_services, host, std::nullopt);
                                          },
                                          QStringLiteral("swipe-edit-") + host->id});
        actions.push_back(SwipeAction{_texts.t("delete"), kit::QvGlyph::trash, Ws::actionDanger,
                                      [self, current] {
                                          if (const auto host = current()) self->deleteHost(host);
                                      },
                                      QStringLiteral("swipe-delete-") + host->id});
        auto *swipe = new SwipeRow(card, std::move(actions));
        swipe->setObjectName(QStringLiteral("swipe-") + host->id);
        card->setAutoFillBackground(false);
        item = swipe;
    }
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("drag-") + host->id);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(item);
    if (c.flashed) new MovedFlash(card);
    connect(card, &VaultCard::lifted, this, [self, host, card](QPoint global) {
        if (self) self->dragStarted(host, card, global);
    });
    connect(card, &VaultCard::liftMoved, this, [self](QPoint global) {
        if (self) self->dragUpdated(global);
    });
    connect(card, &VaultCard::liftReleased, this, [self, host](QPoint global) {
        if (!self) return;
        const bool dropped = self->_dragged && std::any_of(self->_targets.begin(), self->_targets.end(), [&](auto &t) {
                                 return t.first && t.first->rect().contains(t.first->mapFromGlobal(global)) &&
                                     self->accepts(*t.second, *host);
                             });
        const double travel = self->_dragTravel;
        self->dragFinished(global);
        if (!self) return;
        if (!dropped && travel < kDragTravel) self->hostMenu(host);
    });
    return holder;
}

bool ServersPage::accepts(const vault::HostGroup &group, const vault::Host &host) const
{
    return host.groupId != group.id && host.vaultId == group.vaultId && _vault.data().canWriteIn(group.vaultId);
}

ServersPage::Card ServersPage::groupShown(const std::shared_ptr<vault::HostGroup> &group, bool tiles) const
{
    const vault::AppData &data = _vault.data();
    const auto stats = vault::VaultView::groupStats(data, *group);
    Card card;
    card.group = group;
    card.compact = !tiles;
    card.selecting = _selecting;
    card.writable = data.canWriteIn(group->vaultId);
    card.title = ServersLayout::groupName(*group, _texts);
    card.subtitle = _texts.count("serverCount", stats.hosts);
    if (stats.groups > 0) card.subtitle += QStringLiteral(" · ") + _texts.count("groupCount", stats.groups);
    card.environment = ServersLayout::groupEnvironment(data, group->id);
    card.showEnvironment = card.environment != vault::Environment::none && card.environment != pageEnvironment();
    return card;
}

QWidget *ServersPage::groupItem(const Card &c)
{
    const std::shared_ptr<vault::HostGroup> group = c.group;
    const bool tiles = !c.compact;
    const vault::Environment environment = c.environment;
    VaultCard::Parts parts;
    parts.icon = new CardIcon(kit::QvGlyph::group, !tiles);
    parts.title = c.title;
    parts.subtitle = c.subtitle;
    if (c.showEnvironment) {
        auto *bottom = new QWidget;
        auto *row = new QHBoxLayout(bottom);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new CardBadge(ServersLayout::environmentName(environment, _texts), environmentRole(environment),
                                     environment == vault::Environment::production));
        row->addStretch(1);
        parts.bottomRow = bottom;
    }
    if (!tiles) parts.trailingMark = new TileChevron;
    parts.compact = !tiles;
    parts.key = QStringLiteral("group-") + group->id;
    QPointer<ServersPage> self(this);
    const QString id = group->id;
    parts.onTap = [self, id] {
        if (self) self->enter(id);
    };
    auto *card = new VaultCard(parts);
    connect(card, &VaultCard::liftReleased, this, [self, group, card] {
        // Only a long press released where it began opens the menu.
        if (!self || card->travel() >= 12) return;
        Haptic::medium();
        self->groupMenu(group);
    });
    _targets.emplace_back(card, group);
    QWidget *item = card;
    // The group's one swipe action opens its form.
    if (!c.selecting && c.writable && hostForms().filled()) {
        std::vector<SwipeAction> actions;
        actions.push_back(SwipeAction{_texts.t("edit"), kit::QvGlyph::general, Ws::actionNeutral,
                                      [self, group] {
                                          if (!self) return;
                                          if (auto *forms = hostForms().get())
                                              forms->showGroup(self, self->_services, group, std::nullopt);
                                      },
                                      QStringLiteral("group-swipe-edit-") + group->id});
        auto *swipe = new SwipeRow(card, std::move(actions));
        card->setAutoFillBackground(false);
        item = swipe;
    }
    auto *target = new QWidget;
    target->setObjectName(QStringLiteral("group-target-") + group->id);
    auto *layout = new QVBoxLayout(target);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(item);
    return target;
}

void ServersPage::dragStarted(const std::shared_ptr<vault::Host> &host, VaultCard *card, QPoint global)
{
    _dragAnchorX = global.x();
    Haptic::medium();
    if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
    _dragged = host;
    _dragFirst.reset();
    _dragLast.reset();
    _dragTravel = 0;
    _liftedCard = card;
    const QRect start(card->mapToGlobal(QPoint(0, 0)), card->size());
    const QPixmap picture = card->grab();
    _lifted = new LiftedRow(window(), picture, start);
    auto *dim = new QGraphicsOpacityEffect(card);
    dim->setOpacity(0.32);
    card->setGraphicsEffect(dim);
    if (!_scrollTimer) {
        _scrollTimer = new QTimer(this);
        _scrollTimer->setInterval(16);
        connect(_scrollTimer, &QTimer::timeout, this, &ServersPage::scrollTick);
    }
    _scrollTimer->start();
    markTargets(std::nullopt);
}

void ServersPage::dragUpdated(QPoint global)
{
    if (!_dragFirst) _dragFirst = global;
    _dragLast = global;
    const QPoint d = global - *_dragFirst;
    _dragTravel = std::max(_dragTravel, std::hypot(double(d.x()), double(d.y())));
    if (_lifted) _lifted->follow(global.y() - _dragFirst->y());
    markTargets(global);
}

void ServersPage::markTargets(std::optional<QPoint> hover)
{
    for (auto &[card, group] : _targets) {
        if (!card) continue;
        if (!_dragged || !accepts(*group, *_dragged)) {
            card->setOutline(std::nullopt);
            continue;
        }
        const bool over = hover && card->rect().contains(card->mapFromGlobal(*hover));
        const bool wasOver = card->property("qv-hover").toBool();
        if (over && !wasOver) Haptic::select();
        card->setProperty("qv-hover", over);
        RoleColor faint = Ws::accent;
        faint.lightValue.setAlphaF(0.4f);
        faint.darkValue.setAlphaF(0.4f);
        card->setOutline(over ? Ws::accent : faint);
    }
}

void ServersPage::dragFinished(QPoint global)
{
    if (_scrollTimer) _scrollTimer->stop();
    const auto host = _dragged;
    std::shared_ptr<vault::HostGroup> target;
    if (host)
        for (auto &[card, group] : _targets)
            if (card && card->rect().contains(card->mapFromGlobal(global)) && accepts(*group, *host)) target = group;
    if (_lifted) delete _lifted.data();
    if (_liftedCard) _liftedCard->setGraphicsEffect(nullptr);
    for (auto &[card, group] : _targets)
        if (card) {
            card->setOutline(std::nullopt);
            card->setProperty("qv-hover", false);
        }
    _dragged.reset();
    _dragAnchorX.reset();
    if (host && target && _dragTravel >= kDragTravel) move(host, target->id);
    scheduleRebuild();
}

void ServersPage::scrollTick()
{
    QScrollArea *scroll = scrollArea();
    if (!_dragLast || !scroll || _dragTravel < kDragTravel) return;
    const double y = _dragLast->y();
    const QPoint pageTop = mapToGlobal(QPoint(0, 0));
    const double top = pageTop.y() + 100;
    const double bottomEdge = pageTop.y() + height() - 64;
    const double speed = scrollSpeed(y, top, bottomEdge);
    if (speed == 0) return;
    QScrollBar *bar = scroll->verticalScrollBar();
    const int target = std::clamp(int(std::lround(bar->value() + speed * 9)), bar->minimum(), bar->maximum());
    if (target != bar->value()) bar->setValue(target);
}

} // namespace mobile::hosts
