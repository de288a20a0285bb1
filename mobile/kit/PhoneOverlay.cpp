#include "mobile/kit/PhoneOverlay.h"

#include "mobile/kit/Fit.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace mobile {

namespace {

// The last guarded overlay of each opener.
QHash<const QObject *, QPointer<PhoneOverlay>> &guardedOf()
{
    static QHash<const QObject *, QPointer<PhoneOverlay>> map;
    return map;
}

} // namespace

PhoneOverlay *PhoneOverlay::open(QWidget *context, QWidget *surface, Placement placement, bool dismissible, bool guard)
{
    auto &guarded = guardedOf();
    if (guard && context) {
        const auto found = guarded.constFind(context);
        if (found != guarded.constEnd() && *found && !(*found)->isFinished()) {
            delete surface;
            return nullptr;
        }
    }
    QWidget *window = context ? context->window() : nullptr;
    auto *overlay = new PhoneOverlay(window, surface, placement, dismissible);
    if (guard && context) {
        if (!guarded.contains(context))
            QObject::connect(context, &QObject::destroyed, [context] { guardedOf().remove(context); });
        guarded.insert(context, overlay);
    }
    overlay->show();
    overlay->raise();
    return overlay;
}

PhoneOverlay *PhoneOverlay::of(const QWidget *surface)
{
    for (const QWidget *w = surface; w; w = w->parentWidget())
        if (auto *overlay = qobject_cast<PhoneOverlay *>(const_cast<QWidget *>(w))) return overlay;
    return nullptr;
}

PhoneOverlay::PhoneOverlay(QWidget *window, QWidget *surface, Placement placement, bool dismissible)
    : QWidget(window), _surface(surface), _placement(placement), _dismissible(dismissible)
{
    setObjectName(QStringLiteral("phone-overlay"));
    setFocusPolicy(Qt::StrongFocus);
    surface->setParent(this);
    surface->show();
    // A surface whose content changes (a problem line shown) is placed again.
    surface->installEventFilter(this);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    } else {
        resize(390, 844);
    }
    place();
    QWidget *first = surface->focusWidget() ? surface->focusWidget() : this;
    first->setFocus(Qt::OtherFocusReason);
}

bool PhoneOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (watched == _surface && event->type() == QEvent::LayoutRequest) place();
    return QWidget::eventFilter(watched, event);
}

void PhoneOverlay::finish(const QVariant &value)
{
    if (_finished) return;
    _finished = true;
    // Given back before the finish is told: what the finish opens takes the keyboard from there.
    _focus.hide(this);
    Q_EMIT finished(value);
    deleteLater();
}

void PhoneOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::scrim.resolve(this));
}

void PhoneOverlay::mousePressEvent(QMouseEvent *event)
{
    if (_dismissible && _surface && !_surface->geometry().contains(event->position().toPoint())) finish();
    event->accept();
}

void PhoneOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _enter) {
        _enter();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhoneOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PhoneOverlay::place()
{
    if (!_surface) return;
    const QSize area = size();
    if (_placement == Placement::centre) {
        _surface->setMaximumHeight(int(area.height() * 0.8) + 48);
        const QSize hint = _surface->sizeHint().boundedTo(QSize(area.width(), _surface->maximumHeight()));
        _surface->setGeometry((area.width() - hint.width()) / 2, (area.height() - hint.height()) / 2, hint.width(),
                              hint.height());
    } else {
        const int width = int(fitWithin(area.width(), 0, kBottomMaxWidth));
        const int height = std::min(_surface->heightForWidth(width) > 0 ? _surface->heightForWidth(width)
                                                                        : _surface->sizeHint().height(),
                                    area.height() - 24);
        _surface->setGeometry((area.width() - width) / 2, area.height() - height, width, height);
    }
}

} // namespace mobile
