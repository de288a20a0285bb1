#include "mobile/kit/TextBlock.h"

#include "mobile/kit/PhoneText.h"

#include <QPainter>

#include <algorithm>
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
    forgetMeasures();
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
    forgetMeasures();
    updateGeometry();
    update();
}

void TextBlock::setMaxLines(int lines)
{
    _maxLines = lines;
    forgetMeasures();
    updateGeometry();
    update();
}

QStringList TextBlock::shownLines() const
{
    return PhoneText::lines(_text, _style.font(_weight), std::max(1, width()), _maxLines);
}

int TextBlock::heightForWidth(int width) const
{
    // A layout asks for the same width again and again (each pass over a long page asks every
    // block), and breaking the text into lines is most of its cost: the last answer is kept for
    // its width and font (which carries the text scale).
    const QFont font = _style.font(_weight);
    width = std::max(1, width);
    if (font != _measuredFont) {
        _measured.clear();
        _measuredFont = font;
    }
    int lines = 0;
    const auto known = std::find_if(_measured.begin(), _measured.end(),
                                    [width](const auto &m) { return m.first == width; });
    if (known != _measured.end()) {
        lines = known->second;
    } else {
        lines = int(PhoneText::lines(_text, font, width, _maxLines).size());
        // The few widths a layout tries (its rows side by side or stacked, the page's width).
        if (_measured.size() >= kMeasuresKept) _measured.erase(_measured.begin());
        _measured.emplace_back(width, lines);
    }
    return int(std::ceil(std::max(1, lines) * _style.lineSpacing()));
}

QSize TextBlock::sizeHint() const
{
    const QFont font = _style.font(_weight);
    if (!_naturalWidth || font != _naturalFont) {
        _naturalWidth = PhoneText::measure(_text, font);
        _naturalFont = font;
    }
    const int width = int(std::ceil(*_naturalWidth)) + 1;
    return {width, int(std::ceil(_style.lineSpacing()))};
}

void TextBlock::forgetMeasures()
{
    _measured.clear();
    _naturalWidth.reset();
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
