// Selection, bulk connecting, moving hosts between groups, the tag row and quick connect of the
// phone servers page.

#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "data/vault/HostCopy.h"
#include "data/vault/HostMoves.h"
#include "data/vault/SyncService.h"
#include "data/vault/VaultView.h"
#include "l10n/gen/Texts.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Timers.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

namespace mobile::hosts {

namespace {

// Sessions opened at once by a bulk connect; the rest follow batch by batch.
constexpr size_t kBatch = 4;
constexpr std::chrono::milliseconds kBatchGap{400};
// More sessions than this are opened only after the user agrees.
constexpr size_t kAskAbove = 16;

constexpr char32_t kMoveGlyph = 0xe163, kTray = 0xe156, kPlus = 0xe145;

// The bar at the bottom of the page in selection mode, on the page colour at 94 % with a
// separator line along its top.
class SelectionBar final : public QWidget {
public:
    SelectionBar()
    {
        setObjectName(QStringLiteral("selection-bar"));
        setFixedHeight(46 + 24);
    }
    QSize sizeHint() const override { return {390, 70}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor back = Ws::page.resolve(this);
        back.setAlphaF(0.94f);
        p.fillRect(rect(), back);
        p.fillRect(QRectF(0, 0, width(), 0.5), Ws::separator.resolve(this));
    }
};

// A chip of the tag row, filled with the accent while chosen.
class TagChip final : public PhonePress {
public:
    TagChip(const QString &tag, bool chosen, std::function<void()> onTap)
        : PhonePress(QStringLiteral("tag-chip-") + tag), _tag(tag), _chosen(chosen)
    {
        setHighlight(false);
        setCheckable(false);
        // Painted: a screen reader reads the tag as the chip shows it.
        setAccessibleName(QLatin1Char('#') + tag);
        setFixedHeight(30);
        setFixedWidth(int(QFontMetricsF(Ws::subhead.font(500)).horizontalAdvance(QLatin1Char('#') + tag)) + 24);
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    }
    bool chosen() const { return _chosen; }

protected:
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Ws::accent.resolve(this);
        p.setPen(_chosen ? Qt::NoPen : QPen(Ws::separator.resolve(this), 1));
        p.setBrush(_chosen ? accent : Ws::cell.resolve(this));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
        p.setFont(Ws::subhead.font(500));
        p.setPen(_chosen ? Ws::onAccent.resolve(this) : Ws::label.resolve(this));
        p.drawText(rect(), Qt::AlignCenter, QLatin1Char('#') + _tag);
    }

private:
    QString _tag;
    bool _chosen;
};

// Opens the hosts in tabs of their own, a batch at a time with a pause between batches so that
// the core and the network are not asked for every login at once.
void openInBatches(QPointer<QObject> guard, app::Openers *c, vault::ItemList<vault::Host> hosts, size_t from)
{
    const size_t to = std::min(hosts.size(), from + kBatch);
    for (size_t i = from; i < to; ++i) c->connect(hosts[i]);
    if (to >= hosts.size()) return;
    Timers::current().start(kBatchGap, [guard, c, hosts = std::move(hosts), to]() mutable {
        if (guard) openInBatches(guard, c, std::move(hosts), to);
    });
}

} // namespace

vault::ItemList<vault::Host> ServersPage::pickedHosts() const
{
    vault::ItemList<vault::Host> out;
    for (const auto &h : _vault.data().hosts)
        if (_selected.contains(h->id)) out.push_back(h);
    return out;
}

QWidget *ServersPage::selectionBar()
{
    auto *bar = new SelectionBar;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    const auto picked = pickedHosts();
    const int n = int(picked.size());
    vault::ItemList<vault::Host> ssh;
    for (const auto &h : picked)
        if (h->protocol == vault::HostProtocol::ssh) ssh.push_back(h);
    QPointer<ServersPage> self(this);
    const auto when = [](bool on, std::function<void()> f) { return on ? f : std::function<void()>(); };
    row->addWidget(new PhoneButton(_texts.count("connectCount", n),
                                   when(n >= 1,
                                        [self, picked] {
                                            if (self) self->connectMany(picked);
                                        }),
                                   {.height = 46, .key = QStringLiteral("selection-connect")}),
                   1);
    const l10n::PT pt(_vault.language());
    row->addWidget(new PhoneButton({},
                                   when(n >= 1,
                                        [self, picked] {
                                            if (self) self->moveMany(picked);
                                        }),
                                   {.icon = kit::QvGlyph::group,
                                    .kind = PhoneButtonKind::tinted,
                                    .height = 46,
                                    .expand = false,
                                    .padding = QMargins(13, 0, 13, 0),
                                    .semanticLabel = pt.moveToGroup(),
                                    .key = QStringLiteral("selection-move")}));
    if (_vault.sync().linked() && copiesToPeople().filled()) {
        QStringList ids;
        for (const auto &h : picked) ids << h->id;
        row->addWidget(new PhoneButton({},
                                       when(n >= 1,
                                            [self, ids] {
                                                if (!self) return;
                                                if (auto *copies = copiesToPeople().get())
                                                    copies->send(self, self->_services, ids, {});
                                            }),
                                       {.icon = kit::AnyIcon::Source(kMoveGlyph),
                                        .kind = PhoneButtonKind::tinted,
                                        .height = 46,
                                        .expand = false,
                                        .padding = QMargins(13, 0, 13, 0),
                                        .semanticLabel = _texts.t("sendCopy"),
                                        .key = QStringLiteral("selection-send")}));
    }
    if (commandOnHosts().filled())
        row->addWidget(
            new PhoneButton(_texts.t("runCommandShort"),
                            when(!ssh.empty(),
                                 [self, ssh] {
                                     if (!self) return;
                                     if (auto *command = commandOnHosts().get())
                                         command->run(self, self->_services, ssh);
                                 }),
                            {.kind = PhoneButtonKind::tinted, .height = 46, .key = QStringLiteral("selection-run")}),
            1);
    return bar;
}

QCoro::Task<void> ServersPage::connectMany(vault::ItemList<vault::Host> hosts)
{
    QPointer<ServersPage> self(this);
    vault::ItemList<vault::Host> kept;
    for (const auto &h : hosts)
        if (ServersLayout::connectable(*h)) kept.push_back(h);
    if (kept.empty()) co_return;
    if (kept.size() > kAskAbove) {
        const QString title = _texts.t("manyTitle", {{QStringLiteral("n"), QString::number(kept.size())}});
        std::vector<AlertAction> actions;
        actions.push_back(AlertAction::closingWith(_texts.t("cancel"), {}, QStringLiteral("many-cancel")));
        actions.push_back(AlertAction::closingWith(_texts.t("openAll"), true, QStringLiteral("many-open"), true));
        auto *alert = new AlertBox(title, _texts.t("manyText"), std::move(actions));
        const QVariant answer = co_await PhoneDialogs::openAlert(this, alert);
        if (!self || !stillShown() || !answer.toBool()) co_return;
    }
    const size_t before = _tabs.tabs().size();
    openInBatches(QPointer<QObject>(&_openers.lifetime()), &_openers, kept, 0);
    Haptic::light();
    _selecting = false;
    _selected.clear();
    scheduleRebuild();
    if (_tabs.tabs().size() > before) {
        app::TerminalTab *tab = _tabs.tabs()[before].get();
        if (auto *terminal = terminalOpening().get()) terminal->open(this, _tabs, tab);
    }
}

QCoro::Task<void> ServersPage::moveMany(vault::ItemList<vault::Host> hosts)
{
    if (hosts.empty()) co_return;
    QPointer<ServersPage> self(this);
    vault::AppData &data = _vault.data();
    auto targets = vault::HostMoves::moveTargets(data, hosts.front()->vaultId);
    std::stable_sort(targets.begin(), targets.end(), [](const auto &a, const auto &b) {
        return vault::VaultView::naturalCompare(a->label, b->label) < 0;
    });
    std::vector<SheetAction> entries;
    entries.push_back(sheetRow(_texts.t("envNone"), QString(), QStringLiteral("move-to-none"), kTray));
    for (const auto &g : targets)
        entries.push_back(sheetRow(ServersLayout::groupName(*g, _texts), g->id, QStringLiteral("move-to-") + g->id,
                                   kit::QvGlyph::group));
    const l10n::PT pt(_vault.language());
    const auto selectedCount = _texts.count("selectedCount", qint64(hosts.size()));
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, entries, pt.moveToGroup(), selectedCount);
    if (!self || !stillShown() || !chosen.isValid()) co_return;
    const QString id = chosen.toString();
    QStringList ids;
    for (const auto &h : hosts) ids << h->id;
    const std::optional<QString> target = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    const int changed = vault::HostMoves::moveToGroup(data, ids, target);
    Haptic::success();
    QString where = _texts.t("envNone");
    if (const auto g = data.group(target)) where = ServersLayout::groupName(*g, _texts);
    PhoneToast::show(this, ToastRequest{pt.movedTo(QString::number(changed), where)});
    _selecting = false;
    _selected.clear();
    scheduleRebuild();
}

QCoro::Task<void> ServersPage::chooseGroup(std::shared_ptr<vault::Host> host)
{
    QPointer<ServersPage> self(this);
    vault::AppData &data = _vault.data();
    vault::ItemList<vault::HostGroup> groups;
    for (const auto &g : data.groups)
        if (g->vaultId == host->vaultId) groups.push_back(g);
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        return vault::VaultView::naturalCompare(a->label, b->label) < 0;
    });
    std::vector<SheetAction> entries;
    entries.push_back(sheetRow(_texts.t("newGroup"), QStringLiteral("+"), QStringLiteral("move-new-group"),
                               kit::AnyIcon::Source(kPlus)));
    if (host->groupId)
        entries.push_back(sheetRow(_texts.t("noGroup"), QStringLiteral("-"), QStringLiteral("move-no-group"), kTray));
    for (const auto &g : groups)
        if (g->id != host->groupId)
            entries.push_back(sheetRow(ServersLayout::groupName(*g, _texts), g->id, QStringLiteral("move-") + g->id,
                                       kit::QvGlyph::group));
    const auto moveToGroupText = _texts.t("moveToGroup");
    const QString hostTitle = host->title(_texts.language());
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, entries, moveToGroupText, hostTitle);
    if (!self || !stillShown() || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("+")) co_await moveToNewGroup(host);
    else if (value == QLatin1String("-")) move(host, std::nullopt);
    else if (data.group(value)) move(host, value);
}

QCoro::Task<void> ServersPage::moveToNewGroup(std::shared_ptr<vault::Host> host)
{
    QPointer<ServersPage> self(this);
    const auto newGroupText = _texts.t("newGroup");
    const auto nameText = _texts.t("name");
    const QString initial;
    const auto createText = _texts.t("create");
    const auto name = co_await PhoneDialogs::askText(this, newGroupText, nameText, initial, createText);
    if (!self || !stillShown() || !name || name->trimmed().isEmpty()) co_return;
    auto group = std::make_shared<vault::HostGroup>();
    group->vaultId = host->vaultId;
    group->label = name->trimmed();
    _vault.data().add(group);
    move(host, group->id, group);
}

void ServersPage::move(const std::shared_ptr<vault::Host> &host, const std::optional<QString> &groupId,
                       std::shared_ptr<vault::HostGroup> created)
{
    vault::AppData &data = _vault.data();
    const std::optional<QString> before = host->groupId;
    host->groupId = groupId;
    data.changed();
    Haptic::success();
    flash(*host);
    QString place = _texts.t("noGroup");
    if (const auto g = data.group(groupId)) place = ServersLayout::groupName(*g, _texts);
    QPointer<ServersPage> self(this);
    vault::AppData *model = &data;
    std::shared_ptr<bool> life = std::make_shared<bool>(true);
    QPointer<QObject> modelGuard(&data);
    const QString hostId = host->id;
    PhoneToast::show(
        this,
        ToastRequest{_texts.t("movedToPlace", {{QStringLiteral("place"), place}}), _texts.t("undo"),
                     [self, model, modelGuard, hostId, before, created] {
                         if (!modelGuard) return;
                         const auto moved = model->host(hostId);
                         if (!moved) return;
                         moved->groupId = before;
                         if (created) {
                             const bool used = std::any_of(model->hosts.begin(), model->hosts.end(),
                                                           [&](const auto &h) { return h->groupId == created->id; });
                             if (!used)
                                 std::erase_if(model->groups, [&](const auto &g) { return g->id == created->id; });
                         }
                         model->changed();
                         if (self && self->stillShown()) self->flash(*moved);
                     },
                     QStringLiteral("toast-undo")});
}

void ServersPage::flash(const vault::Host &host)
{
    if (_flashTimer) Timers::current().cancel(_flashTimer);
    _flashedId = host.id;
    scheduleRebuild();
    QPointer<ServersPage> self(this);
    _flashTimer = Timers::current().start(std::chrono::milliseconds(1300), [self] {
        if (!self) return;
        self->_flashTimer = 0;
        self->_flashedId.reset();
        self->scheduleRebuild();
    });
}

void ServersPage::duplicate(const std::shared_ptr<vault::Host> &host)
{
    vault::AppData &data = _vault.data();
    const l10n::AppLocalizations texts(_vault.language());
    auto copy = vault::HostCopy::duplicateHost(data, *host,
                                               [&](const QString &label) { return texts.hostCopyName(label); });
    data.add(copy);
    Haptic::success();
    flash(*copy);
}

QWidget *ServersPage::tagRow(const QStringList &tags)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("tag-filter"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(44);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 4, 16, 8);
    row->setSpacing(8);
    QPointer<ServersPage> self(this);
    for (const QString &tag : tags) {
        const bool chosen = std::any_of(_tagFilter.begin(), _tagFilter.end(),
                                        [&](const QString &t) { return t.compare(tag, Qt::CaseInsensitive) == 0; });
        row->addWidget(new TagChip(tag, chosen, [self, tag] {
            if (!self) return;
            Haptic::select();
            bool removed = false;
            for (auto it = self->_tagFilter.begin(); it != self->_tagFilter.end();) {
                if (it->compare(tag, Qt::CaseInsensitive) == 0) {
                    it = self->_tagFilter.erase(it);
                    removed = true;
                } else {
                    ++it;
                }
            }
            if (!removed) self->_tagFilter.insert(tag);
            self->scheduleRebuild();
        }));
    }
    if (!_tagFilter.isEmpty())
        row->addWidget(new BarText(
            _texts.t("clearFilter"),
            [self] {
                if (!self) return;
                self->_tagFilter.clear();
                self->scheduleRebuild();
            },
            false, QStringLiteral("tag-filter-clear")));
    row->addStretch(1);
    scroll->setWidget(strip);
    return scroll;
}

void ServersPage::quickConnect()
{
    // The same rule as the row: one "@", a bracketed IPv6 address allowed, ports 1 to 65535.
    if (!ServersLayout::parseQuick(_query)) return;
    const auto host = _openers.quickConnectHost(_query);
    if (!host) return;
    _search->clear();
    _query.clear();
    scheduleRebuild();
    app::TerminalTab *tab = _openers.openServer(host);
    if (!tab) return;
    if (auto *terminal = terminalOpening().get()) terminal->open(this, _tabs, tab);
}

} // namespace mobile::hosts
