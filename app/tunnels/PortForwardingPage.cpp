#include "app/tunnels/PortForwardingPage.h"

#include "app/snippets/BesideInspector.h"

#include "app/hosts/ListOptions.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTable.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Dialogs.h"
#include "app/kit/EntryEditing.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "app/tunnels/TunnelInspector.h"
#include "app/tunnels/TunnelWizard.h"
#include "app/tunnels/service/TunnelManager.h"
#include "app/tunnels/service/TunnelTexts.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"
#include "data/vault/VaultView.h"
#include "l10n/gen/Texts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace tunnels {

namespace {

const char *statusKey(TunnelStatus status)
{
    switch (status) {
    case TunnelStatus::open:
        return "open";
    case TunnelStatus::opening:
        return "opening";
    case TunnelStatus::failed:
        return "failed";
    case TunnelStatus::closed:
        break;
    }
    return "closed";
}

kit::ColourRole statusColour(TunnelStatus status)
{
    if (status == TunnelStatus::open) return &kit::T::good;
    if (status == TunnelStatus::failed) return &kit::T::danger;
    return &kit::T::textMuted;
}

QColor dotColour(TunnelStatus status)
{
    if (status == TunnelStatus::open) return kit::T::good();
    if (status == TunnelStatus::failed) return kit::T::danger();
    return kit::T::textFaint();
}

// The status dot of a tile's footer.
class StatusDot final : public QWidget {
public:
    explicit StatusDot(TunnelStatus status) : _status(status) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(dotColour(_status));
        p.drawEllipse(QRectF(2, 2, 6, 6));
    }

private:
    TunnelStatus _status;
};

const char *kindWordKey(vault::ForwardKind kind)
{
    switch (kind) {
    case vault::ForwardKind::local:
        return "kindWordLocal";
    case vault::ForwardKind::remote:
        return "kindWordRemote";
    case vault::ForwardKind::dynamic:
        break;
    }
    return "kindWordDynamic";
}

// The short route of a tile, the same in every language.
QString shortRoute(const vault::PortRule &rule, int livePort)
{
    const QString port = QString::number(livePort);
    const QString destination = rule.destAddress + QLatin1Char(':') + QString::number(rule.destPort);
    switch (rule.kind) {
    case vault::ForwardKind::local:
        return QStringLiteral("L ") + port + QStringLiteral(" \u2192 ") + destination;
    case vault::ForwardKind::remote:
        return QStringLiteral("R ") + port + QStringLiteral(" \u2192 ") + destination;
    case vault::ForwardKind::dynamic:
        break;
    }
    return QStringLiteral("D ") + port;
}

} // namespace

PortForwardingPage::PortForwardingPage(Services services, TunnelManager *manager, QWidget *parent)
    : QWidget(parent), _vault(services), _tools(services), _manager(manager)
{
    setObjectName(QStringLiteral("tunnels-page"));
    QPointer<PortForwardingPage> self(this);
    kit::EntryEditing::Page members;
    members.key = QStringLiteral("tunnels");
    members.entryName = [self](kit::EntryEditBase &edit) -> QString {
        auto *rule = dynamic_cast<TunnelEdit *>(&edit);
        return self && rule ? self->nameOf(*rule->working()) : QString();
    };
    members.entryValid = [self](kit::EntryEditBase &edit) {
        auto *rule = dynamic_cast<TunnelEdit *>(&edit);
        return self && rule && tunnelEntryValid(self->_vault.data(), *rule);
    };
    members.rebuild = [self] {
        if (self) self->rebuild();
    };
    _editing = std::make_unique<kit::EntryEditing>(this, members);

    _listSide = new QWidget;
    auto *column = new QVBoxLayout(_listSide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const TunnelTexts t(_vault.language());
    // The bar stays while the list below it is made anew, so that typing keeps the search's focus.
    _search = new kit::DeskSearchField([self](const QString &text) {
        if (!self) return;
        self->_query = text;
        self->rebuild();
    });
    _search->setObjectName(QStringLiteral("tunnels-search"));
    _options = new hosts::ListOptionsMenu(vault::ListKind::tunnels(), std::nullopt, _vault.language(),
                                          appdata::DevicePrefs::shared());
    _options->setObjectName(QStringLiteral("tunnels-options"));
    auto *add = new kit::PrimaryButton(
        t.t("newTunnel"),
        [self] {
            if (self) self->newTunnel();
        },
        std::nullopt, kit::QvGlyph::add);
    add->setObjectName(QStringLiteral("new-tunnel"));
    auto *gap = new QWidget;
    gap->setFixedWidth(8);
    auto *bar = new kit::SectionBar(t.t("tunnels"), {_search, _options, gap, add});
    // The bar squeezes its search field rather than hold the page wider than a narrow window.
    bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
    column->addWidget(bar);
    _listHolder = new QWidget;
    auto *holder = new QVBoxLayout(_listHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_listHolder, 1);
    _with = new kit::WithInspector(_listSide);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_with);

    auto selectedRule = [self]() -> std::shared_ptr<vault::PortRule> {
        if (!self || !self->_selected) return nullptr;
        for (const auto &rule : self->_vault.data().portRules)
            if (rule->id == *self->_selected) return rule;
        return nullptr;
    };
    _keys = new kit::DeskEditShortcut(
        _listSide,
        [self, selectedRule] {
            if (auto rule = selectedRule()) self->toggle(rule);
        },
        [self, selectedRule] {
            if (auto rule = selectedRule()) self->edit(rule);
        },
        [self] { return self && self->_tools.locked(); });

    // A changed editor left on the page before comes back while its rule is still there.
    auto &data = _vault.data();
    _editing->restoreEntry([&data](const void *stored) {
        return std::any_of(data.portRules.begin(), data.portRules.end(),
                           [stored](const auto &rule) { return rule.get() == stored; });
    });
    connect(&data, &vault::AppData::updated, this, &PortForwardingPage::rebuild);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &PortForwardingPage::rebuild);
    if (_manager) connect(_manager, &TunnelManager::changed, this, &PortForwardingPage::rebuild);
    rebuild();
}

PortForwardingPage::~PortForwardingPage()
{
    _editing->parkEntry();
    _editing->disposeEntry();
}

TunnelInspector *PortForwardingPage::inspector() const { return _inspector; }

QString PortForwardingPage::nameOf(const vault::PortRule &rule) const
{
    return rule.label.isEmpty() ? TunnelTexts(_vault.language()).t("newTunnel") : core::shownFromServer(rule.label);
}

QString PortForwardingPage::hostTitleOf(const vault::PortRule &rule) const
{
    const auto host = _vault.data().host(rule.hostId);
    return host ? core::shownFromServer(host->title(_vault.language())) : TunnelTexts(_vault.language()).t("noServer");
}

QString PortForwardingPage::routeOf(const vault::PortRule &rule) const
{
    const TunnelTexts t(_vault.language());
    int port = rule.bindPort;
    if (_manager) {
        if (const auto live = _manager->stateOf(rule.id).port) port = *live;
    }
    const QString hostTitle = hostTitleOf(rule);
    const QString bind = rule.bindAddress + QLatin1Char(':') + QString::number(port);
    const QString destination = rule.destAddress + QLatin1Char(':') + QString::number(rule.destPort);
    switch (rule.kind) {
    case vault::ForwardKind::local:
        return t.t("routeLocal", {{"bind", bind}, {"destination", destination}, {"host", hostTitle}});
    case vault::ForwardKind::remote:
        return t.t("routeRemote", {{"host", hostTitle}, {"port", QString::number(port)}, {"destination", destination}});
    case vault::ForwardKind::dynamic:
        break;
    }
    return t.t("routeDynamic", {{"bind", bind}, {"host", hostTitle}});
}

std::shared_ptr<TunnelEdit> PortForwardingPage::editOf(const std::shared_ptr<vault::PortRule> &rule, bool isNew) const
{
    auto &data = _vault.data();
    return std::make_shared<TunnelEdit>(data, vault::Drafts::ruleEdit(data, rule, isNew));
}

void PortForwardingPage::rebuild()
{
    // An editor whose saved rule was deleted closes.
    if (const auto &edit = _editing->entryEdit(); edit && !edit->isNew()) {
        const auto &rules = _vault.data().portRules;
        if (std::none_of(rules.begin(), rules.end(), [&edit](const auto &r) { return r.get() == edit->stored(); }))
            _editing->setEntryEdit(nullptr);
    }
    rebuildInspector();
    showList();
}

void PortForwardingPage::rebuildInspector()
{
    auto edit = std::dynamic_pointer_cast<TunnelEdit>(_editing->entryEdit());
    if (!edit) {
        if (_inspector) _with->setInspector(nullptr, {});
        _inspector = nullptr;
        return;
    }
    if (_inspector && _inspector->edit() == edit) {
        _inspector->sync();
        return;
    }
    QPointer<PortForwardingPage> self(this);
    TunnelInspector::Actions actions;
    actions.duplicate = [self](std::shared_ptr<vault::PortRule> stored) {
        if (self) self->duplicate(stored);
    };
    actions.remove = [self](std::shared_ptr<vault::PortRule> stored) {
        if (self) self->remove(stored);
    };
    actions.route = [self](const vault::PortRule &stored) { return self ? self->routeOf(stored) : QString(); };
    _inspector = new TunnelInspector(_vault, edit, _editing.get(), actions);
    _with->setInspector(_inspector, QStringLiteral("tunnel-inspector-") + edit->original()->id);
    connect(_inspector->frame(), &kit::Inspector::widthChanged, this, [self] {
        if (!self) return;
        if (auto *holder = self->findChild<QWidget *>(QStringLiteral("beside-inspector")))
            static_cast<snippets::BesideInspector *>(holder)->refresh();
    });
}

void PortForwardingPage::showList()
{
    const TunnelTexts t(_vault.language());
    QPointer<PortForwardingPage> self(this);
    const auto shown = _vault.data().shownPortRules();
    _search->setVisible(!shown.empty());
    _options->setVisible(!shown.empty());

    if (shown.empty()) {
        // Centred in the list's own width, so that an open inspector covers none of it.
        auto *empty = new kit::EmptyState(kit::AnyIcon::Source(kit::QvGlyph::tunnel), t.t("emptyTitle"),
                                          t.t("emptyText"));
        empty->setObjectName(QStringLiteral("tunnels-empty"));
        kit::deskHold(_listHolder, new snippets::BesideInspector(_with, empty), 1);
        _list = nullptr;
        return;
    }
    std::vector<std::shared_ptr<vault::PortRule>> listed;
    for (const auto &rule : shown) {
        const auto host = _vault.data().host(rule->hostId);
        const std::vector<std::optional<QString>> fields = {
            rule->label,       host ? std::optional<QString>(host->title(_vault.language())) : std::nullopt,
            routeOf(*rule),    QString::number(rule->bindPort),
            rule->destAddress, QString::number(rule->destPort)};
        if (kit::deskMatches(_query, fields)) listed.push_back(rule);
    }
    if (_selected && std::none_of(listed.begin(), listed.end(), [this](const auto &r) { return r->id == *_selected; }))
        _selected.reset();

    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::tunnels());
    const auto view = choice.tiles() ? kit::DeskSections::View::tiles : kit::DeskSections::View::list;
    if (!_list || _list->view() != view) {
        kit::DeskSections::Options options;
        options.view = view;
        options.headerRow = [t]() -> QWidget * {
            kit::DenseRow::Options header;
            header.header = true;
            // Room for the rows' icon, so that the titles stand over their columns.
            header.leading = new QWidget;
            header.leading->setFixedWidth(22); // an EntryIcon's box
            return new kit::DenseRow({{3, new kit::HeaderText(t.t("name"))},
                                      {2, new kit::HeaderText(t.t("status"))},
                                      {7, new kit::HeaderText(t.t("route"))},
                                      {2, new QWidget},
                                      {1, new QWidget}},
                                     header);
        };
        options.make = kit::deskMake(self, view, &PortForwardingPage::rowOf, &PortForwardingPage::tileOf);
        options.onEmptyTap = [self] {
            if (!self) return;
            self->_selected.reset();
            self->_editing->tapUnderRows();
            self->rebuild();
        };
        _list = new kit::DeskSections(options);
        _list->setObjectName(QStringLiteral("tunnels-list"));
        kit::deskHold(_listHolder, _list, 1);
    }
    vault::ItemFacts<std::shared_ptr<vault::PortRule>> facts;
    facts.name = [self](const std::shared_ptr<vault::PortRule> &r) { return self ? self->nameOf(*r) : QString(); };
    facts.type = [t](const std::shared_ptr<vault::PortRule> &r) -> std::optional<QString> {
        return t.t(kindWordKey(r->kind));
    };
    facts.server = [this](const std::shared_ptr<vault::PortRule> &r) -> std::optional<QString> {
        const auto host = _vault.data().host(r->hostId);
        if (!host) return std::nullopt;
        return host->title(_vault.language());
    };
    const auto arranged = vault::VaultView::arrange(listed, facts, choice.sort, choice.groupBy);
    const bool byServer = choice.groupBy == vault::ItemGroupBy::server;
    _list->setSections(kit::deskParts(
        arranged,
        [&t, byServer](const std::optional<QString> &key) {
            return key ? core::shownFromServer(*key) : t.t(byServer ? "noServerSection" : "tunnels");
        },
        [this](const std::shared_ptr<vault::PortRule> &rule) {
            const TunnelStatus status = _manager ? _manager->statusOf(rule->id) : TunnelStatus::closed;
            const TunnelState *state = _manager ? &_manager->stateOf(rule->id) : nullptr;
            int port = rule->bindPort;
            if (state && state->port) port = *state->port;
            return kit::DeskLook<std::shared_ptr<vault::PortRule>>{
                rule,
                {nameOf(*rule), routeOf(*rule), shortRoute(*rule, port), hostTitleOf(*rule),
                 state && state->error ? *state->error : QString()},
                {int(status), _selected == rule->id, _editing->isEditing(rule.get())}};
        }));
}

QWidget *PortForwardingPage::rowOf(const std::shared_ptr<vault::PortRule> &rule)
{
    const TunnelTexts t(_vault.language());
    QPointer<PortForwardingPage> self(this);
    const TunnelStatus status = _manager ? _manager->statusOf(rule->id) : TunnelStatus::closed;
    const TunnelState *state = _manager ? &_manager->stateOf(rule->id) : nullptr;
    const bool editing = _editing->isEditing(rule.get());

    auto *nameCell = new kit::CellText(nameOf(*rule), kit::CellText::strong);
    nameCell->setObjectName(QStringLiteral("tunnel-name-") + rule->id);
    // The status word and the route are a little larger than the other cells: they are what the
    // row is read for.
    auto *statusCell = new kit::ElidedText(t.t(statusKey(status)), kit::T::font(13, 500), statusColour(status));
    statusCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    statusCell->setObjectName(QStringLiteral("tunnel-status-") + rule->id);
    const bool failed = status == TunnelStatus::failed && state && state->error;
    auto *routeCell = new kit::ElidedText(
        failed ? core::shownFromServer(*state->error) : routeOf(*rule), kit::T::monoFont(12.5),
        failed ? kit::ColourRole(&kit::T::danger) : kit::ColourRole(&kit::T::textMuted));
    routeCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    routeCell->setObjectName(QStringLiteral("tunnel-route-") + rule->id);
    const bool running = status == TunnelStatus::open || status == TunnelStatus::opening;
    auto *action = new kit::DeskFooterAction(t.t(running ? "stop" : "start"), [self, rule] {
        if (self) self->toggle(rule);
    });
    action->setObjectName(QStringLiteral("tunnel-toggle-") + rule->id);
    QWidget *pencil = editing ? new QWidget
                              : kit::deskRowPencil(
                                    QStringLiteral("tunnel-edit-") + rule->id,
                                    [self, rule] {
                                        if (self) self->edit(rule);
                                    },
                                    _selected == rule->id);
    kit::DenseRow::Options options;
    options.leading = new kit::EntryIcon(kit::QvGlyph::tunnel,
                                         status == TunnelStatus::open ? kit::ColourRole(&kit::T::good)
                                                                      : kit::ColourRole(&kit::T::textMuted));
    options.selected = _selected == rule->id || editing;
    options.onTap = [self, rule] {
        if (self) self->select(rule);
    };
    options.onDoubleTap = [self, rule] {
        if (self) self->toggle(rule);
    };
    options.onContextMenu = [self, rule](QPoint global) {
        if (self) self->rowMenu(rule, global);
    };
    auto *row = new kit::DenseRow({{3, nameCell}, {2, statusCell}, {7, routeCell}, {2, action}, {1, pencil}}, options);
    row->setObjectName(QStringLiteral("tunnel-") + rule->id);
    return row;
}

QWidget *PortForwardingPage::tileOf(const std::shared_ptr<vault::PortRule> &rule)
{
    const TunnelTexts t(_vault.language());
    QPointer<PortForwardingPage> self(this);
    const TunnelStatus status = _manager ? _manager->statusOf(rule->id) : TunnelStatus::closed;
    const bool running = status == TunnelStatus::open || status == TunnelStatus::opening;
    int port = rule->bindPort;
    if (_manager) {
        if (const auto live = _manager->stateOf(rule->id).port) port = *live;
    }
    kit::DeskTile::Options o;
    o.icon = new kit::DeskTileIcon(kit::QvGlyph::tunnel);
    o.title = nameOf(*rule);
    o.subtitle = shortRoute(*rule, port);
    o.monoSubtitle = true;
    auto *action = new kit::DeskFooterAction(t.t(running ? "stop" : "start"), [self, rule] {
        if (self) self->toggle(rule);
    });
    action->setObjectName(QStringLiteral("tunnel-toggle-") + rule->id);
    const std::optional<QColor> footerColour = status == TunnelStatus::failed ? std::optional<QColor>(kit::T::danger())
                                                                              : std::nullopt;
    // The action stands beside the footer line rather than in it: the line is too low for its
    // focus box.
    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(6);
    footerRow->addWidget(
        new kit::DeskTileFooter(new StatusDot(status),
                                t.t(statusKey(status)) + QStringLiteral("  \u00b7  ") + hostTitleOf(*rule),
                                footerColour, nullptr),
        1, Qt::AlignVCenter);
    footerRow->addWidget(action, 0, Qt::AlignVCenter);
    footer->setFixedHeight(action->sizeHint().height());
    footer->setObjectName(QStringLiteral("tunnel-footer-") + rule->id);
    o.footer = footer;
    o.selected = _selected == rule->id;
    o.editing = _editing->isEditing(rule.get());
    o.onTap = [self, rule] {
        if (self) self->select(rule);
    };
    o.onDoubleTap = [self, rule] {
        if (self) self->toggle(rule);
    };
    o.onSecondaryTap = [self, rule](QPoint global) {
        if (self) self->rowMenu(rule, global);
    };
    if (!o.editing)
        o.onEdit = [self, rule] {
            if (self) self->edit(rule);
        };
    o.editKey = QStringLiteral("tunnel-edit-") + rule->id;
    auto *tile = new kit::DeskTile(o);
    tile->setObjectName(QStringLiteral("tunnel-") + rule->id);
    return tile;
}

QCoro::Task<bool> PortForwardingPage::select(std::shared_ptr<vault::PortRule> rule)
{
    QPointer<PortForwardingPage> self(this);
    std::function<kit::EntryEditPtr()> make = [self, rule]() -> kit::EntryEditPtr {
        return self ? self->editOf(rule, false) : nullptr;
    };
    auto follow = _editing->followEntry(rule.get(), std::move(make));
    const bool ok = co_await std::move(follow);
    if (!self || !ok) co_return false;
    _selected = rule->id;
    rebuild();
    co_return true;
}

QCoro::Task<void> PortForwardingPage::toggle(std::shared_ptr<vault::PortRule> rule)
{
    if (!rule || !_manager) co_return;
    QPointer<PortForwardingPage> self(this);
    auto selecting = select(rule);
    const bool ok = co_await std::move(selecting);
    if (!self || !ok || !_manager) co_return;
    const TunnelStatus status = _manager->statusOf(rule->id);
    if (status == TunnelStatus::open || status == TunnelStatus::opening) _manager->stop(rule->id);
    else _manager->start(rule);
    rebuild();
}

QCoro::Task<void> PortForwardingPage::edit(std::shared_ptr<vault::PortRule> rule)
{
    if (rule && _editing->isEditing(rule.get())) co_return;
    const bool isNew = !rule;
    if (isNew) {
        rule = std::make_shared<vault::PortRule>();
        if (const auto destination = _vault.data().scopeDestination()) rule->vaultId = destination->vaultId;
    }
    QPointer<PortForwardingPage> self(this);
    kit::EntryEditPtr made = editOf(rule, isNew);
    auto open = _editing->openEntry([made] { return made; });
    const bool ok = co_await std::move(open);
    if (!self || !ok) co_return;
    if (!isNew) _selected = rule->id;
    rebuild();
}

void PortForwardingPage::duplicate(const std::shared_ptr<vault::PortRule> &rule)
{
    if (!rule) return;
    const l10n::AppLocalizations words(_vault.language());
    auto copy = duplicateRule(_vault.data(), *rule, [&words](const QString &name) { return words.hostCopyName(name); });
    // The copy opens as a saved rule; the selection stays.
    QPointer<PortForwardingPage> self(this);
    [](QPointer<PortForwardingPage> self, kit::EntryEditPtr made) -> QCoro::Task<void> {
        if (!self) co_return;
        auto open = self->_editing->openEntry([made] { return made; });
        co_await std::move(open);
    }(self, editOf(copy, false));
}

void PortForwardingPage::remove(const std::shared_ptr<vault::PortRule> &rule)
{
    if (!rule) return;
    QPointer<PortForwardingPage> self(this);
    const TunnelTexts t(_vault.language());
    [](QPointer<PortForwardingPage> self, std::shared_ptr<vault::PortRule> rule, QString title,
       QString text) -> QCoro::Task<void> {
        const bool yes = co_await kit::dialogs::confirmRemove(self, title, text);
        if (!yes || !self) co_return;
        if (self->_manager) self->_manager->stop(rule->id);
        if (self->_editing->isEditing(rule.get())) self->_editing->setEntryEdit(nullptr);
        self->_vault.data().remove(rule);
    }(self, rule, t.t("removeTitle"), t.t("removeText"));
}

QCoro::Task<void> PortForwardingPage::newTunnel()
{
    QPointer<PortForwardingPage> self(this);
    auto asking = showTunnelWizard(this, _vault.data(), _vault.language());
    const std::optional<WizardResult> result = co_await std::move(asking);
    if (!self || !result) co_return;
    if (const auto *made = std::get_if<WizardMade>(&*result)) {
        if (made->startNow && _manager) _manager->start(made->rule);
        rebuild();
        co_return;
    }
    auto opening = edit(nullptr);
    co_await std::move(opening);
}

void PortForwardingPage::rowMenu(const std::shared_ptr<vault::PortRule> &rule, QPoint global)
{
    [](QPointer<PortForwardingPage> self, std::shared_ptr<vault::PortRule> rule, QPoint global) -> QCoro::Task<void> {
        if (!self) co_return;
        auto selecting = self->select(rule);
        const bool ok = co_await std::move(selecting);
        if (!self || !ok) co_return;
        const TunnelTexts t(self->_vault.language());
        const TunnelStatus status = self->_manager ? self->_manager->statusOf(rule->id) : TunnelStatus::closed;
        const bool running = status == TunnelStatus::open || status == TunnelStatus::opening;
        QMenu *menu = kit::makeMenu(self);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        auto later = [self](std::function<void(PortForwardingPage &)> act) {
            return [self, act] {
                // After the menu has closed.
                QMetaObject::invokeMethod(
                    self,
                    [self, act] {
                        if (self) act(*self);
                    },
                    Qt::QueuedConnection);
            };
        };
        QAction *toggleAction = kit::addMenuItem(menu, QStringLiteral("tunnel-menu-toggle"),
                                                 t.t(running ? "stop" : "start"), true,
                                                 QStringLiteral("tunnel-menu-toggle"));
        QObject::connect(toggleAction, &QAction::triggered, self,
                         later([rule](PortForwardingPage &p) { p.toggle(rule); }));
        menu->addSeparator();
        QObject::connect(kit::addMenuItem(menu, QStringLiteral("desk-menu-edit"), t.t("edit"), true,
                                          QStringLiteral("desk-menu-edit")),
                         &QAction::triggered, self, later([rule](PortForwardingPage &p) { p.edit(rule); }));
        QObject::connect(kit::addMenuItem(menu, QStringLiteral("tunnel-menu-duplicate"), t.t("duplicate"), true,
                                          QStringLiteral("tunnel-menu-duplicate")),
                         &QAction::triggered, self, later([rule](PortForwardingPage &p) { p.duplicate(rule); }));
        menu->addSeparator();
        QAction *remove = kit::addMenuItem(menu, QStringLiteral("tunnel-menu-delete"), t.t("delete"), true,
                                           QStringLiteral("tunnel-menu-delete"));
        remove->setProperty("destructive", true);
        QObject::connect(remove, &QAction::triggered, self, later([rule](PortForwardingPage &p) { p.remove(rule); }));
        menu->popup(global);
    }(this, rule, global);
}

} // namespace tunnels
