#include "app/snippets/tunnels/PortForwardingPage.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "app/snippets/tunnels/TunnelInspector.h"
#include "app/snippets/tunnels/TunnelManager.h"
#include "app/snippets/tunnels/TunnelTexts.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"
#include "mobile/kit/GroupHeader.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

namespace snippets {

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

} // namespace

PortForwardingPage::PortForwardingPage(Services services, TunnelManager *manager, QWidget *parent)
    : QWidget(parent), _vault(services), _tools(services), _manager(manager)
{
    setObjectName(QStringLiteral("tunnels-page"));
    _listSide = new QWidget;
    auto *column = new QVBoxLayout(_listSide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const TunnelTexts t(_vault.language());
    QPointer<PortForwardingPage> self(this);
    // The bar stays while the list below it is made anew, so that typing keeps the search's focus.
    _search = new kit::DeskSearchField([self](const QString &text) {
        if (!self) return;
        self->_query = text;
        self->rebuild();
    });
    _search->setObjectName(QStringLiteral("tunnels-search"));
    auto *add = new kit::PrimaryButton(
        t.t("newTunnel"),
        [self] {
            if (self) self->edit(nullptr);
        },
        std::nullopt, kit::QvGlyph::add);
    add->setObjectName(QStringLiteral("new-tunnel"));
    column->addWidget(new kit::SectionBar(t.t("tunnels"), {_search, add}));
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
        this,
        [self, selectedRule] {
            if (auto rule = selectedRule()) self->toggle(rule);
        },
        [self, selectedRule] {
            if (auto rule = selectedRule()) self->edit(rule);
        },
        [self] { return self && self->_tools.locked(); });
    connect(&_vault.data(), &vault::AppData::updated, this, &PortForwardingPage::rebuild);
    if (_manager) connect(_manager, &TunnelManager::changed, this, &PortForwardingPage::rebuild);
    rebuild();
}

PortForwardingPage::~PortForwardingPage() = default;

TunnelInspector *PortForwardingPage::inspector() const { return _inspector; }

QString PortForwardingPage::routeOf(const vault::PortRule &rule) const
{
    const TunnelTexts t(_vault.language());
    int port = rule.bindPort;
    if (_manager) {
        if (const auto live = _manager->stateOf(rule.id).port) port = *live;
    }
    const auto host = _vault.data().host(rule.hostId);
    const QString hostTitle = host ? host->title(_vault.language()) : t.t("noServer");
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

void PortForwardingPage::rebuild()
{
    // An inspector whose saved rule was deleted closes.
    if (_inspector && !_inspector->isNew()) {
        const auto &rules = _vault.data().portRules;
        if (std::find(rules.begin(), rules.end(), _inspector->stored()) == rules.end()) {
            _with->setInspector(nullptr, {});
            _inspector = nullptr;
        }
    }
    auto *layout = static_cast<QVBoxLayout *>(_listHolder->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) w->deleteLater();
        delete item;
    }
    layout->addWidget(buildList());
}

QWidget *PortForwardingPage::buildList()
{
    const TunnelTexts t(_vault.language());
    QPointer<PortForwardingPage> self(this);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto shown = _vault.data().shownPortRules();
    _search->setVisible(!shown.empty());

    if (shown.empty()) {
        auto *empty = new mobile::EmptyView(kit::QvGlyph::tunnel, t.t("emptyTitle"), t.t("emptyText"));
        empty->setObjectName(QStringLiteral("tunnels-empty"));
        column->addWidget(empty, 1);
        return box;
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
    std::sort(listed.begin(), listed.end(), [&t](const auto &a, const auto &b) {
        const QString an = a->label.isEmpty() ? t.t("newTunnel") : a->label;
        const QString bn = b->label.isEmpty() ? t.t("newTunnel") : b->label;
        return QString::localeAwareCompare(an, bn) < 0;
    });
    if (_selected && std::none_of(listed.begin(), listed.end(), [this](const auto &r) { return r->id == *_selected; }))
        _selected.reset();

    kit::DeskSections::Options options;
    options.view = kit::DeskSections::View::list;
    options.sections = {{std::nullopt, int(listed.size())}};
    options.sectionTitle = [t](const kit::DeskSections::Section &) { return t.t("tunnels"); };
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
    options.row = [self, listed](int, int item) -> QWidget * {
        return self ? self->rowOf(listed[size_t(item)]) : nullptr;
    };
    options.onEmptyTap = [self] {
        if (!self) return;
        self->_selected.reset();
        self->rebuild();
    };
    auto *sections = new kit::DeskSections(options);
    sections->setObjectName(QStringLiteral("tunnels-list"));
    column->addWidget(sections, 1);
    return box;
}

QWidget *PortForwardingPage::rowOf(const std::shared_ptr<vault::PortRule> &rule)
{
    const TunnelTexts t(_vault.language());
    QPointer<PortForwardingPage> self(this);
    const TunnelStatus status = _manager ? _manager->statusOf(rule->id) : TunnelStatus::closed;
    const TunnelState *state = _manager ? &_manager->stateOf(rule->id) : nullptr;
    const bool editing = _inspector && _inspector->stored() == rule;
    const QString name = rule->label.isEmpty() ? t.t("newTunnel") : rule->label;

    auto *nameCell = new kit::CellText(name, kit::CellText::strong);
    nameCell->setObjectName(QStringLiteral("tunnel-name-") + rule->id);
    auto *statusCell = new kit::CellText(t.t(statusKey(status)), kit::CellText::strong);
    statusCell->setColour(statusColour(status));
    statusCell->setObjectName(QStringLiteral("tunnel-status-") + rule->id);
    const bool failed = status == TunnelStatus::failed && state && state->error;
    auto *routeCell = new kit::CellText(failed ? *state->error : routeOf(*rule), kit::CellText::mono);
    routeCell->setColour(failed ? kit::ColourRole(&kit::T::danger) : kit::ColourRole(&kit::T::textMuted));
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
    options.leading = new kit::EntryIcon(kit::QvGlyph::tunnel);
    options.selected = _selected == rule->id || editing;
    options.onTap = [self, rule] {
        if (!self) return;
        self->_selected = rule->id;
        self->rebuild();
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

void PortForwardingPage::toggle(const std::shared_ptr<vault::PortRule> &rule)
{
    if (!rule || !_manager) return;
    _selected = rule->id;
    const TunnelStatus status = _manager->statusOf(rule->id);
    if (status == TunnelStatus::open || status == TunnelStatus::opening) _manager->stop(rule->id);
    else _manager->start(rule);
    rebuild();
}

void PortForwardingPage::edit(std::shared_ptr<vault::PortRule> rule)
{
    if (rule && _inspector && _inspector->stored() == rule) return;
    QPointer<PortForwardingPage> self(this);
    TunnelInspector::Actions actions;
    actions.closed = [self] {
        if (!self) return;
        self->_with->setInspector(nullptr, {});
        self->_inspector = nullptr;
        self->rebuild();
    };
    actions.duplicate = [self](std::shared_ptr<vault::PortRule> stored) {
        if (self) self->duplicate(stored);
    };
    actions.remove = [self](std::shared_ptr<vault::PortRule> stored) {
        if (self) self->remove(stored);
    };
    actions.route = [self](const vault::PortRule &stored) { return self ? self->routeOf(stored) : QString(); };
    if (rule) _selected = rule->id;
    _inspector = new TunnelInspector(_vault, rule, actions);
    _with->setInspector(_inspector, QStringLiteral("tunnel-inspector-") + _inspector->stored()->id);
    rebuild();
}

void PortForwardingPage::duplicate(const std::shared_ptr<vault::PortRule> &rule)
{
    if (!rule) return;
    const TunnelTexts t(_vault.language());
    auto copy = std::make_shared<vault::PortRule>(*rule);
    copy->id = vault::Models::newId();
    copy->label = rule->label.isEmpty() ? QString() : t.t("copyName", {{"name", rule->label}});
    _vault.data().portRules.push_back(copy);
    _vault.data().changed(copy->id);
    edit(copy);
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
        std::erase(self->_vault.data().portRules, rule);
        self->_vault.data().changed(rule->id);
    }(self, rule, t.t("removeTitle"), t.t("removeText"));
}

void PortForwardingPage::rowMenu(const std::shared_ptr<vault::PortRule> &rule, QPoint global)
{
    const TunnelTexts t(_vault.language());
    _selected = rule->id;
    const TunnelStatus status = _manager ? _manager->statusOf(rule->id) : TunnelStatus::closed;
    const bool running = status == TunnelStatus::open || status == TunnelStatus::opening;
    QMenu *menu = kit::makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PortForwardingPage> self(this);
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
                                             t.t(running ? "stop" : "start"));
    connect(toggleAction, &QAction::triggered, this, later([rule](PortForwardingPage &p) { p.toggle(rule); }));
    menu->addSeparator();
    connect(kit::addMenuItem(menu, QStringLiteral("desk-menu-edit"), t.t("edit")), &QAction::triggered, this,
            later([rule](PortForwardingPage &p) { p.edit(rule); }));
    connect(kit::addMenuItem(menu, QStringLiteral("tunnel-menu-duplicate"), t.t("duplicate")), &QAction::triggered,
            this, later([rule](PortForwardingPage &p) { p.duplicate(rule); }));
    menu->addSeparator();
    connect(kit::addMenuItem(menu, QStringLiteral("tunnel-menu-delete"), t.t("delete")), &QAction::triggered, this,
            later([rule](PortForwardingPage &p) { p.remove(rule); }));
    menu->popup(global);
    rebuild();
}

} // namespace snippets
