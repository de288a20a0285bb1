#include "mobile/kit/GroupHeader.h"

#include "app/kit/Motion.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneTexts.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace mobile {

GroupHeader::GroupHeader(const QString &title, int count, bool collapsed, std::function<void()> onToggle,
                         const QString &key, QWidget *parent)
    : PhonePress(key, parent), _title(title), _count(count), _collapsed(collapsed), _turn(collapsed ? 0 : 0.25)
{
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHighlight(false);
    const PhoneTexts &texts = PhoneTexts::of(parent);
    setAccessibleName(collapsed ? texts.expandGroup : texts.collapseGroup);
    _turning = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.2, 0.8}, {0.2, 1.0}, {1.0, 1.0});
    _turning->setEasingCurve(curve);
    connect(_turning, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _turn = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [onToggle] {
        Haptic::select();
        if (onToggle) onToggle();
    });
}

void GroupHeader::setCollapsed(bool collapsed)
{
    if (_collapsed == collapsed) return;
    _collapsed = collapsed;
    const PhoneTexts &texts = PhoneTexts::of(this);
    setAccessibleName(collapsed ? texts.expandGroup : texts.collapseGroup);
    const double target = collapsed ? 0 : 0.25;
    const auto duration = kit::Motion::of(std::chrono::milliseconds(240));
    _turning->stop();
    if (duration.count() == 0) {
        _turn = target;
        update();
        return;
    }
    _turning->setStartValue(_turn);
    _turning->setEndValue(target);
    _turning->setDuration(int(duration.count()));
    _turning->start();
}

void GroupHeader::setCount(int count)
{
    if (_count == count) return;
    _count = count;
    update();
}

void GroupHeader::paintContent(QPainter &p)
{
    const QColor secondary = Ws::secondary.resolve(this);
    p.save();
    p.translate(6.5, height() / 2.0);
    p.rotate(_turn * 360);
    phoneicon::paint(p, phoneicon::chevronRight, QRectF(-6.5, -6.5, 13, 13), 13, secondary);
    p.restore();
    TextStyle badgeStyle = Ws::caption.sized(11);
    badgeStyle.lineHeight = 1.4;
    const QFont badgeFont = badgeStyle.font(600);
    const QString count = QString::number(_count);
    const double badgeWidth = std::ceil(PhoneText::measure(count, badgeFont)) + 12;
    const QFont titleFont = Ws::footnote.font(600);
    const double titleRoom = width() - 13 - 7 - 7 - badgeWidth;
    const QString title = QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, std::max(0.0, titleRoom));
    const double titleWidth = std::ceil(PhoneText::measure(title, titleFont));
    p.setFont(titleFont);
    p.setPen(Ws::label.resolve(this));
    p.drawText(QRectF(20, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    const double badgeHeight = std::ceil(11 * 1.4);
    const QRectF badge(20 + titleWidth + 7, (height() - badgeHeight) / 2, badgeWidth, badgeHeight);
    QPainterPath shape;
    shape.addRoundedRect(badge, 6, 6);
    p.fillPath(shape, Ws::fill.resolve(this));
    p.setFont(badgeFont);
    p.setPen(secondary);
    p.drawText(badge, Qt::AlignCenter, count);
}

EmptyView::EmptyView(kit::AnyIcon::Source icon, const QString &title, const QString &message,
                     const QString &actionLabel, std::function<void()> onAction, const QString &actionKey,
                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("empty-view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 24, 40, 64);
    column->setSpacing(0);
    column->addStretch(1);
    // IconSquare draws its icon at 0.7 of its side: 52 on screen.
    column->addWidget(new IconSquare(icon, Ws::secondary, 52 / 0.7, false), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(new TextBlock(title, Ws::title, Ws::label, 3, 0, Qt::AlignCenter));
    column->addSpacing(6);
    column->addWidget(new TextBlock(message, Ws::subhead, Ws::secondary, 6, 0, Qt::AlignCenter));
    if (!actionLabel.isEmpty()) {
        column->addSpacing(20);
        column->addWidget(
            new PhoneButton(actionLabel, onAction,
                            {.height = 44, .expand = false, .padding = QMargins(22, 10, 22, 10), .key = actionKey}),
            0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

ListStates::ListStates(QVBoxLayout *column, QWidget *scopeRow, std::vector<QWidget *> withCards)
    : _column(column), _scopeRow(scopeRow), _withCards(std::move(withCards))
{ }

void ListStates::show(ListState state, const std::function<Views()> &views)
{
    if (state == _state) return;
    _state = state;
    if (_view) {
        _view->hide();
        _view->deleteLater();
        _view = nullptr;
    }
    _scopeRow->setVisible(state != ListState::empty);
    for (QWidget *part : _withCards) part->setVisible(state == ListState::cards);
    if (state == ListState::cards || state == ListState::none) return;
    const Views v = views();
    EmptyView *view = nullptr;
    if (state == ListState::empty) {
        view = new EmptyView(v.icon, v.emptyTitle, v.emptyText, v.emptyAction, v.onAction,
                             v.actionKey.isEmpty() ? v.keyStem + QStringLiteral("-empty-add") : v.actionKey);
        view->setObjectName(v.keyStem + QStringLiteral("-empty"));
    } else {
        view = new EmptyView(v.icon, v.noMatch, QString());
        view->setObjectName(v.keyStem + QStringLiteral("-no-match"));
    }
    _view = new QWidget;
    auto *column = new QVBoxLayout(_view);
    column->setContentsMargins(0, 60, 0, 0);
    column->addWidget(view);
    _column->insertWidget(state == ListState::empty ? 0 : 1, _view);
}

} // namespace mobile
