#pragma once

#include <QColor>

class QPainter;

// Box drawing, block elements, shades, braille, rounded corners and the four powerline
// separators drawn by hand, so that they fill their cells exactly and join their neighbours at
// any font, size and pixel ratio. Pure drawing routines without state; the row painter hands
// them every glyph made of one accepted code point.
namespace terminal::glyphs {

bool isCustomGlyph(char32_t codePoint);

// Draws the code point into the box (x, y, w, h) in logical pixels; w is the glyph's full width.
// ratio is the device pixel ratio, used to snap lines to device pixels.
void drawCustomGlyph(QPainter &painter, char32_t codePoint, const QColor &colour, double x, double y, double w,
                     double h, double ratio);

} // namespace terminal::glyphs
