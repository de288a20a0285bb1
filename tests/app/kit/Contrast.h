#pragma once

#include "tests/support/Picture.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace kit_test {

using qv::test::contrast;
using qv::test::luminance;
using qv::test::over;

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
