#include "mobile/kit/BarButtons.h"

#include "app/kit/KitTexts.h"
#include "app/kit/QvIcons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneTexts.h"

#include <QPainter>

#include <cmath>

namespace mobile {

BarText::BarText(const QString &text, std::function<void()> onPressed, bool bold, const QString &key, QWidget *parent)
    : PhonePress(key, parent), _bold(bold)
{
    setText(text);
    setHighlight(false);
    setEnabled(bool(onPressed));
    if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
}

QSize BarText::sizeHint() const
{
    return {std::max(44, int(std::ceil(PhoneText::measure(text(), Ws::body.font(_bold ? 600 : 400))))), 44};
}

QColor BarText::textColour() const { return (isEnabled() ? Ws::accent : Ws::tertiary).resolve(this); }

void BarText::paintContent(QPainter &p)
{
    p.setFont(Ws::body.font(_bold ? 600 : 400));
    QColor colour = textColour();
    if (isDown()) colour.setAlphaF(0.55f);
    p.setPen(colour);
    p.drawText(rect(), Qt::AlignCenter, text());
}

BarButton::BarButton(kit::AnyIcon::Source icon, const QString &label, std::function<void()> onPressed,
                     std::optional<RoleColor> color, const QString &key, QWidget *parent)
    : PhonePress(key, parent), _icon(std::move(icon)), _color(std::move(color))
{
    setAccessibleName(label);
    setHighlight(false);
    setEnabled(bool(onPressed));
    setFixedSize(44, 44);
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [this, onPressed] {
            if (_round) Haptic::select();
            onPressed();
        });
}

void BarButton::setRound(bool round)
{
    _round = round;
    update();
}

void BarButton::paintContent(QPainter &p)
{
    if (_round) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(3, 3, 38, 38);
        QColor fill = Ws::fill.resolve(this);
        if (isDown()) fill = fill.darker(112);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        const QColor ink = isEnabled() ? _color.value_or(Ws::accent).resolve(this) : Ws::tertiary.resolve(this);
        phoneicon::paint(p, _icon, QRectF(12, 12, 20, 20), ink);
        return;
    }
    QColor colour = isEnabled() ? _color.value_or(Ws::accent).resolve(this) : Ws::tertiary.resolve(this);
    if (isDown()) colour.setAlphaF(0.55f);
    const QRectF box = rect();
    phoneicon::paint(p, _icon, QRectF(box.center().x() - 12, box.center().y() - 12, 24, 24), colour);
}

SheetBackButton::SheetBackButton(const QString &back, QWidget *parent) : PhonePress(QStringLiteral("nav-back"), parent)
{
    setText(back);
    // A chevron without the page it leads back to still tells a screen reader what it does.
    if (back.isEmpty()) setAccessibleName(kit::KitTexts::of(this).back);
    setHighlight(false);
    setMinimumSize(44, 44);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->pop();
    });
}

QSize SheetBackButton::sizeHint() const
{
    const int label = text().isEmpty() ? 0 : int(std::ceil(PhoneText::measure(text(), Ws::body.font())));
    return {std::max(44, 22 + label + 4), 44};
}

void SheetBackButton::paintContent(QPainter &p)
{
    QColor colour = Ws::accent.resolve(this);
    if (isDown()) colour.setAlphaF(0.55f);
    phoneicon::paint(p, phoneicon::chevronLeft, QRectF(-4, 0, 30, height()), 26, colour);
    if (text().isEmpty()) return;
    p.setFont(Ws::body.font());
    p.setPen(colour);
    p.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

SheetDoneButton::SheetDoneButton(std::function<void()> onPressed, QWidget *parent)
    : PhonePress(QStringLiteral("sheet-done"), parent)
{
    setText(PhoneTexts::of(parent).done);
    setHighlight(false);
    if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
}

QSize SheetDoneButton::sizeHint() const
{
    return {std::max(44, int(std::ceil(PhoneText::measure(text(), Ws::body.font(600))))), 44};
}

void SheetDoneButton::paintContent(QPainter &p)
{
    p.setFont(Ws::body.font(600));
    QColor colour = Ws::accent.resolve(this);
    if (isDown()) colour.setAlphaF(0.55f);
    p.setPen(colour);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace mobile
