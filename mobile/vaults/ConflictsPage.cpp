#include "mobile/vaults/ConflictsPage.h"

#include "app/kit/ClampedText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/RowsModel.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/ConflictText.h"
#include "data/vaults/ConflictsList.h"
#include "data/vaults/VaultViewTexts.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/vaults/PhoneLines.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace mobile::vaults {

namespace {

using ::vaults::ConflictsList;
using ::vaults::ShownPair;
using ::vaults::VaultViewTexts;

constexpr char32_t checkCircleIcon = 0xe86c; // "check_circle"

// A thin vertical line between the two versions.
class Divider final : public QWidget {
public:
    Divider() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Ws::separator.resolve(this));
    }
};

QWidget *versionColumn(const vault::ConflictText &texts, const ShownPair &pair, bool mine, const QString &key)
{
    auto *column = new QWidget;
    column->setObjectName(key);
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(new TextBlock(texts.text(mine ? QStringLiteral("thisVersion") : QStringLiteral("otherVersion")),
                                   Ws::subhead, Ws::label, 2, 600));
    lines->addWidget(new TextBlock(mine ? pair.thisLine : pair.otherLine, Ws::caption, Ws::secondary, 2));
    lines->addSpacing(4);
    if (mine ? pair.thisDeleted : pair.otherDeleted) {
        auto *gone = new TextBlock(texts.text(QStringLiteral("deletedElsewhere")), Ws::footnote, Ws::danger, 3, 500);
        gone->setObjectName(key + QStringLiteral("-deleted"));
        lines->addWidget(gone);
    } else {
        for (const vault::FieldDiff &field : pair.fields) {
            auto *name = new TextBlock(field.label, Ws::caption, Ws::secondary, 1, 500);
            name->setObjectName(QStringLiteral("conflict-field"));
            lines->addWidget(name);
            auto *value = new TextBlock(mine ? field.thisValue : field.otherValue, Ws::footnote, Ws::label, 4);
            value->setObjectName(QStringLiteral("conflict-value"));
            lines->addWidget(value);
            lines->addSpacing(3);
        }
    }
    lines->addStretch(1);
    return column;
}

// A pair's row value: the item as the list holds it and whether a choice on it runs.
struct PairLine {
    wire::ConflictPairItem pair;
    bool busy = false;
    bool operator==(const PairLine &) const = default;
};

} // namespace

ConflictsPage::ConflictsPage(app::OpenVault &vault, QWidget *parent)
    : QWidget(parent), _vault(vault), _list(new ConflictsList(vault.data(), &vault.sync(), this))
{
    setObjectName(QStringLiteral("conflicts-phone"));
    const VaultViewTexts own(_vault.language());
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);
    auto *head = new QWidget;
    _head = new QVBoxLayout(head);
    _head->setContentsMargins(0, 0, 0, 0);
    _head->setSpacing(8);
    column->addWidget(head);
    _pairs = new kit::RowsModel(this);
    auto *pairs = new kit::ModelColumn(*_pairs,
                                       [this](const kit::RowsModel &rows, int at) { return pairSection(rows, at); });
    pairs->setDivider([] {
        auto *space = new QWidget;
        space->setFixedHeight(8);
        return space;
    });
    column->addWidget(pairs);
    auto *tail = new QWidget;
    _tail = new QVBoxLayout(tail);
    _tail->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tail);
    column->addStretch(1);
    LargePage::Options options;
    options.back = own.t("accountAndSync");
    _page = new LargePage(own.t("conflicts"), {body}, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    connect(_list, &ConflictsList::changed, this, &ConflictsPage::refresh);
    refresh();
    _list->load();
}

void ConflictsPage::refresh()
{
    // The head shows the read's state; made again only when that changes.
    const auto &pairs = _list->pairs();
    const bool empty = pairs && pairs->empty() && _list->duplicates().empty();
    const QVariant head = QVariantList{_list->loadError().value_or(QString()),
                                       _list->loadError().has_value(),
                                       _list->loading(),
                                       pairs.has_value(),
                                       _list->actionError().value_or(QString()),
                                       empty,
                                       pairs && !pairs->empty()};
    if (head != _headShown) {
        _headShown = head;
        rebuildHead();
    }
    std::vector<kit::RowsModel::Row> rows;
    if (pairs)
        for (const wire::ConflictPairItem &pair : *pairs)
            rows.push_back({QString::fromStdString(pair.id),
                            QVariant::fromValue(PairLine{pair, _list->busy(ConflictsList::pairKey(pair.id))})});
    _pairs->setRows(std::move(rows));
    QVariantList tail;
    if (pairs)
        for (const wire::DuplicateItem &duplicate : _list->duplicates())
            tail << QString::fromStdString(duplicate.firstId + '\n' + duplicate.secondId + '\n' + duplicate.address +
                                           '\n' + duplicate.username + '\n' + std::to_string(duplicate.port) + '\n' +
                                           duplicate.firstJson + '\n' + duplicate.secondJson)
                 << _list->busy(ConflictsList::duplicateKey(duplicate.secondId));
    if (QVariant(tail) != _tailShown) {
        _tailShown = QVariant(tail);
        clearLayout(_tail);
        if (!tail.isEmpty()) _tail->addWidget(duplicatesSection());
    }
}

void ConflictsPage::rebuildHead()
{
    clearLayout(_head);
    const QString language = _vault.language();
    const vault::ConflictText texts = vault::ConflictText::of(language);
    const VaultViewTexts own(language);
    if (_list->loadError()) {
        Section::Options options;
        options.footer = own.t("loadFailed") + QStringLiteral(": ") + *_list->loadError();
        options.footerIsError = true;
        QPointer<ConflictsList> list(_list);
        ActionRow::Options retry;
        retry.key = QStringLiteral("conflicts-retry");
        auto *again = new ActionRow(own.t("tryAgain"),
                                    _list->loading() ? std::function<void()>() : std::function<void()>([list] {
                                        if (list) list->load();
                                    }),
                                    retry);
        auto *section = new Section({again}, options);
        section->setObjectName(QStringLiteral("conflicts-load-error"));
        _head->addWidget(section);
    }
    if (!_list->pairs()) {
        if (!_list->loadError()) {
            _head->addSpacing(120);
            _head->addWidget(new kit::LoadingArc(28), 0, Qt::AlignCenter);
        }
        return;
    }
    if (_list->actionError()) {
        auto *failed = new TextBlock(own.t("actionFailed") + QStringLiteral(": ") + *_list->actionError(), Ws::footnote,
                                     Ws::danger, 4);
        failed->setObjectName(QStringLiteral("conflicts-action-error"));
        failed->setContentsMargins(16, 0, 16, 0);
        auto *holder = new QWidget;
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(20, 0, 20, 0);
        line->addWidget(failed);
        _head->addWidget(holder);
    }
    const auto &pairs = *_list->pairs();
    if (pairs.empty() && _list->duplicates().empty()) {
        auto *empty = new EmptyView(kit::AnyIcon::Source(checkCircleIcon), texts.text(QStringLiteral("noConflicts")),
                                    texts.text(QStringLiteral("conflictsIntro")));
        empty->setObjectName(QStringLiteral("conflicts-empty"));
        _head->addSpacing(60);
        _head->addWidget(empty);
        return;
    }
    if (!pairs.empty()) {
        auto *holder = new QWidget;
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(20, 4, 20, 4);
        line->addWidget(new TextBlock(texts.text(QStringLiteral("conflictsIntro")), Ws::footnote, Ws::secondary, 4));
        _head->addWidget(holder);
    }
}

QWidget *ConflictsPage::pairSection(const kit::RowsModel &rows, int at)
{
    const QString language = _vault.language();
    const vault::ConflictText texts = vault::ConflictText::of(language);
    const VaultViewTexts own(language);
    const PairLine line = rows.value<PairLine>(at);
    const wire::ConflictPairItem &pair = line.pair;
    const ShownPair shown = ::vaults::shownPair(texts, pair, QLocale(language));
    const QString id = QString::fromStdString(pair.id);
    auto *versions = new QWidget;
    auto *sides = new QHBoxLayout(versions);
    sides->setContentsMargins(16, 10, 16, 10);
    sides->setSpacing(10);
    sides->addWidget(versionColumn(texts, shown, true, QStringLiteral("conflict-this-") + id), 1);
    sides->addWidget(new Divider);
    sides->addWidget(versionColumn(texts, shown, false, QStringLiteral("conflict-other-") + id), 1);
    std::vector<QWidget *> sectionRows{versions};
    const bool free = !line.busy;
    QPointer<ConflictsList> list(_list);
    const std::string conflictId = pair.id;
    const auto choice = [&](const char *textKey, const char *how, const QString &key) {
        ActionRow::Options options;
        options.key = key;
        std::function<void()> act;
        if (free)
            act = [list, conflictId, how] {
                if (!list) return;
                // The success feel once the choice went through, as the page reloads.
                [](QPointer<ConflictsList> list, std::string id, std::string choice) -> QCoro::Task<void> {
                    if (!list) co_return;
                    if (co_await list->resolve(id, choice)) Haptic::success();
                }(list, conflictId, how);
            };
        sectionRows.push_back(new ActionRow(texts.text(QLatin1String(textKey)), std::move(act), options));
    };
    choice("keepThis", "this", QStringLiteral("keep-this-") + id);
    choice("keepOther", "other", QStringLiteral("keep-other-") + id);
    choice("keepBoth", "both", QStringLiteral("keep-both-") + id);
    Section::Options options;
    options.header = shown.title;
    if (shown.heldHere) options.footer = own.t("viewOnly");
    else if (shown.same >= 1) options.footer = texts.sameFields(shown.same);
    options.dividerInset = 0;
    auto *section = new Section(sectionRows, options);
    section->setObjectName(QStringLiteral("conflict-") + id);
    return section;
}

QWidget *ConflictsPage::duplicatesSection()
{
    const vault::ConflictText texts = vault::ConflictText::of(_vault.language());
    std::vector<QWidget *> rows;
    QPointer<ConflictsList> list(_list);
    for (const wire::DuplicateItem &duplicate : _list->duplicates()) {
        const ::vaults::ShownDuplicate shown = ::vaults::shownDuplicate(duplicate);
        const QString id = QString::fromStdString(duplicate.secondId);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("duplicate-") + id);
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(16, 10, 16, 6);
        column->setSpacing(2);
        auto *names = new TextBlock(shown.names, Ws::body, Ws::label, 1);
        names->setObjectName(QStringLiteral("duplicate-names-") + id);
        column->addWidget(names);
        column->addWidget(new TextBlock(shown.target, Ws::footnote, Ws::secondary, 1));
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        const bool free = !_list->busy(ConflictsList::duplicateKey(duplicate.secondId));
        const std::string first = duplicate.firstId, second = duplicate.secondId;
        PhoneButton::Options merge;
        merge.kind = PhoneButtonKind::tinted;
        merge.height = 44;
        merge.expand = false;
        merge.key = QStringLiteral("merge-") + id;
        std::function<void()> onMerge, onDismiss;
        if (free) {
            onMerge = [list, first, second] {
                if (list) list->merge(first, second);
            };
            onDismiss = [list, first, second] {
                if (list) list->dismiss(first, second);
            };
        }
        auto *mergeButton = new PhoneButton(texts.text(QStringLiteral("merge")), onMerge, merge);
        buttons->addWidget(mergeButton);
        ActionRow::Options notSame;
        notSame.key = QStringLiteral("not-same-") + id;
        auto *dismissButton = new ActionRow(texts.text(QStringLiteral("notSame")), onDismiss, notSame);
        dismissButton->setMinimumSize(44, 44);
        buttons->addWidget(dismissButton);
        buttons->addStretch(1);
        column->addLayout(buttons);
        rows.push_back(row);
    }
    Section::Options options;
    options.header = texts.text(QStringLiteral("duplicates"));
    options.footer = texts.text(QStringLiteral("duplicatesIntro"));
    auto *section = new Section(rows, options);
    section->setObjectName(QStringLiteral("conflicts-duplicates"));
    return section;
}

} // namespace mobile::vaults
