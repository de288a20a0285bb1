#include "mobile/tunnels/TunnelsPage.h"

#include "app/kit/QvGlyph.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "app/sessions/VaultPart.h"
#include "app/sessions/VaultTunnels.h"
#include "app/tunnels/service/TunnelManager.h"
#include "app/tunnels/service/TunnelRules.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/ListChoices.h"
#include "data/vault/PortRule.h"
#include "data/vault/VaultView.h"
#include "data/vaults/ListParts.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/hosts/PhoneList.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/snippets/PhoneSnippetTexts.h"
#include "mobile/tunnels/TunnelForm.h"
#include "mobile/tunnels/TunnelWizardSheet.h"
#include "mobile/vaults/VaultSelector.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::snippets {

namespace {

constexpr char32_t tunnelPlayGlyph = 0xe037;    // "play_arrow"
constexpr char32_t tunnelStopGlyph = 0xe047;    // "stop"
constexpr char32_t tunnelPencilGlyph = 0xe3c9;  // "edit"
constexpr char32_t tunnelCopyGlyph = 0xe14d;    // "content_copy"
constexpr char32_t tunnelWarningGlyph = 0xe002; // "warning"

const char *kindLetter(vault::ForwardKind kind)
{
    switch (kind) {
    case vault::ForwardKind::local:
        return "L";
    case vault::ForwardKind::remote:
        return "R";
    case vault::ForwardKind::dynamic:
        return "D";
    }
    return "";
}

// The card's icon box with the kind's letter in the monospace face; read out as the kind's name.
class KindLetterIcon final : public QWidget {
public:
    KindLetterIcon(QString letter, QString spoken, bool compact) : _letter(std::move(letter)), _compact(compact)
    {
        setFixedSize(compact ? QSize(36, 36) : QSize(40, 40));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(spoken);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, width(), height());
        p.setPen(Qt::NoPen);
        p.setBrush(Ws::tone(Ws::accent.resolve(this), this));
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
        // The kit's monospace face: a face asked for by a name the system may lack falls back to
        // a proportional one.
        p.setFont(Ws::body.sized(_compact ? 16 : 18).monospace().font(600));
        p.setPen(Ws::secondary.resolve(this));
        p.drawText(box, Qt::AlignCenter, _letter);
    }

private:
    QString _letter;
    bool _compact;
};

// The tiles' foot: a 7 by 7 dot, On or Off, and the server.
class StateFooter final : public QWidget {
public:
    StateFooter(bool active, QString onOff, QString server)
        : _active(active), _onOff(std::move(onOff)), _server(std::move(server))
    {
        setMinimumHeight(16);
        setAccessibleName(_onOff + QStringLiteral(" \u00b7 ") + _server);
    }
    QSize sizeHint() const override { return {120, 16}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush((_active ? Ws::success : Ws::tertiary).resolve(this));
        p.drawEllipse(QRectF(0, mid - 3.5, 7, 7));
        const QFont font = Ws::caption.sized(12).font();
        p.setFont(font);
        const QFontMetricsF metrics(font);
        double x = 12;
        p.setPen((_active ? Ws::success : Ws::secondary).resolve(this));
        p.drawText(QPointF(x, mid + metrics.ascent() / 2 - 1), _onOff);
        x += metrics.horizontalAdvance(_onOff);
        p.setPen(Ws::secondary.resolve(this));
        const QString rest = metrics.elidedText(QStringLiteral(" \u00b7 ") + _server, Qt::ElideRight,
                                                std::max(0.0, width() - x));
        p.drawText(QPointF(x, mid + metrics.ascent() / 2 - 1), rest);
    }

private:
    bool _active;
    QString _onOff, _server;
};

} // namespace

QWidget *tunnelsPage(TunnelServices services)
{
    auto *manager = qobject_cast<::tunnels::TunnelManager *>(
        app::findVaultPart<app::VaultTunnels>(services.get<app::OpenVault>()));
    return new TunnelsPage(services, manager);
}

QString TunnelsPage::route(const vault::PortRule &rule, std::optional<int> boundPort)
{
    const int port = boundPort.value_or(rule.bindPort);
    const QString shown = port == 0 ? QStringLiteral("*") : QString::number(port);
    const QString destination = QStringLiteral(" \u2192 ") + rule.destAddress + QLatin1Char(':') +
        QString::number(rule.destPort);
    switch (rule.kind) {
    case vault::ForwardKind::dynamic:
        return QStringLiteral("SOCKS :") + shown;
    case vault::ForwardKind::local:
        return shown + destination;
    case vault::ForwardKind::remote:
        return QString::number(port) + destination;
    }
    return QString();
}

struct TunnelsPage::Card {
    std::shared_ptr<vault::PortRule> rule;
    bool compact = false;
    bool dark = false;
    QString label;
    QString name;
    QString kindName;
    QString route;
    QString server;
    bool active = false;
    bool starting = false;
    std::optional<QString> error;
    bool operator==(const Card &) const = default;
};

TunnelsPage::TunnelsPage(TunnelServices services, ::tunnels::TunnelManager *manager, QWidget *parent)
    : QWidget(parent), _services(services), _vault(services.get<app::OpenVault>()), _manager(manager),
      _rebuilds(
          this, [this]() -> QWidget * { return _page; }, [this] { refresh(); })
{
    setObjectName(QStringLiteral("tunnels-page"));
    const PhoneSnippetTexts t(_vault.language());
    QPointer<TunnelsPage> self(this);
    auto *searchRow = new hosts::ListSearchRow({.fieldKey = QStringLiteral("tunnels-search"),
                                                .placeholder = t.t("searchTunnels"),
                                                .optionsKey = QStringLiteral("list-options-tunnels"),
                                                .optionsLabel = t.t("viewAndSort"),
                                                .onOptions = [self] {
                                                    if (self) self->listOptions();
                                                }});
    _search = searchRow->field();
    _searchRow = searchRow;
    connect(searchRow, &hosts::ListSearchRow::changed, this, [this](const QString &text) {
        _query = text;
        scheduleRebuild();
    });
    LargePage::Options options;
    options.search = _searchRow;
    options.trailing = new BarButton(
        kit::QvGlyph::add, t.t("newTunnel"),
        [self] {
            if (self) self->newTunnel();
        },
        std::nullopt, QStringLiteral("tunnels-add"));
    const vaults::ScopedListPage frame = vaults::makeScopedListPage(this, _vault, t.t("tunnels"), options);
    _page = frame.page;
    _scopeRow = frame.scopeRow;
    _body = frame.column;
    _cards = new hosts::CardSections(
        [this](const kit::RowsModel &cards, int row) { return card(cards.value<Card>(row)); });
    _body->addWidget(_cards);
    auto *note = new TextBlock(t.t("keepOpen"), Ws::footnote, Ws::secondary, 3);
    note->setObjectName(QStringLiteral("tunnels-footnote"));
    _noteRow = new QWidget;
    auto *noteLine = new QHBoxLayout(_noteRow);
    noteLine->setContentsMargins(32, 8, 32, 0);
    noteLine->addWidget(note);
    _body->addWidget(_noteRow);
    _body->addStretch(1);
    _states.emplace(_body, _scopeRow, std::vector<QWidget *>{_cards, _noteRow});
    // The cards follow the vault and the tunnels one by one, so a card swiped open or held stays
    // under the finger.
    connect(&_vault.data(), &vault::AppData::updated, this, [this] { scheduleRebuild(); });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] { scheduleRebuild(); });
    if (_manager) connect(_manager, &app::VaultTunnels::changed, this, [this] { scheduleRebuild(); });
    refresh();
}

TunnelsPage::~TunnelsPage() { *_alive = false; }

void TunnelsPage::scheduleRebuild() { _rebuilds.schedule(); }

void TunnelsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _rebuilds.resized();
}

QString TunnelsPage::nameOf(const vault::PortRule &rule) const
{
    return rule.label.isEmpty() ? PhoneSnippetTexts(_vault.language()).t("newTunnel") : rule.label;
}

QString TunnelsPage::serverOf(const vault::PortRule &rule) const
{
    const auto host = _vault.data().host(rule.hostId);
    return host ? host->title(_vault.language()) : PhoneSnippetTexts(_vault.language()).t("noServer");
}

void TunnelsPage::refresh()
{
    _rebuilds.starting();
    const PhoneSnippetTexts t(_vault.language());
    const vault::AppData &data = _vault.data();
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::tunnels());
    const auto rules = data.shownPortRules();
    const auto titleOf = [&](const vault::PortRule &rule) -> std::optional<QString> {
        const auto host = data.host(rule.hostId);
        return host ? std::optional<QString>(host->title(_vault.language())) : std::nullopt;
    };
    std::vector<std::shared_ptr<vault::PortRule>> matching;
    for (const auto &rule : rules)
        if (::vaults::listMatches(_query,
                                  {rule->label, titleOf(*rule).value_or(QString()), route(*rule, std::nullopt),
                                   QString::number(rule->bindPort), rule->destAddress}))
            matching.push_back(rule);
    vault::ItemFacts<std::shared_ptr<vault::PortRule>> facts;
    facts.name = [this](const std::shared_ptr<vault::PortRule> &r) { return nameOf(*r); };
    facts.type = [](const std::shared_ptr<vault::PortRule> &r) -> std::optional<QString> {
        return QString::number(int(r->kind));
    };
    facts.server = [titleOf](const std::shared_ptr<vault::PortRule> &r) { return titleOf(*r); };
    const auto sections = vault::VaultView::arrange(matching, facts, choice.sort, choice.groupBy);

    _searchRow->setVisible(!rules.empty());
    _listed.clear();
    _titles.clear();
    if (rules.empty()) {
        _cards->setSections({}, false, 1);
        showState(ListState::empty);
        return;
    }
    std::vector<hosts::CardSections::Part> parts;
    for (const auto &section : sections) {
        const QString id = QStringLiteral("tunnels-") + section.key.value_or(QString());
        QString title;
        if (choice.groupBy == vault::ItemGroupBy::type && section.key)
            title = phoneKindName(_vault.language(), vault::ForwardKind(section.key->toInt()));
        else if (choice.groupBy == vault::ItemGroupBy::server)
            title = section.key ? core::shownFromServer(*section.key) : t.t("noServer");
        hosts::CardSections::Part part{
            id, title, QStringLiteral("list-section-") + id, QStringLiteral("list-items-") + id, {}};
        for (const auto &rule : section.items) {
            part.cards.push_back({rule->id, QVariant::fromValue(shown(rule, !choice.tiles()))});
            _listed.push_back(rule);
        }
        if (!title.isEmpty()) _titles << title;
        parts.push_back(std::move(part));
    }
    _cards->setSections(std::move(parts), choice.tiles(), _rebuilds.columns());
    showState(matching.empty() ? ListState::noMatch : ListState::cards);
}

void TunnelsPage::showState(ListState state)
{
    _states->show(state, [this] {
        const PhoneSnippetTexts t(_vault.language());
        QPointer<TunnelsPage> self(this);
        return ListStates::Views{.icon = kit::QvGlyph::tunnel,
                                 .emptyTitle = t.t("tunnelsEmptyTitle"),
                                 .emptyText = t.t("tunnelsEmptyText"),
                                 .emptyAction = t.t("newTunnel"),
                                 .noMatch = t.t("noMatch"),
                                 .onAction =
                                     [self] {
                                         if (self) self->newTunnel();
                                     },
                                 .keyStem = QStringLiteral("tunnels")};
    });
}

TunnelsPage::Card TunnelsPage::shown(const std::shared_ptr<vault::PortRule> &rule, bool compact) const
{
    const ::tunnels::TunnelState *state = _manager ? &_manager->stateOf(rule->id) : nullptr;
    Card card;
    card.rule = rule;
    card.compact = compact;
    card.dark = Ws::isDark(this);
    card.label = rule->label;
    card.name = core::shownFromServer(nameOf(*rule));
    card.kindName = phoneKindName(_vault.language(), rule->kind);
    card.active = state && state->active;
    card.starting = state && state->starting;
    card.route = core::shownFromServer(route(*rule, card.active && state->port ? state->port : std::nullopt));
    card.server = core::shownFromServer(serverOf(*rule));
    if (state && state->error) card.error = core::shownFromServer(*state->error);
    return card;
}

QWidget *TunnelsPage::card(const Card &c)
{
    const std::shared_ptr<vault::PortRule> rule = c.rule;
    const PhoneSnippetTexts t(_vault.language());
    const bool compact = c.compact, active = c.active;
    const QString &name = c.name;
    QPointer<TunnelsPage> self(this);

    hosts::VaultCard::Parts parts;
    parts.icon = new KindLetterIcon(QString::fromLatin1(kindLetter(rule->kind)), c.kindName, compact);
    parts.title = name;
    parts.subtitle = c.route;
    parts.monospaced = true;
    if (!compact) {
        if (c.error) {
            auto *bottom = new QWidget;
            bottom->setObjectName(QStringLiteral("tunnel-error-") + c.label);
            auto *row = new QHBoxLayout(bottom);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            row->addWidget(new IconSquare(kit::AnyIcon::Source(tunnelWarningGlyph), Ws::danger, 14, false));
            auto *text = new TextBlock(*c.error, Ws::caption.sized(12), Ws::danger, 2);
            text->setObjectName(QStringLiteral("tunnel-error-text"));
            row->addWidget(text, 1);
            parts.bottomRow = bottom;
        } else {
            auto *footer = new StateFooter(active, active ? t.t("on") : t.t("off"), c.server);
            footer->setObjectName(QStringLiteral("tunnel-state-") + c.label);
            parts.bottomRow = footer;
        }
    }
    if (c.starting) {
        auto *busy = new files::Spinner;
        busy->setObjectName(QStringLiteral("tunnel-busy-") + c.label);
        busy->setFixedSize(40, 40);
        parts.trailingMark = busy;
    } else {
        auto *toggle = new HapticSwitch(
            active,
            [self, rule](bool on) {
                if (self) self->toggle(rule, on);
            },
            Ws::switchOn.on(c.dark), QStringLiteral("tunnel-switch-") + c.label);
        toggle->setAccessibleName(name);
        toggle->setFixedSize(40, 24);
        toggle->setProperty(hosts::VaultCard::kTakesTaps, true);
        parts.trailingMark = toggle;
    }
    parts.compact = compact;
    parts.key = QStringLiteral("tunnel-") + c.label;
    parts.onTap = [self, rule] {
        if (self) self->edit(rule);
    };
    auto *card = new hosts::VaultCard(parts);
    card->setObjectName(parts.key);
    card->setAccessibleName(name);
    connect(card, &hosts::VaultCard::liftReleased, this, [self, rule](QPoint) {
        if (self) self->menu(rule);
    });
    std::vector<SwipeAction> actions;
    actions.push_back(SwipeAction{t.t("edit"), kit::AnyIcon::Source(tunnelPencilGlyph), Ws::actionNeutral,
                                  [self, rule] {
                                      if (self) self->edit(rule);
                                  },
                                  QStringLiteral("tunnel-swipe-edit-") + c.label});
    actions.push_back(SwipeAction{t.t("duplicate"), kit::AnyIcon::Source(tunnelCopyGlyph), Ws::actionNeutral,
                                  [self, rule] {
                                      if (self) self->duplicate(rule);
                                  },
                                  QStringLiteral("tunnel-swipe-duplicate-") + c.label});
    actions.push_back(SwipeAction{t.t("delete"), kit::QvGlyph::trash, Ws::actionDanger,
                                  [self, rule] {
                                      if (self) self->remove(rule);
                                  },
                                  QStringLiteral("tunnel-swipe-delete-") + c.label});
    auto *swipe = new SwipeRow(card, std::move(actions));
    swipe->setObjectName(QStringLiteral("tunnel-swipe-") + c.label);
    card->setAutoFillBackground(false);
    return swipe;
}

void TunnelsPage::toggle(const std::shared_ptr<vault::PortRule> &rule, bool on)
{
    Haptic::select();
    if (!_manager) return;
    // Neither is waited for: the card follows the manager's notices.
    if (on) _manager->start(rule);
    else _manager->stop(rule->id);
}

QCoro::Task<void> TunnelsPage::menu(std::shared_ptr<vault::PortRule> rule)
{
    const PhoneSnippetTexts t(_vault.language());
    const bool active = _manager && _manager->stateOf(rule->id).active;
    std::vector<std::pair<QString, std::vector<SheetAction>>> groups;
    groups.push_back(
        {QString(),
         {sheetRow(active ? t.t("stop") : t.t("start"), QStringLiteral("toggle"), QStringLiteral("tunnel-menu-toggle"),
                   kit::AnyIcon::Source(active ? tunnelStopGlyph : tunnelPlayGlyph))}});
    groups.push_back({QString(),
                      {sheetRow(t.t("edit"), QStringLiteral("edit"), QStringLiteral("tunnel-menu-edit"),
                                kit::AnyIcon::Source(tunnelPencilGlyph)),
                       sheetRow(t.t("duplicate"), QStringLiteral("duplicate"), QStringLiteral("tunnel-menu-duplicate"),
                                kit::AnyIcon::Source(tunnelCopyGlyph))}});
    groups.push_back({QString(),
                      {sheetRow(t.t("delete"), QStringLiteral("delete"), QStringLiteral("tunnel-menu-delete"),
                                kit::QvGlyph::trash, true)}});
    Haptic::medium();
    const QString title = core::shownFromServer(nameOf(*rule));
    const auto alive = _alive;
    std::vector<SheetAction> sheet = groupedSheet(groups);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(sheet), title);
    if (!*alive || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("toggle")) toggle(rule, !active);
    else if (value == QLatin1String("edit")) co_await edit(rule);
    else if (value == QLatin1String("duplicate")) co_await duplicate(rule);
    else if (value == QLatin1String("delete")) co_await remove(rule);
}

QCoro::Task<void> TunnelsPage::edit(std::shared_ptr<vault::PortRule> rule)
{
    co_await openTunnelForm(this, _vault, _manager, std::move(rule));
}

QCoro::Task<void> TunnelsPage::duplicate(std::shared_ptr<vault::PortRule> rule)
{
    const l10n::AppLocalizations words(_vault.language());
    auto copy = ::tunnels::duplicateRule(_vault.data(), *rule,
                                         [&words](const QString &label) { return words.hostCopyName(label); });
    co_await openTunnelForm(this, _vault, _manager, std::move(copy));
}

QCoro::Task<void> TunnelsPage::remove(std::shared_ptr<vault::PortRule> rule)
{
    const PhoneSnippetTexts t(_vault.language());
    const auto alive = _alive;
    const QString title = t.t("removeTunnel"), text = t.t("removeTunnelText");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!yes || !*alive) co_return;
    if (_manager) _manager->stop(rule->id);
    vault::AppData &data = _vault.data();
    const QString id = rule->id;
    for (const auto &held : vault::ItemList<vault::PortRule>(data.portRules))
        if (held->id == id) data.remove(held);
}

QCoro::Task<void> TunnelsPage::newTunnel() { co_await openTunnelWizard(this, _vault, _manager); }

QCoro::Task<void> TunnelsPage::listOptions()
{
    hosts::ListOptionTexts texts = hosts::ListOptionTexts::of(_vault.language());
    co_await hosts::chooseListOptions(this, vault::ListKind::tunnels(), std::move(texts));
}

} // namespace mobile::snippets
