#pragma once

#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kit {

// How a side panel shares space with its page.
enum class PanelFit { over, push, beside };

// Where the page and the panel go in an area, for the panel's open value v (0 closed, 1 open).
struct PanelGeometry {
    QRectF page;
    QRectF panel;
};
PanelGeometry panelLayout(QSizeF area, double panelWidth, double v, PanelFit fit, bool leading, double top, bool cover,
                          bool narrow);

// A panel that slides in beside or over a page: opening takes 300 ms along the easing curve,
// closing 200 ms (easing for push, exit otherwise); under reduced motion, or when it comes or
// goes with `show`, it jumps. Push narrows the page as soon as the panel is wanted open; beside
// narrows it once the panel has finished opening. Replacing the content of an open panel dips
// its opacity to 0.4 and back in 150 ms.
class SidePanel final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        PanelFit fit = PanelFit::over;
        bool leading = false;
        double top = 0;
        bool cover = false;
        bool keepAlive = false;
    };

    SidePanel(QWidget *page, Options options, QWidget *parent = nullptr);

    void setPanel(QWidget *panel, const QString &key);
    void setOpen(bool open);
    void setShow(bool show);
    // Changes how the panel sits (a page that turns narrow lets its panel fill the area).
    void setOptions(Options options);
    bool open() const { return _open; }
    double value() const { return _value; }
    double panelOpacity() const;
    QWidget *page() const { return _page; }
    QWidget *panel() const { return _panel; }
    bool narrow() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void animateTo(double target);
    QWidget *_page;
    QPointer<QWidget> _panel;
    QString _key;
    Options _options;
    bool _open = false;
    bool _show = true;
    double _value = 0;
    QVariantAnimation *_c;
    QVariantAnimation *_swap;
    QGraphicsOpacityEffect *_panelFade = nullptr;
};

// Reveals extra fields by growing from the top and fading in (240 ms easing, or 420 ms along the
// spring held at full height); hides them in 150 ms along the exit curve. Nothing shows while
// hidden.
class MoreReveal final : public QWidget {
    Q_OBJECT

public:
    MoreReveal(QWidget *child, bool shown, bool spring = false, QWidget *parent = nullptr);
    void setShown(bool shown);
    double value() const { return _value; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void apply();
    QWidget *_child;
    bool _spring;
    double _value;
    QVariantAnimation *_c;
    QGraphicsOpacityEffect *_fade;
};

// Fades its child in again (from 0.3, 150 ms) when its value changes, compared by equality.
class FadeOnChange final : public QWidget {
    Q_OBJECT

public:
    FadeOnChange(QWidget *child, QVariant value, QWidget *parent = nullptr);
    void setValue(const QVariant &value);
    double opacity() const;

private:
    QVariant _value;
    QVariantAnimation *_c;
    QGraphicsOpacityEffect *_fade;
};

} // namespace kit
