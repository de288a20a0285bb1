#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kit_test {

// WCAG 2.x relative luminance and contrast ratio; a translucent colour is first laid on its
// background.
inline double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

inline double contrast(const QColor &text, const QColor &background)
{
    const QColor solid = over(text, background);
    const double a = luminance(solid), b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The contrast of a control's text as drawn on a surface: the control's background beside its
// left edge against the pixel that stands out most from it.
inline double drawnContrast(QWidget *surface, QWidget *control)
{
    const QImage image = surface->grab(QRect(control->mapTo(surface, QPoint()), control->size())).toImage();
    const QColor background = image.pixelColor(4, image.height() / 2);
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

} // namespace kit_test
