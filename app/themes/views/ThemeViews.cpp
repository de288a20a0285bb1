#include "app/themes/views/ThemeViews.h"

#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/themes/views/ThemeTexts.h"
#include "terminal/ColourMath.h"
#include "terminal/ContrastReport.h"

#include <QLabel>

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace themes {
namespace {

using terminal::TerminalTheme;

// A run of sample text: a palette index, or -1 for the text colour, -2 for the typed command.
struct Span {
    Span(QString text, int colour = -1, bool bold = false, std::optional<QColor> fill = std::nullopt)
        : text(std::move(text)), colour(colour), bold(bold), fill(fill)
    { }
    QString text;
    int colour;
    bool bold;
    std::optional<QColor> fill;
};
using Line = std::vector<Span>;

QColor colourOf(const TerminalTheme &theme, int index)
{
    if (index >= 0) return theme.palette[size_t(index)];
    if (index == -2 && theme.input) return *theme.input;
    return theme.foreground;
}

Line prompt()
{
    return {{QStringLiteral("user@web-1"), 2, true},
            {QStringLiteral(" ")},
            {QStringLiteral("~/app"), 4, true},
            {QStringLiteral(" ("), 8},
            {QStringLiteral("main"), 5},
            {QStringLiteral(") "), 8},
            {QStringLiteral("$ ")}};
}

Line withCommand(Line line, const QString &command)
{
    line.push_back({command, -2});
    return line;
}

// Paints the spans from x along the baseline; clipped by the painter, never wrapped.
double paintLine(QPainter &p, const TerminalTheme &theme, const QFont &font, const Line &line, double x, double top,
                 double height)
{
    for (const Span &span : line) {
        QFont f = font;
        f.setBold(span.bold);
        const QFontMetricsF metrics(f);
        const double width = metrics.horizontalAdvance(span.text);
        if (span.fill) p.fillRect(QRectF(x, top, width, height), *span.fill);
        p.setFont(f);
        p.setPen(colourOf(theme, span.colour));
        p.drawText(QPointF(x, top + (height - metrics.height()) / 2 + metrics.ascent()), span.text);
        x += width;
    }
    return x;
}

void paintBox(QPainter &p, const QRectF &box, const QColor &fill, double radius)
{
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    p.fillPath(path, fill);
    p.setPen(QPen(kit::T::line(), 0.5));
    p.drawPath(path);
    p.setClipPath(path);
}

void paintStrip(QPainter &p, const TerminalTheme &theme, QRectF strip, int first, int count)
{
    const double cell = strip.width() / count;
    for (int i = 0; i < count; ++i)
        p.fillRect(QRectF(strip.left() + i * cell, strip.top(), cell + 0.5, strip.height()),
                   theme.palette[size_t(first + i)]);
}

constexpr double previewText = 12.5;
constexpr double previewLine = previewText * 1.35;
constexpr double previewPad = 12;

} // namespace

ThemePreview::ThemePreview(TerminalTheme theme, terminal::TerminalFont font, QWidget *parent)
    : QWidget(parent), _theme(std::move(theme)), _font(std::move(font))
{
    setObjectName(QStringLiteral("theme-preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemePreview::setTheme(const TerminalTheme &theme)
{
    _theme = theme;
    update();
}

QSize ThemePreview::sizeHint() const { return {360, int(std::ceil(previewPad * 2 + previewLine * 9 + 8 + 8))}; }

void ThemePreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, rect(), _theme.background, 10);
    QFont font = kit::T::monoFont(previewText);
    if (!_font.family.isEmpty()) font.setFamilies({_font.family, kit::T::monoFont(previewText).family()});
    const QColor selected = terminal::custom_theme::over(_theme.selection, _theme.background);
    const std::vector<Line> lines = {
        withCommand(prompt(), QStringLiteral("git status")),
        {{QStringLiteral("On branch ")}, {QStringLiteral("main"), 6}},
        {{QStringLiteral("  modified:   "), 1}, {QStringLiteral("src/app.ts"), 1}},
        {{QStringLiteral("  new file:   "), 2}, {QStringLiteral("README.md"), 2}},
        withCommand(prompt(), QStringLiteral("ls")),
        {{QStringLiteral("config"), 4, true},
         {QStringLiteral("  ")},
         {QStringLiteral("logs"), 12, true},
         {QStringLiteral("  ")},
         {QStringLiteral("run.sh"), 10, true},
         {QStringLiteral("  ")},
         {QStringLiteral("app.tgz"), 9, true},
         {QStringLiteral("  ")},
         {QStringLiteral("link"), 6, true},
         {QStringLiteral("  ")},
         {QStringLiteral("notes.md"), -1, false, selected}},
        {{QStringLiteral("warning:"), 3, true}, {QStringLiteral(" disk at 82%  ")}, {QStringLiteral("# cron"), 8}},
        {{QStringLiteral("error:"), 1, true},
         {QStringLiteral(" connection refused ")},
         {QStringLiteral("(port 5432)"), 11}},
    };
    double top = previewPad;
    for (const Line &line : lines) {
        paintLine(p, _theme, font, line, previewPad, top, previewLine);
        top += previewLine;
    }
    const double x = paintLine(p, _theme, font, prompt(), previewPad, top, previewLine);
    p.fillRect(QRectF(x, top + (previewLine - 15.625) / 2, 7.5, 15.625), _theme.cursor);
    top += previewLine + 8;
    paintStrip(p, _theme, QRectF(previewPad, top, width() - previewPad * 2, 8), 0, 16);
}

ThemeChip::ThemeChip(TerminalTheme theme, QSize size, bool webLine, QWidget *parent)
    : QWidget(parent), _theme(std::move(theme)), _size(size), _webLine(webLine)
{
    setFixedSize(size);
}

void ThemeChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, rect(), _theme.background, 6);
    if (_size.height() < 30) {
        paintStrip(p, _theme, QRectF(4, height() - 8, width() - 8, 4), 1, 6);
        return;
    }
    QFont font = kit::T::monoFont(11);
    const double line = 11 * 1.25;
    const double column = line * 2 + 3 + 6;
    double top = (height() - column) / 2;
    const Line first = _webLine
        ? Line{{QStringLiteral("me@web"), 2, true},
               {QStringLiteral(":")},
               {QStringLiteral("~"), 4, true},
               {QStringLiteral("$ ")},
               {QStringLiteral("ls"), -2}}
        : Line{{QStringLiteral("root"), 2}, {QStringLiteral(":~$ ")}, {QStringLiteral("ls"), -2}};
    paintLine(p, _theme, font, first, 8, top, line);
    top += line;
    paintLine(p, _theme, font, {{QStringLiteral("etc "), 4}, {QStringLiteral("run "), 5}, {QStringLiteral("tmp"), 3}},
              8, top, line);
    top += line + 3;
    paintStrip(p, _theme, QRectF(8, top, width() - 16, 6), 1, 6);
}

ThemeSwatch::ThemeSwatch(TerminalTheme theme, QWidget *parent) : QWidget(parent), _theme(std::move(theme))
{
    setFixedSize(28, 20);
}

void ThemeSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, rect(), _theme.background, 5);
    const QRectF inner = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double stripe = inner.width() / 6;
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRectF(inner.left() + i * stripe, inner.top(), stripe, inner.height()),
                   _theme.palette[size_t(1 + i)]);
}

QString contrastHintText(const MT &mt, const TerminalTheme &theme)
{
    const terminal::ContrastReport report(theme);
    QStringList parts;
    if (report.lowText) parts << mt.t(QStringLiteral("lowText"));
    if (report.lowSelection) parts << mt.t(QStringLiteral("lowSelection"));
    if (report.lowCursor) parts << mt.t(QStringLiteral("lowCursor"));
    if (report.lowInput) parts << mt.t(QStringLiteral("lowInput"));
    if (!report.lowColours.empty()) {
        QStringList names;
        for (int index : report.lowColours) names << mt.colour(index);
        parts << mt.t(QStringLiteral("lowColours"), {{QStringLiteral("colours"), names.join(QStringLiteral(", "))}});
    }
    return parts.join(QLatin1Char(' '));
}

ContrastHint::ContrastHint(const TerminalTheme &theme, QWidget *parent) : QWidget(parent), _label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    _label->setWordWrap(true);
    _label->setFont(kit::T::font(13));
    setTheme(theme);
}

void ContrastHint::setTheme(const TerminalTheme &theme)
{
    const QString text = contrastHintText(MT::of(this), theme);
    _label->setText(text);
    kit::followTokens(_label, {{QPalette::WindowText, &kit::T::warning}});
    setObjectName(text.isEmpty() ? QStringLiteral("theme-contrast-ok") : QStringLiteral("theme-contrast-warning"));
    setVisible(!text.isEmpty());
}

QString ContrastHint::text() const { return _label->text(); }

} // namespace themes
