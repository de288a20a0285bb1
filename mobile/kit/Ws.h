#pragma once

#include "app/kit/T.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace mobile {

// A phone colour: one value for light and one for dark appearance, resolved where a view is built.
struct RoleColor {
    QColor lightValue;
    QColor darkValue;

    QColor resolve(const QWidget *context) const;
};

// One style of the phone text scale; a weight of 0 keeps the surrounding text's weight.
struct TextStyle {
    double size;
    int weight;
    double letterSpacing;
    double lineHeight;

    QFont font(int weight = 0) const;
};

// The phone kit's tokens: the role colours that phone views read so far, taken from the two
// palettes, and the text scale. The brightness in force is the one set on the nearest phone frame
// above the view (setBrightness), else light.
class Ws final {
public:
    Ws() = delete;

    static const RoleColor label;
    static const RoleColor secondary;
    static const RoleColor tertiary;
    static const RoleColor accent;
    static const RoleColor page;
    static const RoleColor separator;
    static const RoleColor pressed;

    static const TextStyle display;
    static const TextStyle title;
    static const TextStyle body;
    static const TextStyle callout;
    static const TextStyle subhead;
    static const TextStyle footnote;
    static const TextStyle caption;

    static void setBrightness(QWidget *frame, kit::Brightness brightness);
    static bool isDark(const QWidget *context);
};

} // namespace mobile
