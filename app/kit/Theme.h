#pragma once

#include "app/kit/T.h"

#include <QPalette>
#include <QProxyStyle>

namespace kit {

// The toolkit colour scheme of a palette: Qt's palette roles filled from the design tokens.
QPalette schemeOf(const Palette &palette);
// The accent of the other palette, as the scheme's inverse primary.
QColor inversePrimaryOf(const Palette &palette);

// The app-wide theme for the current palette: the application's palette, the kit's style and
// the Inter body face. The app frame runs it at start and on every palette switch
// (applyAppearance), so a switch followed by a repaint yields the new theme.
void buildTheme();

// The app's look for Qt's own controls that screens still use (line edits, check boxes, radio
// buttons, menus, tool tips, scroll bars, progress bars, push buttons): painted from T as the
// kit's own controls are. Based on Fusion for the metrics it leaves alone.
class KitStyle final : public QProxyStyle {
    Q_OBJECT

public:
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};

} // namespace kit

namespace kit {

// Tells kit views that the palette changed, so those that hold colours refresh them.
class Appearance final : public QObject {
    Q_OBJECT

public:
    static Appearance *instance();

Q_SIGNALS:
    void changed();
};

} // namespace kit
