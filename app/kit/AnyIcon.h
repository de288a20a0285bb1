#pragma once

#include "app/kit/QvGlyph.h"

#include <QColor>
#include <QWidget>

class QPainter;

#include <optional>
#include <variant>

namespace kit {

// An icon that is either one of the app's glyphs or a symbol of the standard icon font
// (Material Icons, by code point), shown the same way.
class AnyIcon final : public QWidget {
    Q_OBJECT

public:
    using Source = std::variant<QvGlyph, char32_t>;

    AnyIcon(Source icon, double size, std::optional<QColor> color = std::nullopt, const QString &semanticLabel = {},
            QWidget *parent = nullptr);

    const Source &icon() const { return _icon; }
    // Paints an icon of either kind into a box, in a colour.
    static void paint(QPainter &painter, const Source &icon, const QRectF &box, const QColor &colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Source _icon;
    double _size;
    std::optional<QColor> _color;
};

} // namespace kit
