#include "mobile/kit/NoticePage.h"

#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/Ws.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace mobile {

NoticePage::NoticePage(kit::AnyIcon::Source glyph, QString title, QString text, QWidget *parent)
    : QWidget(parent), _glyph(std::move(glyph)), _title(std::move(title)), _text(std::move(text))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void NoticePage::setAction(PhoneButton *button)
{
    _action = button;
    button->setParent(this);
    place();
}

void NoticePage::resizeEvent(QResizeEvent *) { place(); }

void NoticePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Ws::page.resolve(this));
    const QRectF box = content();
    double y = box.top();
    kit::AnyIcon::paint(painter, _glyph, QRectF(box.center().x() - 20, y, 40, 40), Ws::tertiary.resolve(this));
    y += 52;
    painter.setPen(Ws::label.resolve(this));
    painter.setFont(Ws::title.font(600));
    const QRectF titleBox(box.left(), y, box.width(), titleHeight());
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _title);
    y += titleBox.height() + 8;
    painter.setPen(Ws::secondary.resolve(this));
    painter.setFont(Ws::subhead.font());
    painter.drawText(QRectF(box.left(), y, box.width(), textHeight()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _text);
}

double NoticePage::textWidth() const { return std::min(width() - 48.0, 340.0); }

double NoticePage::titleHeight() const
{
    return QFontMetricsF(Ws::title.font(600))
        .boundingRect(QRectF(0, 0, textWidth(), 1000), Qt::TextWordWrap, _title)
        .height();
}

double NoticePage::textHeight() const
{
    return QFontMetricsF(Ws::subhead.font())
        .boundingRect(QRectF(0, 0, textWidth(), 1000), Qt::TextWordWrap, _text)
        .height();
}

double NoticePage::contentHeight() const
{
    return 52 + titleHeight() + 8 + textHeight() + (_action ? 24 + _action->sizeHint().height() : 0);
}

QRectF NoticePage::content() const
{
    const double w = textWidth();
    return QRectF((width() - w) / 2, std::max(24.0, (height() - contentHeight()) / 2), w, contentHeight());
}

void NoticePage::place()
{
    if (!_action) return;
    const QRectF box = content();
    const QSize hint = _action->sizeHint();
    const int w = std::max(hint.width(), 200);
    _action->setGeometry(int(box.center().x() - w / 2.0), int(box.bottom() - hint.height()), w, hint.height());
}

} // namespace mobile
