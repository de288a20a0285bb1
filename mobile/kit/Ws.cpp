#include "mobile/kit/Ws.h"

#include <QVariant>
#include <QWidget>

namespace mobile {

namespace {

constexpr char kBrightnessProperty[] = "qvPhoneBrightness";

RoleColor role(QRgb kit::Palette::*pick)
{
    return RoleColor{QColor::fromRgba(kit::Palette::light().*pick), QColor::fromRgba(kit::Palette::dark().*pick)};
}

} // namespace

QColor RoleColor::resolve(const QWidget *context) const { return Ws::isDark(context) ? darkValue : lightValue; }

QFont TextStyle::font(int overrideWeight) const
{
    QFont font = kit::T::font(size, 400);
    const int chosen = overrideWeight ? overrideWeight : weight;
    if (chosen) font.setWeight(QFont::Weight(chosen));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

const RoleColor Ws::label = role(&kit::Palette::text);
const RoleColor Ws::secondary = role(&kit::Palette::textMuted);
const RoleColor Ws::tertiary = role(&kit::Palette::textFaint);
const RoleColor Ws::accent = role(&kit::Palette::amber);
const RoleColor Ws::page = role(&kit::Palette::paper);
const RoleColor Ws::separator = role(&kit::Palette::line);
const RoleColor Ws::pressed = role(&kit::Palette::pressed);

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
}

bool Ws::isDark(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        const QVariant value = w->property(kBrightnessProperty);
        if (value.isValid()) return value.toString() == QLatin1String("dark");
    }
    return false;
}

} // namespace mobile
