#include "mobile/kit/PhoneToast.h"

#include "app/kit/Motion.h"
#include "mobile/kit/Fit.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/Timers.h"
#include "mobile/kit/Ws.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace mobile {

namespace {

constexpr char kToastProperty[] = "qvPhoneToast";
constexpr int kBottomGap = 24;

class ToastAction final : public PhonePress {
public:
    ToastAction(const QString &label, const QString &key, QWidget *parent) : PhonePress(key, parent)
    {
        setText(label);
        setHighlight(false);
        const QFont font = Ws::subhead.font(600);
        setFixedSize(std::max(44, int(std::ceil(PhoneText::measure(label, font))) + 24), 44);
    }

protected:
    void paintContent(QPainter &p) override
    {
        p.setFont(Ws::subhead.font(600));
        QColor colour = Ws::accent.resolve(this);
        if (isDown()) colour.setAlphaF(0.55f);
        p.setPen(colour);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

PhoneToast *PhoneToast::current(const QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window) return nullptr;
    return qobject_cast<PhoneToast *>(window->property(kToastProperty).value<QObject *>());
}

PhoneToast *PhoneToast::show(QWidget *context, ToastRequest request)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window) return nullptr;
    // Only one toast: the one shown goes at once, its timer with it. One whose action runs now
    // (an action that shows a toast) is hidden at once and deleted once that action is done.
    if (PhoneToast *old = current(window)) {
        window->setProperty(kToastProperty, QVariant());
        old->hide();
        if (old->_acting) {
            old->_replaced = true;
            if (old->_timer) Timers::current().cancel(old->_timer);
            old->_timer = 0;
            old->deleteLater();
        } else {
            delete old;
        }
    }
    auto *toast = new PhoneToast(window, std::move(request));
    window->setProperty(kToastProperty, QVariant::fromValue<QObject *>(toast));
    toast->QWidget::show();
    toast->raise();
    return toast;
}

PhoneToast::PhoneToast(QWidget *window, ToastRequest request)
    : QWidget(window), _request(std::move(request)),
      _life(_request.life.count() > 0 ? _request.life : (_request.action ? kActionLife : kShortLife))
{
    setObjectName(QStringLiteral("toast"));
    // Painted text: a screen reader reads the toast by its name.
    setAccessibleName(_request.text);
    const bool hasAction = !_request.actionLabel.isEmpty();
    if (hasAction) {
        _button = new ToastAction(_request.actionLabel, _request.actionKey, this);
        connect(_button, &QAbstractButton::clicked, this, [this] {
            if (_leaving || _acting) return;
            Haptic::light();
            // The action may close the window the toast is in.
            QPointer<PhoneToast> self(this);
            _acting = true;
            if (_request.action) _request.action();
            if (!self) return;
            _acting = false;
            if (!_replaced) leave();
        });
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    window->installEventFilter(this);
    _show = new QVariantAnimation(this);
    _show->setStartValue(0.0);
    _show->setEndValue(1.0);
    connect(_show, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toDouble();
        place();
        update();
    });
    const auto enter = kit::Motion::of(std::chrono::milliseconds(240));
    if (enter.count() == 0) {
        _progress = 1;
    } else {
        _show->setDuration(int(enter.count()));
        _show->setEasingCurve(QEasingCurve::OutCubic);
        _show->start();
    }
    place();
    _timer = Timers::current().start(_life, [this] {
        _timer = 0;
        leave();
    });
}

PhoneToast::~PhoneToast()
{
    if (_timer) Timers::current().cancel(_timer);
    if (QWidget *window = parentWidget(); window && current(window) == this)
        window->setProperty(kToastProperty, QVariant());
}

void PhoneToast::leave()
{
    if (_leaving) return;
    _leaving = true;
    if (_timer) Timers::current().cancel(_timer);
    _timer = 0;
    const auto exit = kit::Motion::of(std::chrono::milliseconds(150));
    auto done = [this] {
        Q_EMIT removed();
        hide();
        deleteLater();
    };
    if (exit.count() == 0) {
        done();
        return;
    }
    _show->stop();
    _show->setStartValue(_progress);
    _show->setEndValue(0.0);
    _show->setDuration(int(exit.count()));
    _show->setEasingCurve(QEasingCurve::InCubic);
    connect(_show, &QVariantAnimation::finished, this, done);
    _show->start();
}

int PhoneToast::textWidth() const
{
    const int window = parentWidget() ? parentWidget()->width() : kMaxWidth;
    const int box = int(fitWithin(window - 32, 0, kMaxWidth));
    const int padding = 18 + (_button ? 6 + _button->width() : 18);
    return std::max(0, box - padding);
}

QStringList PhoneToast::shownLines() const
{
    const QFont font = Ws::subhead.font(500);
    const int maxLines = _button ? 4 : 2;
    const double natural = PhoneText::measure(_request.text, font);
    return PhoneText::lines(_request.text, font, std::min<double>(textWidth(), std::ceil(natural) + 1), maxLines);
}

QSize PhoneToast::sizeHint() const
{
    const QFont font = Ws::subhead.font(500);
    const QStringList lines = shownLines();
    double widest = 0;
    for (const QString &line : lines) widest = std::max(widest, PhoneText::measure(line, font));
    const int vertical = _button ? 6 : 11;
    const int width = 18 + int(std::ceil(widest)) + (_button ? 6 + _button->width() : 18);
    const int textHeight = int(std::ceil(lines.size() * Ws::subhead.lineSpacing()));
    const int height = std::max({44, textHeight + 2 * vertical, _button ? _button->height() + 2 * vertical : 0});
    return {width, height};
}

void PhoneToast::place()
{
    QWidget *window = parentWidget();
    if (!window) return;
    const QSize hint = sizeHint();
    resize(hint);
    // Slides up from a quarter of its height below its place while it fades in.
    const double below = (1 - _progress) * hint.height() / 4.0;
    move((window->width() - hint.width()) / 2, int(window->height() - kBottomGap - hint.height() + below));
    if (_button) _button->move(width() - 6 - _button->width(), (height() - _button->height()) / 2);
}

bool PhoneToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void PhoneToast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(_progress);
    QColor fill = Ws::raised.resolve(this);
    fill.setAlphaF(0.9f);
    Ws::paintSurface(p, QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25),
                     Ws::surface(fill, 10, Ws::separator.resolve(this), 0.5));
    const QStringList lines = shownLines();
    const double block = lines.size() * Ws::subhead.lineSpacing();
    const double textRight = _button ? width() - 6 - _button->width() : width() - 18;
    const QRectF box(18, (height() - block) / 2, textRight - 18, block);
    p.setFont(Ws::subhead.font(500));
    p.setPen(Ws::label.resolve(this));
    double y = box.top();
    for (const QString &line : lines) {
        p.drawText(QRectF(box.left(), y, box.width(), Ws::subhead.lineSpacing()), Qt::AlignCenter, line);
        y += Ws::subhead.lineSpacing();
    }
}

} // namespace mobile
