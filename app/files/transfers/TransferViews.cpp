#include "app/files/transfers/TransferViews.h"

#include "app/files/transfers/ViewParts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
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

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *entry = layout->takeAt(0)) {
        if (QWidget *w = entry->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete entry;
    }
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
    _body = content;
    setFixedWidth(520);

    _clear = new kit::FlatButton(l10n::P4(language).transfersClear(), [this] {
        if (_center) _center->clearFinished();
    });
    _clear->setObjectName(QStringLiteral("transfers-clear"));
    connect(&center, &TransferCenter::changed, this, &TransfersDialog::rebuild);
    rebuild();
}

std::vector<std::pair<const TransferItem *, TransferState>> queueShape(const TransferCenter &center)
{
    std::vector<std::pair<const TransferItem *, TransferState>> shape;
    for (const auto &item : center.items()) shape.emplace_back(item.get(), item->state);
    return shape;
}

void TransfersDialog::rebuild()
{
    auto *body = static_cast<QVBoxLayout *>(_body->layout());
    const l10n::P4 texts(_language);
    auto shape = _center ? queueShape(*_center) : decltype(_shown){};
    if (!shape.empty() && shape == _shown) {
        const auto &items = _center->items();
        for (int i = 0; i < int(items.size()); ++i) {
            const TransferItem &item = *items[size_t(i)];
            const QString key = QStringLiteral("transfer-") + QString::number(i);
            if (auto *title = _body->findChild<kit::ElidedText *>(key + QStringLiteral("-title")))
                title->setText(item.title);
            if (auto *where = _body->findChild<kit::ElidedText *>(key + QStringLiteral("-where")))
                where->setText(transferWhere(texts, item));
            if (auto *bar = _body->findChild<ThinProgress *>(key + QStringLiteral("-bar")))
                bar->setValue(item.fraction());
            if (auto *state = _body->findChild<kit::KitLabel *>(key + QStringLiteral("-state")))
                state->setText(transferLine(texts, item, _center->now()));
        }
        return;
    }
    _shown = std::move(shape);
    clearLayout(body);
    if (!_center || _center->items().empty()) {
        auto *none = kit::dialogMessage(texts.transfersNone(), 520);
        none->setObjectName(QStringLiteral("transfers-none"));
        body->addWidget(none);
        _clear->setVisible(false);
        setFixedHeight(none->sizeHint().height() + 4);
        return;
    }
    const auto &items = _center->items();
    int height = 0;
    for (int i = 0; i < int(items.size()); ++i) {
        if (i > 0) body->addWidget(divider());
        QWidget *row = dialogRow(*_center, items[size_t(i)], i, _language);
        body->addWidget(row);
        height += row->sizeHint().height() + (i > 0 ? 1 : 0);
    }
    body->addStretch(1);
    _clear->setVisible(_center->running() < int(items.size()));
    setFixedHeight(std::clamp(height, 60, 420));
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
    connect(&center, &TransferCenter::changed, this, &TransferStrip::rebuild);
    rebuild();
}

void TransferStrip::rebuild()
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
