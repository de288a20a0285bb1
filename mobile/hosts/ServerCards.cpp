#include "mobile/hosts/ServerCards.h"

#include "app/kit/T.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Timers.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace mobile::hosts {

namespace {

constexpr double kRadius = 10;

} // namespace

// --- LiftedRow ---

LiftedRow::LiftedRow(QWidget *window, const QPixmap &picture, QRect startGlobal)
    : QWidget(window), _picture(picture), _start(startGlobal)
{
    setObjectName(QStringLiteral("lifted-row"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPoint topLeft = window->mapFromGlobal(startGlobal.topLeft());
    setGeometry(QRect(topLeft, startGlobal.size()).adjusted(-16, -8, 16, 28));
    _grow = new QVariantAnimation(this);
    _grow->setStartValue(1.0);
    _grow->setEndValue(1.035);
    _grow->setDuration(90);
    _grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _scale = v.toDouble();
        update();
    });
    _grow->start();
    show();
    raise();
}

void LiftedRow::follow(int dy)
{
    const QPoint topLeft = parentWidget()->mapFromGlobal(_start.topLeft()) + QPoint(-16, -8 + dy);
    move(topLeft);
}

void LiftedRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(16, 8, _start.width(), _start.height());
    p.translate(card.center());
    p.scale(_scale, _scale);
    p.translate(-card.center());
    // One soft shadow 10 down, blurred over 22, drawn as widening translucent layers.
    for (int i = 0; i < 6; ++i) {
        QColor shade = kit::T::shadowOf(0.28 / 6);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        const double grow = 22.0 * (i + 1) / 12.0;
        p.drawRoundedRect(card.translated(0, 10).adjusted(-grow, -grow, grow, grow), kRadius + grow, kRadius + grow);
    }
    p.setBrush(Ws::raised.resolve(this));
    p.drawRoundedRect(card, kRadius, kRadius);
    QPainterPath clip;
    clip.addRoundedRect(card, kRadius, kRadius);
    p.save();
    p.setClipPath(clip);
    p.drawPixmap(card.topLeft(), _picture);
    p.restore();
    QColor edge = Ws::accent.resolve(this);
    edge.setAlphaF(0.55f);
    p.setPen(QPen(edge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card, kRadius, kRadius);
}

// --- MovedFlash ---

MovedFlash::MovedFlash(QWidget *over) : QWidget(over)
{
    setObjectName(QStringLiteral("moved-flash"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(over->rect());
    over->installEventFilter(this);
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(1200);
    fade->setEasingCurve(QEasingCurve::InCubic);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _t = v.toDouble();
        update();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    show();
    raise();
}

bool MovedFlash::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) setGeometry(static_cast<QWidget *>(watched)->rect());
    return false;
}

void MovedFlash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor wash = Ws::accent.resolve(this);
    wash.setAlphaF(float(0.22 * _t));
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

// --- SearchGlyph ---

SearchGlyph::SearchGlyph(QWidget *parent) : QWidget(parent)
{
    setFixedSize(17, 17);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SearchGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::AnyIcon::paint(p, kit::QvGlyph::search, QRectF(rect()), Ws::secondary.resolve(this));
}

} // namespace mobile::hosts
