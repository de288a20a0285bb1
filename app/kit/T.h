#pragma once

#include <QColor>
#include <QFont>

namespace kit {

enum class Brightness { dark, light };

// One of the app's two colour sets. Only the roles that kit views read so far are held; the two
// constants are the source of the phone kit's role colours too.
struct Palette {
    Brightness brightness;
    QRgb paper;     // page background
    QRgb line;      // dividers and hairline borders
    QRgb text;      // body text
    QRgb textMuted; // secondary text, labels, icons
    QRgb textFaint; // hints, placeholders, disabled text
    QRgb amber;     // the accent
    QRgb pressed;   // pressed overlay of phone controls

    static const Palette &dark();
    static const Palette &light();
};

// The desktop design tokens: the colours of the current palette. The palette starts dark and is
// replaced only by the appearance setting, which then rebuilds the views.
class T final {
public:
    T() = delete;

    static const Palette &palette();
    // Makes the dark or the light constant current.
    static void usePalette(Brightness brightness);
    static bool isLight();

    static QColor paper();
    static QColor line();
    static QColor text();
    static QColor textMuted();
    static QColor textFaint();
    static QColor amber();
    static QColor pressed();

    // The UI face at a size in logical pixels and a weight (400 regular, 500 medium, 600 semibold).
    static QFont font(double size, int weight = 400);
};

} // namespace kit
