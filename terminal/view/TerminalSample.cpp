#include "terminal/view/TerminalSample.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace terminal {
namespace {

constexpr double padX = 12;
constexpr double padY = 10;
constexpr double lineHeightFactor = 1.35;
constexpr double gap = 8;
constexpr double stripHeight = 8;

} // namespace

TerminalSample::TerminalSample(TerminalTheme theme, TerminalFont font, QWidget *parent)
    : QWidget(parent), _theme(std::move(theme)), _font(std::move(font))
{
    setObjectName(QStringLiteral("terminal-sample"));
}

void TerminalSample::setTheme(TerminalTheme theme)
{
    _theme = std::move(theme);
    update();
}

void TerminalSample::setFont(TerminalFont font)
{
    _font = std::move(font);
    updateGeometry();
    update();
}

void TerminalSample::setFontSize(double size)
{
    _fontSize = size;
    updateGeometry();
    update();
}

void TerminalSample::setRadius(double radius)
{
    _radius = radius;
    update();
}

void TerminalSample::setBorderColor(QColor colour)
{
    _border = colour;
    update();
}

const std::vector<std::vector<TerminalSample::Piece>> &TerminalSample::lines()
{
    static const std::vector<std::vector<Piece>> sample = {
        {{"deploy@web-1", 2, true}, {":"}, {"~/app", 4, true}, {"$ "}, {"ls -la", -1, false, true}},
        {{"config", 4, true},
         {"  "},
         {"logs", 4, true},
         {"  "},
         {"current", 6, true},
         {"  "},
         {"run.sh", 2, true},
         {"  "},
         {"app.tar.gz", 1, true},
         {"  "},
         {"notes.md"}},
        {{"-> != <= 0x1F "}, {"\"quoted\"", 3}, {" # comment", 8}},
        {{"warning:", 3, true}, {" disk at 82%  "}, {"error:", 1, true}, {" timeout"}},
        {{"deploy@web-1", 2, true}, {":"}, {"~/app", 4, true}, {"$ "}, {"git status", -1, false, true}},
    };
    return sample;
}

QColor TerminalSample::colourOf(const Piece &piece) const
{
    if (piece.typed) return _theme.input.value_or(_theme.foreground);
    if (piece.colour >= 0 && piece.colour < 16) return _theme.palette[size_t(piece.colour)];
    return _theme.foreground;
}

QFont TerminalSample::fontOf(const Piece &piece) const
{
    TerminalFont f = _font;
    f.size = _fontSize;
    QFont font = f.qfont(piece.bold, false);
    // No ligatures or contextual alternates: "->" and "!=" stay two characters.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QSize TerminalSample::sizeHint() const
{
    const double line = _fontSize * lineHeightFactor;
    const QFontMetricsF fm(fontOf(Piece{}));
    double width = 0;
    for (const auto &pieces : lines()) {
        double w = 0;
        for (const Piece &p : pieces) w += QFontMetricsF(fontOf(p)).horizontalAdvance(p.text);
        width = std::max(width, w);
    }
    const double height = 2 * padY + lines().size() * line + gap + stripHeight;
    return QSize(int(std::ceil(width + 2 * padX + fm.averageCharWidth())), int(std::ceil(height)));
}

void TerminalSample::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath outline;
    outline.addRoundedRect(box, _radius, _radius);
    p.fillPath(outline, _theme.background);
    p.setPen(QPen(_border, 0.5));
    p.drawPath(outline);
    p.setClipPath(outline);

    const double line = _fontSize * lineHeightFactor;
    double y = padY;
    const auto &all = lines();
    for (size_t i = 0; i < all.size(); ++i) {
        double x = padX;
        for (const Piece &piece : all[i]) {
            const QFont font = fontOf(piece);
            const QFontMetricsF fm(font);
            p.setFont(font);
            p.setPen(colourOf(piece));
            const double baseline = y + (line - fm.height()) / 2 + fm.ascent();
            p.drawText(QPointF(x, baseline), piece.text);
            x += fm.horizontalAdvance(piece.text);
        }
        if (i + 1 == all.size()) {
            // The cursor block after the last typed command, centred on the line.
            const double w = 7.8, h = 15.6;
            p.fillRect(QRectF(x, y + (line - h) / 2, w, h), _theme.cursor);
        }
        y += line;
    }
    y += gap;
    const double swatch = (width() - 2 * padX) / 16.0;
    for (int i = 0; i < 16; ++i)
        p.fillRect(QRectF(padX + i * swatch, y, swatch, stripHeight), _theme.palette[size_t(i)]);
}

} // namespace terminal
