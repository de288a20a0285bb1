#pragma once

#include "app/kit/QvGlyph.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSizeF>

#include <map>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace kit {

// The app's icon pictures, loaded once per process and shared. Assets come from the Qt resource
// ":/assets/icons/" compiled into the app; a test may point the loader at another folder. A
// picture that fails to load is tried again the next time it is asked for.
class QvIcons final {
public:
    QvIcons() = delete;

    // Loads all 41 glyphs; true when every one loaded. Start-up calls it before the first screen.
    static bool load();
    // The glyph's picture, loaded now if it is not yet; null when its asset is missing or bad.
    static std::shared_ptr<QSvgRenderer> picture(const QvGlyph &glyph);

    // Paints the picture tinted in colour (its coverage kept, its colours replaced), scaled so
    // that its shorter side is 1.12 times the box's shorter side, centred; it may overflow the
    // box by up to 12 %.
    static void paint(QPainter &painter, const QvGlyph &glyph, const QRectF &box, const QColor &colour);
    static QImage image(const QvGlyph &glyph, const QSizeF &size, const QColor &colour, double ratio);
    static QIcon icon(const QvGlyph &glyph, const QColor &colour);

    // For tests: where assets are read ("" for the built-in resource) and how many loads ran.
    static void setAssetRoot(const QString &folder);
    static int loadCount();
    static void forget();
};

} // namespace kit
