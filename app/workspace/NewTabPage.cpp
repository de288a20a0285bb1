#include "app/workspace/NewTabPage.h"

#include "app/kit/Field.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/Rows.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/workspace/views/PanelTexts.h"
#include "app/workspace/views/PanelViews.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Tags.h"
#include "data/vault/Workgroup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace workspace {

using kit::T;

namespace {

constexpr int columnWidth = 720;
constexpr int actionWidth = 214;
constexpr int joinWidth = 290;
constexpr int actionGap = 10;

QString withoutSsh(const QString &text)
{
    static const QRegularExpression ssh(QStringLiteral("^ssh\\s+"));
    return QString(text).remove(ssh);
}

QWidget *faintLine(const QString &text, const QString &key = {})
{
    auto *line = panelText(text, 13, 400, [] { return T::textFaint(); });
    line->setObjectName(key);
    line->setContentsMargins(2, 4, 2, 4);
    return line;
}

QWidget *sectionHeading(const QString &text)
{
    auto *heading = panelText(text, 12, 600, [] { return T::textMuted(); });
    heading->setContentsMargins(2, 14, 2, 4);
    return heading;
}

} // namespace

namespace {
kit::ExtensionPoint<NewTabJoin> newTabJoinPoint("workspace::newTabJoin");
kit::ExtensionPoint<NewTabWorkgroups> newTabWorkgroupsPoint("workspace::newTabWorkgroups");
} // namespace

kit::ExtensionPoint<NewTabJoin> &newTabJoin() { return newTabJoinPoint; }
kit::ExtensionPoint<NewTabWorkgroups> &newTabWorkgroups() { return newTabWorkgroupsPoint; }

bool looksLikeShareEntry(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.contains(QStringLiteral("/join/#v")) || trimmed.startsWith(QStringLiteral("quorvane://join")))
        return true;
    static const QRegularExpression stripped(QStringLiteral("[\\s\\-_.\u2013\u2014]"));
    static const QRegularExpression code(QStringLiteral("^[ABCDEFGHJKMNPQRSTVWXYZ2-9]{8}$"));
    return code.match(trimmed.toUpper().remove(stripped)).hasMatch();
}

bool looksLikeQuickTarget(const QString &text)
{
    // The shape of a target, ports unchecked: one that reads as a target but does not connect
    // (a port out of range) is said on the page rather than searched for. A bare word is a search.
    static const QRegularExpression target(QStringLiteral(
        "^(?:ssh\\s+)?(?:-p\\s*\\d+\\s+)?(?:[^@\\s]+@)?(?:\\[[0-9A-Fa-f:.]+(?:%[\\w.-]+)?\\]|[^\\s:@]+)(?::\\d+)?"
        "(?:\\s+-p\\s*\\d+)?$"));
    return target.match(text).hasMatch() &&
        (text.contains(QLatin1Char('@')) || text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(':')) ||
         text.startsWith(QStringLiteral("ssh ")));
}

QString agoText(const PanelTexts &texts, const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time) return texts.t(QStringLiteral("never"));
    const qint64 seconds = std::max<qint64>(0, time->secsTo(now));
    if (seconds < 60) return texts.t(QStringLiteral("justNow"));
    if (seconds < 3600)
        return texts.t(QStringLiteral("minAgo"), {{QStringLiteral("n"), QString::number(seconds / 60)}});
    if (seconds >= 86400)
        return texts.t(QStringLiteral("dAgo"), {{QStringLiteral("n"), QString::number(seconds / 86400)}});
    return texts.t(QStringLiteral("hAgo"), {{QStringLiteral("n"), QString::number(seconds / 3600)}});
}

NewTabPage::NewTabPage(NewTabServices services, QWidget *parent)
    : QWidget(parent), _services(services), _vault(services), _tabs(services), _openers(services),
      _lastRequests(_tabs.newTabRequests())
{
    setObjectName(QStringLiteral("new-tab-page"));
    setAutoFillBackground(false);
    const PanelTexts texts(_vault.language());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new kit::SectionBar(texts.t(QStringLiteral("newTab")), {}));

    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 20, 24, 24);
    _column = new QWidget;
    _column->setMaximumWidth(columnWidth);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    kit::Field::Options options;
    options.hint = texts.t(QStringLiteral("newTabHint"));
    options.prefixIcon = kit::AnyIcon::Source(icon::search);
    _search = new kit::Field(options);
    _search->setObjectName(QStringLiteral("new-tab-search"));
    _search->editor()->setObjectName(QStringLiteral("new-tab-search-edit"));
    _search->editor()->installEventFilter(this);
    connect(_search, &kit::Field::changed, this, &NewTabPage::textChanged);
    connect(_search, &kit::Field::submitted, this, &NewTabPage::submit);
    column->addWidget(_search);
    _blocksModel = new kit::RowsModel(this);
    _blocks = new kit::ModelColumn(*_blocksModel, [this](const kit::RowsModel &rows, int at) -> QWidget * {
        const auto make = _makers.value(rows.at(at).id);
        return make ? make() : new QWidget;
    });
    static_cast<QVBoxLayout *>(_blocks->layout())->setSpacing(4);
    column->addWidget(_blocks);
    column->addStretch(1);
    centre->addStretch(1);
    centre->addWidget(_column, 100);
    centre->addStretch(1);
    _scroll->setWidget(holder);
    holder->setAutoFillBackground(false);
    outer->addWidget(_scroll, 1);

    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, &NewTabPage::controllerChanged);
    connect(&_vault.data(), &vault::AppData::updated, this, &NewTabPage::rebuild);
    rebuild();
    QTimer::singleShot(0, this, &NewTabPage::asked);
}

NewTabPage::~NewTabPage() = default;

QString NewTabPage::text() const { return _search->text().trimmed(); }

void NewTabPage::asked()
{
    _search->setError(QString());
    if (!_search->text().isEmpty()) _search->setText(QString());
    _group.reset();
    _selected = 0;
    rebuild();
    QPointer<NewTabPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_tabs.active() == app::pageNewTab) self->_search->editor()->setFocus();
    });
}

void NewTabPage::controllerChanged()
{
    // Every request for the page starts it afresh, also one made while it is in front.
    const int requests = _tabs.newTabRequests();
    const bool requested = requests != _lastRequests;
    _lastRequests = requests;
    if (requested) asked();
    else rebuild();
}

void NewTabPage::textChanged()
{
    _selected = 0;
    _search->setError(QString());
    rebuild();
}

vault::ItemList<vault::Host> NewTabPage::computeMatches() const
{
    const vault::AppData &data = _vault.data();
    vault::ItemList<vault::Host> listed;
    for (const auto &host : data.hosts)
        if (!host->address.isEmpty() || host->protocol == vault::HostProtocol::serial) listed.push_back(host);
    const QString typed = text();
    vault::ItemList<vault::Host> out;
    if (!typed.isEmpty()) {
        for (const auto &host : listed)
            if (vault::Tags::hostMatchesText(*host, typed)) out.push_back(host);
        static const QDateTime never(QDate(2000, 1, 1), QTime(0, 0));
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
            return a->lastConnected.value_or(never) > b->lastConnected.value_or(never);
        });
    } else {
        for (const auto &host : listed)
            if (host->groupId == _group) out.push_back(host);
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
            return a->title().compare(b->title(), Qt::CaseInsensitive) < 0;
        });
    }
    return out;
}

QWidget *NewTabPage::hostRow(const HostLine &host)
{
    // A kept row opens the host as the vault holds it when clicked.
    QPointer<NewTabPage> self(this);
    auto *row = new TintBox({[self, id = host.id] {
                                 if (!self) return;
                                 for (const auto &each : self->_vault.data().hosts)
                                     if (each->id == id) return self->open(each);
                             },
                             {},
                             {},
                             false},
                            8);
    row->setObjectName(QStringLiteral("new-tab-host-") + host.id);
    row->setSelectedFill([] { return T::amberWash(); });
    row->setSelected(host.selected);
    row->setFixedHeight(38);
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(10, 0, 10, 0);
    line->setSpacing(10);
    const vault::Environment environment = host.environment;
    line->addWidget(new kit::AnyIcon(kit::QvGlyph::server, 16, [environment] {
        return kit::widgets::environmentColour(environment).value_or(T::textMuted());
    }));
    auto *title = panelText(host.title, 13, host.selected ? 600 : 500, [] { return T::text(); });
    title->setObjectName(QStringLiteral("title"));
    line->addWidget(title, 0);
    if (!host.tags.isEmpty()) line->addWidget(panelText(host.tags, 12, 400, [] { return T::textFaint(); }));
    line->addStretch(1);
    auto *sub = panelText(
        host.subtitle, 12, 400, [] { return T::textMuted(); }, host.addressLine);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(sub, 0);
    if (host.selected) line->addWidget(new kit::AnyIcon(icon::returnKey, 16, &T::amber));
    row->setContent(content);
    return row;
}

QWidget *NewTabPage::actionsRow(const PanelTexts &texts, bool searching, bool share, bool quick)
{
    struct Card {
        QString key;
        kit::AnyIcon::Source icon;
        int width;
        QString title, subtitle;
        std::function<void()> tap;
        bool emphasised;
    };
    QPointer<NewTabPage> self(this);
    std::vector<Card> cards;
    cards.push_back({QStringLiteral("new-tab-local"), icon::terminal, actionWidth, texts.t(QStringLiteral("newLocal")),
                     texts.t(QStringLiteral("thisMac")),
                     [self] {
                         if (self) self->_openers.openLocal();
                     },
                     false});
    if (!searching || share)
        cards.push_back({QStringLiteral("new-tab-join-shared"), kit::QvGlyph::share, joinWidth,
                         texts.t(QStringLiteral("joinShared")), share ? text() : texts.t(QStringLiteral("pasteLink")),
                         [self] {
                             if (self) self->join();
                         },
                         share});
    if (quick && !share)
        cards.push_back({QStringLiteral("new-tab-quick-connect"), icon::bolt, actionWidth,
                         texts.t(QStringLiteral("connectTo"), {{QStringLiteral("target"), withoutSsh(text())}}),
                         texts.t(QStringLiteral("notSaved")),
                         [self] {
                             if (self) self->connectTyped();
                         },
                         true});
    if (!searching) {
        const auto &groups = _vault.data().workgroups;
        for (size_t i = 0; i < std::min<size_t>(3, groups.size()); ++i) {
            const QString id = groups[i]->id;
            cards.push_back({QStringLiteral("new-tab-workgroup-") + id, icon::dashboard, actionWidth, groups[i]->label,
                             texts.t(QStringLiteral("workgroups")),
                             [self, id] {
                                 if (self) self->openWorkgroup(id);
                             },
                             false});
        }
    }
    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 6);
    rows->setSpacing(actionGap);
    const int room = std::max(actionWidth, _actionsWidth > 0 ? _actionsWidth : columnWidth);
    QHBoxLayout *row = nullptr;
    int used = 0;
    for (const Card &card : cards) {
        if (!row || used + actionGap + card.width > room) {
            if (row) row->addStretch(1);
            row = new QHBoxLayout;
            row->setSpacing(actionGap);
            rows->addLayout(row);
            used = -actionGap;
        }
        used += actionGap + card.width;
        auto *tile = new TintBox({card.tap, {}, {}, true}, 10);
        tile->setObjectName(card.key);
        tile->setFixedSize(card.width, 58);
        tile->setSelected(card.emphasised);
        tile->setSelectedFill([] { return T::amberWash(); });
        const bool emphasised = card.emphasised;
        tile->setBorder(
            [emphasised]() -> std::optional<QColor> { return emphasised ? T::amberTintEdge() : T::line(); });
        auto *content = new QWidget;
        auto *line = new QHBoxLayout(content);
        line->setContentsMargins(12, 0, 12, 0);
        line->setSpacing(10);
        line->addWidget(new kit::AnyIcon(card.icon, 20, emphasised ? &T::amber : &T::textMuted));
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        auto *title = panelText(card.title, 13, 700, [] { return T::text(); });
        title->setObjectName(QStringLiteral("title"));
        auto *subtitle = panelText(card.subtitle, 12, 400, [] { return T::textMuted(); });
        subtitle->setObjectName(QStringLiteral("subtitle"));
        words->addStretch(1);
        words->addWidget(title);
        words->addWidget(subtitle);
        words->addStretch(1);
        line->addLayout(words, 1);
        tile->setContent(content);
        row->addWidget(tile);
    }
    if (row) row->addStretch(1);
    return box;
}

void NewTabPage::rebuild()
{
    // A hidden page (another tab in front) catches up when it shows again.
    if (!isVisible() && _blocks->count() > 0) {
        _stale = true;
        return;
    }
    _stale = false;
    const PanelTexts texts(_vault.language());
    const vault::AppData &data = _vault.data();
    const QString typed = text();
    const bool searching = !typed.isEmpty();
    _matches = computeMatches();
    const bool share = searching && looksLikeShareEntry(typed);
    const bool quick = searching && _matches.empty() && looksLikeQuickTarget(typed);

    // Each block is listed with what it shows; one whose showing is unchanged keeps its widget.
    std::vector<kit::RowsModel::Row> rows;
    _makers.clear();
    const auto block = [&](const QString &id, const QStringList &shows, std::function<QWidget *()> make) {
        rows.push_back({id, QVariant::fromValue(shows)});
        _makers.insert(id, std::move(make));
    };
    const auto heading = [&](const QString &id, const QString &title) {
        block(id, {title}, [title] { return sectionHeading(title); });
    };
    const auto faint = [&](const QString &id, const QString &line, const QString &key = {}) {
        block(id, {line, key}, [line, key] { return faintLine(line, key); });
    };
    const auto host = [&](const QString &place, const std::shared_ptr<vault::Host> &each, const QString &subtitle,
                          bool addressLine, bool selected) {
        QStringList tags;
        for (int i = 0; i < std::min<qsizetype>(3, each->tags.size()); ++i) tags << QLatin1Char('#') + each->tags[i];
        const HostLine line{each->id,
                            each->title(),
                            tags.join(QLatin1Char(' ')),
                            subtitle,
                            addressLine,
                            selected,
                            kit::widgets::environmentOf(data, each.get())};
        block(place + each->id,
              {line.id, line.title, line.tags, line.subtitle, QString::number(int(line.addressLine)),
               QString::number(int(line.selected)), QString::number(int(line.environment))},
              [this, line] { return hostRow(line); });
    };

    QStringList actionsShown{texts.t(QStringLiteral("newLocal")),
                             QString::number(int(searching)),
                             QString::number(int(share)),
                             QString::number(int(quick)),
                             typed,
                             QString::number(_actionsWidth)};
    if (!searching)
        for (size_t i = 0; i < std::min<size_t>(3, data.workgroups.size()); ++i)
            actionsShown << data.workgroups[i]->id << data.workgroups[i]->label;
    block(QStringLiteral("actions"), actionsShown, [this, searching, share, quick] {
        return actionsRow(PanelTexts(_vault.language()), searching, share, quick);
    });

    if (searching) {
        heading(QStringLiteral("heading-results"), texts.t(QStringLiteral("results")));
        if (_matches.empty() && !quick)
            faint(QStringLiteral("no-results"), texts.t(QStringLiteral("noResults")),
                  QStringLiteral("new-tab-no-results"));
        const int selected = _matches.empty() ? -1 : std::clamp(_selected, 0, int(_matches.size()) - 1);
        for (int i = 0; i < int(_matches.size()); ++i)
            host(QStringLiteral("result-"), _matches[size_t(i)], _matches[size_t(i)]->address, true, i == selected);
        _blocksModel->setRows(std::move(rows));
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (!_group) {
        heading(QStringLiteral("heading-recent"), texts.t(QStringLiteral("recent")));
        vault::ItemList<vault::Host> recent;
        for (const auto &each : data.hosts)
            if (each->lastConnected) recent.push_back(each);
        std::stable_sort(recent.begin(), recent.end(),
                         [](const auto &a, const auto &b) { return *a->lastConnected > *b->lastConnected; });
        if (recent.empty()) faint(QStringLiteral("no-recent"), texts.t(QStringLiteral("noRecent")));
        for (size_t i = 0; i < std::min<size_t>(6, recent.size()); ++i)
            host(QStringLiteral("recent-"), recent[i], agoText(texts, recent[i]->lastConnected, now), false, false);
    }
    vault::ItemList<vault::HostGroup> here;
    for (const auto &group : data.groups)
        if (group->parentId == _group) here.push_back(group);
    if (!here.empty() || _group) {
        std::shared_ptr<vault::HostGroup> open;
        for (const auto &group : data.groups)
            if (_group && group->id == *_group) open = group;
        std::shared_ptr<vault::HostGroup> parent;
        if (open && open->parentId)
            for (const auto &group : data.groups)
                if (group->id == *open->parentId) parent = group;
        const QString title = _group ? (open ? open->label : QString()) : texts.t(QStringLiteral("groups"));
        const bool inGroup = _group.has_value();
        const QString backLabel = parent ? parent->label : texts.t(QStringLiteral("allServers"));
        const std::optional<QString> up = open ? open->parentId : std::nullopt;
        block(QStringLiteral("groups-heading"),
              {title, QString::number(int(inGroup)), backLabel, up.value_or(QString()), QString::number(int(bool(up)))},
              [this, title, inGroup, backLabel, up] { return groupsHeading(title, inGroup, backLabel, up); });
        std::vector<GroupChip> chips;
        QStringList chipsShown{QString::number(_actionsWidth)};
        for (const auto &group : here) {
            int count = 0;
            for (const auto &each : data.hosts)
                if (each->groupId == group->id) ++count;
            chips.push_back({group->id, group->label, count});
            chipsShown << group->id << group->label << QString::number(count);
        }
        block(QStringLiteral("groups"), chipsShown, [this, chips] { return groupChips(chips); });
    }
    if (_group) {
        if (_matches.empty()) faint(QStringLiteral("empty-group"), texts.t(QStringLiteral("emptyGroup")));
        for (const auto &each : _matches) host(QStringLiteral("host-"), each, each->address, true, false);
    } else if (!_matches.empty()) {
        heading(QStringLiteral("heading-servers"), texts.t(QStringLiteral("servers")));
        for (const auto &each : _matches) host(QStringLiteral("host-"), each, each->address, true, false);
    }
    _blocksModel->setRows(std::move(rows));
}

QWidget *NewTabPage::groupsHeading(const QString &title, bool inGroup, const QString &backLabel,
                                   const std::optional<QString> &up)
{
    auto *heading = new QWidget;
    auto *line = new QHBoxLayout(heading);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(sectionHeading(title), 1);
    if (inGroup) {
        QPointer<NewTabPage> self(this);
        auto *back = new TintBox({[self, up] {
                                      if (!self) return;
                                      self->_group = up;
                                      self->_selected = 0;
                                      self->rebuild();
                                  },
                                  {},
                                  {},
                                  true},
                                 6);
        back->setObjectName(QStringLiteral("new-tab-group-back"));
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        row->addWidget(new kit::AnyIcon(icon::arrowBack, 14, &T::textMuted));
        auto *label = panelText(backLabel, 12, 500, [] { return T::textMuted(); });
        label->setObjectName(QStringLiteral("title"));
        row->addWidget(label);
        back->setContent(content);
        line->addWidget(back, 0, Qt::AlignBottom);
    }
    return heading;
}

QWidget *NewTabPage::groupChips(const std::vector<GroupChip> &groups)
{
    auto *chips = new QWidget;
    auto *chipRows = new QVBoxLayout(chips);
    chipRows->setContentsMargins(0, 0, 0, 0);
    chipRows->setSpacing(8);
    QHBoxLayout *chipRow = nullptr;
    int used = 0;
    const int room = _actionsWidth > 0 ? _actionsWidth : columnWidth;
    for (const GroupChip &group : groups) {
        QPointer<NewTabPage> self(this);
        const QString id = group.id;
        auto *chip = new TintBox({[self, id] {
                                      if (!self) return;
                                      self->_group = id;
                                      self->_selected = 0;
                                      self->rebuild();
                                  },
                                  {},
                                  {},
                                  true},
                                 8);
        chip->setObjectName(QStringLiteral("new-tab-group-") + id);
        chip->setBorder([]() -> std::optional<QColor> { return T::line(); });
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        row->addWidget(new kit::AnyIcon(icon::folder, 16, &T::textMuted));
        auto *name = panelText(group.label, 13, 500, [] { return T::text(); });
        name->setObjectName(QStringLiteral("title"));
        row->addWidget(name);
        auto *number = panelText(QString::number(group.count), 12, 400, [] { return T::textMuted(); });
        number->setObjectName(QStringLiteral("count"));
        row->addWidget(number);
        chip->setContent(content);
        const int width = chip->sizeHint().width();
        if (!chipRow || used + 8 + width > room) {
            if (chipRow) chipRow->addStretch(1);
            chipRow = new QHBoxLayout;
            chipRow->setSpacing(8);
            chipRows->addLayout(chipRow);
            used = -8;
        }
        used += 8 + width;
        chipRow->addWidget(chip);
    }
    if (chipRow) chipRow->addStretch(1);
    return chips;
}

void NewTabPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_stale) rebuild();
}

void NewTabPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int room = std::min(columnWidth, width() - 48);
    if (room != _actionsWidth) {
        _actionsWidth = room;
        rebuild();
    }
}

bool NewTabPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _search->editor() || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const int count = text().isEmpty() ? 0 : int(_matches.size());
    switch (key->key()) {
    case Qt::Key_Down:
        if (count == 0) return false;
        _selected = (_selected + 1) % count;
        rebuild();
        return true;
    case Qt::Key_Up:
        if (count == 0) return false;
        _selected = (_selected + count - 1) % count;
        rebuild();
        return true;
    case Qt::Key_Escape:
        if (key->isAutoRepeat()) return true;
        if (!text().isEmpty() || _group) asked();
        else leave();
        return true;
    default:
        return false;
    }
}

void NewTabPage::leave()
{
    if (!_tabs.tabs().empty()) _tabs.showTab(int(_tabs.tabs().size()) - 1);
    else _tabs.showVault();
}

void NewTabPage::submit()
{
    const QString typed = text();
    if (typed.isEmpty()) return;
    const vault::ItemList<vault::Host> matches = computeMatches();
    if (!matches.empty()) {
        open(matches[size_t(std::clamp(_selected, 0, int(matches.size()) - 1))]);
        return;
    }
    if (looksLikeShareEntry(typed)) join();
    else if (looksLikeQuickTarget(typed)) connectTyped();
}

void NewTabPage::open(const std::shared_ptr<vault::Host> &host) { _openers.openServer(host); }

void NewTabPage::connectTyped()
{
    const std::shared_ptr<vault::Host> host = _openers.quickConnectHost(text());
    if (!host) {
        // A target that reads well but names no valid host, user or port is said, not dropped.
        _search->setError(PanelTexts(_vault.language()).t(QStringLiteral("badTarget")));
        return;
    }
    _openers.connect(host);
}

void NewTabPage::join()
{
    const std::optional<QString> link = looksLikeShareEntry(text()) ? std::optional(text()) : std::nullopt;
    if (auto *joining = newTabJoin().get()) joining->join(this, _services, link);
}

void NewTabPage::openWorkgroup(const QString &id)
{
    if (auto *workgroups = newTabWorkgroups().get()) workgroups->open(this, _services, id);
}

} // namespace workspace
