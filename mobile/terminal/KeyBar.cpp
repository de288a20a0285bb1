#include "mobile/terminal/KeyBar.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/T.h"
#include "app/sessions/Tabs.h"
#include "data/BarKey.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/shell/HardwareKeyboardState.h"
#include "mobile/terminal/BarKeyNames.h"
#include "mobile/terminal/ComposeField.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/KeyMap.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/StickyKey.h"
#include "terminal/view/TerminalView.h"
#include "terminal/view/ViewClock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mobile::term {

namespace {

constexpr char32_t iconLeft = 0xe314;     // keyboard_arrow_left
constexpr char32_t iconDown = 0xe313;     // keyboard_arrow_down
constexpr char32_t iconUp = 0xe316;       // keyboard_arrow_up
constexpr char32_t iconRight = 0xe315;    // keyboard_arrow_right
constexpr char32_t iconFreeText = 0xe262; // text_fields
constexpr char32_t iconMoreKeys = 0xe5d3; // more_horiz
constexpr char32_t iconKeyboard = 0xe312; // keyboard
constexpr char32_t iconKeyboardHide = 0xe31a;

terminal::ViewClock *&clockSeam()
{
    static terminal::ViewClock *clock = nullptr;
    return clock;
}

// The logical keys of the named ids.
int namedKey(const QString &id)
{
    static const QHash<QString, int> named = [] {
        QHash<QString, int> map{{"esc", Qt::Key_Escape},   {"tab", Qt::Key_Tab}, {"left", Qt::Key_Left},
                                {"down", Qt::Key_Down},    {"up", Qt::Key_Up},   {"right", Qt::Key_Right},
                                {"home", Qt::Key_Home},    {"end", Qt::Key_End}, {"pgup", Qt::Key_PageUp},
                                {"pgdn", Qt::Key_PageDown}};
        for (int i = 1; i <= 12; ++i) map.insert(QStringLiteral("f%1").arg(i), Qt::Key_F1 + i - 1);
        return map;
    }();
    return named.value(id, 0);
}

bool isArrow(const QString &id)
{
    return id == QLatin1String("left") || id == QLatin1String("down") || id == QLatin1String("up") ||
        id == QLatin1String("right");
}

bool isLeadIn(const QString &id)
{
    return id == QLatin1String("esc") || id == QLatin1String("tab") || id == QLatin1String("ctrl") ||
        id == QLatin1String("alt");
}

bool repeats(const QString &id) { return isArrow(id) || id == QLatin1String("pgup") || id == QLatin1String("pgdn"); }

std::shared_ptr<vault::Snippet> liveSnippet(const vault::AppData *data, const QString &id)
{
    if (!data) return nullptr;
    for (const auto &snippet : data->snippets)
        if (snippet->id == id) return snippet;
    return nullptr;
}

// The 10-wide fade over an edge of the strip behind which keys lie.
class EdgeFade final : public QWidget {
public:
    EdgeFade(QColor colour, bool start, QWidget *parent) : QWidget(parent), _colour(colour), _start(start)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        QColor clear = _colour;
        clear.setAlpha(0);
        gradient.setColorAt(_start ? 0 : 1, _colour);
        gradient.setColorAt(_start ? 1 : 0, clear);
        painter.fillRect(rect(), gradient);
    }

private:
    QColor _colour;
    bool _start;
};

} // namespace

terminal::ViewClock &pageClock() { return clockSeam() ? *clockSeam() : terminal::ViewClock::system(); }

void setPageClock(terminal::ViewClock *clock) { clockSeam() = clock; }

// --- KeyCap ---

KeyCap::KeyCap(QString id, Look look, const PageChrome &chrome, QWidget *parent)
    : QWidget(parent), _id(std::move(id)), _look(std::move(look)), _text(chrome.text()), _onAccent(chrome.onAccent()),
      _accent(chrome.accent()), _key(chrome.key()), _keyDown(chrome.keyDown())
{
    setObjectName(QStringLiteral("key-") + _id);
    setAccessibleName(_look.spoken.isEmpty() ? _look.label : _look.spoken);
    setFocusPolicy(Qt::NoFocus);
    setFont(_look.mono ? kit::T::monoFont(16) : kit::T::font(14, 500));
    setFixedHeight(36);
    if (_look.width) setFixedWidth(*_look.width);
}

QSize KeyCap::sizeHint() const
{
    if (_look.width) return {*_look.width, 36};
    const int text = _look.icon ? 22 : QFontMetrics(font()).horizontalAdvance(_look.label);
    return {std::max(40, text + 20), 36};
}

void KeyCap::setPressed(bool pressed)
{
    if (pressed == _pressed) return;
    _pressed = pressed;
    update();
    if (pressed && onHoldStart) onHoldStart();
    if (!pressed && onHoldEnd) onHoldEnd();
}

void KeyCap::abandon()
{
    if (!_pressed) return;
    _abandoned = true;
    setPressed(false);
}

void KeyCap::mousePressEvent(QMouseEvent *event)
{
    _abandoned = false;
    event->accept();
    setPressed(true);
}

void KeyCap::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = !_abandoned && _pressed && rect().contains(event->position().toPoint());
    setPressed(false);
    _abandoned = false;
    if (tapped && onTap) onTap();
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = _look.active ? _accent : _pressed ? _keyDown : _look.quiet ? QColor(Qt::transparent) : _key;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 8, 8);
    const QColor ink = _look.active ? _onAccent : _text;
    if (_look.icon) {
        kit::AnyIcon::paint(painter, *_look.icon, QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22), ink);
    } else {
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, _look.label);
    }
    if (_look.locked) painter.fillRect(QRectF((width() - 16) / 2.0, height() - 6, 16, 2), ink);
}

// --- KeyBar ---

KeyBar::KeyBar(Config config, const PageChrome &chrome, QWidget *parent)
    : QWidget(parent), _config(std::move(config)), _chrome(chrome), _holdTimer(new terminal::ClockTimer(this)),
      _repeatTimer(new terminal::ClockTimer(this))
{
    setObjectName(QStringLiteral("key-bar"));
    setFixedHeight(barHeight);
    _holdTimer->setClock(pageClock());
    _repeatTimer->setClock(pageClock());
    _holdTimer->setSingleShot(true);
    _repeatTimer->setSingleShot(true);
    _holdTimer->setPrecise(true);
    _repeatTimer->setPrecise(true);
    _holdTimer->setInterval(holdMs);
    connect(_holdTimer, &terminal::ClockTimer::timeout, this, [this] {
        _repeated = true;
        Haptic::medium();
        if (_repeatSession) {
            useModifiers();
            return;
        }
        send(_repeatKey);
        _repeatNext = _repeatStart + repeatGap(0);
        armRepeat();
    });
    connect(_repeatTimer, &terminal::ClockTimer::timeout, this, &KeyBar::repeatTick);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 6, 2, 6);
    row->setSpacing(4);
    bindKeys();
    rebuild();
    // The modifiers of a view made after the bar are bound after the frame.
    QTimer::singleShot(0, this, [this] {
        bindKeys();
        rebuild();
    });
}

KeyBar::~KeyBar() { stopRepeat(); }

int KeyBar::leadInSight(int arrows, bool freeText, int leadIns, double width)
{
    const int tail = freeText ? 3 : 2;
    const double room = width - 3 - 40.0 * arrows - 40.0 * tail - 2.5 - 2 - 12;
    return std::clamp(int(std::floor(room / 44)), 0, leadIns);
}

int KeyBar::repeatGap(qint64 elapsedMs)
{
    if (elapsedMs < 800) return 70;
    if (elapsedMs < 2000) return 45;
    return 25;
}

terminal::TerminalView *KeyBar::view() const { return _config.view ? _config.view() : nullptr; }

void KeyBar::bindKeys()
{
    terminal::TerminalView *v = view();
    terminal::StickyKey *ctrl = v ? &v->stickyCtrl() : nullptr;
    terminal::StickyKey *alt = v ? &v->stickyAlt() : nullptr;
    if (ctrl == _ctrl && alt == _alt) return;
    if (_ctrl) disconnect(_ctrl, nullptr, this, nullptr);
    if (_alt) disconnect(_alt, nullptr, this, nullptr);
    _ctrl = ctrl;
    _alt = alt;
    for (terminal::StickyKey *key : {ctrl, alt})
        if (key)
            connect(key, &terminal::StickyKey::changed, this, [this] {
                // The caps show the modifiers; a rebuild during a hold would drop the held key.
                if (!_repeated && !_holdTimer->isActive()) rebuild();
                else update();
            });
}

KeyCap *KeyBar::keyFor(const QString &id, bool pinned, QWidget *parent)
{
    KeyCap::Look look;
    std::function<void()> tap;
    const QString &lang = _config.language;
    if (id == QLatin1String("ctrl") || id == QLatin1String("alt")) {
        terminal::StickyKey *key = id == QLatin1String("ctrl") ? _ctrl.data() : _alt.data();
        look.label = id == QLatin1String("ctrl") ? QStringLiteral("Ctrl") : QStringLiteral("Alt");
        look.toggle = true;
        look.active = key && key->on();
        look.locked = key && key->locked();
        if (pinned) look.width = 40;
        QPointer<terminal::StickyKey> bound(key);
        tap = [bound] {
            if (!bound) return;
            bound->tap(pageClock().now());
            bound->locked() ? Haptic::medium() : Haptic::light();
        };
    } else if (const int key = namedKey(id)) {
        look.spoken = barKeyName(lang, _config.data, id);
        if (isArrow(id)) {
            look.icon = id == QLatin1String("left") ? iconLeft
                : id == QLatin1String("down")       ? iconDown
                : id == QLatin1String("up")         ? iconUp
                                                    : iconRight;
            look.width = 36;
        } else {
            look.label = barKeyName(lang, _config.data, id);
            look.spoken.clear();
            if (pinned) look.width = 40;
        }
        tap = [this, key] { press(key); };
    } else if (appdata::BarKey::isSymbol(id)) {
        look.label = appdata::BarKey::after(id);
        look.mono = true;
        tap = [this, text = look.label] { type(text); };
    } else if (appdata::BarKey::isTmux(id)) {
        look.label = tmuxKeyCap(id);
        look.spoken = barKeyName(lang, _config.data, id);
        look.mono = true;
        const QByteArray bytes = appdata::BarKey::tmuxBytes(id);
        tap = [this, bytes] {
            Haptic::light();
            if (terminal::TerminalView *v = view()) v->sendSequence(bytes);
        };
    } else if (appdata::BarKey::isCustom(id)) {
        const std::optional<appdata::CustomBarKey> custom = appdata::DevicePrefs::shared().customKey(id);
        if (!custom) return nullptr;
        const std::optional<QByteArray> bytes = appdata::BarKey::decodeKeySequence(custom->sequence);
        if (!bytes) return nullptr;
        look.label = custom->name;
        tap = [this, sequence = *bytes] {
            Haptic::light();
            if (terminal::TerminalView *v = view()) v->sendSequence(sequence);
        };
    } else if (appdata::BarKey::isCommand(id)) {
        const std::shared_ptr<vault::Snippet> snippet = liveSnippet(_config.data, appdata::BarKey::after(id));
        if (!snippet) return nullptr;
        look.label = snippet->label.isEmpty() ? snippet->script : snippet->label;
        tap = [this, script = snippet->script] {
            Haptic::light();
            if (_config.onCommand) _config.onCommand(script);
        };
    } else {
        return nullptr;
    }
    auto *cap = new KeyCap(id, look, _chrome, parent);
    cap->onTap = std::move(tap);
    if (const int key = namedKey(id); key && repeats(id)) {
        cap->onHoldStart = [this, key] { startRepeat(key); };
        cap->onHoldEnd = [this] { stopRepeat(); };
    }
    cap->installEventFilter(this);
    return cap;
}

KeyCap *KeyBar::tailKey(const QString &id, char32_t icon, const QString &spoken, bool toggle, bool active,
                        std::function<void()> onTap, QWidget *parent)
{
    KeyCap::Look look;
    look.icon = icon;
    look.spoken = spoken;
    look.toggle = toggle;
    look.active = active;
    look.quiet = true;
    look.width = 36;
    auto *cap = new KeyCap(id, look, _chrome, parent);
    cap->onTap = std::move(onTap);
    return cap;
}

void KeyBar::rebuild()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    const int scrolledTo = _strip ? _strip->horizontalScrollBar()->value() : 0;
    for (KeyCap *old : findChildren<KeyCap *>()) old->setProperty("qv-gone", true);
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _pinned.clear();
    const QStringList &bar = appdata::DevicePrefs::shared().keyBar;
    QStringList arrows, leadIns;
    for (const QString &id : bar)
        if (isArrow(id)) arrows << id;
    for (const QString &id : bar) {
        if (isArrow(id)) continue;
        if (!isLeadIn(id)) break;
        leadIns << id;
    }
    const int pinnedCount = leadInSight(int(arrows.size()), _config.freeTextKey, int(leadIns.size()),
                                        double(std::max(width(), 1)));
    const QStringList pinnedIds = leadIns.mid(0, pinnedCount);
    for (const QString &id : pinnedIds)
        if (KeyCap *cap = keyFor(id, true, this)) {
            row->addWidget(cap);
            _pinned << cap;
        }
    for (const QString &id : arrows)
        if (KeyCap *cap = keyFor(id, false, this)) row->addWidget(cap);

    _strip = new QScrollArea(this);
    _strip->setObjectName(QStringLiteral("key-strip"));
    _strip->setFrameShape(QFrame::NoFrame);
    _strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->setWidgetResizable(false);
    _strip->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:transparent;}"));
    _row = new QWidget;
    auto *keys = new QHBoxLayout(_row);
    keys->setContentsMargins(0, 0, 10, 0);
    keys->setSpacing(4);
    QStringList stripIds;
    for (const QString &id : bar)
        if (!isArrow(id) && !pinnedIds.contains(id)) stripIds << id;
    for (const QString &id : stripIds)
        if (KeyCap *cap = keyFor(id, false, _row)) keys->addWidget(cap);
    _row->adjustSize();
    _row->setFixedHeight(36);
    _strip->setWidget(_row);
    _strip->viewport()->installEventFilter(this);
    connect(_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this, &KeyBar::scrolled);
    row->addWidget(_strip, 1);
    row->addSpacing(4);

    const PageTexts t(_config.language);
    if (_config.freeTextKey)
        row->addWidget(tailKey(
            QStringLiteral("free-text"), iconFreeText, t.t("freeText"), true, _config.composeOpen,
            [this] {
                if (_config.onToggleCompose) _config.onToggleCompose();
            },
            this));
    row->addWidget(tailKey(
        QStringLiteral("more"), iconMoreKeys, t.t("more"), false, false,
        [this] {
            Haptic::light();
            QPointer<KeyBar> self(this);
            if (_config.onMore)
                _config.onMore([self](const QString &id) {
                    if (self) self->sendKey(id);
                });
        },
        this));
    const bool up = _config.keyboardUp;
    row->addWidget(tailKey(
        QStringLiteral("keyboard"), up ? iconKeyboardHide : iconKeyboard,
        up ? t.t("hideKeyboard") : t.t("showKeyboard"), false, false,
        [this, up] {
            Haptic::light();
            up ? hideKeyboard() : showKeyboard();
        },
        this));
    _strip->horizontalScrollBar()->setValue(scrolledTo);
    for (bool start : {true, false}) {
        auto *fade = new EdgeFade(_chrome.glass(), start, _strip);
        fade->setObjectName(start ? QStringLiteral("key-fade-start") : QStringLiteral("key-fade-end"));
    }
    scrolled();
}

KeyCap *KeyBar::cap(const QString &id) const
{
    for (KeyCap *cap : caps())
        if (cap->id() == id) return cap;
    return nullptr;
}

QList<KeyCap *> KeyBar::caps() const
{
    QList<KeyCap *> all;
    for (KeyCap *cap : findChildren<KeyCap *>())
        if (!cap->property("qv-gone").toBool()) all << cap;
    return all;
}

void KeyBar::press(int qtKey)
{
    // The release that ends a hold which already repeated sends nothing.
    if (_repeated) {
        _repeated = false;
        return;
    }
    Haptic::light();
    send(qtKey);
}

void KeyBar::send(int qtKey)
{
    if (!_config.pane) return;
    const std::optional<QByteArray> bytes = bytesOf(qtKey, _ctrl && _ctrl->on(), _alt && _alt->on());
    useModifiers();
    if (bytes) _config.pane->session().write(*bytes);
}

void KeyBar::useModifiers()
{
    if (_ctrl) _ctrl->use();
    if (_alt) _alt->use();
}

std::optional<QByteArray> KeyBar::bytesOf(int qtKey, bool ctrl, bool alt) const
{
    if (!_config.pane) return std::nullopt;
    terminal::TerminalSession &session = _config.pane->session();
    terminal::keymap::KeyOptions options;
    options.ctrl = ctrl;
    options.alt = alt;
    options.shift = false;
    options.optionIsMeta = true;
    options.backspaceCtrlH = session.settings().backspaceCtrlH;
    options.modes = session.renderer().modes();
    // Alt before Tab or Esc is one ESC in front of the key's own byte.
    const bool altPrefix = alt && (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Escape);
    if (altPrefix) options.alt = false;
    std::optional<QByteArray> bytes = terminal::keymap::encodeKey(qtKey, options);
    if (!bytes || bytes->isEmpty()) return std::nullopt;
    if (altPrefix) bytes->prepend('\x1b');
    return bytes;
}

void KeyBar::type(const QString &text)
{
    Haptic::light();
    if (_config.composeOpen && _config.compose)
        if (ComposeField *field = _config.compose()) {
            field->insert(text);
            return;
        }
    if (terminal::TerminalView *v = view()) v->typeText(text);
}

void KeyBar::sendKey(const QString &id)
{
    if (appdata::BarKey::isSymbol(id)) {
        type(appdata::BarKey::after(id));
        return;
    }
    Haptic::light();
    if (appdata::BarKey::isTmux(id)) {
        if (terminal::TerminalView *v = view()) v->sendSequence(appdata::BarKey::tmuxBytes(id));
        return;
    }
    if (const int key = namedKey(id)) send(key);
}

bool KeyBar::holding() const
{
    return _holdTimer->isActive() || _repeatTimer->isActive() || (_repeatSession && _repeatSession->repeatingKey());
}

void KeyBar::startRepeat(int qtKey)
{
    stopRepeat();
    _repeated = false;
    _repeatKey = qtKey;
    _repeatStart = pageClock().now() + holdMs;
    _holdTimer->start();
    if (&pageClock() != &terminal::ViewClock::system() || !_config.pane) return;
    // The first repeat carries the sticky modifiers as they are now; the rest only locked ones.
    terminal::TerminalSession &session = _config.pane->session();
    const auto restOf = [this, qtKey] {
        return bytesOf(qtKey, _ctrl && _ctrl->locked(), _alt && _alt->locked()).value_or(QByteArray());
    };
    const std::optional<QByteArray> first = bytesOf(qtKey, _ctrl && _ctrl->on(), _alt && _alt->on());
    const QByteArray rest = restOf();
    if (!first || rest.isEmpty() ||
        !session.startRepeat(*first, rest, std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs),
                             &KeyBar::repeatGap))
        return;
    _repeatSession = &session;
    _repeatModes = connect(&session, &terminal::TerminalSession::framesChanged, this, [this, restOf] {
        if (_repeatSession) _repeatSession->setRepeatBytes(restOf());
    });
}

void KeyBar::stopRepeat()
{
    _holdTimer->stop();
    _repeatTimer->stop();
    disconnect(_repeatModes);
    if (const QPointer<terminal::TerminalSession> session = std::exchange(_repeatSession, nullptr)) {
        // Whether the release still types the key: only when no repeat was written.
        const bool fired = _repeated;
        _repeated = session->stopRepeat() > 0;
        if (_repeated && !fired) useModifiers();
    }
}

void KeyBar::repeatTick()
{
    send(_repeatKey);
    _repeatNext += repeatGap(_repeatNext - _repeatStart);
    armRepeat();
}

// Each repeat is due a gap after the one before was due, not after it was sent: a busy event
// loop delays a repeat but neither stretches the ones after it nor loses any. After a stall of
// several gaps the rhythm starts again from now rather than sending the missed ones in a burst.
void KeyBar::armRepeat()
{
    const qint64 now = pageClock().now();
    const int gap = repeatGap(_repeatNext - _repeatStart);
    if (_repeatNext < now - 3 * gap) _repeatNext = now;
    _repeatTimer->setInterval(int(std::max<qint64>(0, _repeatNext - now)));
    _repeatTimer->start();
}

void KeyBar::showKeyboard()
{
    if (_config.composeOpen && _config.compose) {
        if (ComposeField *field = _config.compose()) field->focusField();
    } else if (terminal::TerminalView *v = view()) {
        v->setFocus(Qt::OtherFocusReason);
        v->showSoftKeyboard();
    }
    if (_config.changed) _config.changed();
    // Once per device: why the on-screen keyboard stays away while a keyboard is connected.
    if (appdata::DevicePrefs::shared().physicalKeyboardTipShown || !HardwareKeyboardState::shared().inUse()) return;
    QPointer<KeyBar> self(this);
    QTimer::singleShot(700, this, [self] {
        if (!self || appdata::DevicePrefs::shared().physicalKeyboardTipShown ||
            !HardwareKeyboardState::shared().inUse())
            return;
        appdata::DevicePrefs::shared().change(
            [](appdata::DevicePrefs &prefs) { prefs.physicalKeyboardTipShown = true; });
        const PageTexts t(self->_config.language);
        PhoneDialogs::showMessage(self, t.t("keyboardConnected"), t.t("keyboardConnectedText"));
    });
}

void KeyBar::hideKeyboard()
{
    if (_config.compose)
        if (ComposeField *field = _config.compose(); field && field->hasFieldFocus()) field->clearFieldFocus();
    if (terminal::TerminalView *v = view()) v->hideSoftKeyboard();
    else if (QInputMethod *method = QGuiApplication::inputMethod()) method->hide();
    if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
    if (_config.changed) _config.changed();
}

void KeyBar::scrolled()
{
    if (!_strip) return;
    const QScrollBar *bar = _strip->horizontalScrollBar();
    const bool start = bar->value() > 1;
    const bool end = bar->value() < bar->maximum() - 1;
    _fadeStart = start;
    _fadeEnd = end;
    // A strip narrower than 60 does not fade.
    const bool room = _strip->width() >= 60;
    // EdgeFade has no meta-object of its own, so a search by its type would also find the strip's
    // viewport (hidden at the strip's end with all its keys): the fades are found by their names.
    for (auto *fade : _strip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const bool atStart = fade->objectName() == QLatin1String("key-fade-start");
        if (!atStart && fade->objectName() != QLatin1String("key-fade-end")) continue;
        fade->setGeometry(atStart ? 0 : _strip->width() - 10, 0, 10, _strip->height());
        fade->setVisible(room && (atStart ? start : end));
        fade->raise();
    }
}

void KeyBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!_repeated && !_holdTimer->isActive()) rebuild();
    QTimer::singleShot(0, this, &KeyBar::scrolled);
}

bool KeyBar::eventFilter(QObject *watched, QEvent *event)
{
    // A sideways drag that starts anywhere on the bar, keys included, scrolls the strip.
    if (event->type() == QEvent::MouseButtonPress) {
        _dragFrom = static_cast<QMouseEvent *>(event)->globalPosition();
        _dragScroll = _strip ? _strip->horizontalScrollBar()->value() : 0;
        _dragging = false;
    } else if (event->type() == QEvent::MouseMove && _dragFrom && _strip) {
        const double dx = static_cast<QMouseEvent *>(event)->globalPosition().x() - _dragFrom->x();
        if (!_dragging && std::abs(dx) > 8) {
            _dragging = true;
            stopRepeat();
            if (auto *cap = qobject_cast<KeyCap *>(watched)) cap->abandon();
        }
        if (_dragging) _strip->horizontalScrollBar()->setValue(_dragScroll - int(dx));
        return _dragging;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        _dragFrom.reset();
        if (_dragging) {
            _dragging = false;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KeyBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _chrome.glass());
    painter.fillRect(QRectF(0, 0, width(), 0.5), _chrome.hairline());
    if (!_strip) return;
    const QRect strip = _strip->geometry();
    // The hairline between the strip and the tail keys.
    painter.fillRect(QRectF(strip.right() + 2, (height() - 28) / 2.0, 0.5, 28), _chrome.hairline());
}

} // namespace mobile::term
