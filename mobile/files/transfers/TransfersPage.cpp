#include "mobile/files/transfers/TransfersPage.h"

#include "app/files/transfers/TransferCenter.h"
#include "app/files/transfers/TransferViews.h"
#include "app/kit/AnyIcon.h"
#include "app/sessions/ToolConnections.h"
#include "l10n/TransferTexts.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SwipeHold.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mobile {

namespace {

constexpr char32_t upDownArrows = 0xe8d5;
constexpr char32_t clearSymbol = 0xe14c;
constexpr char32_t refreshSymbol = 0xe5d5;

// A glyph in a role colour, resolved when painted so it follows the frame's brightness.
class RoleIcon final : public QWidget {
public:
    RoleIcon(kit::AnyIcon::Source icon, RoleColor colour, int size) : _icon(std::move(icon)), _colour(colour)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        kit::AnyIcon::paint(painter, _icon, QRectF(rect()), _colour.resolve(this));
    }

private:
    kit::AnyIcon::Source _icon;
    RoleColor _colour;
};

QWidget *itemRow(transfers::TransferCenter &center, const transfers::TransferItem &item, int position,
                 const QString &language)
{
    const l10n::P4 texts(language);
    const QString key = QStringLiteral("transfer-") + QString::number(position);
    const bool failed = item.state == transfers::TransferState::failed;
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    line->addWidget(
        new RoleIcon(item.upload ? kit::QvGlyph::upload : kit::QvGlyph::download, failed ? Ws::danger : Ws::accent, 22),
        0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *title = new TextBlock(item.title, Ws::body, Ws::label, 1);
    title->setObjectName(key + QStringLiteral("-title"));
    column->addWidget(title);
    auto *where = new TextBlock(transfers::transferWhere(texts, item), Ws::footnote, Ws::secondary, 1);
    where->setObjectName(key + QStringLiteral("-where"));
    column->addWidget(where);
    if (item.state == transfers::TransferState::running) {
        column->addSpacing(3);
        auto *bar = new ProgressLine(item.fraction());
        bar->setObjectName(key + QStringLiteral("-bar"));
        column->addWidget(bar);
        column->addSpacing(1);
    }
    auto *state = new TextBlock(transfers::transferLine(texts, item, center.now()), Ws::footnote,
                                failed ? Ws::danger : Ws::secondary, 2);
    state->setObjectName(key + QStringLiteral("-state"));
    column->addWidget(state);
    line->addLayout(column, 1);
    return row;
}

} // namespace

TransfersPage::TransfersPage(app::ToolConnections &connections, const QString &back, QWidget *parent)
    : TransfersPage(transfers::transfersOf(connections), connections.language(), back, parent)
{ }

TransfersPage::TransfersPage(transfers::TransferCenter &center, const QString &language, const QString &back,
                             QWidget *parent)
    : QWidget(parent), _center(&center), _language(language)
{
    setObjectName(QStringLiteral("transfers-page"));
    const l10n::P4 texts(language);
    _clear = new BarText(
        texts.transfersClear(),
        [this] {
            if (_center) _center->clearFinished();
        },
        false, QStringLiteral("transfers-clear"));
    _body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    // The bar shows its trailing control itself; the button inside it is shown only while an item
    // has ended.
    auto *trailing = new QWidget;
    auto *trailingLine = new QHBoxLayout(trailing);
    trailingLine->setContentsMargins(0, 0, 8, 0);
    trailingLine->addWidget(_clear);
    LargePage::Options options;
    options.trailing = trailing;
    options.back = back;
    _page = new LargePage(texts.transfersTitle(), {_body}, options);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_page);
    _hold = new SwipeHold(this, [this] { rebuild(); });
    connect(&center, &transfers::TransferCenter::changed, this, &TransfersPage::rebuild);
    rebuild();
}

void TransfersPage::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(_body->layout());
    std::vector<std::pair<const void *, int>> shape;
    if (_center)
        for (const auto &item : _center->items()) shape.emplace_back(item.get(), int(item->state));
    // The rows shown follow their transfers' progress in place, also while an open row holds the
    // list back from a rebuild.
    if (_center) {
        const l10n::P4 texts(_language);
        const auto &items = _center->items();
        for (size_t row = 0; row < _shown.size(); ++row) {
            const auto it = std::find_if(items.begin(), items.end(),
                                         [&](const auto &item) { return item.get() == _shown[row].first; });
            if (it == items.end()) continue;
            const transfers::TransferItem &item = **it;
            const QString key = QStringLiteral("transfer-") + QString::number(row);
            if (auto *title = _body->findChild<TextBlock *>(key + QStringLiteral("-title"))) title->setText(item.title);
            if (auto *where = _body->findChild<TextBlock *>(key + QStringLiteral("-where")))
                where->setText(transfers::transferWhere(texts, item));
            if (auto *bar = _body->findChild<ProgressLine *>(key + QStringLiteral("-bar")))
                bar->setValue(item.fraction());
            if (auto *state = _body->findChild<TextBlock *>(key + QStringLiteral("-state")))
                state->setText(transfers::transferLine(texts, item, _center->now()));
        }
    }
    if (!shape.empty() && shape == _shown) return;
    // A row swiped open stays with its action while transfers end or come: the rows follow once
    // it shuts.
    if (_hold->wait()) return;
    _shown = std::move(shape);
    while (QLayoutItem *entry = column->takeAt(0)) {
        if (QWidget *w = entry->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete entry;
    }
    const l10n::P4 texts(_language);
    const files::TransferTexts own(_language);
    const bool empty = !_center || _center->items().empty();
    _clear->setVisible(!empty && _center->running() < int(_center->items().size()));
    if (empty) {
        auto *none = new EmptyView(upDownArrows, texts.transfersTitle(), texts.transfersNone());
        none->setObjectName(QStringLiteral("transfers-empty"));
        column->addWidget(none);
        return;
    }
    std::vector<QWidget *> rows;
    const auto &items = _center->items();
    for (int i = 0; i < int(items.size()); ++i) {
        const auto &item = items[size_t(i)];
        QWidget *row = itemRow(*_center, *item, i, _language);
        std::vector<SwipeAction> actions;
        QPointer<transfers::TransferCenter> guard = _center;
        const QString key = QStringLiteral("transfer-") + QString::number(i);
        if (item->state == transfers::TransferState::running)
            actions.push_back({own.t("cancel"), clearSymbol, Ws::actionDanger,
                               [guard, item] {
                                   if (guard) guard->cancel(item);
                               },
                               key + QStringLiteral("-cancel")});
        else if (item->state != transfers::TransferState::done)
            actions.push_back({texts.transferRetry(), refreshSymbol, Ws::actionNeutral,
                               [guard, item] {
                                   // Not a transfer cleared from the list while the row was open.
                                   if (!guard) return;
                                   const auto &now = guard->items();
                                   if (std::find(now.begin(), now.end(), item) != now.end()) guard->retry(item);
                               },
                               key + QStringLiteral("-retry")});
        rows.push_back(actions.empty() ? row : new SwipeRow(row, actions));
    }
    Section::Options options;
    options.footer = texts.transfersFooter();
    options.dividerInset = 36;
    auto *section = new Section(rows, options);
    section->setObjectName(QStringLiteral("transfers-section"));
    column->addWidget(section);
}

} // namespace mobile
