#include "mobile/sessions/SessionParts.h"

#include "app/kit/T.h"
#include "mobile/kit/PhoneIcons.h"

#include <QHBoxLayout>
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
    if (maxLines <= 0) return text.split(QLatin1Char('\n'));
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
    if (_maxLines <= 0) return sizeHint().height();
    const int lines = std::max<int>(1, int(linesAt(_text, _font, width, _maxLines).size()));
    return lines * QFontMetrics(_font).lineSpacing();
}

QSize MonoText::sizeHint() const
{
    if (_maxLines <= 0) {
        const QFontMetrics fm(_font);
        int widest = 0;
        const QStringList lines = linesAt(_text, _font, 0, 0);
        for (const QString &line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
        return {widest + 2, int(lines.size()) * fm.lineSpacing()};
    }
    return {std::min(QFontMetrics(_font).horizontalAdvance(_text), 320), heightForWidth(320)};
}

QSize MonoText::minimumSizeHint() const
{
    return _maxLines <= 0 ? sizeHint() : QSize(40, QFontMetrics(_font).lineSpacing());
}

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

Segment::Segment(const QString &label, bool chosen, const QString &key, QWidget *parent)
    : PhonePress(key, parent), _label(label), _chosen(chosen)
{
    setHighlight(false);
    setCheckable(false);
    setAccessibleName(label);
}

QSize Segment::sizeHint() const { return {QFontMetrics(Ws::subhead.font(600)).horizontalAdvance(_label) + 24, 32}; }

void Segment::paintContent(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (_chosen) {
        Surface surface;
        surface.fill = Ws::raised.resolve(this);
        surface.radius = 7;
        surface.shadows = {Shadow{QColor(0, 0, 0, 40), QPointF(0, 1), 3, 0}};
        Ws::paintSurface(painter, QRectF(rect()).adjusted(2, 2, -2, -2), surface);
    }
    painter.setFont(Ws::subhead.font(_chosen ? 600 : 500));
    QColor colour = Ws::label.resolve(this);
    if (!isEnabled()) colour = Ws::tertiary.resolve(this);
    painter.setPen(colour);
    painter.drawText(rect(), Qt::AlignCenter, _label);
}

SegmentedChoice::SegmentedChoice(const QStringList &labels, int chosen, std::function<void(int)> onChoose,
                                 const QString &key, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels[i], i == chosen, key + QLatin1Char('-') + labels[i]);
        segment->setEnabled(bool(onChoose));
        if (onChoose && i != chosen) connect(segment, &QAbstractButton::clicked, this, [onChoose, i] { onChoose(i); });
        row->addWidget(segment, 1);
    }
    setFixedHeight(32);
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ws::fill.resolve(this));
    painter.drawRoundedRect(QRectF(rect()), 9, 9);
}

} // namespace mobile
