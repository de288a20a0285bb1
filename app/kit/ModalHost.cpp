#include "app/kit/ModalHost.h"

#include "app/kit/Blending.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitTexts.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <coroutine>
#include <unordered_map>
#include <vector>

#include <qcoro/qcorosignal.h>

namespace kit {

// --- ModalRoute ---

namespace {

// A coroutine waiting for a route's result, in its own frame; it resumes with the route's value.
struct Waiter {
    std::coroutine_handle<> handle;
    std::optional<QVariant> value;
};

std::unordered_map<const ModalRoute *, std::vector<Waiter *>> &waitersOf()
{
    static std::unordered_map<const ModalRoute *, std::vector<Waiter *>> map;
    return map;
}

void wakeWaiters(const ModalRoute *route, const std::optional<QVariant> &value)
{
    const auto found = waitersOf().find(route);
    if (found == waitersOf().end()) return;
    std::vector<Waiter *> waiters = std::move(found->second);
    waitersOf().erase(found);
    for (Waiter *waiter : waiters) {
        waiter->value = value;
        waiter->handle.resume();
    }
}

struct ResultAwaiter {
    const ModalRoute *route;
    Waiter waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter.handle = handle;
        waitersOf()[route].push_back(&waiter);
    }
    std::optional<QVariant> await_resume() { return std::move(waiter.value); }
};

} // namespace

ModalRoute::ModalRoute(QWidget *content, ModalOptions options) : _content(content), _options(std::move(options)) { }

ModalRoute::~ModalRoute()
{
    // Nobody waits for ever: a route that goes away unanswered ends with no value.
    if (!_finished) {
        _finished = true;
        Q_EMIT finished(QVariant(), false);
    }
    // A wake-up queued on this route dies with it, and with the window gone the loop may not turn
    // again: whoever still waits is answered here, so that no coroutine frame is left behind.
    wakeWaiters(this, _value);
}

void ModalRoute::close(const QVariant &value) { finish(value); }
void ModalRoute::dismiss() { finish(std::nullopt); }

void ModalRoute::finish(std::optional<QVariant> value)
{
    if (_finished) return;
    _finished = true;
    _value = value;
    if (_layer) {
        if (auto *host = qobject_cast<ModalHost *>(_layer->parentWidget())) host->removeRoute(this);
        _layer->fadeOut();
        _layer = nullptr;
    }
    Q_EMIT finished(value.value_or(QVariant()), value.has_value());
    // Waiters resume at the next turn, never inside the click or key that closed the route; the
    // wake-up runs before the deferred delete, which answers any still left.
    QTimer::singleShot(0, this, [this] { wakeWaiters(this, _value); });
    deleteLater();
}

void ModalRoute::dismissPolitely()
{
    if (_finished || _asking) return;
    if (_options.hasUnsavedChanges && _options.hasUnsavedChanges()) {
        askBeforeDiscarding();
        return;
    }
    dismiss();
}

QCoro::Task<void> ModalRoute::askBeforeDiscarding()
{
    _asking = true;
    QPointer<ModalRoute> self(this);
    QPointer<QWidget> content = _content;
    const KitTexts &texts = KitTexts::of(content);
    const bool discard = co_await dialogs::askYesNo(content, texts.discardTitle, texts.discardMessage, texts.discard,
                                                    dialogs::Danger::yes);
    if (!self) co_return;
    _asking = false;
    if (discard) dismiss();
}

QCoro::Task<std::optional<QVariant>> ModalRoute::result(QPointer<ModalRoute> route)
{
    if (!route) {
        // Refused: answer at the next turn of the loop, as a pushed route never answers sooner.
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await qCoro(&turn, &QTimer::timeout);
        co_return std::nullopt;
    }
    if (!route->active()) {
        auto kept = route->_value;
        co_return kept;
    }
    co_return co_await ResultAwaiter{route.data(), {}};
}

// --- ModalLayer ---

ModalLayer::ModalLayer(ModalRoute *route, QWidget *host)
    : QWidget(host), _route(route), _card(route->content()), _effect(new QGraphicsOpacityEffect(this)),
      _fade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    _card->setParent(this);
    _card->installEventFilter(this);
    setGraphicsEffect(_effect);
    _effect->setOpacity(0);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _effect->setOpacity(v.toDouble());
        // A fully shown layer paints without the off-screen effect: sharper text, less work.
        _effect->setEnabled(v.toDouble() < 1.0);
    });
    setGeometry(host->rect());
    placeCard();
}

double ModalLayer::opacity() const { return _effect->isEnabled() ? _effect->opacity() : 1.0; }

void ModalLayer::fadeIn()
{
    _effect->setEnabled(true);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    Motion::start(_fade, Motion::dialog, Motion::easing());
}

void ModalLayer::fadeOut()
{
    _card->removeEventFilter(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _effect->setEnabled(true);
    _fade->stop();
    _fade->setStartValue(opacity());
    _fade->setEndValue(0.0);
    connect(_fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    if (Motion::of(Motion::dialog).count() == 0) {
        hide();
        deleteLater();
        return;
    }
    Motion::start(_fade, Motion::dialog, Motion::exitFlipped());
}

void ModalLayer::placeCard()
{
    // Inset 40 across and 24 down from the window's edges, centred.
    QRect area = rect().adjusted(40, 24, -40, -24);
    // A window smaller than the insets still centres the card, never at a negative size.
    if (area.width() < 0 || area.height() < 0) area = rect();
    QSize size = _card->sizeHint().expandedTo(_card->minimumSizeHint());
    if (_card->hasHeightForWidth()) size.setHeight(_card->heightForWidth(std::min(size.width(), area.width())));
    size = size.boundedTo(area.size());
    _card->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void ModalLayer::resizeEvent(QResizeEvent *) { placeCard(); }

bool ModalLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _card && event->type() == QEvent::LayoutRequest) placeCard();
    // The shadow lies around the card: a card that moves or shrinks leaves it behind unless the
    // layer paints again (the card itself only asks for its own old and new rectangles).
    if (watched == _card && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) update();
    return QWidget::eventFilter(watched, event);
}

void ModalLayer::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Under a dialog card's opaque fill neither the scrim nor the shadow would show: a third of
    // the window's blending.
    QRegion area = event->region();
    if (_card->isVisible() && qobject_cast<DialogCard *>(_card)) area -= DialogCard::opaqueInside(_card->geometry());
    const QRectF card = QRectF(_card->geometry());
    const QRect all = rect();
    // The scrim covers the window: in bands, or Qt spreads it over its threads and waits.
    paintInBands(p, area, [&] {
        p.fillRect(all, T::scrim());
        T::paintShadow(p, card, DialogCard::kRadius, Shadow{T::shadow(), QPointF(0, 12), 32, -4});
    });
}

void ModalLayer::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_route && _route->options().dismissible && !_card->geometry().contains(event->position().toPoint()))
        _route->dismissPolitely();
}

void ModalLayer::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control inside did not take reach the surface.
    if (!_route || !_route->active()) return;
    const ModalOptions &options = _route->options();
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (!options.dismissible) return;
        if (options.onEscape) options.onEscape();
        else _route->dismissPolitely();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && options.onEnter) {
        event->accept();
        _route->close(options.onEnter());
        return;
    }
    event->ignore();
}

// --- ModalHost ---

ModalHost::ModalHost(QWidget *window) : QWidget(window), _window(window)
{
    setObjectName(QStringLiteral("modal-host"));
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    hide();
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    // Heard through the host's first child, which goes first when the host does: the cards that
    // give up the focus as they are destroyed after it no longer call into the host going away.
    auto *listening = new QObject(this);
    connect(qApp, &QApplication::focusChanged, listening, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
}

ModalHost *ModalHost::of(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window) return nullptr;
    if (auto *host = window->findChild<ModalHost *>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new ModalHost(window);
}

ModalRoute *ModalHost::top() const
{
    for (auto it = _routes.rbegin(); it != _routes.rend(); ++it)
        if (*it && (*it)->active()) return *it;
    return nullptr;
}

void ModalHost::push(ModalRoute *route)
{
    if (!top()) {
        QWidget *focus = QApplication::focusWidget();
        _focusBefore = focus && focus->window() == _window && !isAncestorOf(focus) ? focus : nullptr;
    }
    auto *layer = new ModalLayer(route, this);
    route->_layer = layer;
    route->setParent(this);
    _routes.push_back(route);
    setGeometry(_window->rect());
    show();
    raise();
    layer->show();
    layer->raise();
    layer->fadeIn();
    // Focus lands in the surface once it shows, unless something inside already took it (a
    // field that focuses itself).
    QPointer<ModalLayer> guardLayer(layer);
    QTimer::singleShot(0, layer, [guardLayer] {
        QTimer::singleShot(0, guardLayer.data(), [guardLayer] {
            if (!guardLayer) return;
            QWidget *focus = QApplication::focusWidget();
            if (focus && guardLayer->card()->isAncestorOf(focus)) return;
            guardLayer->card()->setFocus(Qt::OtherFocusReason);
        });
    });
    if (route->content()->focusPolicy() == Qt::NoFocus) route->content()->setFocusPolicy(Qt::ClickFocus);
    route->content()->setFocus(Qt::OtherFocusReason);
}

void ModalHost::removeRoute(ModalRoute *route)
{
    std::erase_if(_routes, [route](const QPointer<ModalRoute> &r) { return !r || r == route; });
    if (ModalRoute *next = top()) {
        if (next->layer()) next->layer()->card()->setFocus(Qt::OtherFocusReason);
    } else {
        // Focus goes back where it was, not to the next stop Qt finds (a button of the window).
        if (_focusBefore && _focusBefore->isVisible() && _focusBefore->isEnabled())
            _focusBefore->setFocus(Qt::OtherFocusReason);
        _focusBefore = nullptr;
        QTimer::singleShot(Motion::of(Motion::dialog).count() + 1, this, [this] {
            if (top()) return;
            hide();
            // A fade that has not ended yet (its ticks came late) ends here: its layer would
            // otherwise show again over the window with the next surface.
            for (auto *layer : findChildren<ModalLayer *>(QString(), Qt::FindDirectChildrenOnly)) {
                layer->hide();
                layer->deleteLater();
            }
        });
    }
}

bool ModalHost::moveFocus(bool forward)
{
    ModalRoute *route = top();
    if (!route || !route->layer()) return false;
    QWidget *card = route->layer()->card();
    std::vector<QWidget *> stops;
    for (QWidget *w = card->nextInFocusChain(); w && w != card; w = w->nextInFocusChain()) {
        if (!card->isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(card) && w->isEnabled()) stops.push_back(w);
    }
    if (stops.empty()) return true;
    QWidget *focus = QApplication::focusWidget();
    auto it = std::find(stops.begin(), stops.end(), focus);
    QWidget *next;
    if (it == stops.end()) next = forward ? stops.front() : stops.back();
    else if (forward) next = (it + 1 == stops.end()) ? stops.front() : *(it + 1);
    else next = (it == stops.begin()) ? stops.back() : *(it - 1);
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ModalHost::keepFocusInside(QWidget *now)
{
    ModalRoute *route = top();
    if (!route || !route->layer() || !now || now->window() != _window) return;
    QWidget *card = route->layer()->card();
    if (now == card || card->isAncestorOf(now)) return;
    // What takes the keyboard behind the surfaces meanwhile (a terminal opened behind a login
    // question) gets it after the last one, in place of what had it before.
    if (!isAncestorOf(now)) _focusBefore = now;
    // Focus never stays behind the top surface.
    card->setFocus(Qt::OtherFocusReason);
}

bool ModalHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize) {
        setGeometry(_window->rect());
        for (QObject *child : children())
            if (auto *layer = qobject_cast<ModalLayer *>(child)) layer->setGeometry(rect());
    }
    if (event->type() == QEvent::KeyPress && top()) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *target = qobject_cast<QWidget *>(watched);
        if (target && target->window() == _window && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return moveFocus(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    }
    return QWidget::eventFilter(watched, event);
}

// --- guard and openers ---

namespace {
// The route each opener last pushed through the guard; an entry goes with its opener.
QHash<QObject *, QPointer<ModalRoute>> &openFrom()
{
    static QHash<QObject *, QPointer<ModalRoute>> map;
    return map;
}
} // namespace

ModalRoute *pushModal(QWidget *opener, QWidget *content, const ModalOptions &options)
{
    ModalHost *host = ModalHost::of(opener);
    if (!host) {
        delete content;
        return nullptr;
    }
    auto &map = openFrom();
    if (options.guard) {
        const auto found = map.constFind(opener);
        if (found != map.constEnd() && *found && (*found)->active()) {
            delete content;
            return nullptr;
        }
    }
    auto *route = new ModalRoute(content, options);
    if (options.guard) {
        if (!map.contains(opener))
            QObject::connect(opener, &QObject::destroyed, [opener] { openFrom().remove(opener); });
        map.insert(opener, route);
    }
    host->push(route);
    return route;
}

QCoro::Task<std::optional<QVariant>> openDialog(QWidget *opener, QWidget *content, ModalOptions options)
{
    QPointer<ModalRoute> route = pushModal(opener, content, options);
    co_return co_await ModalRoute::result(route);
}

QCoro::Task<std::optional<QVariant>> openMaterialDialog(QWidget *opener, QWidget *content)
{
    const ModalOptions options;
    co_return co_await openDialog(opener, content, options);
}

QPoint menuAt(QWidget *, QPoint global) { return global; }

// --- ArmWhenSeen ---

ArmWhenSeen::ArmWhenSeen(QWidget *surface, int delayMs) : QObject(surface), _surface(surface), _timer(new QTimer(this))
{
    _timer->setSingleShot(true);
    _timer->setInterval(delayMs);
    connect(_timer, &QTimer::timeout, this, [this] { setArmed(true); });
    surface->installEventFilter(this);
    if (surface->isVisible()) _timer->start();
}

void ArmWhenSeen::setArmed(bool armed)
{
    if (_armed == armed) return;
    _armed = armed;
    Q_EMIT armedChanged(armed);
}

bool ArmWhenSeen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _surface) {
        if (event->type() == QEvent::Show) {
            setArmed(false);
            _timer->start();
        } else if (event->type() == QEvent::Hide) {
            _timer->stop();
            setArmed(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kit
