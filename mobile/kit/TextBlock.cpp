#include "mobile/kit/TextBlock.h"

#include "mobile/kit/PhoneText.h"

#include <QPainter>

#include <cmath>

namespace mobile {

TextBlock::TextBlock(const QString &text, const TextStyle &style, const RoleColor &colour, int maxLines, int weight,
                     Qt::Alignment align, QWidget *parent)
    : QWidget(parent), _text(text), _style(style), _colour(colour), _maxLines(maxLines), _weight(weight), _align(align)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setText(const QString &text)
{
    if (_text == text) return;
    _text = text;
    updateGeometry();
    update();
}

void TextBlock::setColour(const RoleColor &colour)
{
    _colour = colour;
    update();
}

void TextBlock::setStyleFor(const TextStyle &style, const RoleColor &colour)
{
    _style = style;
    _colour = colour;
    updateGeometry();
    update();
}

void TextBlock::setMaxLines(int lines)
{
    _maxLines = lines;
    updateGeometry();
    update();
}

QStringList TextBlock::shownLines() const
{
    return PhoneText::lines(_text, _style.font(_weight), std::max(1, width()), _maxLines);
}

int TextBlock::heightForWidth(int width) const
{
    const int lines = int(PhoneText::lines(_text, _style.font(_weight), std::max(1, width), _maxLines).size());
    return int(std::ceil(std::max(1, lines) * _style.lineSpacing()));
}

QSize TextBlock::sizeHint() const
{
    const double natural = PhoneText::measure(_text, _style.font(_weight));
    const int width = int(std::ceil(natural)) + 1;
    return {width, int(std::ceil(_style.lineSpacing()))};
}

QSize TextBlock::minimumSizeHint() const { return {0, int(std::ceil(_style.lineSpacing()))}; }

void TextBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QStringList lines = shownLines();
    const double block = lines.size() * _style.lineSpacing();
    const double top = std::max(0.0, (height() - block) / 2);
    PhoneText::paint(p, QRectF(0, top, width(), block), _text, _style, _weight, colour(), _maxLines,
                     _align & Qt::AlignHorizontal_Mask);
}

} // namespace mobile
