#include "app/account/views/SsoButtons.h"

#include "app/kit/T.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace account {

namespace {

constexpr int kMarkSize = 20;
constexpr int kMarkInset = 14;

// Google's "G": four arcs in its colours and the bar of the G, drawn to the 20 by 20 box.
void paintGoogleMark(QPainter &p, const QRectF &box)
{
    const qreal stroke = box.width() * 0.2;
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen;
    pen.setWidthF(stroke);
    pen.setCapStyle(Qt::FlatCap);
    struct Arc {
        QRgb colour;
        int start;
        int span;
    };
    // Angles in degrees, counter-clockwise from three o'clock; the opening is on the right.
    for (const Arc &arc :
         {Arc{0xFFEA4335, 45, 100}, Arc{0xFFFBBC05, 145, 70}, Arc{0xFF34A853, 215, 105}, Arc{0xFF4285F4, 320, 40}}) {
        pen.setColor(QColor::fromRgb(arc.colour));
        p.setPen(pen);
        p.drawArc(ring, arc.start * 16, arc.span * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(0xFF4285F4));
    p.drawRect(QRectF(box.center().x(), box.center().y() - stroke / 2, box.width() / 2 - stroke / 4, stroke));
}

// The apple, as a plain shape in the label's colour.
void paintAppleMark(QPainter &p, const QRectF &box, const QColor &colour)
{
    QPainterPath body;
    const qreal w = box.width();
    const qreal x = box.left();
    const qreal y = box.top() + w * 0.2;
    body.addEllipse(QRectF(x + w * 0.05, y, w * 0.5, w * 0.75));
    body.addEllipse(QRectF(x + w * 0.45, y, w * 0.5, w * 0.75));
    QPainterPath bite;
    bite.addEllipse(QRectF(x + w * 0.78, y + w * 0.12, w * 0.35, w * 0.35));
    QPainterPath leaf;
    leaf.addEllipse(QRectF(x + w * 0.48, box.top(), w * 0.22, w * 0.3));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(body.subtracted(bite).united(leaf));
}

} // namespace

SsoButton::SsoButton(SsoProvider provider, const QString &label, std::function<void()> action, int height, int radius,
                     QWidget *parent)
    : QAbstractButton(parent), _provider(provider), _height(height), _radius(radius), _enabled(bool(action)),
      _opacity(action ? 1.0 : 0.5), _fade(new QVariantAnimation(this))
{
    setText(label);
    setAccessibleName(label);
    setEnabled(_enabled);
    setCursor(_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPointSizeF(17);
    f.setWeight(QFont::Medium);
    setFont(f);
    _fade->setDuration(90);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _opacity = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { fadeTo(0.75); });
    connect(this, &QAbstractButton::released, this, [this] { fadeTo(_enabled ? 1.0 : 0.5); });
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize SsoButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2 * (kMarkInset + kMarkSize + 16), _height};
}

QSize SsoButton::minimumSizeHint() const { return {2 * (kMarkInset + kMarkSize) + 40, _height}; }

void SsoButton::fadeTo(qreal opacity)
{
    _fade->stop();
    _fade->setStartValue(_opacity);
    _fade->setEndValue(opacity);
    _fade->start();
}

bool SsoButton::dark() const { return !kit::T::isLight(); }

void SsoButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(_opacity);
    const bool isDark = dark();
    const QColor fill = QColor::fromRgb(isDark ? 0xFF131314 : 0xFFFFFFFF);
    const QColor border = QColor::fromRgb(isDark ? 0xFF8E918F : 0xFF747775);
    const QColor label = QColor::fromRgb(isDark ? 0xFFE3E3E3 : 0xFF1F1F1F);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(frame, _radius, _radius);
    if (hasFocus()) {
        p.setPen(QPen(border, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(2, 2, -2, -2), _radius - 2, _radius - 2);
    }
    const QRectF mark(kMarkInset, (height() - kMarkSize) / 2.0, kMarkSize, kMarkSize);
    if (_provider == SsoProvider::google) paintGoogleMark(p, mark);
    else paintAppleMark(p, mark, label);
    // Centred on the button; kept clear of the mark on both sides.
    const int side = kMarkInset + kMarkSize + 8;
    const QRect textBox = rect().adjusted(side, 0, -side, 0);
    p.setPen(label);
    p.setFont(font());
    p.drawText(textBox, Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

SsoButtons::SsoButtons(Options options, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(options.gap);
    if (options.showGoogle) {
        auto *google = new SsoButton(SsoProvider::google, options.googleLabel, options.onGoogle, options.height,
                                     options.radius, this);
        google->setObjectName(options.keyPrefix + QStringLiteral("-google"));
        column->addWidget(google);
    }
    if (options.showApple) {
        auto *apple = new SsoButton(SsoProvider::apple, options.appleLabel, options.onApple, options.height,
                                    options.radius, this);
        apple->setObjectName(options.keyPrefix + QStringLiteral("-apple"));
        column->addWidget(apple);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

} // namespace account
