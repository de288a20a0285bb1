#include "mobile/terminal/DockColors.h"

#include "app/agents/views/AgentMarks.h"
#include "app/kit/T.h"

namespace mobile {

namespace {

QColor dockShade(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

agents::AgentMarkColors DockColors::marks(QColor ring) const
{
    const kit::Palette &palette = dark ? kit::Palette::dark() : kit::Palette::light();
    return {accent, QColor::fromRgba(palette.teal), good, danger, muted, ring};
}

DockColors DockColors::of(QColor background, bool dark)
{
    const kit::Palette &palette = dark ? kit::Palette::dark() : kit::Palette::light();
    const QColor text = QColor::fromRgba(palette.text);
    DockColors c;
    c.text = text;
    c.muted = dockShade(text, 0.62);
    c.key = dockShade(text, dark ? 0.16 : 0.09);
    c.keyDown = dockShade(text, dark ? 0.28 : 0.18);
    c.hairline = dockShade(text, 0.14);
    c.good = QColor::fromRgba(palette.good);
    c.warning = QColor::fromRgba(palette.warning);
    c.danger = QColor::fromRgba(palette.danger);
    c.accent = QColor::fromRgba(palette.amber);
    c.background = background;
    c.dark = dark;
    return c;
}

} // namespace mobile
