#pragma once

#include "app/kit/T.h"

#include <functional>

class QPainter;
class QRectF;
class QRegion;

namespace kit {

// Qt's raster engine hands a blended fill of 96 device rows or more (a translucent fill, a
// stretched pixel, an antialiased translucent outline) to its worker threads and waits for them,
// which on a busy machine costs more than the fill itself. The kit's large surfaces are painted
// in ways that keep those fills on the painting thread; these are the plain forms they stand for,
// and the banding they use.

// Runs `paint` once for each band of rows of `area` (the painter's logical coordinates), clipped
// to it: a band's fills, two pieces to a row, stay on the painting thread.
void paintInBands(QPainter &painter, const QRegion &area, const std::function<void()> &paint);

// A surface as T::paintSurface paints it, from its outline: the shadows' layers, the fill, the
// border. T::paintSurface blends a plain surface on whole device pixels once from a tile instead.
void paintSurfaceOutline(QPainter &painter, const QRectF &rect, const Surface &surface);

} // namespace kit
