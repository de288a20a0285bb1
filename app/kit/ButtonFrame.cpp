#include "app/kit/ButtonFrame.h"

#include "app/kit/IconFont.h"
#include "app/kit/Motion.h"

#include "app/kit/FocusHighlight.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>

namespace kit {

namespace {
bool highContrast = false;
// Room around the frame for the focus ring, inside the widget so no parent clips it.
constexpr double ringRoom = 3;
constexpr double labelIcon = 15;
constexpr double iconGap = 6;
} // namespace

double buttonRadiusFor(double height)
{
    if (height >= 38) return 10;
    if (height >= 28) return 8;
    if (height > 22) return 6;
    return 5;
}

void ButtonFrame::setHighContrast(bool on) { highContrast = on; }

ButtonFrame::ButtonFrame(ButtonTone tone, Action onPressed, double height, QWidget *parent)
    : QAbstractButton(parent), _tone(tone), _onPressed(std::move(onPressed)), _height(height),
      _motion(new QVariantAnimation(this)), _spinner(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    _motion->setStartValue(0.0);
    _motion->setEndValue(1.0);
    connect(_motion, &QVariantAnimation::valueChanged, this, [this] { update(); });
    _spinner->setStartValue(0.0);
    _spinner->setEndValue(360.0);
    _spinner->setDuration(900);
    _spinner->setLoopCount(-1);
    connect(_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _spin = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!isEnabled() || !_onPressed) return;
        // A copy runs: the action may replace the button's action or delete the button itself.
        const Action run = _onPressed;
        run();
    });
    connect(this, &QAbstractButton::pressed, this, &ButtonFrame::animateMotion);
    connect(this, &QAbstractButton::released, this, &ButtonFrame::animateMotion);
    refreshEnabled();
    focusHighlightShown();
}

void ButtonFrame::setTone(ButtonTone tone)
{
    _tone = tone;
    update();
}

void ButtonFrame::setOnPressed(Action onPressed)
{
    _onPressed = std::move(onPressed);
    refreshEnabled();
}

void ButtonFrame::setBusy(bool busy)
{
    _busy = busy;
    if (busy && !Motion::reduced()) _spinner->start();
    else _spinner->stop();
    refreshEnabled();
    updateGeometry();
}

void ButtonFrame::setExpand(bool expand)
{
    _expand = expand;
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateGeometry();
}

void ButtonFrame::setPadding(QMarginsF padding)
{
    _padding = padding;
    updateGeometry();
}

namespace {
ColourRole fixedRole(std::optional<QColor> colour)
{
    if (!colour) return {};
    return [c = *colour] { return c; };
}
} // namespace

void ButtonFrame::setFill(std::optional<QColor> fill) { setFill(fixedRole(fill)); }

void ButtonFrame::setForeground(std::optional<QColor> foreground) { setForeground(fixedRole(foreground)); }

void ButtonFrame::setFill(ColourRole fill)
{
    _fill = std::move(fill);
    update();
}

void ButtonFrame::setForeground(ColourRole foreground)
{
    _foreground = std::move(foreground);
    update();
}

void ButtonFrame::setCorners(double topLeft, double topRight, double bottomRight, double bottomLeft)
{
    _corners = std::array<double, 4>{topLeft, topRight, bottomRight, bottomLeft};
    updateGeometry();
}

void ButtonFrame::setLabel(const QString &label, std::optional<AnyIcon::Source> icon, double fontSize, int weight)
{
    // The name follows the label it came from ("Copy instead" became "Copy kit" on the screen
    // and stayed "Copy instead" to a screen reader); a name of its own stays.
    const bool nameFromLabel = accessibleName().isEmpty() || accessibleName() == _label;
    _label = label;
    _icon = std::move(icon);
    _fontSize = fontSize;
    _weight = weight;
    setText(label);
    if (nameFromLabel && !label.isEmpty()) setAccessibleName(label);
    updateGeometry();
    update();
}

void ButtonFrame::setContentPainter(ContentPainter painter, QSizeF contentSize)
{
    _contentPainter = std::move(painter);
    _customSize = contentSize;
    updateGeometry();
    update();
}

void ButtonFrame::setSemanticLabel(const QString &label) { setAccessibleName(label); }

void ButtonFrame::refreshEnabled()
{
    const bool enabled = bool(_onPressed) && !_busy;
    setEnabled(enabled);
    // A busy button keeps the normal pointer; an enabled one shows the hand.
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

bool ButtonFrame::hovered() const { return isEnabled() && _hover; }
bool ButtonFrame::pressed() const { return isEnabled() && isDown(); }
bool ButtonFrame::focusShown() const { return isEnabled() && hasFocus() && focusHighlightShown(); }

double ButtonFrame::cornerRadius() const { return _corners ? (*_corners)[0] : buttonRadiusFor(_height); }

QColor ButtonFrame::foregroundColour() const
{
    switch (_tone) {
    case ButtonTone::primary:
        return QColor::fromRgba(T::onAmber);
    case ButtonTone::danger:
        return T::onAccent();
    case ButtonTone::secondary:
    case ButtonTone::ghost:
        return _foreground ? _foreground() : T::text();
    }
    return T::text();
}

double ButtonFrame::drawnOpacity() const
{
    if (_busy || _onPressed) return 1.0;
    return _tone == ButtonTone::ghost ? 0.5 : 0.45;
}

QSizeF ButtonFrame::contentSize() const
{
    QSizeF content = _contentPainter ? _customSize : QSizeF(0, 0);
    if (!_contentPainter) {
        double width = 0;
        if (_icon) width += labelIcon;
        if (_icon && !_label.isEmpty()) width += iconGap;
        if (!_label.isEmpty()) width += QFontMetricsF(T::font(_fontSize, _weight)).horizontalAdvance(_label) + 1;
        content = QSizeF(width, labelIcon);
    }
    if (_busy) content.rwidth() += 13 + 8;
    return content;
}

QSize ButtonFrame::sizeHint() const
{
    const QSizeF content = contentSize();
    const double minWidth = _corners ? 0 : _height;
    const double width = std::max(minWidth, content.width() + _padding.left() + _padding.right());
    return QSize(int(std::ceil(width + 2 * ringRoom)), int(std::ceil(_height + 2 * ringRoom)));
}

QSize ButtonFrame::minimumSizeHint() const
{
    if (!_expand) return sizeHint();
    return QSize(int(std::ceil((_corners ? 0 : _height) + 2 * ringRoom)), int(std::ceil(_height + 2 * ringRoom)));
}

void ButtonFrame::enterEvent(QEnterEvent *event)
{
    _hover = true;
    animateMotion();
    QAbstractButton::enterEvent(event);
}

void ButtonFrame::leaveEvent(QEvent *event)
{
    _hover = false;
    animateMotion();
    QAbstractButton::leaveEvent(event);
}

void ButtonFrame::focusInEvent(QFocusEvent *event)
{
    // The ring is the keyboard's highlight: a click that focuses the button shows none.
    update();
    QAbstractButton::focusInEvent(event);
}

void ButtonFrame::focusOutEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

void ButtonFrame::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter activate a focused button, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
        isEnabled()) {
        animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ButtonFrame::mousePressEvent(QMouseEvent *event)
{
    QAbstractButton::mousePressEvent(event);
    animateMotion();
}

void ButtonFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // The click's action may have deleted the button (a toast or a row that replaced itself).
    QPointer<ButtonFrame> self(this);
    QAbstractButton::mouseReleaseEvent(event);
    if (self) animateMotion();
}

void ButtonFrame::animateMotion()
{
    const bool moves = !_corners && !Motion::reduced();
    const double lift = moves && hovered() && !pressed() ? 1.0 : 0.0;
    const double scale = moves && pressed() ? 0.97 : 1.0;
    if (lift == _lift && scale == _scale) {
        update();
        return;
    }
    const double fromLift = _lift, fromScale = _scale;
    _motion->disconnect(this);
    connect(_motion, &QVariantAnimation::valueChanged, this,
            [this, fromLift, fromScale, lift, scale](const QVariant &v) {
                const double t = v.toDouble();
                _lift = fromLift + (lift - fromLift) * t;
                _scale = fromScale + (scale - fromScale) * t;
                update();
            });
    Motion::start(_motion, std::chrono::milliseconds(pressed() ? 90 : 150), Motion::easing());
}

void ButtonFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    QRectF box = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    painter.translate(0, -_lift);
    if (_scale != 1.0) {
        painter.translate(box.center());
        painter.scale(_scale, _scale);
        painter.translate(-box.center());
    }
    paintFrame(painter, box);
    paintContent(painter, box.marginsRemoved(_padding));
}

namespace {
QPainterPath cornersPath(const QRectF &r, const std::array<double, 4> &c)
{
    QPainterPath path;
    path.moveTo(r.left() + c[0], r.top());
    path.lineTo(r.right() - c[1], r.top());
    if (c[1] > 0) path.arcTo(QRectF(r.right() - 2 * c[1], r.top(), 2 * c[1], 2 * c[1]), 90, -90);
    path.lineTo(r.right(), r.bottom() - c[2]);
    if (c[2] > 0) path.arcTo(QRectF(r.right() - 2 * c[2], r.bottom() - 2 * c[2], 2 * c[2], 2 * c[2]), 0, -90);
    path.lineTo(r.left() + c[3], r.bottom());
    if (c[3] > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * c[3], 2 * c[3], 2 * c[3]), 270, -90);
    path.lineTo(r.left(), r.top() + c[0]);
    if (c[0] > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * c[0], 2 * c[0]), 180, -90);
    path.closeSubpath();
    return path;
}
} // namespace

void ButtonFrame::paintFrame(QPainter &painter, const QRectF &box) const
{
    const bool enabled = isEnabled();
    const bool hover = hovered();
    const bool down = pressed();
    const bool focus = focusShown();
    const bool light = T::isLight();
    const double h = box.height();
    const double radius = cornerRadius();
    const auto outline = [&](const QRectF &r, double inset) {
        const QRectF in = r.adjusted(inset, inset, -inset, -inset);
        if (_corners) {
            std::array<double, 4> c = *_corners;
            for (double &v : c) v = std::max(0.0, v - inset);
            return cornersPath(in, c);
        }
        return T::shape(in, std::max(0.0, radius - inset));
    };

    std::vector<Shadow> shadows;
    QBrush fill;
    QColor border;
    QColor accent = _foreground ? _foreground() : T::amberRing();

    switch (_tone) {
    case ButtonTone::primary: {
        const AmberPair pair = down ? T::amberPressed : hover ? T::amberHovered : T::amberRest;
        QLinearGradient g = T::amberGradient(pair, down, h);
        // Buttons blend the highlight slightly faster than the theme's gradient.
        g.setStops({{0, g.stops()[0].second},
                    {1 / h, g.stops()[0].second},
                    {std::min(1.6 / h, 1.0), QColor::fromRgba(pair.top)},
                    {1, QColor::fromRgba(pair.bottom)}});
        fill = g;
        border = highContrast ? QColor::fromRgba(T::amberHighContrastEdge) : T::amberEdge();
        if (enabled && !down) {
            shadows.push_back(T::amberShadow());
            const double glow = hover ? 0.55 : (light ? 0.3 : 0.4);
            shadows.push_back(Shadow{withAlpha(QColor::fromRgba(T::switchOn), glow), QPointF(0, hover ? 6 : 4),
                                     hover ? 18.0 : 12.0, -6});
        }
        break;
    }
    case ButtonTone::danger: {
        const QColor danger = T::danger();
        const QColor white(Qt::white), black(Qt::black);
        const QColor top = mix(danger, white, hover ? 0.2 : down ? 0.02 : 0.12);
        const QColor bottom = hover ? mix(danger, white, 0.06) : danger;
        const QColor first = down ? top : mix(top, white, 0.3);
        QLinearGradient g(QPointF(0.5, 0), QPointF(0.5, 1));
        g.setCoordinateMode(QGradient::ObjectMode);
        g.setColorAt(0, first);
        g.setColorAt(1 / h, first);
        g.setColorAt(std::min(1.6 / h, 1.0), top);
        g.setColorAt(1, bottom);
        fill = g;
        border = highContrast ? mix(danger, black, 0.5) : withAlpha(mix(danger, white, 0.15), 0.4);
        if (enabled && !down) shadows.push_back(Shadow{withAlpha(danger, 0.18), QPointF(0, 1), 2, 0});
        if (hover) shadows.push_back(Shadow{withAlpha(danger, 0.35), QPointF(0, 6), 16, -8});
        break;
    }
    case ButtonTone::secondary:
    case ButtonTone::ghost: {
        const bool secondary = _tone == ButtonTone::secondary;
        QColor base = _fill ? _fill() : secondary ? T::glass(light ? 0.035 : 0.05) : QColor(Qt::transparent);
        fill = base;
        if (focus) border = T::amberRing();
        else if (hover) border = withAlpha(accent, light ? 0.75 : 0.65);
        else if (highContrast) border = T::glass(secondary ? 0.45 : 0.3);
        else border = secondary ? T::glassEdge() : T::glass(0);
        if (secondary && light && enabled && !down) shadows.push_back(Shadow{T::shadowOf(0.04), QPointF(0, 1), 2, 0});
        if (hover && !down) shadows.push_back(Shadow{withAlpha(accent, 0.3), QPointF(0, 6), 16, -9});
        break;
    }
    }

    for (const Shadow &s : shadows) {
        if (_corners) continue; // the halves of a split button carry no glow
        T::paintShadow(painter, box, radius, s);
    }
    // The focus ring: 2 px outside the frame, drawn as a band so a clear fill shows no amber.
    if (focus) {
        QPainterPath ring = _corners ? cornersPath(box.adjusted(-2, -2, 2, 2), *_corners)
                                     : T::shape(box.adjusted(-2, -2, 2, 2), radius + 2);
        ring = ring.subtracted(outline(box, 0));
        painter.fillPath(ring, withAlpha(T::amberRing(), 0.9));
    }
    const QPainterPath shape = outline(box, 0);
    painter.fillPath(shape, fill);
    if (_tone == ButtonTone::secondary || _tone == ButtonTone::ghost) {
        if (down) painter.fillPath(shape, T::glass(0.1));
        else if (hover) painter.fillPath(shape, T::glass(_tone == ButtonTone::ghost ? 0.07 : 0.05));
    }
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline(box, 0.5));
    }
}

void ButtonFrame::paintContent(QPainter &painter, const QRectF &box) const
{
    const QColor colour = foregroundColour();
    QSizeF content = contentSize();
    // Centred, narrowed to the box when it does not fit (the label then elides).
    const double width = std::min(content.width(), box.width());
    double x = box.left() + (box.width() - width) / 2;
    const double cy = box.center().y();
    if (_busy) {
        const QRectF spin(x, cy - 6.5, 13, 13);
        painter.save();
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(spin.adjusted(0.8, 0.8, -0.8, -0.8), int(-_spin * 16), 270 * 16);
        painter.restore();
        x += 13 + 8;
    }
    const double rest = box.right() - x;
    if (_contentPainter) {
        _contentPainter(painter, QRectF(x, box.top(), std::min(_customSize.width(), rest), box.height()), colour);
        return;
    }
    if (_icon) {
        AnyIcon::paint(painter, *_icon, QRectF(x, cy - labelIcon / 2, labelIcon, labelIcon), colour);
        x += labelIcon + (_label.isEmpty() ? 0 : iconGap);
    }
    if (!_label.isEmpty()) {
        QFont font = T::font(_fontSize, _weight);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.05 * _fontSize / 13);
        painter.setFont(font);
        painter.setPen(colour);
        const QRectF textBox(x, box.top(), std::max(0.0, box.right() - x), box.height());
        const QString shown = QFontMetricsF(font).elidedText(_label, Qt::ElideRight, textBox.width() + 1);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }
}

PrimaryButton::PrimaryButton(const QString &label, Action onPressed, QWidget *parent)
    : PrimaryButton(label, std::move(onPressed), std::nullopt, std::nullopt, 32, false, parent)
{ }

PrimaryButton::PrimaryButton(const QString &label, Action onPressed, std::optional<QColor> colour,
                             std::optional<AnyIcon::Source> icon, double height, bool expand, QWidget *parent)
    : ButtonFrame(colour && *colour == T::danger() ? ButtonTone::danger : ButtonTone::primary, std::move(onPressed),
                  height, parent)
{
    setPadding(label.isEmpty() ? QMarginsF() : QMarginsF(14, 0, 14, 0));
    setExpand(expand);
    setLabel(label, std::move(icon), 13, 600);
}

ButtonTone FlatButton::toneFor(const Options &options)
{
    if (options.tone) return *options.tone;
    if (!options.colour) return ButtonTone::ghost;
    if (options.colour() == T::amber()) return ButtonTone::primary;
    return ButtonTone::secondary;
}

FlatButton::FlatButton(const QString &label, Action onPressed, QWidget *parent)
    : FlatButton(label, std::move(onPressed), Options{}, parent)
{ }

FlatButton::FlatButton(const QString &label, Action onPressed, const Options &options, QWidget *parent)
    : ButtonFrame(toneFor(options), std::move(onPressed), options.height, parent)
{
    const ButtonTone t = tone();
    const bool glassTone = t == ButtonTone::secondary || t == ButtonTone::ghost;
    if (glassTone && options.colour && options.colour() != T::line()) setFill(options.colour);
    if (options.foreground && options.foreground() != T::onAccent()) setForeground(options.foreground);
    const bool compact = options.height <= 26;
    const double side = label.isEmpty() ? 0 : compact ? 8 : t == ButtonTone::ghost ? 10 : 12;
    setPadding(QMarginsF(side, 0, side, 0));
    setLabel(label, options.icon, compact ? 12.5 : 13, t == ButtonTone::primary ? 600 : 500);
    setBusy(options.busy);
}

SplitButton::SplitButton(const QString &label, std::optional<AnyIcon::Source> icon, ButtonFrame::Action onPressed,
                         std::function<void(QWidget *)> onMenu, const QString &menuTooltip, const QString &menuKey,
                         double height, QWidget *parent)
    : QWidget(parent), _main(new ButtonFrame(ButtonTone::primary, std::move(onPressed), height, this)),
      _arrow(new ButtonFrame(ButtonTone::primary, nullptr, height, this))
{
    _main->setCorners(8, 0, 0, 8);
    _main->setPadding(label.isEmpty() ? QMarginsF(9, 0, 7, 0) : QMarginsF(12, 0, 10, 0));
    _main->setLabel(label, std::move(icon));
    _arrow->setCorners(0, 8, 8, 0);
    _arrow->setObjectName(menuKey);
    _arrow->setToolTip(menuTooltip);
    _arrow->setSemanticLabel(menuTooltip);
    _arrow->setContentPainter(
        [](QPainter &p, const QRectF &box, const QColor &colour) {
            AnyIcon::paint(p, icons::expandMore, QRectF(box.center().x() - 8, box.center().y() - 8, 16, 16), colour);
        },
        QSizeF(24, 16));
    _arrow->setOnPressed([this, onMenu = std::move(onMenu)] {
        if (onMenu) onMenu(_arrow);
    });
    // The arrow overlaps the main part by one pixel so their borders meet as one line; both
    // carry the focus-ring room, which the overlap takes back.
    const QSize a = _main->sizeHint(), b = _arrow->sizeHint();
    _main->setGeometry(0, 0, a.width(), a.height());
    _arrow->setGeometry(a.width() - 6 - 1, 0, b.width(), b.height());
    setFixedSize(a.width() - 7 + b.width(), std::max(a.height(), b.height()));
}

} // namespace kit
