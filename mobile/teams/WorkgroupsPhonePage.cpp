#include "mobile/teams/WorkgroupsPhonePage.h"

#include "app/kit/QvGlyph.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/teams/service/WorkgroupOpenChecks.h"
#include "app/teams/service/WorkgroupService.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/teams/WorkgroupLines.h"
#include "data/teams/WorkgroupTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/ListChoices.h"
#include "data/vault/VaultView.h"
#include "data/vault/Workgroup.h"
#include "data/vaults/ListParts.h"
#include "l10n/gen/Texts.h"
#include "mobile/hosts/PhoneList.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/vaults/ListCards.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace mobile::teams {

namespace {

using ::teams::WorkgroupService;
using ::teams::WorkgroupTexts;

QString shown(const QString &text) { return core::shownFromServer(text); }

void toastIn(QWidget *context, const QString &text)
{
    if (context) PhoneToast::show(context, {.text = text});
}

// One server of the picker: its title, its address below, the production mark and the round
// check; a tap chooses or unchooses it.
class PickRow final : public QWidget {
public:
    PickRow(QString title, QString address, bool production, bool chosen, QString productionText,
            std::function<void()> onTap)
        : _title(std::move(title)), _address(std::move(address)), _production(production), _chosen(chosen),
          _productionText(std::move(productionText)), _onTap(std::move(onTap))
    {
        setMinimumHeight(56);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(_title);
    }
    bool chosen() const { return _chosen; }
    QSize sizeHint() const override { return {390, 56}; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Ws::cell.resolve(this));
        const double right = width() - 16;
        const QRectF check(right - 22, height() / 2.0 - 11, 22, 22);
        if (_chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(Ws::accent.resolve(this));
            p.drawEllipse(check);
            QPen tick(Ws::onAccent.resolve(this), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tick);
            p.drawPolyline(QPolygonF({check.topLeft() + QPointF(6, 11.5), check.topLeft() + QPointF(9.8, 15),
                                      check.topLeft() + QPointF(16, 7.5)}));
        } else {
            p.setPen(QPen(Ws::tertiary.resolve(this), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(check.adjusted(1, 1, -1, -1));
        }
        double textRight = check.left() - 10;
        if (_production) {
            const QFont mark = Ws::caption.sized(12).font(QFont::DemiBold);
            p.setFont(mark);
            const double w = QFontMetricsF(mark).horizontalAdvance(_productionText);
            p.setPen(Ws::danger.resolve(this));
            p.drawText(QRectF(textRight - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, _productionText);
            textRight -= w + 10;
        }
        const QFont titleFont = Ws::body.font(QFont::Medium);
        const QFont addressFont = Ws::footnote.font();
        const double width = std::max(0.0, textRight - 16);
        p.setFont(titleFont);
        p.setPen(Ws::label.resolve(this));
        p.drawText(QRectF(16, 8, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, width));
        p.setFont(addressFont);
        p.setPen(Ws::secondary.resolve(this));
        p.drawText(QRectF(16, 30, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(addressFont).elidedText(_address, Qt::ElideRight, width));
        p.setPen(QPen(Ws::separator.resolve(this), 1));
        p.drawLine(QPointF(16, height() - 0.5), QPointF(this->width(), height() - 0.5));
    }

private:
    QString _title, _address;
    bool _production, _chosen;
    QString _productionText;
    std::function<void()> _onTap;
};

// The picker's sheet page: bar, search, the candidates and the filled button.
class ServerPickerPage final : public QWidget {
public:
    ServerPickerPage(app::OpenVault &vault, PickLabel label, const QString &title, bool sshOnly,
                     std::function<void(std::optional<std::vector<std::shared_ptr<vault::Host>>>)> done)
        : _vault(vault), _label(std::move(label)), _sshOnly(sshOnly), _done(std::move(done))
    {
        setObjectName(QStringLiteral("pick-servers"));
        const WorkgroupTexts t(vault.language());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        SheetBar::Options bar;
        bar.onCancel = [this] { _done(std::nullopt); };
        bar.cancelKey = QStringLiteral("pick-cancel");
        column->addWidget(new SheetBar(title, bar));
        _search = new QLineEdit;
        _search->setObjectName(QStringLiteral("pick-search"));
        _search->setPlaceholderText(t.t("search"));
        auto *searchRow = new QHBoxLayout;
        searchRow->setContentsMargins(16, 6, 16, 6);
        searchRow->addWidget(_search);
        column->addLayout(searchRow);
        connect(_search, &QLineEdit::textChanged, this, [this](const QString &) { rebuild(); });
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget;
        _rows = new QVBoxLayout(list);
        _rows->setContentsMargins(0, 0, 0, 0);
        _rows->setSpacing(0);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        auto *foot = new QHBoxLayout;
        foot->setContentsMargins(16, 8, 16, 16);
        _footHolder = foot;
        column->addLayout(foot);
        setMinimumSize(360, 520);
        rebuild();
    }

    void rebuild()
    {
        const WorkgroupTexts t(_vault.language());
        hosts::clearRows(_rows);
        const vault::AppData &data = _vault.data();
        const auto candidates = pickCandidates(data, _search->text(), _sshOnly);
        if (candidates.empty()) {
            auto *none = new TextBlock(t.t("nothingMatches"), Ws::body, Ws::secondary, 2, 0, Qt::AlignHCenter);
            none->setObjectName(QStringLiteral("pick-none"));
            _rows->addSpacing(40);
            _rows->addWidget(none);
        } else {
            auto *header = new vaults::VaultSectionHeader(t.t("servers"), int(candidates.size()));
            _rows->addWidget(header);
            for (const auto &host : candidates) {
                const QString id = host->id;
                const bool production = data.effectiveEnvironment(*host) == QLatin1String("production");
                auto *row = new PickRow(shown(host->title()), shown(host->address), production, _chosen.contains(id),
                                        t.t("production"), [this, id] {
                                            Haptic::select();
                                            if (_chosen.contains(id)) _chosen.remove(id);
                                            else _chosen.insert(id);
                                            QTimer::singleShot(0, this, [this] { rebuild(); });
                                        });
                row->setObjectName(QStringLiteral("pick-") + id);
                _rows->addWidget(row);
            }
        }
        _rows->addStretch(1);
        const auto picked = this->picked();
        if (_go) {
            _footHolder->removeWidget(_go);
            _go->deleteLater();
        }
        std::function<void()> go;
        if (!picked.empty()) go = [this] { _done(this->picked()); };
        _go = new PhoneButton(_label(int(picked.size())), std::move(go));
        _go->setObjectName(QStringLiteral("pick-go"));
        _footHolder->addWidget(_go);
    }

    std::vector<std::shared_ptr<vault::Host>> picked() const
    {
        std::vector<std::shared_ptr<vault::Host>> out;
        for (const auto &host : _vault.data().hosts)
            if (_chosen.contains(host->id)) out.push_back(host);
        return out;
    }

private:
    app::OpenVault &_vault;
    PickLabel _label;
    bool _sshOnly;
    std::function<void(std::optional<std::vector<std::shared_ptr<vault::Host>>>)> _done;
    QLineEdit *_search = nullptr;
    QVBoxLayout *_rows = nullptr;
    QHBoxLayout *_footHolder = nullptr;
    PhoneButton *_go = nullptr;
    QSet<QString> _chosen;
};

std::shared_ptr<app::TerminalTab> firstMainTab(app::SessionTabs &tabs, const ::teams::OpenWorkgroup &open)
{
    const auto &main = tabs.tabs();
    for (const auto &tab : open.liveTabs())
        if (std::find(main.begin(), main.end(), tab) != main.end()) return tab;
    return nullptr;
}

void showInTerminal(QWidget *context, app::SessionTabs &tabs, app::TerminalTab *tab)
{
    if (auto *terminal = hosts::terminalOpening().get()) {
        terminal->open(context, tabs, tab);
        return;
    }
    const auto &main = tabs.tabs();
    for (size_t i = 0; i < main.size(); ++i)
        if (main[i].get() == tab) tabs.showTab(int(i));
}

} // namespace

std::vector<std::shared_ptr<vault::Host>> pickCandidates(const vault::AppData &data, const QString &query, bool sshOnly)
{
    const QString needle = query.trimmed().toLower();
    std::vector<std::shared_ptr<vault::Host>> out;
    for (const auto &host : data.hosts) {
        if (host->address.isEmpty() || (sshOnly && !host->isSsh())) continue;
        if (!needle.isEmpty()) {
            const QString text =
                (QStringList{host->title(), host->address} + host->tags).join(QLatin1Char(' ')).toLower();
            if (!text.contains(needle)) continue;
        }
        out.push_back(host);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto &a, const auto &b) { return a->title().toLower() < b->title().toLower(); });
    return out;
}

QCoro::Task<std::optional<std::vector<std::shared_ptr<vault::Host>>>>
pickServersPhone(QWidget *context, app::OpenVault &vault, PickLabel label, QString title, bool sshOnly)
{
    auto result = std::make_shared<std::optional<std::vector<std::shared_ptr<vault::Host>>>>();
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new ServerPickerPage(
        vault, std::move(label), title, sshOnly,
        [result, sheetRef](std::optional<std::vector<std::shared_ptr<vault::Host>>> chosen) {
            *result = std::move(chosen);
            if (*sheetRef) (*sheetRef)->close();
        });
    FittedSheet *sheet = FittedSheet::open(context, page);
    *sheetRef = sheet;
    co_await qCoro(sheet, &FittedSheet::finished);
    auto chosen = *result;
    co_return chosen;
}

QCoro::Task<void> openWorkgroupPhone(QWidget *context, Services services, WorkgroupService &service,
                                     std::shared_ptr<vault::Workgroup> workgroup)
{
    if (!workgroup) co_return;
    QPointer<QWidget> where(context);
    QPointer<WorkgroupService> self(&service);
    app::SessionTabs &tabs = services.get<app::SessionTabs>();
    const WorkgroupTexts t(service.language());
    if (const WorkgroupService::Open open = service.openOf(*workgroup); open && !open->liveTabs().empty()) {
        if (auto tab = firstMainTab(tabs, *open)) showInTerminal(context, tabs, tab.get());
        co_return;
    }
    const ::teams::OpenChecks checks = ::teams::checkBeforeOpening(service.data(), *workgroup);
    if (checks.live == 0) {
        Haptic::warning();
        toastIn(context, t.t("noneAvailable"));
        co_return;
    }
    if (const std::optional<::teams::OpenQuestion> question = ::teams::openQuestion(checks, t)) {
        const bool yes = co_await PhoneDialogs::askBeforeInput(context, question->title, question->block,
                                                               question->warnings, question->confirm);
        if (!yes || !where || !self) co_return;
    }
    const WorkgroupService::Open opened = co_await service.reopen(workgroup);
    if (!where || !self || !opened) co_return;
    if (auto tab = firstMainTab(tabs, *opened)) {
        Haptic::light();
        showInTerminal(where, tabs, tab.get());
    }
    if (checks.leftOut > 0 && where) {
        QWidget *front = QApplication::activeWindow();
        toastIn(front ? front : where->window(), t.count("leftOut", checks.leftOut));
    }
}

QCoro::Task<bool> saveWorkgroupPhone(QWidget *context, WorkgroupService &service, app::TerminalTab *tab)
{
    QPointer<QWidget> where(context);
    QPointer<WorkgroupService> self(&service);
    if (!where || !tab) co_return false;
    const WorkgroupTexts t(service.language());
    WorkgroupService::Open open = service.shared(service.of(*tab));
    QString label = open ? open->label() : QString();
    if (label.isEmpty()) {
        const QString title = t.t("saveAsTitle"), field = t.t("name"), accept = t.t("save");
        const QString empty;
        // An empty name is refused without a message: the field stays open.
        const TextAlert::Validate refuseEmpty = [](const QString &text) -> std::optional<QString> {
            if (text.trimmed().isEmpty()) return QString();
            return std::nullopt;
        };
        const std::optional<QString> name = co_await PhoneDialogs::askText(context, title, field, empty, accept,
                                                                           refuseEmpty);
        if (!name || !where || !self || name->trimmed().isEmpty()) co_return false;
        label = name->trimmed();
    }
    if (!open) open = service.adopt(*tab);
    const std::shared_ptr<vault::Workgroup> saved = co_await service.save(open, label);
    if (!self) co_return false;
    const QString savedId = saved->id;
    const bool written = co_await service.data().saveNow(savedId);
    if (!self) co_return true;
    if (written) {
        Haptic::success();
        if (where) toastIn(where, l10n::PhT(service.language()).workgroupSaved(label));
    } else {
        Haptic::error();
        if (where) toastIn(where, t.t("notSaved"));
    }
    service.notify();
    co_return true;
}

bool offersSavingPhone(WorkgroupService &service, const app::TerminalTab &tab)
{
    const ::teams::OpenWorkgroup *open = service.of(tab);
    if (!open) return tab.panes.size() >= 2;
    return !open->saved || open->touched;
}

struct WorkgroupsPhonePage::Card {
    std::shared_ptr<vault::Workgroup> workgroup;
    bool compact = false;
    QString label;
    QString shownLabel;
    QString servers;
    QString detail;
    bool live = false;
    bool production = false;
    // Whether there is a first tab, and its pane boxes as drawn from its layout.
    bool hasLayout = false;
    std::vector<QRectF> layout;
    bool operator==(const Card &) const = default;
};

WorkgroupsPhonePage::WorkgroupsPhonePage(Services services, WorkgroupService &service, QWidget *parent)
    : QWidget(parent), _services(services), _service(&service)
{
    setObjectName(QStringLiteral("workgroups-phone-page"));
    const l10n::PhT ph(service.language());
    const WorkgroupTexts t(service.language());
    QPointer<WorkgroupsPhonePage> self(this);
    auto *searchRow = new hosts::ListSearchRow({.fieldKey = QStringLiteral("workgroups-search"),
                                                .placeholder = t.t("search"),
                                                .optionsKey = QStringLiteral("list-options-workgroups"),
                                                .optionsLabel = t.t("title"),
                                                .onOptions = [self] {
                                                    if (self) self->listOptions();
                                                }});
    _searchRow = searchRow;
    connect(searchRow, &hosts::ListSearchRow::changed, this, [this](const QString &text) { setQuery(text); });
    auto *body = new QWidget;
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    LargePage::Options options;
    options.search = _searchRow;
    options.trailing = new BarButton(
        kit::QvGlyph::add, ph.newWorkgroup(),
        [self] {
            if (self) self->newWorkgroup();
        },
        std::nullopt, QStringLiteral("workgroups-new"));
    _page = new LargePage(t.t("title"), {body}, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _cards = new hosts::CardSections(
        [this](const kit::RowsModel &cards, int row) { return card(cards.value<Card>(row)); });
    _body->addWidget(_cards);
    _body->addStretch(1);
    // The cards follow the vault and the open workgroups one by one, so a card swiped open or held
    // stays under the finger.
    connect(&service.data(), &vault::AppData::updated, this, [this] { scheduleRebuild(); });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] { scheduleRebuild(); });
    connect(&service, &WorkgroupService::changed, this, [this] { scheduleRebuild(); });
    refresh();
}

WorkgroupsPhonePage::~WorkgroupsPhonePage() = default;

void WorkgroupsPhonePage::setQuery(const QString &query)
{
    _query = query;
    scheduleRebuild();
}

void WorkgroupsPhonePage::scheduleRebuild()
{
    if (_scheduled) return;
    _scheduled = true;
    QPointer<WorkgroupsPhonePage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_scheduled) self->refresh();
    });
}

void WorkgroupsPhonePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = hosts::tileColumns(_page && _page->width() > 0 ? _page->width() : 390);
    if (columns != _columns) scheduleRebuild();
}

void WorkgroupsPhonePage::refresh()
{
    _scheduled = false;
    if (!_service) return;
    _columns = hosts::tileColumns(_page && _page->width() > 0 ? _page->width() : 390);
    const vault::AppData &data = _service->data();
    const auto all = data.workgroups;
    _searchRow->setVisible(!all.empty());
    const QHash<QString, QString> titles = ::teams::hostTitles(data);
    std::vector<std::shared_ptr<vault::Workgroup>> matching;
    for (const auto &workgroup : all) {
        QStringList joined{workgroup->label};
        for (const QString &id : workgroup->hostIds())
            if (titles.contains(id)) joined << titles.value(id);
        if (::vaults::listMatches(_query, joined)) matching.push_back(workgroup);
    }
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::workgroups());
    vault::ItemFacts<std::shared_ptr<vault::Workgroup>> facts;
    facts.name = [](const std::shared_ptr<vault::Workgroup> &w) { return w->label; };
    const auto sections = vault::VaultView::arrange(matching, facts, choice.sort, vault::ItemGroupBy::none);
    hosts::CardSections::Part part{
        QStringLiteral("workgroups"), QString(), QString(), QStringLiteral("list-items-workgroups"), {}};
    for (const auto &section : sections)
        for (const auto &workgroup : section.items)
            part.cards.push_back({workgroup->id, QVariant::fromValue(shownCard(workgroup, !choice.tiles()))});
    std::vector<hosts::CardSections::Part> parts;
    if (!part.cards.empty()) parts.push_back(std::move(part));
    _cards->setSections(std::move(parts), choice.tiles(), _columns);
    showState(all.empty() ? State::empty : matching.empty() ? State::noMatch : State::cards);
}

void WorkgroupsPhonePage::showState(State state)
{
    if (state == _state) return;
    _state = state;
    if (_stateView) {
        _stateView->hide();
        _stateView->deleteLater();
        _stateView = nullptr;
    }
    _cards->setVisible(state == State::cards);
    if (state == State::cards) return;
    const WorkgroupTexts t(_service->language());
    const l10n::PhT ph(_service->language());
    QPointer<WorkgroupsPhonePage> self(this);
    EmptyView *view = nullptr;
    if (state == State::empty) {
        view = new EmptyView(
            kit::QvGlyph::group, t.t("emptyTitle"), ph.noWorkgroupsText(), ph.newWorkgroup(),
            [self] {
                if (self) self->newWorkgroup();
            },
            QStringLiteral("workgroups-empty-new"));
        view->setObjectName(QStringLiteral("workgroups-empty"));
    } else {
        view = new EmptyView(kit::QvGlyph::group, t.t("nothingMatches"), QString());
        view->setObjectName(QStringLiteral("workgroups-no-match"));
    }
    _stateView = new QWidget;
    auto *column = new QVBoxLayout(_stateView);
    column->setContentsMargins(0, 60, 0, 0);
    column->addWidget(view);
    _body->insertWidget(0, _stateView);
}

WorkgroupsPhonePage::Card WorkgroupsPhonePage::shownCard(const std::shared_ptr<vault::Workgroup> &workgroup,
                                                         bool compact) const
{
    const WorkgroupTexts t(_service->language());
    const vault::WorkgroupCheck check = _service->data().checkWorkgroup(*workgroup);
    const WorkgroupService::Open open = _service->openOf(*workgroup);
    Card card;
    card.workgroup = workgroup;
    card.compact = compact;
    card.label = workgroup->label;
    card.shownLabel = shown(workgroup->label);
    card.servers = ::teams::serversLine(check, t);
    card.detail = ::teams::panesLine(*workgroup, t);
    card.live = open && !open->liveTabs().empty();
    card.production = !check.production.empty();
    card.hasLayout = !workgroup->windows.empty() && !workgroup->windows.front().tabs.empty();
    if (card.hasLayout)
        card.layout = LayoutGlyph::boxes(workgroup->windows.front().tabs.front().layout, QRectF(0, 0, 20, 14));
    return card;
}

QWidget *WorkgroupsPhonePage::card(const Card &c)
{
    const std::shared_ptr<vault::Workgroup> workgroup = c.workgroup;
    const WorkgroupTexts t(_service->language());
    const bool compact = c.compact, live = c.live;
    const QString &servers = c.servers, &detail = c.detail, &label = c.shownLabel;
    QPointer<WorkgroupsPhonePage> self(this);

    auto *icon = new vaults::CardIcon(kit::QvGlyph::group, compact);
    if (live) {
        icon->setLink(Ws::success);
        icon->setObjectName(QStringLiteral("workgroup-live-") + c.label);
    }
    vaults::VaultCard::Parts parts;
    parts.icon = icon;
    parts.title = label;
    if (compact) {
        parts.subtitle = servers + QStringLiteral(" \u00b7 ") + detail;
        if (!live && c.production) parts.badges.push_back(new vaults::CardBadge(t.t("production"), Ws::danger));
    } else {
        parts.subtitle = servers;
        auto *bottom = new QWidget;
        bottom->setObjectName(QStringLiteral("workgroup-detail-") + c.label);
        auto *row = new QHBoxLayout(bottom);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (c.hasLayout) {
            auto *glyph = new LayoutGlyph(workgroup->windows.front().tabs.front().layout, Ws::secondary);
            glyph->setFixedSize(20, 14);
            row->addWidget(glyph, 0, Qt::AlignVCenter);
        }
        row->addWidget(new TextBlock(detail, Ws::caption.sized(12), Ws::secondary, 1), 1);
        parts.bottomRow = bottom;
    }
    parts.compact = compact;
    parts.key = QStringLiteral("workgroup-open-") + c.label;
    Services services = _services;
    parts.onTap = [self, services, workgroup] {
        if (self && self->_service) openWorkgroupPhone(self, services, *self->_service, workgroup);
    };
    auto *card = new vaults::VaultCard(parts);
    card->setObjectName(parts.key);
    card->setAccessibleName(label);
    QStringList value{servers, detail};
    if (live) value << t.t("connected");
    card->setAccessibleDescription(value.join(QStringLiteral(", ")));
    connect(card, &vaults::VaultCard::liftReleased, this, [self, workgroup](QPoint) {
        if (self) self->menu(workgroup);
    });
    std::vector<SwipeAction> actions;
    actions.push_back(SwipeAction{t.t("delete"), kit::QvGlyph::trash, Ws::actionDanger,
                                  [self, workgroup] {
                                      if (self) self->remove(workgroup);
                                  },
                                  QStringLiteral("workgroup-swipe-remove-") + c.label});
    auto *swipe = new SwipeRow(card, std::move(actions));
    swipe->setObjectName(QStringLiteral("workgroup-swipe-") + c.label);
    card->setAutoFillBackground(false);
    return swipe;
}

QCoro::Task<void> WorkgroupsPhonePage::newWorkgroup()
{
    if (!_service) co_return;
    QPointer<WorkgroupsPhonePage> self(this);
    const l10n::PhT ph(_service->language());
    PickLabel label = [ph](int n) { return ph.openTogether(QString::number(n)); };
    const QString title = ph.newWorkgroup();
    app::OpenVault &vault = _services.get<app::OpenVault>();
    const auto picked = co_await pickServersPhone(this, vault, label, title);
    if (!self || !_service || !picked || picked->empty()) co_return;
    std::vector<std::shared_ptr<vault::Host>> hosts = *picked;
    const WorkgroupService::Open opened = co_await _service->openHosts(std::move(hosts));
    if (!self || !opened) co_return;
    const auto tabs = opened->liveTabs();
    if (tabs.empty()) co_return;
    Haptic::light();
    showInTerminal(this, _services.get<app::SessionTabs>(), tabs.front().get());
}

QCoro::Task<void> WorkgroupsPhonePage::menu(std::shared_ptr<vault::Workgroup> workgroup)
{
    if (!_service) co_return;
    QPointer<WorkgroupsPhonePage> self(this);
    const WorkgroupTexts t(_service->language());
    std::vector<std::pair<QString, std::vector<SheetAction>>> groups;
    groups.push_back(
        {QString(),
         {sheetRow(t.t("open"), QStringLiteral("open"), QStringLiteral("workgroup-menu-open-") + workgroup->label)}});
    groups.push_back({QString(),
                      {sheetRow(t.t("rename"), QStringLiteral("rename"),
                                QStringLiteral("workgroup-menu-rename-") + workgroup->label)}});
    groups.push_back(
        {QString(),
         {sheetRow(t.t("delete"), QStringLiteral("delete"), QStringLiteral("workgroup-menu-remove-") + workgroup->label,
                   kit::QvGlyph::trash, true)}});
    Haptic::medium();
    const QString title = shown(workgroup->label);
    std::vector<SheetAction> sheet = groupedSheet(groups);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(sheet), title);
    if (!self || !_service || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("open")) co_await openWorkgroupPhone(this, _services, *_service, workgroup);
    else if (value == QLatin1String("rename")) co_await rename(workgroup);
    else if (value == QLatin1String("delete")) co_await remove(workgroup);
}

QCoro::Task<void> WorkgroupsPhonePage::rename(std::shared_ptr<vault::Workgroup> workgroup)
{
    if (!_service) co_return;
    QPointer<WorkgroupsPhonePage> self(this);
    const WorkgroupTexts t(_service->language());
    const QString title = t.t("rename"), hint = t.newWorkgroup(), current = workgroup->label;
    const std::optional<QString> name = co_await PhoneDialogs::askText(this, title, hint, current);
    if (!self || !_service || !name) co_return;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty() || trimmed == workgroup->label) co_return;
    workgroup->label = trimmed;
    if (WorkgroupService::Open open = _service->openOf(*workgroup)) open->setLabel(trimmed);
    _service->data().changed(workgroup->id);
}

QCoro::Task<void> WorkgroupsPhonePage::remove(std::shared_ptr<vault::Workgroup> workgroup)
{
    if (!_service) co_return;
    QPointer<WorkgroupsPhonePage> self(this);
    const WorkgroupTexts t(_service->language());
    const QString title = t.t("removeTitle");
    const QString text = t.t("removeText", {{QStringLiteral("label"), shown(workgroup->label)}});
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, text);
    if (!yes || !self || !_service) co_return;
    _service->data().trash(workgroup);
}

QCoro::Task<void> WorkgroupsPhonePage::listOptions()
{
    if (!_service) co_return;
    hosts::ListOptionTexts texts = hosts::ListOptionTexts::of(_service->language());
    co_await hosts::chooseListOptions(this, vault::ListKind::workgroups(), std::move(texts));
}

QWidget *makeWorkgroupsPhonePage(Services services)
{
    WorkgroupService *service = WorkgroupService::of(services.get<app::OpenVault>());
    if (!service) return nullptr;
    return new WorkgroupsPhonePage(services, *service);
}

} // namespace mobile::teams
