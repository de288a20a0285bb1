#pragma once

#include "app/kit/QvGlyph.h"
#include "app/kit/ThemeFollow.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace kit {

// Shows one of the app's glyphs in a square, tinted: a token read at each paint (so it follows a
// switch between dark and light), a fixed colour, else the widget palette's text colour; an
// opacity below 1 (an icon theme's) scales the colour's alpha.
class QvIcon final : public QWidget {
    Q_OBJECT

public:
    explicit QvIcon(QvGlyph glyph, double size = 24, std::optional<QColor> color = std::nullopt,
                    const QString &semanticLabel = {}, QWidget *parent = nullptr);
    QvIcon(QvGlyph glyph, double size, ColourRole tint, const QString &semanticLabel = {}, QWidget *parent = nullptr);

    const QvGlyph &glyph() const { return _glyph; }
    void setGlyph(QvGlyph glyph);
    void setColor(std::optional<QColor> color);
    void setOpacity(double opacity);
    QColor tint() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QvGlyph _glyph;
    double _size;
    ColourRole _tint;
    double _opacity = 1.0;
};

} // namespace kit
