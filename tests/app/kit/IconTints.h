#pragma once

// Whether the kit's icons in a view follow a switch between dark and light: each icon's painted
// colour is matched to the palette roles of the theme it was drawn in, and after a switch it must
// be the colour of one of those roles in the other theme.
#include "app/kit/AnyIcon.h"
#include "app/kit/QvIcon.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kit_test {

// The colour an icon paints in: its most opaque pixel, drawn on nothing.
inline QColor paintedColour(QWidget *icon)
{
    QImage image(icon->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
    return best;
}

// The opaque roles of a palette.
inline std::vector<QColor> opaqueRoles(const kit::Palette &palette)
{
    using P = kit::Palette;
    static constexpr std::array<QRgb P::*, 39> roles{
        &P::ink,       &P::inkRaised,     &P::inkLine,      &P::inkText,    &P::inkMuted,  &P::inkStrong,
        &P::paper,     &P::sheet,         &P::raised,       &P::field,      &P::line,      &P::lineStrong,
        &P::text,      &P::textMuted,     &P::textFaint,    &P::amber,      &P::amberWash, &P::onAccent,
        &P::hover,     &P::scrim,         &P::shadow,       &P::production, &P::staging,   &P::development,
        &P::warning,   &P::danger,        &P::good,         &P::info,       &P::teal,      &P::shared,
        &P::slate,     &P::actionNeutral, &P::actionDanger, &P::amberEdge,  &P::amberRing, &P::amberTintEdge,
        &P::glassEdge, &P::fill,          &P::pressed};
    std::vector<QColor> out;
    for (const auto role : roles) out.push_back(QColor::fromRgba(palette.*role));
    return out;
}

// Whether a drawn pixel (at least half covered, so its colour survives the rounding of its
// coverage) is an opaque role's colour; the two themes' roles lie much further apart.
inline bool sameColour(const QColor &drawn, const QColor &role)
{
    return drawn.alpha() >= 128 && role.alpha() == 255 && std::abs(drawn.red() - role.red()) <= 16 &&
        std::abs(drawn.green() - role.green()) <= 16 && std::abs(drawn.blue() - role.blue()) <= 16;
}

// An icon's name with the nearest named widget above it, for a failure's message.
inline std::string nameOf(const QWidget *icon)
{
    std::string name = icon->objectName().isEmpty() ? icon->metaObject()->className()
                                                    : icon->objectName().toStdString();
    for (const QWidget *w = icon->parentWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) return name + " in " + w->objectName().toStdString();
    return name;
}

// Switches from the theme in force to the other one and back, calling settle after each switch,
// and returns one line for each visible icon under root (kit::AnyIcon, kit::QvIcon) that painted
// a role's colour before a switch and none of those roles' colours after it: an icon left in the
// old theme. `checked` gets how many icons painted a role's colour.
inline std::vector<std::string> iconsLeftBehind(QWidget *root, const std::function<void()> &settle,
                                                int *checked = nullptr)
{
    // Guarded: a view that rebuilds on a switch takes its old icons away.
    std::vector<QPointer<QWidget>> icons;
    for (QWidget *w : root->findChildren<QWidget *>())
        if ((qobject_cast<kit::AnyIcon *>(w) || qobject_cast<kit::QvIcon *>(w)) && w->isVisible()) icons.push_back(w);
    const kit::Brightness first = kit::T::palette().brightness;
    const kit::Brightness other = first == kit::Brightness::dark ? kit::Brightness::light : kit::Brightness::dark;
    std::vector<std::string> behind;
    int matched = 0;
    for (const kit::Brightness to : {other, first}) {
        const std::vector<QColor> before = opaqueRoles(kit::T::palette());
        std::vector<std::vector<size_t>> roles;
        for (const QPointer<QWidget> &icon : icons) {
            const QColor colour = icon ? paintedColour(icon) : QColor();
            std::vector<size_t> of;
            for (size_t i = 0; i < before.size(); ++i)
                if (sameColour(colour, before[i])) of.push_back(i);
            roles.push_back(std::move(of));
        }
        kit::applyAppearance(to);
        settle();
        const std::vector<QColor> after = opaqueRoles(kit::T::palette());
        for (size_t n = 0; n < icons.size(); ++n) {
            if (roles[n].empty() || !icons[n]) continue;
            if (to == other) ++matched;
            const QColor colour = paintedColour(icons[n]);
            bool follows = false;
            for (const size_t i : roles[n]) follows = follows || sameColour(colour, after[i]);
            if (!follows)
                behind.push_back(nameOf(icons[n]) + " painted " + colour.name().toStdString() + " in the " +
                                 (to == kit::Brightness::dark ? "dark" : "light") + " theme");
        }
    }
    if (checked) *checked = matched;
    return behind;
}

} // namespace kit_test
