#include "mobile/hosts/ServersPage.h"
#include "mobile/hosts/PhoneList.h"

#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/VaultPart.h"
#include "data/DevicePrefs.h"
#include "data/teams/TeamService.h"
#include "data/vault/SyncService.h"
#include "data/vault/Tags.h"
#include "data/vaults/VaultChoices.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Timers.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace mobile::hosts {

using vault::ItemGroupBy;

namespace {

// A round button of the group page's bar: a glyph on the fill colour.
class RoundButton final : public PhonePress {
public:
    RoundButton(kit::AnyIcon::Source icon, const QString &label, std::function<void()> action, const QString &key)
        : PhonePress(key), _icon(std::move(icon))
    {
        setHighlight(false);
        setAccessibleName(label);
        setFixedSize(36, 36);
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    }

protected:
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? Ws::pressed.resolve(this) : Ws::fill.resolve(this));
        p.drawEllipse(QRectF(rect()));
        kit::AnyIcon::paint(p, _icon, QRectF(8, 8, 20, 20), Ws::accent.resolve(this));
    }

private:
    kit::AnyIcon::Source _icon;
};

// A full-width row of the page: icon, text, optional count and chevron.
QWidget *pageRow(const QString &key, kit::AnyIcon::Source icon, const QString &text, const QString &count,
                 std::function<void()> onTap, int lines = 1)
{
    Tile::Parts parts;
    parts.key = key;
    parts.leading = new IconSquare(icon, Ws::accent, 28, true);
    parts.title = new TextBlock(text, Ws::body, Ws::label, lines);
    auto *end = new QWidget;
    auto *row = new QHBoxLayout(end);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (!count.isEmpty()) row->addWidget(new TextBlock(count, Ws::body, Ws::secondary, 1));
    row->addWidget(new TileChevron);
    parts.trailing = end;
    parts.onTap = std::move(onTap);
    auto *tile = new Tile(parts);
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 0, 16, 8);
    layout->addWidget(tile);
    return box;
}

// The team's row: people waiting for the owner to give them access, or an invitation to this
// account; none while neither. A tap shows the team's page.
QWidget *teamBanner(QWidget *context, app::OpenVault &vault, const ServersTexts &texts)
{
    const auto *team = app::findVaultPart<teams::TeamService>(vault);
    if (!team || team->attention() <= 0) return nullptr;
    const qint64 waiting = qint64(team->waiting().size());
    const QString text = waiting > 0 ? texts.count("teamWaiting", waiting) : texts.t("teamInvite");
    constexpr char32_t personWithCheck = 0xe174; // "how_to_reg"
    QPointer<QWidget> where(context);
    const app::Guarded<app::OpenVault> open(vault);
    return pageRow(
        QStringLiteral("team-banner"), personWithCheck, text, QString(),
        [where, open] {
            if (auto *page = teamPage().get(); where && open && page) page->open(where, *open);
        },
        2);
}

} // namespace

ServersPage::ServersPage(ServersHooks::Services services, ServersMenu *menu, std::optional<QString> groupId,
                         QWidget *parent)
    : QWidget(parent), _services(services), _vault(services), _tabs(services), _openers(services), _menu(menu),
      _groupId(std::move(groupId)), _texts(_vault.language())
{
    setObjectName(_groupId ? QStringLiteral("group-") + *_groupId : QStringLiteral("servers-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The search row.
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("servers-search"));
    plainTextInput(_search, false);
    _search->setPlaceholderText(_texts.t("searchHint"));
    followRoles(_search, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    _search->installEventFilter(this);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text;
        scheduleRebuild();
    });
    connect(_search, &QLineEdit::returnPressed, this, [this] { quickConnect(); });
    auto *field = new QWidget;
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->setSpacing(6);
    fieldRow->addWidget(new SearchGlyph);
    fieldRow->addWidget(_search, 1);
    auto *frame = new FieldFrame(field);
    frame->setFixedHeight(36);
    _searchRow = new QWidget;
    auto *searchRow = new QHBoxLayout(_searchRow);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(8);
    searchRow->addWidget(frame, 1);
    QPointer<ServersPage> self(this);
    searchRow->addWidget(new BarButton(
        kit::QvGlyph::sort, _texts.t("viewAndSort"),
        [self] {
            if (self) self->listOptions();
        },
        std::nullopt, QStringLiteral("list-options-servers")));

    // The trailing control: "New server", or "Done" in selection mode.
    if (_groupId) {
        _addButton = new RoundButton(
            kit::QvGlyph::add, _texts.t("newServer"),
            [self] {
                if (self) self->add();
            },
            QStringLiteral("servers-add"));
    } else {
        _addButton = new BarButton(
            kit::QvGlyph::add, _texts.t("newServer"),
            [self] {
                if (self) self->add();
            },
            std::nullopt, QStringLiteral("servers-add"));
    }
    _doneButton = new BarText(
        _texts.t("done"),
        [self] {
            if (!self) return;
            self->_selecting = false;
            self->_selected.clear();
            self->scheduleRebuild();
        },
        true, QStringLiteral("selection-done"));
    auto *trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->addWidget(_addButton);
    trailingRow->addWidget(_doneButton);
    _doneButton->hide();

    _body = new QWidget;
    _bodyRows = new QVBoxLayout(_body);
    _bodyRows->setContentsMargins(0, 0, 0, 0);
    _bodyRows->setSpacing(0);
    _cards = new CardSections([this](const kit::RowsModel &cards, int row) {
        const Card card = cards.value<Card>(row);
        return card.host ? server(card) : groupItem(card);
    });
    _bodyRows->addWidget(_cards);
    _selectionSpace = new QWidget;
    _selectionSpace->setFixedHeight(90);
    _selectionSpace->hide();
    _bodyRows->addWidget(_selectionSpace);
    _bodyRows->addStretch(1);

    LargePage::Options options;
    options.trailing = trailing;
    options.search = _searchRow;
    _page = new LargePage(_texts.t("servers"), {_body}, options);
    if (_groupId) {
        auto *pageFrame = new LargePageFrame([self, trailing](QWidget *, QWidget *search) -> QWidget * {
            if (!self) return nullptr;
            auto *head = new QWidget;
            auto *column = new QVBoxLayout(head);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(self->groupBar());
            auto *strip = new QWidget;
            auto *stripRow = new QHBoxLayout(strip);
            stripRow->setContentsMargins(16, 4, 16, 8);
            stripRow->addWidget(search);
            search->show();
            column->addWidget(strip);
            trailing->setParent(nullptr);
            return head;
        });
        pageFrame->layout()->addWidget(_page);
        outer->addWidget(pageFrame);
    } else {
        outer->addWidget(_page);
    }

    // The cards follow the vault one by one, so a card swiped open or held stays under the finger.
    connect(&_vault.data(), &vault::AppData::updated, this, [this] { scheduleRebuild(); });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, [this] { scheduleRebuild(); });
    // The cards show which hosts have a connected or reconnecting pane.
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, [this] { scheduleRebuild(); });
    if (auto *team = app::findVaultPart<teams::TeamService>(_vault))
        connect(team, &teams::TeamService::changed, this, [this] { scheduleRebuild(); });
    if (!_groupId && _menu) {
        _menu->action = [self] {
            if (self) self->startSelecting();
        };
        _menu->owner = this;
    }
    if (auto *cloud = cloudAccounts().get()) cloud->refreshStale(_services);
    refresh();
}

ServersPage::~ServersPage()
{
    *_life = false;
    _alive = false;
    if (_menu && _menu->owner == this) {
        _menu->action = nullptr;
        _menu->owner = nullptr;
    }
    if (_flashTimer) Timers::current().cancel(_flashTimer);
    if (_lifted) delete _lifted.data();
}

QScrollArea *ServersPage::scrollArea() const { return _page->scrollArea(); }

QWidget *ServersPage::groupBar()
{
    const auto group = _vault.data().group(_groupId);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("group-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    QPointer<ServersPage> self(this);
    row->addWidget(new RoundButton(
        phoneicon::chevronLeft, _texts.t("back"),
        [self] {
            if (!self) return;
            if (PhoneNavigator *navigator = PhoneNavigator::of(self)) navigator->pop();
        },
        QStringLiteral("group-up")));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new TextBlock(group ? ServersLayout::groupName(*group, _texts) : QString(), Ws::title.sized(20),
                                Ws::label, 1, 700);
    title->setObjectName(QStringLiteral("group-title"));
    _groupTitle = title;
    texts->addWidget(title);
    texts->addWidget(new TextBlock(::vaults::scopeLabel(_vault.data(), ::vaults::VaultViewTexts(_vault.language())),
                                   Ws::footnote, Ws::secondary, 1));
    row->addLayout(texts, 1);
    row->addWidget(_addButton);
    row->addWidget(_doneButton);
    row->addWidget(new RoundButton(
        phoneicon::menu, _texts.t("more"),
        [self, group] {
            if (self && group) self->groupPageMenu(group);
        },
        QStringLiteral("group-more")));
    return bar;
}

bool ServersPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _search && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        scheduleRebuild();
    return QWidget::eventFilter(watched, event);
}

void ServersPage::startSelecting()
{
    if (!_alive) return;
    _selecting = true;
    scheduleRebuild();
}

ServersFilter ServersPage::filter() const
{
    return ServersFilter{_query, _tagFilter, _groupId, appdata::DevicePrefs::shared().serversInGroups};
}

bool ServersPage::stillShown() const { return _alive && !_closing; }

void ServersPage::scheduleRebuild()
{
    if (_rebuildScheduled) return;
    _rebuildScheduled = true;
    QPointer<ServersPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->refresh();
    });
}

void ServersPage::rebuildNow() { refresh(); }

int ServersPage::columns() const { return tileColumns(_page && _page->width() > 0 ? _page->width() : 390); }

void ServersPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (columns() != _columns) scheduleRebuild();
}

vault::Environment ServersPage::pageEnvironment() const
{
    if (!_groupId) return vault::Environment::none;
    return ServersLayout::groupEnvironment(_vault.data(), _groupId);
}

void ServersPage::refresh()
{
    _rebuildScheduled = false;
    if (!_alive) return;
    // The lifted card stays until it is dropped; the end of the drag refreshes.
    if (_dragged) return;
    vault::AppData &data = _vault.data();
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::servers());
    // A group page goes when its group does, leaves the scope, or grouping stops being by group.
    if (_groupId) {
        const auto group = data.group(_groupId);
        if (!group || !data.inScope(group->vaultId) || choice.groupBy != ItemGroupBy::group) close();
        if (auto *title = qobject_cast<TextBlock *>(_groupTitle.data()); title && group)
            title->setText(ServersLayout::groupName(*group, _texts));
    }
    const bool emptyVault = data.shownHosts().empty() && data.shownGroups().empty();
    const QStringList tags = vault::Tags::allTags(data);
    for (auto it = _tagFilter.begin(); it != _tagFilter.end();) {
        const bool known = std::any_of(tags.begin(), tags.end(),
                                       [&](const QString &t) { return t.compare(*it, Qt::CaseInsensitive) == 0; });
        it = known ? std::next(it) : _tagFilter.erase(it);
    }
    for (auto it = _selected.begin(); it != _selected.end();) it = data.host(*it) ? std::next(it) : _selected.erase(it);
    const ServersFilter f = filter();
    const int elsewhere = ServersLayout::elsewhere(data, f);
    const ServersParts parts = emptyVault ? ServersParts{} : ServersLayout::parts(data, choice, f, _texts);
    const bool tiles = choice.tiles();
    _columns = columns();
    const auto quick = ServersLayout::quickCandidate(_query, parts.empty());

    _addButton->setVisible(!_selecting);
    _doneButton->setVisible(_selecting);
    _searchRow->setVisible(!emptyVault);

    // Replace the rows above the cards: the old ones go after this turn, since one of them may be
    // running now.
    QScrollArea *scroll = _page->scrollArea();
    const int offset = scroll->verticalScrollBar()->value();
    if (_head) {
        _head->hide();
        _head->setObjectName(QString());
        _head->deleteLater();
    }
    // The group cards are the drop targets; those made again left null entries.
    std::erase_if(_targets, [](const auto &target) { return !target.first; });
    auto *content = new QWidget(_body);
    content->setObjectName(QStringLiteral("servers-rows"));
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QPointer<ServersPage> self(this);

    // What others sent and the team's waiting people come first, also over an empty vault.
    if (auto *copies = copiesToPeople().get())
        if (QWidget *row = copies->waitingRow(this, _services)) rows->addWidget(row);
    if (QWidget *banner = teamBanner(this, _vault, _texts)) rows->addWidget(banner);
    if (emptyVault) {
        addEmpty(rows, 0);
    } else {
        if (!tags.isEmpty() && (_search->hasFocus() || f.filtering())) rows->addWidget(tagRow(tags));
        if (_selecting) {
            QSet<QString> shownIds;
            for (const auto &section : parts.sections)
                for (const auto &h : section.hosts) shownIds.insert(h->id);
            const bool all = !shownIds.isEmpty() && _selected.contains(shownIds);
            auto *line = new QWidget;
            auto *lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(20, 4, 16, 4);
            auto *count = new TextBlock(
                _texts.t("selected", {{QStringLiteral("n"), QString::number(_selected.size())}}), Ws::subhead,
                Ws::secondary, 1);
            count->setObjectName(QStringLiteral("selection-count"));
            lineRow->addWidget(count, 1);
            const QString label = _selected.isEmpty() ? _texts.t("selectAll")
                : all                                 ? _texts.t("selectNone")
                                                      : _texts.t("selectAll");
            lineRow->addWidget(new BarText(
                label,
                [self, shownIds, all] {
                    if (!self) return;
                    if (all) self->_selected.clear();
                    else self->_selected.unite(shownIds);
                    self->scheduleRebuild();
                },
                false, QStringLiteral("selection-all")));
            rows->addWidget(line);
        }
        if (quick)
            rows->addWidget(pageRow(QStringLiteral("quick-connect"), kit::QvGlyph::quickconnect,
                                    _texts.t("connectTo", {{QStringLiteral("host"), *quick}}), {}, [self] {
                                        if (self) self->quickConnect();
                                    }));
        if (elsewhere > 0)
            rows->addWidget(pageRow(QStringLiteral("search-all-vaults"), kit::QvGlyph::vault,
                                    _texts.t("searchAllVaults"), QString::number(elsewhere), [self] {
                                        if (self) self->_vault.data().chooseScope(std::nullopt);
                                    }));
        if (parts.empty() && !quick && elsewhere == 0) addEmpty(rows, f.filtering() ? 1 : 2);
    }
    _bodyRows->insertWidget(0, content);
    content->show();
    _head = content;
    showCards(parts, tiles);
    _selectionSpace->setVisible(_selecting);
    QTimer::singleShot(0, scroll, [scroll, offset] { scroll->verticalScrollBar()->setValue(offset); });

    if (_bar) {
        _bar->deleteLater();
        _bar = nullptr;
    }
    if (_selecting) {
        _bar = selectionBar();
        _bar->setParent(this);
        const int h = _bar->sizeHint().height();
        _bar->setGeometry(0, height() - h, width(), h);
        _bar->show();
        _bar->raise();
    }
}

void ServersPage::addEmpty(QVBoxLayout *rows, int which)
{
    QPointer<ServersPage> self(this);
    EmptyView *view = nullptr;
    if (which == 0) {
        // The button opens the server form; with no forms there is none.
        view = new EmptyView(
            kit::QvGlyph::server, _texts.t("emptyVaultTitle"), _texts.t("emptyVaultText"),
            hostForms().filled() ? _texts.t("newServer") : QString(),
            [self] {
                if (!self) return;
                if (auto *forms = hostForms().get()) forms->showServer(self, self->_services, nullptr, std::nullopt);
            },
            QStringLiteral("servers-empty-add"));
    } else if (which == 1) {
        view = new EmptyView(kit::QvGlyph::search, _texts.t("noMatchTitle"), _texts.t("noMatchText"));
    } else {
        const auto group = _vault.data().group(_groupId);
        const bool writable = group && _vault.data().canWriteIn(group->vaultId);
        const std::optional<QString> groupId = _groupId;
        view = new EmptyView(
            kit::QvGlyph::group, _texts.t("groupEmptyTitle"), _texts.t("groupEmptyText"),
            writable && hostForms().filled() ? _texts.t("addServer") : QString(),
            [self, groupId] {
                if (!self) return;
                if (auto *forms = hostForms().get()) forms->showServer(self, self->_services, nullptr, groupId);
            },
            QStringLiteral("group-empty-add"));
        view->setObjectName(QStringLiteral("group-empty"));
    }
    view->setMinimumHeight(360);
    rows->addWidget(view);
}

void ServersPage::showCards(const ServersParts &parts, bool tiles)
{
    std::vector<CardSections::Part> sections;
    if (!parts.groups.empty()) {
        CardSections::Part part{QStringLiteral("groups"),
                                _texts.t("groups"),
                                QStringLiteral("section-groups"),
                                QStringLiteral("groups-grid"),
                                {}};
        for (const auto &g : parts.groups) part.cards.push_back({g->id, QVariant::fromValue(groupShown(g, tiles))});
        sections.push_back(std::move(part));
    }
    for (const auto &section : parts.sections) {
        CardSections::Part part{QStringLiteral("servers-") + section.key,
                                section.title,
                                QStringLiteral("section-servers-") + section.key,
                                QStringLiteral("servers-grid-") + section.key,
                                {}};
        for (const auto &h : section.hosts) part.cards.push_back({h->id, QVariant::fromValue(hostShown(h, tiles))});
        sections.push_back(std::move(part));
    }
    _cards->setSections(std::move(sections), tiles, _columns);
}

void ServersPage::enter(const QString &groupId)
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    auto *page = new ServersPage(_services, nullptr, groupId);
    navigator->push(page);
}

void ServersPage::close()
{
    if (_closing) return;
    _closing = true;
    QPointer<ServersPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (PhoneNavigator *navigator = PhoneNavigator::of(self); navigator && navigator->top() == self)
            navigator->pop();
    });
}

void ServersPage::connectHost(std::shared_ptr<vault::Host> host)
{
    if (ServersLayout::connectable(*host)) {
        app::TerminalTab *tab = _openers.openServer(host);
        if (!tab) return;
        if (auto *terminal = terminalOpening().get()) terminal->open(this, _tabs, tab);
        return;
    }
    // A server that cannot connect yet opens its form, to be completed there.
    if (auto *forms = hostForms().get()) forms->showServer(this, _services, host, std::nullopt);
}

double ServersPage::scrollSpeed(double y, double top, double bottomEdge)
{
    const double zoneStart = bottomEdge - 70;
    double speed = y < top ? -(top - y) / 60 : 0;
    if (zoneStart < y && y < bottomEdge) speed = (y - zoneStart) / 60;
    return std::clamp(speed, -1.0, 1.0);
}

} // namespace mobile::hosts
