#pragma once

#include "mobile/kit/Ws.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRectF;

namespace mobile {

// Text helpers of the painted phone controls: one-line measuring, wrapping into at most a number
// of lines with an ellipsis on the last, and painting such a block.
class PhoneText final {
public:
    PhoneText() = delete;

    // The width of the text laid out on one line.
    static double measure(const QString &text, const QFont &font);
    // The text wrapped to the width in at most maxLines lines, the last cut with an ellipsis.
    static QStringList lines(const QString &text, const QFont &font, double width, int maxLines);
    // The height of those lines at the style's line height.
    static double blockHeight(int lineCount, const TextStyle &style);
    // Paints the lines from the top of the box, each aligned by align (left, right or centre).
    static double paint(QPainter &painter, const QRectF &box, const QString &text, const TextStyle &style, int weight,
                        const QColor &colour, int maxLines, Qt::Alignment align);
    // Paints lines already wrapped, as paint does.
    static double paintLines(QPainter &painter, const QRectF &box, const QStringList &lines, const QFont &font,
                             double lineSpacing, const QColor &colour, Qt::Alignment align);
    // The font scaled down until the text fits the width on one line (never below 60 %).
    static QFont fitted(const QString &text, QFont font, double width);
};

} // namespace mobile
