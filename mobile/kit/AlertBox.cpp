#include "mobile/kit/AlertBox.h"

#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/Separator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace mobile {

AlertAction AlertAction::closingWith(const QString &label, const QVariant &value, const QString &key, bool bold,
                                     bool danger)
{
    return AlertAction{label, [value](AlertBox &box) { box.close(value); }, key, bold, danger};
}

AlertButton::AlertButton(const AlertAction &action, QWidget *parent)
    : PhonePress(action.key, parent), _bold(action.bold), _danger(action.danger)
{
    setText(action.label);
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AlertButton::paintContent(QPainter &p)
{
    TextStyle style = Ws::body;
    style.letterSpacing = -0.2;
    const QFont font = style.font(_bold ? 600 : 400);
    p.setFont(font);
    p.setPen((_danger ? Ws::danger : Ws::accent).resolve(this));
    const QRectF box = QRectF(rect()).adjusted(6, 0, -6, 0);
    p.drawText(box, Qt::AlignCenter, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, box.width()));
}

AlertBox::AlertBox(const QString &title, const QString &body, std::vector<AlertAction> actions, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions))
{
    QWidget *content = nullptr;
    if (!body.isEmpty()) {
        content = new TextBlock(body, Ws::footnote, Ws::secondary, 200, 0, Qt::AlignHCenter);
        content->setObjectName(QStringLiteral("alert-body"));
    }
    build(title, content);
}

AlertBox::AlertBox(const QString &title, QWidget *content, std::vector<AlertAction> actions, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions))
{
    build(title, content);
}

void AlertBox::build(const QString &title, QWidget *content)
{
    setObjectName(QStringLiteral("alert"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    outer->setSpacing(0);

    _head = new QWidget;
    _head->setFixedWidth(kWidth);
    auto *head = new QVBoxLayout(_head);
    head->setContentsMargins(18, 18, 18, 16);
    head->setSpacing(6);
    auto *titleLabel = new TextBlock(title, Ws::body, Ws::label, 6, 600, Qt::AlignHCenter);
    titleLabel->setObjectName(QStringLiteral("alert-title"));
    head->addWidget(titleLabel);
    if (content) head->addWidget(content);

    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    _scroll->setWidget(_head);
    _scroll->viewport()->setAutoFillBackground(false);
    _head->setAutoFillBackground(false);
    outer->addWidget(_scroll, 1);
    outer->addWidget(new Separator(Qt::Horizontal));

    _buttons = new QWidget;
    _buttons->setObjectName(QStringLiteral("alert-buttons"));
    if (_actions.size() == 2) {
        auto *row = new QHBoxLayout(_buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (size_t i = 0; i < 2; ++i) {
            if (i == 1) row->addWidget(new Separator(Qt::Vertical));
            auto *button = new AlertButton(_actions[i]);
            connect(button, &QAbstractButton::clicked, this, [this, i] { _actions[i].onPressed(*this); });
            row->addWidget(button, 1);
        }
    } else {
        auto *column = new QVBoxLayout(_buttons);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (size_t i = 0; i < _actions.size(); ++i) {
            if (i > 0) column->addWidget(new Separator(Qt::Horizontal));
            auto *button = new AlertButton(_actions[i]);
            connect(button, &QAbstractButton::clicked, this, [this, i] { _actions[i].onPressed(*this); });
            column->addWidget(button);
        }
    }
    outer->addWidget(_buttons);
    setFixedWidth(kWidth + 2 * kShadowMargin);
}

QRect AlertBox::card() const { return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin); }

QSize AlertBox::sizeHint() const
{
    const int head = _head->heightForWidth(kWidth) > 0 ? _head->heightForWidth(kWidth) : _head->sizeHint().height();
    return {kWidth + 2 * kShadowMargin, head + 1 + _buttons->sizeHint().height() + 2 * kShadowMargin};
}

std::optional<int> AlertBox::enterAction() const
{
    for (size_t i = 0; i < _actions.size(); ++i)
        if (_actions[i].bold && !_actions[i].danger) return int(i);
    return std::nullopt;
}

void AlertBox::runEnter()
{
    if (const auto index = enterAction()) _actions[size_t(*index)].onPressed(*this);
}

void AlertBox::close(const QVariant &value)
{
    if (_closed) return;
    _closed = true;
    Q_EMIT closed(value);
    if (auto *overlay = PhoneOverlay::of(this)) overlay->finish(value);
}

void AlertBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Ws::paintSurface(p, card(),
                     Ws::surface(Ws::raised.resolve(this), 14, std::nullopt, 1.0,
                                 {Shadow{QColor(0, 0, 0, 64), QPointF(0, 10), 30, 0}}));
}

} // namespace mobile
