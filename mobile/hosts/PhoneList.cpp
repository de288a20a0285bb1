#include "mobile/hosts/PhoneList.h"

#include "app/kit/QvGlyph.h"
#include "mobile/hosts/ServerCards.h"
#include "mobile/hosts/ServersTexts.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/Ws.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace mobile::hosts {

namespace {

constexpr char32_t gridGlyph = 0xe9b0; // "grid_view"
constexpr char32_t listGlyph = 0xe241; // "format_list_bulleted"

SheetAction optionRow(const QString &label, const QString &value, const QString &key, bool checked,
                      std::optional<QString> section, std::optional<kit::AnyIcon::Source> icon = std::nullopt)
{
    SheetAction action = sheetRow(label, value, key, std::move(icon));
    action.checked = checked;
    action.section = std::move(section);
    return action;
}

} // namespace

ListSearchRow::ListSearchRow(Options options, QWidget *parent) : QWidget(parent)
{
    _field = new QLineEdit;
    _field->setObjectName(options.fieldKey);
    plainTextInput(_field, false);
    _field->setPlaceholderText(options.placeholder);
    followRoles(_field, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    connect(_field, &QLineEdit::textChanged, this, &ListSearchRow::changed);
    auto *inner = new QWidget;
    auto *fieldRow = new QHBoxLayout(inner);
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->setSpacing(6);
    fieldRow->addWidget(new SearchGlyph);
    fieldRow->addWidget(_field, 1);
    auto *frame = new FieldFrame(inner);
    frame->setFixedHeight(36);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(frame, 1);
    if (options.onOptions)
        row->addWidget(new BarButton(kit::QvGlyph::sort, options.optionsLabel, std::move(options.onOptions),
                                     std::nullopt, options.optionsKey));
}

ListOptionTexts ListOptionTexts::of(const QString &language)
{
    const ServersTexts t(language);
    ListOptionTexts texts;
    texts.title = t.t("viewAndSort");
    texts.view = t.t("view");
    texts.tiles = t.t("viewTiles");
    texts.list = t.t("viewList");
    texts.sortBy = t.t("sortBy");
    texts.groupBy = t.t("groupBy");
    texts.sort = [t](vault::ItemSort sort) {
        switch (sort) {
        case vault::ItemSort::nameAsc:
            return t.t("sortNameAsc");
        case vault::ItemSort::nameDesc:
            return t.t("sortNameDesc");
        case vault::ItemSort::lastConnected:
            return t.t("sortLast");
        case vault::ItemSort::dateAdded:
            return t.t("sortAdded");
        case vault::ItemSort::environment:
            return t.t("sortEnvironment");
        case vault::ItemSort::address:
            return t.t("sortAddress");
        case vault::ItemSort::type:
            return t.t("sortType");
        }
        return QString();
    };
    texts.grouping = [t](vault::ItemGroupBy groupBy) {
        switch (groupBy) {
        case vault::ItemGroupBy::none:
            return t.t("groupNone");
        case vault::ItemGroupBy::group:
            return t.t("groupGroup");
        case vault::ItemGroupBy::environment:
            return t.t("groupEnvironment");
        case vault::ItemGroupBy::tag:
            return t.t("groupTag");
        case vault::ItemGroupBy::type:
            return t.t("groupType");
        case vault::ItemGroupBy::server:
            return t.t("groupServer");
        }
        return QString();
    };
    return texts;
}

QCoro::Task<QVariant> chooseListOptions(QWidget *context, const vault::ListKind &kind, ListOptionTexts texts,
                                        std::vector<SheetAction> extras,
                                        std::optional<std::vector<vault::ItemGroupBy>> groupings)
{
    QPointer<QWidget> alive(context);
    const std::vector<vault::ItemGroupBy> groupBys = groupings ? *groupings : kind.groupings;
    const vault::ListChoice choice = vault::ListChoices::of(kind);
    std::vector<SheetAction> rows;
    rows.push_back(optionRow(texts.tiles, QStringLiteral("view:tiles"), QStringLiteral("list-view-tiles"),
                             choice.tiles(), texts.view, kit::AnyIcon::Source(gridGlyph)));
    rows.push_back(optionRow(texts.list, QStringLiteral("view:list"), QStringLiteral("list-view-list"), !choice.tiles(),
                             std::nullopt, kit::AnyIcon::Source(listGlyph)));
    for (size_t i = 0; i < kind.sorts.size(); ++i) {
        const QString name = vault::ListChoices::nameOf(kind.sorts[i]);
        rows.push_back(optionRow(texts.sort(kind.sorts[i]), QStringLiteral("sort:") + name,
                                 QStringLiteral("list-sort-") + name, choice.sort == kind.sorts[i],
                                 i == 0 ? std::optional<QString>(texts.sortBy) : std::nullopt));
    }
    for (size_t i = 0; i < groupBys.size(); ++i) {
        const QString name = vault::ListChoices::nameOf(groupBys[i]);
        rows.push_back(optionRow(texts.grouping(groupBys[i]), QStringLiteral("group:") + name,
                                 QStringLiteral("list-group-") + name, choice.groupBy == groupBys[i],
                                 i == 0 ? std::optional<QString>(texts.groupBy) : std::nullopt));
    }
    for (SheetAction &extra : extras) rows.push_back(std::move(extra));
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(rows), texts.title);
    if (!alive || !chosen.isValid()) co_return QVariant();
    const QString value = chosen.toString();
    const QString name = value.section(QLatin1Char(':'), 1);
    if (value.startsWith(QLatin1String("view:"))) {
        vault::ListChoices::set(kind, name == QLatin1String("list") ? vault::ItemView::list : vault::ItemView::tiles,
                                std::nullopt, std::nullopt);
        co_return QVariant();
    }
    for (vault::ItemSort sort : kind.sorts)
        if (value == QStringLiteral("sort:") + vault::ListChoices::nameOf(sort)) {
            vault::ListChoices::set(kind, std::nullopt, sort, std::nullopt);
            co_return QVariant();
        }
    for (vault::ItemGroupBy groupBy : groupBys)
        if (value == QStringLiteral("group:") + vault::ListChoices::nameOf(groupBy)) {
            vault::ListChoices::set(kind, std::nullopt, std::nullopt, groupBy);
            co_return QVariant();
        }
    co_return chosen;
}

int tileColumns(int width) { return std::max(1, (width - 32 + 10) / (160 + 10)); }

CardSections::CardSections(ModelRows::Make make, QWidget *parent) : QWidget(parent), _make(std::move(make))
{
    setObjectName(QStringLiteral("card-sections"));
    auto *view = new ModelRows(
        _sections, [this](const kit::RowsModel &sections, int row) { return sectionWidget(sections, row); },
        ModelRows::noDividers, this);
    view->setUpdate([](QWidget *section, const kit::RowsModel &sections, int row) {
        showHead(section, sections.value<Head>(row));
        return true;
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
}

QWidget *CardSections::card(const QString &sectionId, const QString &id) const
{
    const ModelRows *grid = _grids.value(sectionId);
    return grid ? grid->rowWidget(id) : nullptr;
}

int CardSections::cardCount() const
{
    int count = 0;
    for (const kit::RowsModel::Row &section : _sections.rows())
        if (const kit::RowsModel *cards = _cards.value(section.id)) count += cards->rowCount();
    return count;
}

void CardSections::setSections(std::vector<Part> parts, bool tiles, int columns)
{
    _tiles = tiles;
    _columns = columns;
    for (const QPointer<ModelRows> &grid : std::as_const(_grids))
        if (grid) grid->setCards(tiles, columns);
    std::vector<kit::RowsModel::Row> heads;
    for (Part &part : parts) {
        kit::RowsModel *&cards = _cards[part.id];
        if (!cards) cards = new kit::RowsModel(this);
        const int count = int(part.cards.size());
        cards->setRows(std::move(part.cards));
        heads.push_back({part.id, QVariant::fromValue(Head{part.title, count, part.headerKey, part.gridKey})});
    }
    _sections.setRows(std::move(heads));
}

void CardSections::showHead(QWidget *section, const Head &head)
{
    // The header is made again; the cards below keep their widgets.
    auto *column = static_cast<QVBoxLayout *>(section->layout());
    if (QLayoutItem *item = column->itemAt(0); item && qobject_cast<VaultSectionHeader *>(item->widget())) {
        QWidget *old = item->widget();
        column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (!head.title.isEmpty()) {
        auto *header = new VaultSectionHeader(head.title, head.count);
        header->setObjectName(head.headerKey);
        column->insertWidget(0, header);
    }
    if (QLayoutItem *item = column->itemAt(column->count() - 1); item && item->widget())
        item->widget()->setObjectName(head.gridKey);
}

QWidget *CardSections::sectionWidget(const kit::RowsModel &sections, int row)
{
    const QString id = sections.at(row).id;
    kit::RowsModel *cards = _cards.value(id);
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("cards-section-") + id);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *grid = new ModelRows(*cards, _make);
    grid->setCards(_tiles, _columns);
    column->addWidget(grid);
    _grids.insert(id, grid);
    showHead(section, sections.value<Head>(row));
    // A section's cards outlive its widget while the section is shown: one made again takes them.
    // Tied to the sections model, which goes before the widgets when the whole list goes.
    const QPointer<kit::RowsModel> held(cards);
    connect(section, &QObject::destroyed, &_sections, [this, id, held] {
        if (!held || _sections.find(id) >= 0 || _cards.value(id) != held) return;
        _cards.remove(id);
        _grids.remove(id);
        held->deleteLater();
    });
    return section;
}

void clearRows(QBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace mobile::hosts
