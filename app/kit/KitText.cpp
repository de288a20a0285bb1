#include "app/kit/KitText.h"

#include "app/kit/T.h"
#include "app/kit/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kit {

int textWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

ElidedText::ElidedText(const QString &text, QFont font, ColourRole colour, QWidget *parent)
    : QWidget(parent), _text(text), _font(std::move(font)), _colour(std::move(colour))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ElidedText::setText(const QString &text)
{
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedText::setColour(ColourRole colour)
{
    _colour = std::move(colour);
    update();
}

void ElidedText::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

void ElidedText::setUnderline(bool underline)
{
    _font.setUnderline(underline);
    update();
}

void ElidedText::setBottomGap(int gap)
{
    _bottomGap = gap;
    updateGeometry();
}

QString ElidedText::shownText() const { return QFontMetricsF(_font).elidedText(_text, Qt::ElideRight, width() + 0.5); }

QSize ElidedText::sizeHint() const
{
    const QFontMetricsF fm(_font);
    return QSize(int(std::ceil(fm.horizontalAdvance(_text))) + 1, int(std::ceil(fm.height())) + _bottomGap);
}

QSize ElidedText::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(_font);
    p.setPen(_colour());
    p.drawText(QRectF(0, 0, width(), height() - _bottomGap), _alignment | Qt::TextSingleLine, shownText());
}

KitLabel::KitLabel(const QString &text, QFont font, ColourRole colour, QWidget *parent)
    : QLabel(text, parent), _colour(std::move(colour))
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    refresh();
    connect(Appearance::instance(), &Appearance::changed, this, &KitLabel::refresh);
}

void KitLabel::setColour(ColourRole colour)
{
    _colour = std::move(colour);
    refresh();
}

void KitLabel::setLineHeight(double factor)
{
    // Plain text labels have no line height of their own; rich text carries it.
    const QString body = text().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(int(std::lround(factor * 100))).arg(body));
}

bool KitLabel::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        const bool result = QLabel::event(event);
        QPalette p = palette();
        if (p.color(QPalette::WindowText) != _colour()) refresh();
        return result;
    }
    return QLabel::event(event);
}

void KitLabel::refresh()
{
    QPalette p = palette();
    const QColor c = _colour();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::Highlight, withAlpha(T::amber(), 0.33));
    p.setColor(QPalette::HighlightedText, c);
    setPalette(p);
}

FormLabel::FormLabel(const QString &text, QWidget *parent) : ElidedText(text, T::font(12, 500), &T::textMuted, parent)
{
    setBottomGap(5);
}

} // namespace kit
