#include "mobile/vaults/TrashPhonePage.h"

#include "app/kit/QvGlyph.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vaults/TrashEntries.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SwipeHold.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/vaults/PhoneLines.h"

#include <QLayoutItem>
#include <QVBoxLayout>

namespace mobile::vaults {

namespace {

using ::vaults::TrashEntry;
using ::vaults::VaultViewTexts;

constexpr char32_t undoIcon = 0xe166; // "undo"
constexpr char32_t moreIcon = 0xe5d3; // "more_horiz"; the row rings it

} // namespace

TrashPhonePage::TrashPhonePage(app::OpenVault &vault, QWidget *parent) : QWidget(parent), _vault(vault)
{
    setObjectName(QStringLiteral("trash-phone"));
    const VaultViewTexts texts(_vault.language());
    auto *body = new QWidget;
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(0, 0, 0, 24);
    _body->setSpacing(0);
    _page = new LargePage(texts.t("trash"), {body}, {});
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    connect(&_vault.data(), &vault::AppData::updated, new SwipeHold(this, [this] { rebuild(); }), &SwipeHold::request);
    rebuild();
}

TrashPhonePage::~TrashPhonePage() { *_alive = false; }

void TrashPhonePage::rebuild()
{
    clearLayout(_body);
    const VaultViewTexts texts(_vault.language());
    vault::AppData &data = _vault.data();
    const std::vector<TrashEntry> entries = ::vaults::trashEntries(data, texts);
    if (entries.empty()) {
        auto *empty = new EmptyView(kit::QvGlyph::trash, texts.t("trashEmpty"), texts.t("trashNote"));
        empty->setObjectName(QStringLiteral("trash-empty"));
        _body->addSpacing(80);
        _body->addWidget(empty);
        _body->addStretch(1);
        return;
    }
    std::vector<QWidget *> rows;
    for (const TrashEntry &entry : entries) {
        const QString subtitle = entry.kind + QStringLiteral(" \u00b7 ") +
            texts.daysLeft(::vaults::trashDaysLeft(data, entry.trashedAt));
        if (!entry.canChange) {
            auto *row = new PhoneItemRow(entry.name, subtitle, std::nullopt, {});
            row->setObjectName(QStringLiteral("trash-") + entry.key);
            rows.push_back(row);
            continue;
        }
        auto *row = new PhoneItemRow(entry.name, subtitle, kit::AnyIcon::Source(moreIcon), [this, entry] {
            Haptic::select();
            actions(entry);
        });
        SwipeAction purgeAction{texts.t("deleteNow"), kit::QvGlyph::trash, Ws::actionDanger,
                                [this, entry] { purge(entry); }, QStringLiteral("trash-purge-") + entry.key};
        SwipeAction restoreAction{texts.t("restore"), kit::AnyIcon::Source(undoIcon), Ws::actionNeutral, entry.restore,
                                  QStringLiteral("trash-restore-") + entry.key};
        auto *swipe = new SwipeRow(row, {purgeAction, restoreAction});
        swipe->setObjectName(QStringLiteral("trash-") + entry.key);
        rows.push_back(swipe);
    }
    Section::Options options;
    options.footer = texts.t("trashNote");
    _body->addSpacing(8);
    _body->addWidget(new Section(rows, options));
    _body->addStretch(1);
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
