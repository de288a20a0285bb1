#pragma once

#include "app/kit/T.h"

#include <QColor>
#include <QFont>
#include <QPointF>

#include <optional>
#include <vector>

class QPainter;
class QRectF;
class QWidget;

namespace mobile {

// A phone colour: one value for light and one for dark appearance, resolved where a view is
// built. High contrast and elevation never change a phone colour; only brightness does.
struct RoleColor {
    QColor lightValue;
    QColor darkValue;

    QColor resolve(const QWidget *context) const;
    QColor on(bool dark) const { return dark ? darkValue : lightValue; }
};

// One style of the phone text scale; a weight of 0 keeps the surrounding text's weight.
struct TextStyle {
    double size;
    int weight;
    double letterSpacing;
    double lineHeight;
    // In the monospace face (code, addresses typed, bytes) rather than the interface face.
    bool mono = false;

    QFont font(int weight = 0) const;
    // The same style at another size (the kit's 11/0.77 captions and footers).
    TextStyle sized(double newSize) const { return TextStyle{newSize, weight, letterSpacing, lineHeight, mono}; }
    TextStyle monospace() const { return TextStyle{size, weight, letterSpacing, lineHeight, true}; }
    double lineSpacing() const { return size * lineHeight; }
};

// The environments a host can carry.
enum class Environment { none, production, staging, development };

// One soft shadow of a surface.
struct Shadow {
    QColor color;
    QPointF offset;
    double blur = 0;
    double spread = 0;
};

// A rounded surface: fill, optional border and shadows; painted by Ws::paintSurface.
struct Surface {
    QColor fill;
    double radius = 0;
    std::optional<QColor> border;
    double borderWidth = 1.0;
    std::vector<Shadow> shadows;
};

// The phone kit's tokens: role colours with a light and a dark value, the plain colours of the
// filled button, the text scale, environment colours, tints and rounded surfaces. The brightness
// in force is the one set on the nearest phone frame above the view (setBrightness), else the
// platform's brightness, else light.
class Ws final {
public:
    Ws() = delete;

    static const RoleColor label, secondary, tertiary, placeholder, accent, onAccent, chosen, focusRing, fillEdge,
        tintEdge, page, cell, raised, field, fieldBorder, separator, fill, pressed, warning, danger, actionDanger,
        actionNeutral, success, green, blue, teal, coral, violet, shared, slate, switchOn;

    // The filled button's gradient at rest and pressed; the same in light and dark.
    static const QColor fillTop, fillBottom, fillPressedTop, fillPressedBottom;
    // The barrier behind modal surfaces.
    static const RoleColor scrim;

    static const TextStyle display, title, body, callout, subhead, footnote, caption;

    static void setBrightness(QWidget *frame, kit::Brightness brightness);
    // The platform's appearance, when known; none means light.
    static void setPlatformBrightness(std::optional<kit::Brightness> brightness);
    static bool isDark(const QWidget *context);

    static QColor environmentOn(Environment environment, bool dark);
    static QColor environment(Environment environment, const QWidget *context);
    // The colour with its opacity replaced: 0.2 in dark appearance, 0.13 in light.
    static QColor toneOn(const QColor &colour, bool dark);
    static QColor tone(const QColor &colour, const QWidget *context);

    static Surface surface(const QColor &colour, double radius, std::optional<QColor> border = std::nullopt,
                           double borderWidth = 1.0, std::vector<Shadow> shadows = {});
    static void paintSurface(QPainter &painter, const QRectF &rect, const Surface &surface);
};

} // namespace mobile
