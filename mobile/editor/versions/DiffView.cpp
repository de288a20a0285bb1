#include "mobile/editor/versions/DiffView.h"

#include "app/kit/T.h"
#include "data/ServerText.h"
#include "mobile/kit/Ws.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace mobile {

namespace {

constexpr double kFontSize = 12;
constexpr double kLineHeight = 1.45;
constexpr int kRowPadding = 6;

QString shownLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\t'), QStringLiteral("    "));
    line = appdata::shownFromServer(line);
    return line.isEmpty() ? QStringLiteral(" ") : line;
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

DiffColors DiffColors::phone(const QWidget *context)
{
    const bool dark = Ws::isDark(context);
    DiffColors c;
    c.text = Ws::label.resolve(context);
    c.muted = Ws::secondary.resolve(context);
    c.added = Ws::success.resolve(context);
    c.addedBackground = withAlpha(c.added, dark ? 0.18 : 0.12);
    c.removed = Ws::danger.resolve(context);
    c.removedBackground = withAlpha(c.removed, dark ? 0.18 : 0.10);
    c.separator = Ws::separator.resolve(context);
    return c;
}

DiffView::DiffView(QList<editor::DiffHunk> hunks, QString emptyText, QWidget *parent)
    : QWidget(parent), _hunks(std::move(hunks)), _emptyText(std::move(emptyText))
{
    setObjectName(QStringLiteral("diff-view"));
    // The kit's monospace face, as the desktop's diff: a face asked for by a name the system may
    // not have falls back to a proportional one, and the columns of code no longer line up.
    _font = kit::T::monoFont(kFontSize);
    _font.setStyleStrategy(QFont::PreferNoShaping);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DiffView::heightForWidth(int width) const { return layOut(width, nullptr); }

QSize DiffView::sizeHint() const { return {320, heightForWidth(320)}; }

void DiffView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    layOut(width(), &painter);
}

int DiffView::layOut(int width, QPainter *painter) const
{
    const DiffColors colours = DiffColors::phone(this);
    const QFontMetricsF metrics(_font);
    const double lineStep = std::ceil(kFontSize * kLineHeight);
    const double numberWidth = 2.6 * kFontSize;
    const double signWidth = 1.6 * kFontSize;
    double y = _padding;
    if (_hunks.isEmpty()) {
        const QRectF box(_padding, y, width - 2 * _padding, lineStep);
        if (painter) {
            QFont font = Ws::footnote.font();
            painter->setFont(font);
            painter->setPen(colours.muted);
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _emptyText);
        }
        return int(y + lineStep + _padding);
    }
    const double textX = _padding + kRowPadding + 2 * numberWidth + signWidth;
    const double textWidth = std::max(20.0, width - textX - _padding - kRowPadding);
    bool first = true;
    for (const auto &hunk : _hunks) {
        if (!first) {
            y += 6;
            if (painter) painter->fillRect(QRectF(_padding, y, width - 2 * _padding, 1), colours.separator);
            y += 1 + 6;
        }
        first = false;
        for (const auto &line : hunk.lines) {
            QTextLayout layout(shownLine(line.text), _font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            double lineY = 0;
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(textWidth);
                l.setPosition(QPointF(0, lineY + (lineStep - metrics.height()) / 2));
                lineY += lineStep;
            }
            layout.endLayout();
            const double rowHeight = std::max(lineStep, lineY);
            if (painter) {
                QColor ink = colours.text;
                QString sign = QStringLiteral(" ");
                if (line.kind == editor::DiffKind::added) {
                    painter->fillRect(QRectF(_padding, y, width - 2 * _padding, rowHeight), colours.addedBackground);
                    ink = colours.added;
                    sign = QStringLiteral("+");
                } else if (line.kind == editor::DiffKind::removed) {
                    painter->fillRect(QRectF(_padding, y, width - 2 * _padding, rowHeight), colours.removedBackground);
                    ink = colours.removed;
                    sign = QStringLiteral("-");
                }
                painter->setFont(_font);
                painter->setPen(colours.muted);
                const double x0 = _padding + kRowPadding;
                if (line.oldLine)
                    painter->drawText(QRectF(x0, y, numberWidth - 4, lineStep), Qt::AlignRight | Qt::AlignVCenter,
                                      QString::number(*line.oldLine));
                if (line.newLine)
                    painter->drawText(QRectF(x0 + numberWidth, y, numberWidth - 4, lineStep),
                                      Qt::AlignRight | Qt::AlignVCenter, QString::number(*line.newLine));
                painter->setPen(ink);
                painter->drawText(QRectF(x0 + 2 * numberWidth, y, signWidth, lineStep), Qt::AlignCenter, sign);
                layout.draw(painter, QPointF(textX, y));
            }
            y += rowHeight;
        }
    }
    return int(std::ceil(y + _padding));
}

DiffCard::DiffCard(QWidget *content, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("history-diff-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->addWidget(content);
}

void DiffCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Ws::paintSurface(p, QRectF(rect()), Ws::surface(Ws::cell.resolve(this), 10));
}

} // namespace mobile
