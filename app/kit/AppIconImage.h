#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

namespace kit {

// The app's logo as a square tile with rounded corners over one soft shadow of the same shape,
// which the desktop launch splash shows above the app's name. The widget leaves room around the
// tile for the shadow; paint() draws into any painter (the splash paints its own frames).
class AppIconImage final : public QWidget {
    Q_OBJECT

public:
    // The tile's shape and its shadow for a side s.
    struct Geometry {
        double radius = 0; // 0.232 s
        double offset = 0; // down, 0.1 s
        double blur = 0;   // 0.4 s
        double spread = 0; // -0.06 s: shrunk on every side
        static Geometry of(double size);
    };

    explicit AppIconImage(double size, bool animate = true, QWidget *parent = nullptr);

    double size() const { return _size; }
    // Black at 0.35 on the dark palette, 0.16 on the light one.
    static double shadowOpacity(bool dark);
    // The room the shadow takes around the tile on each side.
    static int margin(double size);
    // The shadow (its opacity times `fade`), then the logo clipped to the rounded square.
    static void paint(QPainter &painter, const QRectF &tile, bool dark, double fade = 1);
    static void paintShadow(QPainter &painter, const QRectF &tile, bool dark, double fade = 1);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _size;
};

} // namespace kit
