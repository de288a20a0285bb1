#include "app/kit/Toast.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace kit {

namespace {
QPointer<Toast> &slot()
{
    static QPointer<Toast> toast;
    return toast;
}
constexpr int bottomGap = 70;
} // namespace

std::chrono::milliseconds Toast::lifeFor(const ToastOptions &options)
{
    if (options.life) return *options.life;
    return std::chrono::milliseconds(options.action.isEmpty() ? 1800 : 4500);
}

Toast *Toast::current() { return slot(); }

Toast::Toast(QWidget *window, const QString &text, ToastOptions options)
    : QWidget(window), _text(text), _life(lifeFor(options)), _timer(new QTimer(this)),
      _effect(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents, options.action.isEmpty());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, options.action.isEmpty() ? 16 : 8, 8);
    row->setSpacing(12);
    auto *label = new KitLabel(text, T::font(13), &T::text, this);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    if (!options.action.isEmpty()) {
        FlatButton::Options look;
        look.foreground = &T::amber;
        look.height = 28;
        auto *action = new FlatButton(
            options.action,
            [this, onAction = options.onAction] {
                // The action may show a toast, which replaces this one: it then goes later.
                QPointer<Toast> self(this);
                _acting = true;
                if (onAction) onAction();
                if (!self) return;
                _acting = false;
                leave();
            },
            look);
        if (!options.actionKey.isEmpty()) action->setObjectName(options.actionKey);
        row->addWidget(action);
    }
    setMaximumWidth(420);
    _effect->setOpacity(1.0);
    setGraphicsEffect(_effect);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &Toast::leave);
    _timer->start(_life);
    window->installEventFilter(this);
    place();
    show();
    raise();
}

void Toast::place()
{
    QWidget *window = parentWidget();
    const int room = std::max(0, window->width() - 32);
    const QSize size = sizeHint().boundedTo(QSize(std::min(420, room), 400));
    resize(std::max(size.width(), std::min(240, room)), size.height());
    move((window->width() - width()) / 2, window->height() - bottomGap - height());
}

bool Toast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void Toast::leave()
{
    _timer->stop();
    if (slot() == this) slot() = nullptr;
    const auto fade = Motion::of(std::chrono::milliseconds(150));
    if (fade.count() == 0) {
        deleteLater();
        return;
    }
    auto *out = new QPropertyAnimation(_effect, "opacity", this);
    out->setDuration(int(fade.count()));
    out->setEndValue(0.0);
    connect(out, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    out->start();
}

void Toast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Surface surface = Surface::plain(10, T::lineStrong(), 1, T::raised());
    T::paintSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), surface);
}

Toast *showToast(QWidget *context, const QString &text, ToastOptions options)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window) return nullptr;
    // The one on screen goes at once, without its fade; one whose action runs now is only hidden
    // at once and deleted once that action is done.
    if (Toast *old = slot()) {
        slot() = nullptr;
        if (old->_acting) {
            old->_timer->stop();
            old->hide();
            old->deleteLater();
        } else {
            delete old;
        }
    }
    auto *toast = new Toast(window, text, std::move(options));
    slot() = toast;
    return toast;
}

} // namespace kit
