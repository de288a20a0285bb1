#include "terminal/CapsuleColors.h"

#include "terminal/ColourMath.h"
#include "terminal/TerminalTheme.h"

#include <algorithm>

namespace terminal {

CapsuleColors CapsuleColors::of(const TerminalTheme &theme, bool personal)
{
    using custom_theme::contrast;
    using custom_theme::luminance;
    using custom_theme::over;
    using custom_theme::withAlpha;
    QColor base = theme.background;
    base.setAlphaF(1);
    const bool dark = luminance(base) < 0.35;
    const double hue = personal ? 212 : 38;
    const QColor tint = QColor::fromHslF(float(hue / 360), 0.8f, dark ? 0.6f : 0.5f);
    CapsuleColors c;
    c.fill = over(withAlpha(tint, dark ? 0.22 : 0.16), base);
    double lightness = dark ? 0.72 : 0.36;
    QColor ink = QColor::fromHslF(float(hue / 360), 0.85f, float(lightness));
    for (int step = 0; step < 12 && contrast(ink, c.fill) < 4.5; ++step) {
        lightness = std::clamp(lightness + (dark ? 0.03 : -0.03), 0.0, 1.0);
        ink = QColor::fromHslF(float(hue / 360), 0.85f, float(lightness));
    }
    c.ink = ink;
    c.border = over(withAlpha(ink, dark ? 0.55 : 0.5), base);
    return c;
}

} // namespace terminal
