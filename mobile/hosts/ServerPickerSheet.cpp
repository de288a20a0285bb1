#include "mobile/hosts/ServerPickerSheet.h"

#include "app/kit/Rows.h"
#include "app/sessions/OpenVault.h"
#include "data/DevicePrefs.h"
#include "data/vault/Tags.h"
#include "data/vault/VaultView.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/hosts/ServersLayout.h"
#include "mobile/hosts/ServersTexts.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace mobile::hosts {

using vault::ItemGroupBy;

namespace {

QStringList words(const QString &query) { return query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts); }

bool pickable(const vault::Host &host)
{
    return !host.address.isEmpty() && host.protocol != vault::HostProtocol::telnet;
}

bool matchesWords(const vault::AppData &data, const vault::Host &host, const QStringList &all)
{
    QStringList fields{host.title().toLower(), host.address.toLower()};
    if (const auto login = data.effectiveIdentity(host)) fields << login->username.toLower();
    for (const QString &tag : host.tags) fields << tag.toLower();
    return std::all_of(all.begin(), all.end(), [&](const QString &word) {
        return std::any_of(fields.begin(), fields.end(), [&](const QString &f) { return f.contains(word); });
    });
}

// The square button of the sort sheet: the sort glyph on the fill colour.
class SortButton final : public PhonePress {
public:
    SortButton(const QString &label, std::function<void()> action) : PhonePress(QStringLiteral("picker-sort"))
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
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        kit::AnyIcon::paint(p, kit::QvGlyph::sort, QRectF(8.5, 8.5, 19, 19), Ws::accent.resolve(this));
    }
};

constexpr std::pair<vault::ItemSort, const char *> kSorts[] = {
    {vault::ItemSort::nameAsc, "sortNameAsc"},         {vault::ItemSort::nameDesc, "sortNameDesc"},
    {vault::ItemSort::lastConnected, "sortLast"},      {vault::ItemSort::dateAdded, "sortAdded"},
    {vault::ItemSort::environment, "sortEnvironment"}, {vault::ItemSort::address, "sortAddress"}};

// What a tile of the sheet shows.
struct SheetLine {
    QString key;
    QString hostId;
    QString title;
    QString subtitle;
    bool tagHit = false;
    QString trailing;
    bool current = false;
    int environment = 0;
    bool operator==(const SheetLine &) const = default;
};

} // namespace

PickableServers ServerPicker::arrangePickable(const vault::AppData &data, const QString &query,
                                              const vault::ListChoice &choice)
{
    const QStringList all = words(query);
    vault::ItemList<vault::Host> hosts;
    for (const auto &h : data.shownHosts())
        if (pickable(*h) && matchesWords(data, *h, all)) hosts.push_back(h);
    PickableServers out;
    if (query.trimmed().isEmpty()) {
        for (const auto &h : hosts)
            if (h->lastConnected) out.recent.push_back(h);
        std::stable_sort(out.recent.begin(), out.recent.end(),
                         [](const auto &a, const auto &b) { return *a->lastConnected > *b->lastConnected; });
        if (out.recent.size() > 5) out.recent.resize(5);
    }
    auto facts = vault::VaultView::serverFacts(data);
    facts.group = [&data](const std::shared_ptr<vault::Host> &h) -> std::optional<QString> {
        if (const auto g = data.group(h->groupId)) return g->id;
        return std::nullopt;
    };
    const ItemGroupBy groupBy = choice.groupBy;
    auto sections = vault::VaultView::arrange(hosts, facts, choice.sort, groupBy);
    if (groupBy == ItemGroupBy::group) {
        // Group sections read by their names, "No group" last.
        std::stable_sort(sections.begin(), sections.end(), [&](const auto &a, const auto &b) {
            if (!a.key || !b.key) return a.key.has_value() && !b.key.has_value();
            const auto ga = data.group(a.key), gb = data.group(b.key);
            return vault::VaultView::naturalCompare(ga ? ga->label : QString(), gb ? gb->label : QString()) < 0;
        });
    }
    for (auto &s : sections) out.sections.push_back(PickableServers::Section{s.key, std::move(s.items)});
    return out;
}

std::optional<QString> ServerPicker::tagHit(const vault::Host &host, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return std::nullopt;
    if (host.title().toLower().contains(q) || host.address.toLower().contains(q)) return std::nullopt;
    for (const QString &tag : host.tags)
        if (tag.toLower().contains(q)) return tag.trimmed();
    return std::nullopt;
}

QString ServerPicker::sectionTitle(const vault::AppData &data, ItemGroupBy groupBy, const std::optional<QString> &key,
                                   const QString &language)
{
    const ServersTexts texts(language);
    switch (groupBy) {
    case ItemGroupBy::group:
        if (const auto g = data.group(key)) return ServersLayout::groupName(*g, texts);
        return texts.t("noGroup");
    case ItemGroupBy::environment:
        return key ? ServersLayout::environmentName(vault::parseEnvironment(key), texts) : texts.t("noEnvironment");
    case ItemGroupBy::tag:
        return key ? *key : texts.t("noTag");
    default:
        return texts.t("servers");
    }
}

std::vector<ItemGroupBy> ServerPicker::groupBys(const vault::AppData &data)
{
    std::vector<ItemGroupBy> out{ItemGroupBy::group, ItemGroupBy::none, ItemGroupBy::environment};
    if (!vault::Tags::allTags(data).isEmpty()) out.push_back(ItemGroupBy::tag);
    return out;
}

ServerPickerSheet::ServerPickerSheet(app::OpenVault &controller, std::optional<QString> currentId,
                                     std::optional<QString> emptyText, std::function<void(const QString &)> onPick,
                                     std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), _c(controller), _currentId(std::move(currentId)), _emptyText(std::move(emptyText)),
      _onPick(std::move(onPick)), _language(controller.language())
{
    setObjectName(QStringLiteral("server-picker"));
    const ServersTexts texts(_language);
    const PickerTexts spt(_language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SheetBar::Options bar;
    bar.onCancel = std::move(onCancel);
    bar.cancelLabel = texts.t("cancel");
    bar.cancelKey = QStringLiteral("picker-cancel");
    column->addWidget(new SheetBar(texts.t("chooseServer"), bar));

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("picker-search"));
    plainTextInput(_search, false);
    _search->setPlaceholderText(spt.t(QStringLiteral("searchHint")));
    followRoles(_search, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text;
        scheduleRebuild();
    });
    connect(_search, &QLineEdit::returnPressed, this, [this] {
        if (!_order.empty()) pick(_order.front());
    });
    auto *field = new QWidget;
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->setSpacing(6);
    fieldRow->addWidget(new SearchGlyph);
    fieldRow->addWidget(_search, 1);
    auto *frame = new FieldFrame(field);
    frame->setFixedHeight(36);
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(16, 10, 16, 10);
    topRow->setSpacing(8);
    topRow->addWidget(frame, 1);
    QPointer<ServerPickerSheet> self(this);
    topRow->addWidget(new SortButton(spt.t(QStringLiteral("sortAndGroup")), [self] {
        if (self) self->options();
    }));
    column->addWidget(top);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *listRows = new QVBoxLayout(list);
    listRows->setContentsMargins(0, 0, 0, 24);
    listRows->setSpacing(0);
    _empty = new TextBlock(QString(), Ws::subhead, Ws::secondary, 3);
    _empty->setObjectName(QStringLiteral("picker-empty"));
    _empty->setContentsMargins(20, 12, 20, 12);
    _empty->hide();
    listRows->addWidget(_empty);
    // A sync while choosing keeps the tiles it did not change, and the place scrolled to.
    _sections = new ModelSections([this](const kit::RowsModel &rows, int at) { return tile(rows, at); });
    _sections->setObjectName(QStringLiteral("picker-rows"));
    listRows->addWidget(_sections);
    listRows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    connect(&_c.data(), &vault::AppData::updated, this, &ServerPickerSheet::scheduleRebuild);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &ServerPickerSheet::scheduleRebuild);
    rebuild();
    QTimer::singleShot(0, _search, [guard = QPointer<QLineEdit>(_search)] {
        if (guard) guard->setFocus(Qt::OtherFocusReason);
    });
}

void ServerPickerSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::page.resolve(this));
}

void ServerPickerSheet::scheduleRebuild()
{
    if (_scheduled) return;
    _scheduled = true;
    QPointer<ServerPickerSheet> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->rebuild();
    });
}

void ServerPickerSheet::rebuild()
{
    _scheduled = false;
    const vault::AppData &data = _c.data();
    const vault::ListChoice choice = vault::ListChoices::of(vault::ListKind::servers());
    const PickableServers arranged = ServerPicker::arrangePickable(data, _query, choice);
    const PickerTexts spt(_language);
    const ServersTexts texts(_language);
    _order.clear();
    _empty->setText(!_query.trimmed().isEmpty() ? spt.t(QStringLiteral("noMatch"))
                                                : _emptyText.value_or(texts.t("pickerEmpty")));
    _empty->setVisible(arranged.sections.empty());
    const auto line = [&](const std::shared_ptr<vault::Host> &h, const QString &key, const QString &trailing) {
        SheetLine shown;
        shown.key = key;
        shown.hostId = h->id;
        shown.title = h->title(texts.language());
        if (const auto tag = ServerPicker::tagHit(*h, _query)) {
            shown.subtitle = QLatin1Char('#') + *tag;
            shown.tagHit = true;
        } else {
            shown.subtitle = kit::widgets::hostLine(data, *h, _language);
        }
        shown.trailing = trailing;
        shown.current = _currentId && *_currentId == h->id;
        shown.environment = int(ServersLayout::hostEnvironment(data, *h));
        _order.push_back(h);
        return kit::RowsModel::Row{key, QVariant::fromValue(shown)};
    };
    std::vector<ModelSections::Part> parts;
    if (!arranged.recent.empty()) {
        ModelSections::Part part;
        part.id = QStringLiteral("recent");
        part.key = QStringLiteral("picker-recent");
        part.header = spt.t(QStringLiteral("recent"));
        for (const auto &h : arranged.recent)
            part.rows.push_back(line(h, QStringLiteral("picker-recent-") + h->id,
                                     ServersLayout::ago(h->lastConnected, data.now(), texts)));
        parts.push_back(std::move(part));
    }
    const bool titled = !(arranged.sections.size() <= 1 && choice.groupBy == ItemGroupBy::none &&
                          arranged.recent.empty());
    QHash<QString, int> seen;
    for (const auto &section : arranged.sections) {
        ModelSections::Part part;
        part.id = QStringLiteral("section-") + section.key.value_or(QStringLiteral("-"));
        part.key = QStringLiteral("picker-section-") + section.key.value_or(QStringLiteral("-"));
        if (titled) part.header = ServerPicker::sectionTitle(data, choice.groupBy, section.key, _language);
        for (const auto &h : section.hosts) {
            const int n = ++seen[h->id];
            const QString key = QStringLiteral("picker-host-") + h->id +
                (n > 1 ? QLatin1Char('-') + QString::number(n) : QString());
            part.rows.push_back(line(h, key, {}));
        }
        parts.push_back(std::move(part));
    }
    _sections->setSections(std::move(parts));
}

QWidget *ServerPickerSheet::tile(const kit::RowsModel &rows, int at)
{
    const SheetLine line = rows.value<SheetLine>(at);
    Tile::Parts parts;
    parts.key = line.key;
    parts.leadingSize = 32;
    parts.leading = new EnvironmentSquare(static_cast<Environment>(line.environment), 32, kit::QvGlyph::server);
    parts.title = new TextBlock(line.title, Ws::body, Ws::label, 1, 500);
    parts.subtitle = line.tagHit ? new TextBlock(line.subtitle, Ws::footnote, Ws::accent, 1)
                                 : new TextBlock(line.subtitle, Ws::footnote, Ws::secondary, 1);
    auto *end = new QWidget;
    auto *row = new QHBoxLayout(end);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (!line.trailing.isEmpty()) row->addWidget(new TextBlock(line.trailing, Ws::footnote, Ws::tertiary, 1));
    if (line.current) {
        auto *check = new kit::AnyIcon(phoneicon::check, 20, [this] { return Ws::accent.resolve(this); });
        check->setObjectName(QStringLiteral("picker-current"));
        row->addWidget(check);
    }
    parts.trailing = end;
    // A kept tile picks the host by its id, as the vault holds it when tapped.
    QPointer<ServerPickerSheet> self(this);
    parts.onTap = [self, id = line.hostId] {
        if (!self) return;
        if (const auto host = self->_c.data().host(id)) self->pick(host);
    };
    auto *made = new Tile(parts);
    if (line.current) made->setAccessibleDescription(QStringLiteral("selected"));
    return made;
}

void ServerPickerSheet::pick(const std::shared_ptr<vault::Host> &host)
{
    Haptic::select();
    if (_onPick) _onPick(host->id);
}

QCoro::Task<void> ServerPickerSheet::options()
{
    QPointer<ServerPickerSheet> self(this);
    const ServersTexts texts(_language);
    const vault::ListKind &kind = vault::ListKind::servers();
    const vault::ListChoice choice = vault::ListChoices::of(kind);
    std::vector<SheetAction> entries;
    for (size_t i = 0; i < std::size(kSorts); ++i) {
        SheetAction a;
        a.label = texts.t(kSorts[i].second);
        a.value = QStringLiteral("sort:") + vault::ListChoices::nameOf(kSorts[i].first);
        a.key = QStringLiteral("picker-sort-") + vault::ListChoices::nameOf(kSorts[i].first);
        a.checked = choice.sort == kSorts[i].first;
        if (i == 0) a.section = texts.t("sortBy");
        entries.push_back(a);
    }
    const auto groupings = ServerPicker::groupBys(_c.data());
    if (groupings.size() >= 2) {
        for (size_t i = 0; i < groupings.size(); ++i) {
            const char *label = groupings[i] == ItemGroupBy::none ? "groupNone"
                : groupings[i] == ItemGroupBy::group              ? "groupGroup"
                : groupings[i] == ItemGroupBy::environment        ? "groupEnvironment"
                                                                  : "groupTag";
            SheetAction a;
            a.label = texts.t(label);
            a.value = QStringLiteral("group:") + vault::ListChoices::nameOf(groupings[i]);
            a.key = QStringLiteral("picker-group-") + vault::ListChoices::nameOf(groupings[i]);
            a.checked = choice.groupBy == groupings[i];
            if (i == 0) a.section = texts.t("groupBy");
            entries.push_back(a);
        }
    }
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, entries);
    if (!self || !chosen.isValid()) co_return;
    const QString value = chosen.toString();
    for (const auto &[sort, label] : kSorts)
        if (value == QStringLiteral("sort:") + vault::ListChoices::nameOf(sort))
            vault::ListChoices::set(kind, std::nullopt, sort, std::nullopt);
    for (const ItemGroupBy groupBy : groupings)
        if (value == QStringLiteral("group:") + vault::ListChoices::nameOf(groupBy))
            vault::ListChoices::set(kind, std::nullopt, std::nullopt, groupBy);
}

QCoro::Task<std::shared_ptr<vault::Host>> pickServerForFiles(QWidget *context, app::OpenVault &controller,
                                                             std::optional<QString> currentId,
                                                             std::optional<QString> emptyText)
{
    auto chosen = std::make_shared<std::optional<QString>>();
    auto sheetRef = std::make_shared<QPointer<FittedSheet>>();
    auto *page = new ServerPickerSheet(
        controller, std::move(currentId), std::move(emptyText),
        [chosen, sheetRef](const QString &id) {
            *chosen = id;
            if (*sheetRef) (*sheetRef)->close();
        },
        [sheetRef] {
            if (*sheetRef) (*sheetRef)->close();
        });
    FittedSheet *sheet = FittedSheet::open(context, page);
    *sheetRef = sheet;
    co_await qCoro(sheet, &FittedSheet::finished);
    if (!*chosen) co_return std::shared_ptr<vault::Host>();
    co_return controller.data().host(**chosen);
}

} // namespace mobile::hosts
