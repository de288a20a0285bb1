#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>

#include <optional>
#include <vector>

class QPainter;

namespace kit {

enum class Brightness { dark, light };

// The look of a desktop button.
enum class ButtonTone { primary, secondary, ghost, danger };
QString toString(ButtonTone tone);

// One of the app's two colour sets: a brightness and 39 roles, in this order. Only the two
// constants exist; they are also the source of the phone kit's role colours.
struct Palette {
    Brightness brightness;
    QRgb ink;        // deep surface: the rail, command blocks in dialogs, a locked window's cover
    QRgb inkRaised;  // held; no view reads it
    QRgb inkLine;    // dividers on ink
    QRgb inkText;    // text on ink
    QRgb inkMuted;   // secondary text on ink
    QRgb inkStrong;  // held; no view reads it
    QRgb paper;      // page background
    QRgb sheet;      // list and panel background, header rows, empty states
    QRgb raised;     // dialogs, menus, tooltips
    QRgb field;      // text-field fill
    QRgb line;       // dividers and hairline borders
    QRgb lineStrong; // borders of fields, menus and tooltips
    QRgb text;       // body text; base of the glass tints
    QRgb textMuted;  // secondary text, labels, icons
    QRgb textFaint;  // hints, placeholders, disabled text
    QRgb amber;      // the accent
    QRgb amberWash;  // a selected row
    QRgb onAccent;   // text on accent and danger fills
    QRgb hover;      // hover overlay
    QRgb scrim;      // barrier behind modal surfaces
    QRgb shadow;     // shadow of dialogs and menus
    QRgb production;
    QRgb staging;
    QRgb development;
    QRgb warning;
    QRgb danger;
    QRgb good;
    QRgb info;
    QRgb teal;
    QRgb shared;
    QRgb slate;
    QRgb actionNeutral;
    QRgb actionDanger;
    QRgb amberEdge;     // edge of amber fills
    QRgb amberRing;     // focus rings, focused and hovered borders, progress
    QRgb amberTintEdge; // edge of amber-tinted cards
    QRgb glassEdge;     // hairline edge of glass surfaces
    QRgb fill;          // translucent fill of small marks
    QRgb pressed;       // pressed overlay of phone controls

    static const Palette &dark();
    static const Palette &light();

    // The colour at opacity 0.2 on the dark palette and 0.13 on the light one, whatever its own.
    QColor tone(const QColor &colour) const;
};

// Top and bottom colour of an amber fill.
struct AmberPair {
    QRgb top;
    QRgb bottom;
};

// A drop shadow of a surface: colour, offset, blur and spread in logical pixels.
struct Shadow {
    QColor colour;
    QPointF offset;
    double blur = 0;
    double spread = 0;
};

// A shape decoration: rounded outline, optional border, a fill colour or a gradient, shadows.
struct Surface {
    double radius = 0;
    std::optional<QColor> border;
    double borderWidth = 1;
    std::optional<QColor> colour;
    std::optional<QLinearGradient> gradient; // in object-bounding coordinates; wins over colour
    std::vector<Shadow> shadows;

    // A flat surface: one fill colour and an optional border.
    static Surface plain(double radius, std::optional<QColor> border, double borderWidth, QColor colour)
    {
        Surface s;
        s.radius = radius;
        s.border = std::move(border);
        s.borderWidth = borderWidth;
        s.colour = std::move(colour);
        return s;
    }
};

// The desktop design tokens: the colours of the current palette, the fixed accent colours, the
// shapes and fonts. The palette starts dark and is replaced only by the appearance setting, which
// then restyles and repaints every window (kit::applyAppearance).
class T final {
public:
    T() = delete;

    static const Palette &palette();
    static void usePalette(Brightness brightness);
    static bool isLight();

    static QColor ink();
    static QColor inkRaised();
    static QColor inkLine();
    static QColor inkText();
    static QColor inkMuted();
    static QColor inkStrong();
    static QColor paper();
    static QColor sheet();
    static QColor raised();
    static QColor field();
    static QColor line();
    static QColor lineStrong();
    static QColor text();
    static QColor textMuted();
    static QColor textFaint();
    static QColor amber();
    static QColor amberWash();
    static QColor onAccent();
    static QColor hover();
    static QColor scrim();
    static QColor shadow();
    static QColor production();
    static QColor staging();
    static QColor development();
    static QColor warning();
    static QColor danger();
    static QColor good();
    static QColor info();
    static QColor teal();
    static QColor shared();
    static QColor slate();
    static QColor actionNeutral();
    static QColor actionDanger();
    static QColor amberEdge();
    static QColor amberRing();
    static QColor amberTintEdge();
    static QColor glassEdge();
    static QColor fill();
    static QColor pressed();

    // Fixed accent colours: the amber fills do not follow the palette.
    static constexpr AmberPair amberRest{0xFFECCA92, 0xFFDDB273};
    static constexpr AmberPair amberHovered{0xFFF0D39F, 0xFFE3BB7F};
    static constexpr AmberPair amberPressed{0xFFD8AD6C, 0xFFDCB376};
    static constexpr QRgb amberHighlight = 0xFFFFF3D6;
    static constexpr QRgb onAmber = 0xFF1B1204;
    static constexpr QRgb amberHighContrastEdge = 0xFF7A4A00;
    static constexpr QRgb amberDropShadow = 0x1FA07A3A;
    static constexpr QRgb switchOn = 0xFFDDB273;

    // `text` with its opacity replaced by alpha (0 to 1).
    static QColor glass(double alpha);
    static QColor shadowOf(double alpha);
    // The amber drop shadow under amber fills.
    static Shadow amberShadow();

    // The continuous-corner outline of a rectangle.
    static QPainterPath shape(const QRectF &rect, double radius);
    // The vertical amber gradient of a control h pixels high: stops at 0, 1/h, 1.7/h and 1; the
    // top line is the highlight unless pressed. In object-bounding coordinates.
    static QLinearGradient amberGradient(AmberPair pair, bool pressed, double height);
    // Paints a surface into rect: shadows, then the fill (the gradient when given), then the
    // border. Without a border colour nothing outlines it, whatever borderWidth says.
    static void paintSurface(QPainter &painter, const QRectF &rect, const Surface &surface);
    // Soft shadow of a rounded shape: layers of the colour from the blur's outer edge inwards,
    // blended once from a tile of its corners and edges where they fall on whole device pixels.
    static void paintShadow(QPainter &painter, const QRectF &rect, double radius, const Shadow &shadow);
    // The same shadow painted layer by layer, as paintShadow does where a tile cannot serve.
    static void paintShadowLayers(QPainter &painter, const QRectF &rect, double radius, const Shadow &shadow);

    // The interface face ("Inter") at a size in logical pixels and a weight (400, 500, 600).
    static QFont font(double size, int weight = 400);
    // The face of code, commands and fingerprints ("JetBrains Mono").
    static QFont monoFont(double size, int weight = 400);
    // Opens the faces, sizes and weights of the desktop's first screen on this thread (each
    // thread keeps its own), so that its first frame does not wait for the font files.
    static void openFaces();
};

// Linear interpolation of two colours by a fraction of the second.
QColor mix(const QColor &from, const QColor &to, double fraction);
QColor withAlpha(const QColor &colour, double alpha);

} // namespace kit
