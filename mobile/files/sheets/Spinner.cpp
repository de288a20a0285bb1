#include "mobile/files/sheets/Spinner.h"

#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Ws.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace mobile::files {

Spinner::Spinner(QWidget *parent) : QWidget(parent), _turn(new QVariantAnimation(this))
{
    _turn->setStartValue(0.0);
    _turn->setEndValue(1.0);
    _turn->setDuration(1000);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _at = v.toDouble();
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSpinner(p, QRectF(rect()).center(), 10, _at, Ws::secondary.resolve(this));
}

void Spinner::showEvent(QShowEvent *) { _turn->start(); }
void Spinner::hideEvent(QHideEvent *) { _turn->stop(); }

RoleIcon::RoleIcon(kit::AnyIcon::Source icon, double size, RoleColor colour, QWidget *parent)
    : QWidget(parent), _icon(icon), _size(size), _colour(std::move(colour))
{
    setFixedSize(sizeHint());
}

QSize RoleIcon::sizeHint() const { return QSize(int(std::ceil(_size)), int(std::ceil(_size))); }

void RoleIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::AnyIcon::paint(p, _icon, QRectF(0, 0, _size, _size), _colour.resolve(this));
}

} // namespace mobile::files

#include "mobile/kit/FittedSheet.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace mobile::files {

QCoro::Task<void> untilClosed(FittedSheet *sheet)
{
    QPointer<FittedSheet> watched(sheet);
    if (!watched || watched->isClosed()) co_return;
    // The relay belongs to this frame, so its signal still arrives after the sheet is gone.
    QTimer relay;
    relay.setSingleShot(true);
    QObject::connect(watched, &FittedSheet::finished, &relay, [&relay] { relay.start(0); });
    QObject::connect(watched, &QObject::destroyed, &relay, [&relay] { relay.start(0); });
    co_await qCoro(&relay, &QTimer::timeout);
}

} // namespace mobile::files
