#include "mobile/kit/TextBlock.h"

#include "mobile/kit/PhoneText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mobile {

namespace {

// A screen reader reads the painted text as a static text; a name set on the block wins.
class TextBlockAccessible final : public QAccessibleWidget {
public:
    explicit TextBlockAccessible(TextBlock *block) : QAccessibleWidget(block, QAccessible::StaticText) { }

    QString text(QAccessible::Text kind) const override
    {
        const QString given = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !given.isEmpty()) return given;
        return static_cast<const TextBlock *>(widget())->text();
    }

    static QAccessibleInterface *factory(const QString &, QObject *object)
    {
        if (auto *block = qobject_cast<TextBlock *>(object)) return new TextBlockAccessible(block);
        return nullptr;
    }
};

} // namespace

TextBlock::TextBlock(const QString &text, const TextStyle &style, const RoleColor &colour, int maxLines, int weight,
                     Qt::Alignment align, QWidget *parent)
    : QWidget(parent), _text(text), _style(style), _colour(colour), _maxLines(maxLines), _weight(weight), _align(align)
{
    static const bool readable = (QAccessible::installFactory(&TextBlockAccessible::factory), true);
    (void)readable;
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
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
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

QStringList TextBlock::shownLines() const { return linesAt(width()); }

double TextBlock::naturalWidth(const QFont &font) const
{
    if (!_naturalWidth || font != _naturalFont) {
        _naturalWidth = PhoneText::measure(_text, font);
        _naturalFont = font;
    }
    return *_naturalWidth;
}

const QStringList &TextBlock::linesAt(int width) const
{
    // A layout asks for the same width again and again (each pass over a long page asks every
    // block), a paint asks for the present one, and breaking the text into lines is most of their
    // cost: the lines are kept for their width and font (which carries the text scale).
    const QFont font = _style.font(_weight);
    width = std::max(1, width);
    if (font != _measuredFont) {
        _measured.clear();
        _measuredFont = font;
    }
    const auto known = std::find_if(_measured.begin(), _measured.end(),
                                    [width](const auto &m) { return m.first == width; });
    if (known != _measured.end()) return known->second;
    QStringList lines;
    // A text that fits on one line needs no laying out: the line is the text, as the wrapping
    // would give it.
    if (!_text.isEmpty() && _maxLines > 0 && !_text.contains(QLatin1Char('\n')) &&
        !_text.contains(QChar::LineSeparator) && naturalWidth(font) <= width)
        lines = {_maxLines == 1 ? _text.simplified() : _text.trimmed()};
    else lines = PhoneText::lines(_text, font, width, _maxLines);
    // The few widths a layout tries (its rows side by side or stacked, the page's width).
    if (_measured.size() >= kMeasuresKept) _measured.erase(_measured.begin());
    _measured.emplace_back(width, std::move(lines));
    return _measured.back().second;
}

int TextBlock::heightForWidth(int width) const
{
    const qsizetype lines = linesAt(width).size();
    return int(std::ceil(std::max<qsizetype>(1, lines) * _style.lineSpacing()));
}

QSize TextBlock::sizeHint() const
{
    const int width = int(std::ceil(naturalWidth(_style.font(_weight)))) + 1;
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
    const QStringList lines = linesAt(width());
    const double block = lines.size() * _style.lineSpacing();
    const double top = std::max(0.0, (height() - block) / 2);
    PhoneText::paintLines(p, QRectF(0, top, width(), block), lines, _style.font(_weight), _style.lineSpacing(),
                          colour(), _align & Qt::AlignHorizontal_Mask);
}

} // namespace mobile
