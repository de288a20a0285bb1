#pragma once

#include "app/kit/AnyIcon.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace mobile {

// The standard icons of the phone kit, by their code point in the Material Icons font.
namespace phoneicon {
constexpr char32_t chevronRight = 0xe5cc;
constexpr char32_t chevronLeft = 0xe5cb;
constexpr char32_t expandMore = 0xe5cf;
constexpr char32_t check = 0xe5ca;
constexpr char32_t visibility = 0xe8f4;
constexpr char32_t visibilityOff = 0xe8f5;
constexpr char32_t info = 0xe88f;
constexpr char32_t menu = 0xe5d2;
constexpr char32_t people = 0xe7fb;
constexpr char32_t lockReset = 0xeade;
constexpr char32_t clear = 0xe14c;
constexpr char32_t code = 0xe86f;
constexpr char32_t inbox = 0xe156;

// Paints the icon centred in the box at a size.
void paint(QPainter &painter, char32_t icon, const QRectF &box, double size, const QColor &colour);
// Paints a kit glyph or a font icon filling the box (a square).
void paint(QPainter &painter, const kit::AnyIcon::Source &icon, const QRectF &box, const QColor &colour);
} // namespace phoneicon

} // namespace mobile
