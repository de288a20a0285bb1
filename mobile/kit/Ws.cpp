#include "mobile/kit/Ws.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace mobile {

namespace {

constexpr char kBrightnessProperty[] = "qvPhoneBrightness";
std::optional<kit::Brightness> platformBrightness;

RoleColor role(QRgb light, QRgb dark) { return RoleColor{QColor::fromRgba(light), QColor::fromRgba(dark)}; }

} // namespace

QColor RoleColor::resolve(const QWidget *context) const { return Ws::isDark(context) ? darkValue : lightValue; }

QFont TextStyle::font(int overrideWeight) const
{
    QFont font = mono ? kit::T::monoFont(size, 400) : kit::T::font(size, 400);
    const int chosen = overrideWeight ? overrideWeight : weight;
    if (chosen) font.setWeight(QFont::Weight(chosen));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// The values equal the roles of the desktop palettes of the same names (text, textMuted,
// textFaint, amber, onAccent, amberWash, amberRing, amberEdge, amberTintEdge, paper, sheet,
// raised, field, lineStrong, line, fill, pressed, warning, danger, actionDanger, actionNeutral,
// good, info, teal, production, shared, slate).
const RoleColor Ws::label = role(0xFF2A2622, 0xFFE3E8EC);
const RoleColor Ws::secondary = role(0xFF524B44, 0xFFB8C2CB);
const RoleColor Ws::tertiary = role(0xFF645C54, 0xFF9DABB6);
const RoleColor Ws::placeholder = Ws::tertiary;
const RoleColor Ws::accent = role(0xFF7D551E, 0xFFDCB57A);
const RoleColor Ws::onAccent = role(0xFFFFFFFF, 0xFF241A0C);
const RoleColor Ws::chosen = role(0xFFF1E5CF, 0xFF2F3741);
const RoleColor Ws::focusRing = role(0xFF9C7034, 0xFFDCB57A);
const RoleColor Ws::fillEdge = role(0x47B8893F, 0x40F5DCB0);
const RoleColor Ws::tintEdge = role(0x80DDB273, 0x52ECCA92);
const RoleColor Ws::page = role(0xFFF2EFE9, 0xFF1F262E);
const RoleColor Ws::cell = role(0xFFFAF8F4, 0xFF252D36);
const RoleColor Ws::raised = role(0xFFFDFCF9, 0xFF2A333D);
const RoleColor Ws::field = role(0xFFF6F3EE, 0xFF1B2128);
const RoleColor Ws::fieldBorder = role(0xFFC8C1B5, 0xFF4A5662);
const RoleColor Ws::separator = role(0xFFE3DED5, 0xFF343E49);
const RoleColor Ws::fill = role(0x142A2622, 0x24E3E8EC);
const RoleColor Ws::pressed = role(0x142A2622, 0x1FE3E8EC);
const RoleColor Ws::warning = role(0xFF74591B, 0xFFD9C588);
const RoleColor Ws::danger = role(0xFF963C40, 0xFFE3928F);
const RoleColor Ws::actionDanger = role(0xFFA5463F, 0xFF9A4743);
const RoleColor Ws::actionNeutral = role(0xFF6E665D, 0xFF4A5662);
const RoleColor Ws::success = role(0xFF38664A, 0xFF9FCAA8);
const RoleColor Ws::green = Ws::success;
const RoleColor Ws::blue = role(0xFF3C6086, 0xFF9DB8D6);
const RoleColor Ws::teal = role(0xFF2F6766, 0xFF8FC4C0);
const RoleColor Ws::coral = role(0xFF944639, 0xFFE6A58F);
const RoleColor Ws::violet = role(0xFF5D5190, 0xFFB5A8DC);
const RoleColor Ws::shared = Ws::violet;
const RoleColor Ws::slate = role(0xFF5D5750, 0xFFA7B3BE);
const RoleColor Ws::switchOn = role(0xFFDDB273, 0xFFDDB273);
const RoleColor Ws::scrim = role(0x592A2622, 0x99121110);

const QColor Ws::fillTop = QColor::fromRgba(0xFFECCA92);
const QColor Ws::fillBottom = QColor::fromRgba(0xFFDDB273);
const QColor Ws::fillPressedTop = QColor::fromRgba(0xFFD8AD6C);
const QColor Ws::fillPressedBottom = QColor::fromRgba(0xFFDCB376);

const TextStyle Ws::display{28, 700, 0, 1.21};
const TextStyle Ws::title{22, 700, 0, 1.27};
const TextStyle Ws::body{17, 0, -0.41, 1.29};
const TextStyle Ws::callout{16, 0, -0.32, 1.31};
const TextStyle Ws::subhead{15, 0, -0.24, 1.33};
const TextStyle Ws::footnote{13, 0, -0.08, 1.38};
const TextStyle Ws::caption{12, 0, 0, 1.33};

void Ws::setBrightness(QWidget *frame, kit::Brightness brightness)
{
    frame->setProperty(kBrightnessProperty,
                       brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    frame->update();
}

void Ws::setPlatformBrightness(std::optional<kit::Brightness> brightness) { platformBrightness = brightness; }

bool Ws::isDark(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        const QVariant value = w->property(kBrightnessProperty);
        if (value.isValid()) return value.toString() == QLatin1String("dark");
    }
    return platformBrightness == kit::Brightness::dark;
}

QColor Ws::environmentOn(Environment environment, bool dark)
{
    switch (environment) {
    case Environment::production:
        return coral.on(dark);
    case Environment::staging:
        return blue.on(dark);
    case Environment::development:
        return green.on(dark);
    case Environment::none:
        break;
    }
    return slate.on(dark);
}

QColor Ws::environment(Environment which, const QWidget *context) { return environmentOn(which, isDark(context)); }

QColor Ws::toneOn(const QColor &colour, bool dark)
{
    QColor tinted = colour;
    tinted.setAlphaF(dark ? 0.2f : 0.13f);
    return tinted;
}

QColor Ws::tone(const QColor &colour, const QWidget *context) { return toneOn(colour, isDark(context)); }

Surface Ws::surface(const QColor &colour, double radius, std::optional<QColor> border, double borderWidth,
                    std::vector<Shadow> shadows)
{
    return Surface{colour, radius, std::move(border), borderWidth, std::move(shadows)};
}

void Ws::paintSurface(QPainter &p, const QRectF &rect, const Surface &s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow as stacked translucent outlines: cheap, and close enough to a Gaussian blur
    // at the few-pixel radii the kit uses.
    for (const Shadow &shadow : s.shadows) {
        const int steps = std::max(1, int(std::ceil(shadow.blur / 2)));
        QColor c = shadow.color;
        const double alpha = c.alphaF() / steps;
        for (int i = steps; i >= 1; --i) {
            const double grow = shadow.spread + shadow.blur * i / (2.0 * steps);
            QPainterPath path;
            path.addRoundedRect(rect.translated(shadow.offset).adjusted(-grow, -grow, grow, grow), s.radius + grow,
                                s.radius + grow);
            c.setAlphaF(float(alpha));
            p.fillPath(path, c);
        }
    }
    QPainterPath shape;
    shape.addRoundedRect(rect, s.radius, s.radius);
    p.fillPath(shape, s.fill);
    if (s.border && s.borderWidth > 0) {
        const double half = s.borderWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, s.radius - half),
                            std::max(0.0, s.radius - half));
        p.setPen(QPen(*s.border, s.borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
    }
    p.restore();
}

} // namespace mobile
