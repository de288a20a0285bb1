#include "mobile/kit/PhoneText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace mobile {

double PhoneText::measure(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QStringList PhoneText::lines(const QString &text, const QFont &font, double width, int maxLines)
{
    QStringList out;
    if (text.isEmpty() || maxLines <= 0) return out;
    const QFontMetricsF metrics(font);
    width = std::max(1.0, width);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (out.size() + 1 == maxLines) {
            QString rest = text.mid(line.textStart()).simplified();
            out << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

double PhoneText::blockHeight(int lineCount, const TextStyle &style)
{
    return std::ceil(lineCount * style.lineSpacing());
}

double PhoneText::paint(QPainter &p, const QRectF &box, const QString &text, const TextStyle &style, int weight,
                        const QColor &colour, int maxLines, Qt::Alignment align)
{
    const QFont font = style.font(weight);
    return paintLines(p, box, lines(text, font, box.width(), maxLines), font, style.lineSpacing(), colour, align);
}

double PhoneText::paintLines(QPainter &p, const QRectF &box, const QStringList &wrapped, const QFont &font,
                             double lineSpacing, const QColor &colour, Qt::Alignment align)
{
    p.save();
    p.setFont(font);
    p.setPen(colour);
    const double step = lineSpacing;
    double y = box.top();
    for (const QString &line : wrapped) {
        p.drawText(QRectF(box.left(), y, box.width(), step), int(align | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += step;
    }
    p.restore();
    return y - box.top();
}

QFont PhoneText::fitted(const QString &text, QFont font, double width)
{
    const double natural = measure(text, font);
    if (natural <= width || natural <= 0) return font;
    const double scale = std::max(0.6, width / natural);
    font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    return font;
}

} // namespace mobile
