#pragma once

#include "app/kit/QvGlyph.h"
#include "app/kit/ThemeFollow.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <variant>

class QPainter;

namespace kit {

// An icon that is either one of the app's glyphs or a symbol of the standard icon font
// (Material Icons, by code point), shown the same way. Its colour is a token read at each paint
// (so a switch between dark and light repaints it in the new theme), else the widget palette's
// text colour; a fixed colour is for one that no theme changes.
class AnyIcon final : public QWidget {
    Q_OBJECT

public:
    using Source = std::variant<QvGlyph, char32_t>;

    AnyIcon(Source icon, double size, ColourRole tint = {}, const QString &semanticLabel = {},
            QWidget *parent = nullptr);
    AnyIcon(Source icon, double size, std::optional<QColor> fixed, const QString &semanticLabel = {},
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
    ColourRole _tint;
};

} // namespace kit
