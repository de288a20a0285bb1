#include "app/files/transfers/TransferViews.h"

#include "app/files/transfers/ViewParts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/Motion.h"
#include "app/kit/QvIcon.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "l10n/DragTexts.h"
#include "l10n/TransferTexts.h"
#include "l10n/gen/Texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace transfers {

namespace {

constexpr char32_t closeSymbol = 0xe5cd;
// Room for the widest of "Cancel" and "Try again" in the four languages.
constexpr int buttonColumn = 116;

// Lets the card's surface show through a scroll area.
void seeThrough(QWidget *widget)
{
    widget->setAutoFillBackground(false);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
}

QString sizeText(const TransferItem &item)
{
    if (item.bytesTotal < 1) return byteSize(double(item.bytesDone));
    return byteSize(double(item.bytesDone)) + QStringLiteral(" / ") + byteSize(double(item.bytesTotal));
}

QWidget *divider() { return new kit::Hairline; }

} // namespace

QString transferLine(const l10n::P4 &texts, const TransferItem &item, const QDateTime &now)
{
    const QString speed = byteSize(item.speed(now)) + QStringLiteral("/s");
    switch (item.state) {
    case TransferState::running:
        return texts.transferRunning(sizeText(item), speed);
    case TransferState::done:
        return texts.transferDone(byteSize(double(item.bytesDone)), speed);
    case TransferState::failed:
        // The core error's wrapper is not the user's business.
        return texts.transferFailed(item.error && !item.error->isEmpty() ? core::shownFromServer(*item.error)
                                                                         : QStringLiteral("-"));
    case TransferState::cancelled:
        return texts.transferCancelled();
    }
    return {};
}

QString transferWhere(const l10n::P4 &texts, const TransferItem &item)
{
    if (item.where.isEmpty()) return item.upload ? texts.transferUp() : texts.transferDown();
    return item.upload ? texts.transferUpTo(item.where) : texts.transferDownFrom(item.where);
}

QString transfersButtonLabel(const l10n::P4 &texts, const TransferCenter &center)
{
    const int running = center.running();
    return running > 0 ? texts.transfersRunning(QString::number(running)) : texts.transfersTitle();
}

// --- ThinProgress ---

ThinProgress::ThinProgress(std::optional<double> value, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setValue(value);
}

void ThinProgress::setValue(std::optional<double> value)
{
    _value = value;
    const bool moving = !value && !kit::Motion::reduced();
    if (moving && !_timer) _timer = startTimer(40);
    if (!moving && _timer) {
        killTimer(_timer);
        _timer = 0;
    }
    update();
}

void ThinProgress::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer) return QWidget::timerEvent(event);
    _phase = (_phase + 1) % 50;
    update();
}

void ThinProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box = rect();
    painter.setBrush(kit::T::fill());
    painter.drawRoundedRect(box, 2, 2);
    painter.setBrush(kit::T::amber());
    if (_value) {
        const double part = std::clamp(*_value, 0.0, 1.0) * box.width();
        if (part > 0) painter.drawRoundedRect(QRectF(box.left(), box.top(), part, box.height()), 2, 2);
        return;
    }
    // A third of the width going back and forth.
    const double span = box.width() / 3;
    const double t = _phase < 25 ? _phase / 25.0 : (50 - _phase) / 25.0;
    painter.drawRoundedRect(QRectF(box.left() + t * (box.width() - span), box.top(), span, box.height()), 2, 2);
}

// --- TransfersDialog ---

namespace {

QWidget *dialogRow(TransferCenter &center, const std::shared_ptr<TransferItem> &item, int position,
                   const QString &language)
{
    const l10n::P4 texts(language);
    const files::TransferTexts own(language);
    const QString key = QStringLiteral("transfer-") + QString::number(position);
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 10, 4, 10);
    line->setSpacing(12);
    auto *icon = new kit::QvIcon(item->upload ? kit::QvGlyph::upload : kit::QvGlyph::download, 18, &kit::T::textMuted);
    line->addWidget(icon, 0, Qt::AlignTop);

    auto *texts_ = new QVBoxLayout;
    texts_->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *title = new kit::ElidedText(item->title, kit::T::font(13, 600), &kit::T::text);
    title->setObjectName(key + QStringLiteral("-title"));
    first->addWidget(title, 1);
    auto *where = new kit::ElidedText(transferWhere(texts, *item), kit::T::font(11.5), &kit::T::textMuted);
    where->setObjectName(key + QStringLiteral("-where"));
    first->addWidget(where, 0);
    texts_->addLayout(first);
    if (item->state == TransferState::running) {
        auto *bar = new ThinProgress(item->fraction());
        bar->setObjectName(key + QStringLiteral("-bar"));
        texts_->addWidget(bar);
    }
    const kit::ColourRole colour = item->state == TransferState::failed ? kit::ColourRole(&kit::T::danger)
        : item->state == TransferState::done                            ? kit::ColourRole(&kit::T::good)
                                                                        : kit::ColourRole(&kit::T::textMuted);
    auto *state = new kit::KitLabel(transferLine(texts, *item, center.now()), kit::T::font(12), colour);
    state->setObjectName(key + QStringLiteral("-state"));
    state->setWordWrap(true);
    state->setMaximumHeight(QFontMetrics(kit::T::font(12)).lineSpacing() * 2 + 2);
    state->setTextFormat(Qt::PlainText);
    texts_->addWidget(state);
    line->addLayout(texts_, 1);

    // The buttons' column keeps one width, so every row's texts end at the same place.
    QPointer<TransferCenter> guard(&center);
    auto *end = new QWidget;
    end->setFixedWidth(buttonColumn);
    auto *endLine = new QHBoxLayout(end);
    endLine->setContentsMargins(0, 0, 0, 0);
    endLine->addStretch(1);
    if (item->state == TransferState::running) {
        auto *cancel = new kit::FlatButton(own.t("cancel"), [guard, item] {
            if (guard) guard->cancel(item);
        });
        cancel->setObjectName(key + QStringLiteral("-cancel"));
        endLine->addWidget(cancel);
    } else if (item->state == TransferState::failed || item->state == TransferState::cancelled) {
        auto *retry = new kit::FlatButton(texts.transferRetry(), [guard, item] {
            if (guard) guard->retry(item);
        });
        retry->setObjectName(key + QStringLiteral("-retry"));
        endLine->addWidget(retry);
    }
    line->addWidget(end, 0, Qt::AlignVCenter);
    return row;
}

// The keys of a row and of its parts follow its place in the queue.
QString transferKey(int position) { return QStringLiteral("transfer-") + QString::number(position); }

} // namespace

TransfersDialog::TransfersDialog(TransferCenter &center, const QString &language, QWidget *parent)
    : QWidget(parent), _center(&center), _language(language)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    seeThrough(scroll);
    seeThrough(scroll->viewport());
    auto *content = new QWidget;
    seeThrough(content);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    scroll->setWidget(content);
    column->addWidget(scroll);
    setFixedWidth(520);

    _none = kit::dialogMessage(l10n::P4(language).transfersNone(), 520);
    _none->setObjectName(QStringLiteral("transfers-none"));
    body->addWidget(_none);
    _column = new kit::ModelColumn(_rows, [this](const kit::RowsModel &model, int at) { return rowWidget(model, at); });
    _column->setUpdate(
        [this](QWidget *widget, const kit::RowsModel &model, int at) { return updateRow(widget, model, at); });
    _column->setDivider(&divider);
    _column->setPlaced([](QWidget *widget, int place) {
        const QString from = widget->objectName();
        const QString to = transferKey(place);
        if (from == to) return;
        for (QObject *part : widget->findChildren<QObject *>()) {
            const QString name = part->objectName();
            if (name.startsWith(from + QLatin1Char('-'))) part->setObjectName(to + name.mid(from.size()));
        }
        widget->setObjectName(to);
    });
    connect(_column, &kit::ModelColumn::rowsShown, this, &TransfersDialog::fit);
    seeThrough(_column);
    body->addWidget(_column);
    body->addStretch(1);

    _clear = new kit::FlatButton(l10n::P4(language).transfersClear(), [this] {
        if (_center) _center->clearFinished();
    });
    _clear->setObjectName(QStringLiteral("transfers-clear"));
    connect(&center, &TransferCenter::changed, this, &TransfersDialog::refresh);
    refresh();
}

void TransfersDialog::refresh()
{
    const l10n::P4 texts(_language);
    std::vector<kit::RowsModel::Row> rows;
    _items.clear();
    if (_center)
        for (const auto &item : _center->items()) {
            const QString id = QString::number(quintptr(item.get()));
            _items.insert(id, item);
            rows.push_back({id,
                            QVariant::fromValue(TransferLine{item->title, transferWhere(texts, *item),
                                                             transferLine(texts, *item, _center->now()),
                                                             item->fraction(), int(item->state)})});
        }
    _rows.setRows(std::move(rows));
    const bool empty = _rows.rowCount() == 0;
    _none->setVisible(empty);
    _column->setVisible(!empty);
    _clear->setVisible(!empty && _center->running() < _rows.rowCount());
    fit();
}

QWidget *TransfersDialog::rowOf(const TransferItem &item) const
{
    return _column->rowWidget(QString::number(quintptr(&item)));
}

void TransfersDialog::fit()
{
    if (_rows.rowCount() == 0) setFixedHeight(_none->sizeHint().height() + 4);
    else setFixedHeight(std::clamp(_column->rowsHeight(), 60, 420));
}

QWidget *TransfersDialog::rowWidget(const kit::RowsModel &model, int at)
{
    const auto item = _items.value(model.at(at).id);
    if (!item || !_center) return new QWidget;
    QWidget *row = dialogRow(*_center, item, at, _language);
    row->setProperty("transferLine", model.at(at).value);
    return row;
}

bool TransfersDialog::updateRow(QWidget *widget, const kit::RowsModel &model, int at)
{
    const TransferLine was = widget->property("transferLine").value<TransferLine>();
    const TransferLine line = model.value<TransferLine>(at);
    // Another state has other buttons, colours and no bar: the row is made again.
    if (was.state != line.state) return false;
    const QString key = widget->objectName();
    if (auto *title = widget->findChild<kit::ElidedText *>(key + QStringLiteral("-title"))) title->setText(line.title);
    if (auto *where = widget->findChild<kit::ElidedText *>(key + QStringLiteral("-where"))) where->setText(line.where);
    if (auto *bar = widget->findChild<ThinProgress *>(key + QStringLiteral("-bar"))) bar->setValue(line.fraction);
    if (auto *state = widget->findChild<kit::KitLabel *>(key + QStringLiteral("-state"))) state->setText(line.line);
    widget->setProperty("transferLine", model.at(at).value);
    return true;
}

QCoro::Task<void> showTransfers(QWidget *context, TransferCenter &center, QString language)
{
    if (!context) co_return;
    const files::TransferTexts own(language);
    auto *list = new TransfersDialog(center, language);
    auto *close = new kit::PrimaryButton(own.t("close"), nullptr);
    close->setObjectName(QStringLiteral("transfers-close"));
    close->setOnPressed([close] { kit::closeDialogWith(close, true); });
    auto *card = new kit::DialogCard(l10n::P4(language).transfersTitle(), list, {list->clearButton(), close});
    card->setObjectName(QStringLiteral("transfers-dialog"));
    kit::ModalOptions options;
    options.onEnter = [] { return QVariant(true); };
    co_await openOwnDialog(context, card, options);
}

QCoro::Task<void> showTransfers(QWidget *context, app::ToolConnections &connections)
{
    return showTransfers(context, transfersOf(connections), connections.language());
}

// --- TransferStrip ---

TransferStrip::TransferStrip(TransferCenter &center, std::shared_ptr<TransferItem> item, const QString &label,
                             const QString &language, QWidget *parent)
    : QWidget(parent), _center(&center), _item(std::move(item)), _label(label)
{
    setObjectName(QStringLiteral("side-files-transfer"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 6, 8);
    line->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    _first = new kit::ElidedText(QString(), kit::T::font(12, 600), &kit::T::text);
    _first->setObjectName(QStringLiteral("side-files-transfer-label"));
    _current = new kit::ElidedText(QString(), kit::T::font(11.5), &kit::T::textMuted);
    _current->setObjectName(QStringLiteral("side-files-transfer-current"));
    _bar = new ThinProgress(std::nullopt);
    column->addWidget(_first);
    column->addWidget(_current);
    column->addSpacing(2);
    column->addWidget(_bar);
    line->addLayout(column, 1);
    kit::FlatButton::Options options;
    options.icon = kit::AnyIcon::Source(closeSymbol);
    options.height = 26;
    QPointer<TransferCenter> guard(&center);
    auto *cancel = new kit::FlatButton(
        QString(),
        [guard, item = _item] {
            if (guard) guard->cancel(item);
        },
        options);
    cancel->setObjectName(QStringLiteral("side-files-cancel"));
    cancel->setToolTip(files::DT(language).cancelTransfer());
    cancel->setSemanticLabel(files::DT(language).cancelTransfer());
    line->addWidget(cancel, 0, Qt::AlignVCenter);
    connect(&center, &TransferCenter::changed, this, &TransferStrip::refresh);
    refresh();
}

void TransferStrip::refresh()
{
    QString first = _label;
    if (_item->filesTotal >= 2)
        first += QStringLiteral("  ") + QString::number(_item->filesDone) + QLatin1Char('/') +
            QString::number(_item->filesTotal);
    _first->setText(first);
    _current->setText(_item->current);
    _current->setVisible(!_item->current.isEmpty());
    _bar->setValue(_item->fraction());
}

void TransferStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kit::T::line(), 1));
    painter.setBrush(kit::T::raised());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace transfers
