#include "app/editor/panel/DiffLinesView.h"

#include "app/kit/T.h"
#include "core_api/ShownText.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace editor {

namespace {

constexpr double kLineHeight = 1.45;
constexpr int kRowPadding = 6;
constexpr int kSidePadding = 6;

QString shownLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\t'), QStringLiteral("    "));
    line = core::shownFromServer(line);
    return line.isEmpty() ? QStringLiteral(" ") : line;
}

} // namespace

DiffLinesView::DiffLinesView(QList<DiffHunk> hunks, QString emptyText, QWidget *parent)
    : QWidget(parent), _hunks(std::move(hunks)), _emptyText(std::move(emptyText))
{
    setObjectName(QStringLiteral("diff-view"));
    _font = kit::T::monoFont(_fontSize);
    _font.setStyleStrategy(QFont::PreferNoShaping);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DiffLinesView::heightForWidth(int width) const { return layOut(width, nullptr, {}); }

QSize DiffLinesView::sizeHint() const { return {480, heightForWidth(480)}; }

void DiffLinesView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    layOut(width(), &painter, event->rect());
}

int DiffLinesView::layOut(int width, QPainter *painter, const QRect &clip) const
{
    const DiffColors colours = DiffColors::fromPalette();
    const QFontMetricsF metrics(_font);
    const double lineStep = std::ceil(_fontSize * kLineHeight);
    const double numberWidth = 2.6 * _fontSize;
    const double signWidth = 1.6 * _fontSize;
    double y = 0;
    if (_hunks.isEmpty()) {
        if (painter) {
            painter->setFont(kit::T::font(13));
            painter->setPen(colours.muted);
            painter->drawText(QRectF(kSidePadding, y, width - 2 * kSidePadding, lineStep),
                              Qt::AlignLeft | Qt::AlignVCenter, _emptyText);
        }
        return int(lineStep);
    }
    const double textX = kSidePadding + kRowPadding + 2 * numberWidth + signWidth;
    const double textWidth = std::max(20.0, width - textX - kSidePadding - kRowPadding);
    const double charWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    const int perLine = std::max(1, int(textWidth / std::max(1.0, charWidth)));
    bool first = true;
    for (const auto &hunk : _hunks) {
        if (!first) {
            y += 6;
            if (painter) painter->fillRect(QRectF(kSidePadding, y, width - 2 * kSidePadding, 1), colours.separator);
            y += 1 + 6;
        }
        first = false;
        for (const auto &line : hunk.lines) {
            const QString shown = shownLine(line.text);
            // A monospace face: the wrapped height follows from the length, so only the rows in
            // view are laid out.
            const int rows = std::max<int>(1, int((shown.size() + perLine - 1) / perLine));
            const double rowHeight = rows * lineStep;
            const bool visible = painter && y + rowHeight >= clip.top() && y <= clip.bottom();
            if (visible) {
                QColor ink = colours.text;
                QString sign = QStringLiteral(" ");
                const QRectF row(kSidePadding, y, width - 2 * kSidePadding, rowHeight);
                if (line.kind == DiffKind::added) {
                    painter->fillRect(row, colours.addedBackground);
                    ink = colours.added;
                    sign = QStringLiteral("+");
                } else if (line.kind == DiffKind::removed) {
                    painter->fillRect(row, colours.removedBackground);
                    ink = colours.removed;
                    sign = QStringLiteral("-");
                }
                painter->setFont(_font);
                painter->setPen(colours.muted);
                const double x0 = kSidePadding + kRowPadding;
                if (line.oldLine)
                    painter->drawText(QRectF(x0, y, numberWidth - 4, lineStep), Qt::AlignRight | Qt::AlignVCenter,
                                      QString::number(*line.oldLine));
                if (line.newLine)
                    painter->drawText(QRectF(x0 + numberWidth, y, numberWidth - 4, lineStep),
                                      Qt::AlignRight | Qt::AlignVCenter, QString::number(*line.newLine));
                painter->setPen(ink);
                painter->drawText(QRectF(x0 + 2 * numberWidth, y, signWidth, lineStep), Qt::AlignCenter, sign);
                QTextLayout layout(shown, _font);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                double lineY = 0;
                for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                    l.setLineWidth(textWidth);
                    l.setPosition(QPointF(0, lineY + (lineStep - metrics.height()) / 2));
                    lineY += lineStep;
                }
                layout.endLayout();
                layout.draw(painter, QPointF(textX, y));
            }
            y += rowHeight;
        }
    }
    return int(std::ceil(y));
}

} // namespace editor
