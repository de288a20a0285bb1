#include "mobile/sessions/SessionParts.h"

#include "app/kit/T.h"
#include "mobile/kit/PhoneIcons.h"

#include <QPainter>
#include <QTextLayout>

namespace mobile {

RoleIcon::RoleIcon(char32_t icon, const RoleColor &colour, int size, QWidget *parent)
    : QWidget(parent), _icon(icon), _colour(colour), _size(size)
{
    setFixedSize(size + 4, size + 4);
}

void RoleIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    phoneicon::paint(painter, _icon, rect(), _size, _colour.resolve(this));
}

namespace {

// The text's lines at a width, at most `maxLines`, the last cut with an ellipsis.
QStringList linesAt(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList out;
    if (width <= 0) return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (int(out.size()) + 1 == maxLines && line.textStart() + line.textLength() < text.size()) {
            out << QFontMetrics(font).elidedText(
                text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

} // namespace

MonoText::MonoText(const QString &text, double size, int weight, const RoleColor &colour, int maxLines, QWidget *parent)
    : QWidget(parent), _text(text), _font(kit::T::monoFont(size, weight)), _colour(colour), _maxLines(maxLines)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int MonoText::heightForWidth(int width) const
{
    const int lines = std::max<int>(1, int(linesAt(_text, _font, width, _maxLines).size()));
    return lines * QFontMetrics(_font).lineSpacing();
}

QSize MonoText::sizeHint() const
{
    return {std::min(QFontMetrics(_font).horizontalAdvance(_text), 320), heightForWidth(320)};
}

QSize MonoText::minimumSizeHint() const { return {40, QFontMetrics(_font).lineSpacing()}; }

void MonoText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(_font);
    painter.setPen(_colour.resolve(this));
    const QFontMetrics fm(_font);
    int y = fm.ascent();
    for (const QString &line : linesAt(_text, _font, width(), _maxLines)) {
        painter.drawText(0, y, line);
        y += fm.lineSpacing();
    }
}

} // namespace mobile
