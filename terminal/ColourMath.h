#pragma once

#include <QColor>

// WCAG 2 relative luminance and contrast, and plain alpha compositing; the theme lists, the
// contrast report, the capsule colours and the scroll bar all judge colours with these.
namespace terminal::custom_theme {

// 0.2126 R + 0.7152 G + 0.0722 B of the linearised sRGB channels; alpha ignored.
double luminance(const QColor &colour);

// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
double contrast(const QColor &a, const QColor &b);

// top laid over bottom by top's alpha; the result is opaque.
QColor over(const QColor &top, const QColor &bottom);

// colour with its alpha replaced.
inline QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace terminal::custom_theme
