#include "mobile/vaults/TrashPhonePage.h"

#include "app/kit/QvGlyph.h"
#include "app/kit/RowsModel.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vaults/TrashEntries.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelRows.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/vaults/PhoneLines.h"

#include <QVBoxLayout>

namespace mobile::vaults {

namespace {

using ::vaults::TrashEntry;
using ::vaults::VaultViewTexts;

constexpr char32_t undoIcon = 0xe166; // "undo"
constexpr char32_t moreIcon = 0xe5d3; // "more_horiz"; the row rings it

} // namespace

TrashPhonePage::TrashPhonePage(app::OpenVault &vault, QWidget *parent)
    : QWidget(parent), _vault(vault), _rows(new kit::RowsModel(this))
{
    setObjectName(QStringLiteral("trash-phone"));
    const VaultViewTexts texts(_vault.language());
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    _empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->setContentsMargins(0, 80, 0, 0);
    auto *empty = new EmptyView(kit::QvGlyph::trash, texts.t("trashEmpty"), texts.t("trashNote"));
    empty->setObjectName(QStringLiteral("trash-empty"));
    emptyColumn->addWidget(empty);
    column->addWidget(_empty);
    auto *list = new ModelRows(*_rows, [this](const kit::RowsModel &rows, int row) { return rowWidget(rows, row); });
    Section::Options options;
    options.footer = texts.t("trashNote");
    _list = new Section({list}, options);
    _list->setObjectName(QStringLiteral("trash-list"));
    _list->setContentsMargins(0, 8, 0, 0);
    column->addWidget(_list);
    column->addStretch(1);
    // Only the empty view while nothing is in the trash, from the first look on (the count starts
    // at nothing and says nothing until it changes).
    const auto follow = [this](int count) {
        _empty->setVisible(count == 0);
        _list->setVisible(count > 0);
    };
    connect(list, &ModelRows::countChanged, this, follow);
    _page = new LargePage(texts.t("trash"), {body}, {});
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    connect(&_vault.data(), &vault::AppData::updated, this, &TrashPhonePage::refresh);
    refresh();
    follow(list->count());
}

TrashPhonePage::~TrashPhonePage() { *_alive = false; }

void TrashPhonePage::refresh()
{
    const VaultViewTexts texts(_vault.language());
    vault::AppData &data = _vault.data();
    _entries.clear();
    std::vector<kit::RowsModel::Row> rows;
    for (TrashEntry &entry : ::vaults::trashEntries(data, texts)) {
        const TrashRow shown{entry.key, entry.name,
                             entry.kind + QStringLiteral(" \u00b7 ") +
                                 texts.daysLeft(::vaults::trashDaysLeft(data, entry.trashedAt)),
                             entry.canChange};
        rows.push_back({entry.id, QVariant::fromValue(shown)});
        const QString id = entry.id;
        _entries.insert(id, std::move(entry));
    }
    _rows->setRows(std::move(rows));
}

std::optional<TrashEntry> TrashPhonePage::entry(const QString &id) const
{
    const auto found = _entries.constFind(id);
    if (found == _entries.cend()) return std::nullopt;
    return *found;
}

QWidget *TrashPhonePage::rowWidget(const kit::RowsModel &rows, int at)
{
    const VaultViewTexts texts(_vault.language());
    const QString id = rows.at(at).id;
    const TrashRow shown = rows.value<TrashRow>(at);
    if (!shown.canChange) {
        auto *row = new PhoneItemRow(shown.name, shown.subtitle, std::nullopt, {});
        row->setObjectName(QStringLiteral("trash-") + shown.key);
        return row;
    }
    // The row's controls act on the item as the vault holds it when pressed: one gone meanwhile
    // (purged on another device) is left alone.
    auto *row = new PhoneItemRow(shown.name, shown.subtitle, kit::AnyIcon::Source(moreIcon), [this, id] {
        Haptic::select();
        if (auto found = entry(id)) actions(*found);
    });
    SwipeAction purgeAction{texts.t("deleteNow"), kit::QvGlyph::trash, Ws::actionDanger,
                            [this, id] {
                                if (auto found = entry(id)) purge(*found);
                            },
                            QStringLiteral("trash-purge-") + shown.key};
    SwipeAction restoreAction{texts.t("restore"), kit::AnyIcon::Source(undoIcon), Ws::actionNeutral,
                              [this, id] {
                                  if (auto found = entry(id)) found->restore();
                              },
                              QStringLiteral("trash-restore-") + shown.key};
    auto *swipe = new SwipeRow(row, {purgeAction, restoreAction});
    swipe->setObjectName(QStringLiteral("trash-") + shown.key);
    return swipe;
}

QCoro::Task<void> TrashPhonePage::actions(TrashEntry entry)
{
    const VaultViewTexts texts(_vault.language());
    SheetAction restore;
    restore.label = texts.t("restore");
    restore.value = QString::fromLatin1("restore");
    restore.icon = kit::AnyIcon::Source(undoIcon);
    restore.key = QString::fromLatin1("trash-restore-") + entry.key;
    SheetAction purgeAction;
    purgeAction.label = texts.t("deleteNow");
    purgeAction.value = QString::fromLatin1("purge");
    purgeAction.danger = true;
    purgeAction.icon = kit::QvGlyph::trash;
    purgeAction.key = QString::fromLatin1("trash-purge-") + entry.key;
    std::vector<SheetAction> choices;
    choices.push_back(restore);
    choices.push_back(purgeAction);
    const auto alive = _alive;
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(choices), entry.name);
    if (!*alive || !isVisible()) co_return;
    if (chosen.toString() == QLatin1String("restore")) entry.restore();
    else if (chosen.toString() == QLatin1String("purge")) co_await purge(entry);
}

QCoro::Task<void> TrashPhonePage::purge(TrashEntry entry)
{
    const VaultViewTexts texts(_vault.language());
    const auto alive = _alive;
    const QString message = texts.t("deleteText").replace(QString::fromLatin1("{name}"), entry.name);
    const QString title = texts.t("deleteTitle");
    const bool yes = co_await PhoneDialogs::confirmRemove(this, title, message);
    if (yes && *alive) entry.purge();
}

} // namespace mobile::vaults
