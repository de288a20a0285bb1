#pragma once

#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Ws.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace mobile {

// The activity indicator of a page still waiting for its content: the kit's spinner of a radius,
// turning once a second, centred in its box.
class PageSpinner final : public QWidget {
public:
    PageSpinner(double radius, const QString &key, QWidget *parent = nullptr) : QWidget(parent), _radius(radius)
    {
        setObjectName(key);
        setMinimumHeight(int(radius * 2 + 48));
        auto *turning = new QVariantAnimation(this);
        turning->setStartValue(0.0);
        turning->setEndValue(1.0);
        turning->setDuration(1000);
        turning->setLoopCount(-1);
        connect(turning, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _turn = v.toDouble();
            update();
        });
        turning->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintSpinner(p, QRectF(rect()).center(), _radius, _turn, Ws::secondary.resolve(this));
    }

private:
    double _radius;
    double _turn = 0;
};

} // namespace mobile
