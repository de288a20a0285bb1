#include "mobile/files/transfers/TransfersPage.h"

#include "app/files/transfers/TransferCenter.h"
#include "app/files/transfers/TransferViews.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/RowsModel.h"
#include "app/sessions/ToolConnections.h"
#include "l10n/TransferTexts.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelRows.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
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
    _empty = new EmptyView(upDownArrows, texts.transfersTitle(), texts.transfersNone());
    _empty->setObjectName(QStringLiteral("transfers-empty"));
    bodyColumn->addWidget(_empty);
    auto *rows = new ModelRows(
        _rows, [this](const kit::RowsModel &model, int at) { return rowWidget(model, at); }, 14 + 36);
    rows->setUpdate(
        [this](QWidget *widget, const kit::RowsModel &model, int at) { return updateRow(widget, model, at); });
    rows->setPlaced(&TransfersPage::placeRow);
    Section::Options sectionOptions;
    sectionOptions.footer = texts.transfersFooter();
    sectionOptions.dividerInset = 36;
    _section = new Section({rows}, sectionOptions);
    _section->setObjectName(QStringLiteral("transfers-section"));
    bodyColumn->addWidget(_section);
    connect(&center, &transfers::TransferCenter::changed, this, &TransfersPage::refresh);
    refresh();
}

void TransfersPage::refresh()
{
    const l10n::P4 texts(_language);
    std::vector<kit::RowsModel::Row> rows;
    _items.clear();
    if (_center) {
        const auto &items = _center->items();
        for (size_t i = 0; i < items.size(); ++i) {
            const auto &item = items[i];
            const QString id = QString::number(quintptr(item.get()));
            _items.insert(id, item);
            rows.push_back({id,
                            QVariant::fromValue(TransferLine{item->title, transfers::transferWhere(texts, *item),
                                                             transfers::transferLine(texts, *item, _center->now()),
                                                             item->fraction(), int(item->state), item->upload})});
        }
    }
    _rows.setRows(std::move(rows));
    const bool empty = _rows.rowCount() == 0;
    _clear->setVisible(!empty && _center->running() < int(_center->items().size()));
    _empty->setVisible(empty);
    _section->setVisible(!empty);
}

namespace {

// The keys of a row and of its parts follow its place in the queue.
QString transferKey(int position) { return QStringLiteral("transfer-") + QString::number(position); }

} // namespace

QWidget *TransfersPage::rowWidget(const kit::RowsModel &model, int at)
{
    const TransferLine line = model.value<TransferLine>(at);
    const QString id = model.at(at).id;
    const auto item = _items.value(id);
    if (!item || !_center) return new QWidget;
    const l10n::P4 texts(_language);
    const files::TransferTexts own(_language);
    // Keyed by its place in the model; placeRow follows the place it is shown at.
    QWidget *row = itemRow(*_center, *item, at, _language);
    std::vector<SwipeAction> actions;
    const QString key = transferKey(at);
    // The actions act on the transfer as the queue holds it when pressed: one cleared from the list
    // meanwhile is left alone.
    QPointer<TransfersPage> self(this);
    const auto held = [self, id]() -> std::shared_ptr<transfers::TransferItem> {
        if (!self || !self->_center) return nullptr;
        const auto &now = self->_center->items();
        const auto found = std::find_if(now.begin(), now.end(),
                                        [&](const auto &item) { return QString::number(quintptr(item.get())) == id; });
        return found == now.end() ? nullptr : *found;
    };
    if (item->state == transfers::TransferState::running)
        actions.push_back({own.t("cancel"), clearSymbol, Ws::actionDanger,
                           [self, held] {
                               if (const auto item = held()) self->_center->cancel(item);
                           },
                           key + QStringLiteral("-cancel")});
    else if (item->state != transfers::TransferState::done)
        actions.push_back({texts.transferRetry(), refreshSymbol, Ws::actionNeutral,
                           [self, held] {
                               if (const auto item = held()) self->_center->retry(item);
                           },
                           key + QStringLiteral("-retry")});
    QWidget *widget = actions.empty() ? row : new SwipeRow(row, actions);
    widget->setProperty("transferLine", QVariant::fromValue(line));
    widget->setProperty("transferKey", key);
    return widget;
}

void TransfersPage::placeRow(QWidget *widget, int place)
{
    const QString from = widget->property("transferKey").toString();
    const QString to = transferKey(place);
    if (from == to) return;
    for (QObject *part : widget->findChildren<QObject *>()) {
        const QString name = part->objectName();
        if (name == from || name.startsWith(from + QLatin1Char('-'))) part->setObjectName(to + name.mid(from.size()));
    }
    widget->setProperty("transferKey", to);
}

bool TransfersPage::updateRow(QWidget *widget, const kit::RowsModel &model, int at)
{
    const TransferLine was = widget->property("transferLine").value<TransferLine>();
    const TransferLine line = model.value<TransferLine>(at);
    // Another state has other actions and no bar: the row is made again.
    if (was.state != line.state || was.upload != line.upload) return false;
    const QString to = widget->property("transferKey").toString();
    if (auto *title = widget->findChild<TextBlock *>(to + QStringLiteral("-title"))) title->setText(line.title);
    if (auto *where = widget->findChild<TextBlock *>(to + QStringLiteral("-where"))) where->setText(line.where);
    if (auto *bar = widget->findChild<ProgressLine *>(to + QStringLiteral("-bar"))) bar->setValue(line.fraction);
    if (auto *state = widget->findChild<TextBlock *>(to + QStringLiteral("-state"))) state->setText(line.line);
    widget->setProperty("transferLine", QVariant::fromValue(line));
    return true;
}

} // namespace mobile
