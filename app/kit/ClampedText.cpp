#include "app/kit/ClampedText.h"

#include "app/kit/T.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

namespace kit {

namespace {

std::shared_ptr<const QTextLayout> layOutOneLine(const QString &text, const QFont &font)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    // Kept whole, or the glyphs measured are freed and shaped again to paint.
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

} // namespace

std::shared_ptr<const QTextLayout> OneLineShapes::of(const QString &text, const QFont &font)
{
    const QString key = font.key() + QChar(0) + text;
    if (const auto found = _layouts.constFind(key); found != _layouts.constEnd()) return *found;
    // A view that makes card after card keeps the texts of the last few hundred; the widgets
    // keep their own.
    if (_layouts.size() >= 512) _layouts.clear();
    auto layout = layOutOneLine(text, font);
    _layouts.insert(key, layout);
    return layout;
}

ClampedText::ClampedText(const QString &text, QFont font, kit::ColourRole colour, int maxLines,
                         std::shared_ptr<OneLineShapes> shapes, QWidget *parent)
    : QWidget(parent), _text(text), _font(std::move(font)), _colour(std::move(colour)),
      _maxLines(std::max(1, maxLines)), _shapes(std::move(shapes))
{
    _broken.fill({-1, QStringList()});
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ClampedText::linesAt(int width) const
{
    if (width <= 0) return {};
    for (const auto &[at, lines] : _broken)
        if (at == width) return lines;
    auto &slot = _broken[_nextBroken];
    _nextBroken = (_nextBroken + 1) % _broken.size();
    slot = {width, breakAt(width)};
    return slot.second;
}

ClampedText::~ClampedText() = default;

double ClampedText::oneLineWidth() const
{
    if (!_oneLine) {
        _line = _shapes ? _shapes->of(_text, _font) : layOutOneLine(_text, _font);
        _oneLine = _line->lineCount() > 0 ? _line->lineAt(0).horizontalAdvance() : 0.0;
    }
    return *_oneLine;
}

QStringList ClampedText::breakAt(int width) const
{
    QStringList lines;
    if (width <= 0) return lines;
    // Most texts fit on one line: no need to lay them out.
    if (!_text.contains(QLatin1Char('\n')) && oneLineWidth() <= width)
        return {_maxLines == 1 ? _text : _text.trimmed()};
    const QFontMetricsF metrics(_font);
    QString text = _text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() == _maxLines - 1) {
            // The last line shown takes the rest, cut with an ellipsis.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const
{
    const qsizetype count = std::max<qsizetype>(1, linesAt(width).size());
    return int(std::ceil(QFontMetricsF(_font).lineSpacing() * double(count)));
}

QSize ClampedText::sizeHint() const { return QSize(std::min(320, int(oneLineWidth()) + 2), heightForWidth(320)); }

QSize ClampedText::minimumSizeHint() const { return QSize(40, int(QFontMetricsF(_font).lineSpacing())); }

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(_font);
    painter.setPen(_colour ? _colour() : kit::T::text());
    const QFontMetricsF metrics(_font);
    double y = metrics.ascent();
    for (const QString &line : linesAt(width())) {
        // The text whole on its line is painted from its shaping, the same glyphs drawText
        // would shape again.
        if (_line && _line->lineCount() > 0 && line == _text)
            _line->draw(&painter, QPointF(0, y - _line->lineAt(0).ascent()));
        else painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}

LoadingArc::LoadingArc(int size, QWidget *parent) : QWidget(parent), _size(size)
{
    setObjectName(QStringLiteral("loading"));
    setFixedSize(size, size);
    auto *turning = new QVariantAnimation(this);
    turning->setStartValue(0.0);
    turning->setEndValue(360.0);
    turning->setDuration(900);
    turning->setLoopCount(-1);
    connect(turning, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _turn = value.toDouble();
        update();
    });
    turning->start();
}

void LoadingArc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kit::T::textMuted(), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.drawArc(box, int(-_turn * 16), 270 * 16);
}

} // namespace kit
