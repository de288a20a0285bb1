#include "host/WindowBridge.h"

#include "app/channels/MethodChannel.h"
#include "app/kit/SystemAppearance.h"
#include "host/HostStore.h"
#include "host/HostTimers.h"
#include "host/MainWindow.h"
#include "host/NetworkWatch.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

#include <unicode/uloc.h>

#include <cmath>

namespace host {

namespace {

constexpr char kDarkKey[] = "WindowDark";
constexpr char kSettingsFrameKey[] = "QuorvaneSettings";
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

double clampedNumber(const QVariantMap &map, const QString &key, double fallback, double low, double high)
{
    const QVariant value = map.value(key);
    if (!HostChannel::isNumber(value)) return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number)) return fallback;
    return std::clamp(number, low, high);
}

QVariantMap rectMap(const QRect &rect)
{
    return {{QStringLiteral("x"), double(rect.x())},
            {QStringLiteral("y"), double(rect.y())},
            {QStringLiteral("w"), double(rect.width())},
            {QStringLiteral("h"), double(rect.height())}};
}

// Keeps a settings window's frame under one name across runs. A drag or a resize sends an event
// at every step: the frame is written once they have stopped for a while, and at the latest when
// the window closes or goes.
class FrameAutosave final : public QObject {
public:
    FrameAutosave(QWidget *window, HostTimers &timers) : QObject(window), _window(window), _timers(timers)
    {
        window->installEventFilter(this);
    }
    ~FrameAutosave() override { write(); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Taken now: when the window goes, only this copy is left to write.
            _frame = _window->saveGeometry();
            ++_changes;
            if (!_waiting) waitToSettle();
            break;
        case QEvent::Close:
            write();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr std::chrono::milliseconds kSettle{500};

    void waitToSettle()
    {
        _waiting = true;
        const unsigned seen = _changes;
        _timers.after(kSettle, this, [this, seen] {
            _waiting = false;
            if (_changes != seen) waitToSettle();
            else write();
        });
    }
    void write()
    {
        if (_frame.isEmpty()) return;
        HostStore::settings()->setValue(kSettingsFrameKey, _frame);
        _frame.clear();
    }

    QWidget *_window;
    HostTimers &_timers;
    QByteArray _frame; // not yet written
    unsigned _changes = 0;
    bool _waiting = false;
};

} // namespace

WindowBridge::WindowBridge(MainWindow *window, QDBusConnection sessionBus, QDBusConnection systemBus, QObject *parent)
    : WindowBridge(window, std::move(sessionBus), std::move(systemBus), HostTimers::system(), parent)
{ }

WindowBridge::WindowBridge(MainWindow *window, QDBusConnection sessionBus, QDBusConnection systemBus,
                           HostTimers &timers, QObject *parent)
    : QObject(parent), _window(window), _sessionBus(std::move(sessionBus)), _systemBus(std::move(systemBus)),
      _timers(timers)
{ }

void WindowBridge::setUp(channels::BinaryMessenger *messenger)
{
    _channel.emplace(messenger, QStringLiteral("quorvane/window"));
    channels::MethodChannel channel(messenger, _channel->name());
    QPointer<WindowBridge> self(this);
    channel.setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
        if (!self) return result.success();
        self->handle(
            call.method, call.arguments, [result](const QVariant &value) { result.success(value); },
            [result] { result.notImplemented(); });
    });
    // logind tells before sleep (true) and after waking (false).
    _systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
}

void WindowBridge::watchNetwork()
{
    if (_network) return;
    _network = new NetworkWatch(this);
    connect(_network, &NetworkWatch::pathChanged, this, &WindowBridge::networkSeen);
    networkSeen(NetworkWatch::signature());
}

void WindowBridge::networkSeen(const QString &signature)
{
    if (!_lastPath) {
        _lastPath = signature;
        return;
    }
    if (*_lastPath == signature) return;
    _lastPath = signature;
    if (_channel) _channel->send(QStringLiteral("networkChanged"));
}

void WindowBridge::prepareForSleep(bool sleeping)
{
    if (!sleeping && _channel) _channel->send(QStringLiteral("networkChanged"));
}

bool WindowBridge::savedDark(std::optional<bool> desktopDark)
{
    const QVariant stored = HostStore::settings()->value(kDarkKey);
    if (stored.isValid()) {
        const QString text = stored.toString();
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    // Until the user chooses, the desktop's colour scheme decides; without one, dark.
    return desktopDark.value_or(true);
}

void WindowBridge::followDesktop(const kit::SystemAppearance *desktop)
{
    if (!desktop) return;
    auto apply = [desktop] {
        if (HostStore::settings()->contains(kDarkKey) || !desktop->ready()) return;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isWindow()) applyAppearance(widget, desktop->dark());
    };
    connect(desktop, &kit::SystemAppearance::readyChanged, this, apply);
    connect(desktop, &kit::SystemAppearance::brightnessChanged, this, apply);
    apply();
}

QColor WindowBridge::backgroundOf(bool dark) { return dark ? QColor(35, 43, 52) : QColor(236, 232, 225); }

void WindowBridge::applyAppearance(QWidget *window, std::optional<bool> desktopDark)
{
    if (!window) return;
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, backgroundOf(savedDark(desktopDark)));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

QWidget *WindowBridge::windowForCall(const QVariant &arguments) const
{
    const QVariant handle = HostChannel::mapOf(arguments).value(QStringLiteral("handle"));
    if (!HostChannel::isInteger(handle)) return nullptr;
    const qulonglong id = handle.toULongLong();
    if (id == 0) return _window;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->testAttribute(Qt::WA_WState_Created) && qulonglong(widget->winId()) == id) return widget;
    return nullptr;
}

void WindowBridge::handle(const QString &method, const QVariant &arguments, const std::function<void(QVariant)> &answer,
                          const std::function<void()> &notImplemented)
{
    const QVariantMap map = HostChannel::mapOf(arguments);
    if (method == QLatin1String("startDrag")) {
        QWidget *window = windowForCall(arguments);
        if (!window) window = _window;
        if (window && window->windowHandle()) window->windowHandle()->startSystemMove();
        return answer({});
    }
    if (method == QLatin1String("keepScreenOn")) {
        setKeepScreenOn(HostChannel::isBool(arguments) && arguments.toBool());
        return answer({});
    }
    if (method == QLatin1String("zoom")) {
        QWidget *window = windowForCall(arguments);
        if (!window) window = _window;
        if (window) window->isMaximized() ? window->showNormal() : window->showMaximized();
        return answer({});
    }
    if (method == QLatin1String("front")) {
        if (_window) {
            _window->show();
            _window->raise();
        }
        return answer({});
    }
    if (method == QLatin1String("close")) {
        if (_window) _window->close();
        return answer({});
    }
    if (method == QLatin1String("frame")) {
        QWidget *window = windowForCall(arguments);
        return answer(window ? QVariant(rectMap(window->frameGeometry())) : QVariant());
    }
    if (method == QLatin1String("contentFrame")) {
        QWidget *window = windowForCall(arguments);
        return answer(window ? QVariant(rectMap(window->geometry())) : QVariant());
    }
    if (method == QLatin1String("setFrame")) {
        QWidget *window = windowForCall(arguments);
        if (window) {
            const double w = clampedNumber(map, QStringLiteral("w"), 800, 100, 100000);
            const double h = clampedNumber(map, QStringLiteral("h"), 500, 100, 100000);
            const double x = clampedNumber(map, QStringLiteral("x"), 0, -100000, 100000);
            const double y = clampedNumber(map, QStringLiteral("y"), 0, -100000, 100000);
            // The frame includes the decorations; the content takes what they leave.
            const QSize decorations = window->frameGeometry().size() - window->geometry().size();
            window->resize(QSize(qRound(w), qRound(h)) - decorations);
            window->move(qRound(x), qRound(y));
        }
        return answer({});
    }
    if (method == QLatin1String("screens")) {
        QVariantList screens;
        for (QScreen *screen : QGuiApplication::screens()) {
            QVariantMap entry = rectMap(screen->availableGeometry());
            entry.insert(QStringLiteral("name"), screen->name());
            screens.append(entry);
        }
        return answer(screens);
    }
    if (method == QLatin1String("appearance")) {
        const bool dark = !HostChannel::isBool(arguments) || arguments.toBool();
        HostStore::settings()->setValue(kDarkKey, dark);
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isWindow()) applyAppearance(widget);
        return answer({});
    }
    if (method == QLatin1String("polish")) {
        if (QWidget *window = windowForCall(arguments)) {
            applyAppearance(window);
            window->setMinimumSize(480, 320);
        }
        return answer({});
    }
    if (method == QLatin1String("surfaceCacheFix")) {
        // Qt's own back buffers need no correction: nothing is patched, nothing discarded.
        return answer(QVariantMap{{QStringLiteral("active"), false}, {QStringLiteral("discarded"), 0}});
    }
    if (method == QLatin1String("countryName")) return answer(countryName(arguments));
    if (method == QLatin1String("settingsWindow")) {
        if (QWidget *window = windowForCall(arguments)) settingsWindow(window);
        return answer({});
    }
    // An unknown method is the app asking for something this host does not have: say so.
    notImplemented();
}

QVariant WindowBridge::countryName(const QVariant &arguments)
{
    QVariantMap map = HostChannel::mapOf(arguments);
    for (const QVariant &value : std::as_const(map))
        if (value.typeId() != QMetaType::QString) map.clear();
    const QString code = map.value(QStringLiteral("code")).toString();
    if (code.size() != 2) return {};
    const QString language = map.value(QStringLiteral("language"), QStringLiteral("en")).toString();
    // ICU names every region in every language it has; Qt's own tables only in the languages
    // of the locales it knows for that region.
    const QByteArray region = "und_" + code.toLatin1();
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(region.constData(), language.toLatin1().constData(), name, 128,
                                                  &status);
    if (U_FAILURE(status) || length <= 0 || length > 128) return {};
    const QString answer = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length);
    // Without a name ICU gives the code back.
    if (answer.compare(code, Qt::CaseInsensitive) == 0) return {};
    return answer;
}

void WindowBridge::settingsWindow(QWidget *window)
{
    applyAppearance(window);
    window->setMinimumSize(640, 440);
    window->setMaximumSize(1600, 1200);
    const QByteArray saved = HostStore::settings()->value(kSettingsFrameKey).toByteArray();
    if (saved.isEmpty() || !window->restoreGeometry(saved)) {
        if (QScreen *screen = window->screen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    if (!window->findChild<FrameAutosave *>(QString(), Qt::FindDirectChildrenOnly)) new FrameAutosave(window, _timers);
}

void WindowBridge::setKeepScreenOn(bool on)
{
    _wantScreenOn = on;
    if (on && !_inhibitCookie && !_inhibitAsked) askInhibit();
    else if (!on) releaseInhibit();
}

// Asked without waiting: a screen saver service that hangs must not hold the window still.
void WindowBridge::askInhibit()
{
    auto call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                               QStringLiteral("Inhibit"));
    call << QStringLiteral("Quorvane") << QStringLiteral("Quorvane terminal in front");
    _inhibitAsked = true;
    auto *watcher = new QDBusPendingCallWatcher(_sessionBus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        _inhibitAsked = false;
        const QDBusPendingReply<uint> reply = *done;
        // A desktop without a screen saver service: nothing held, the next request tries again.
        if (reply.isError()) return;
        _inhibitCookie = reply.value();
        // Let go meanwhile: the inhibition just granted goes at once.
        if (!_wantScreenOn) releaseInhibit();
    });
}

void WindowBridge::releaseInhibit()
{
    if (!_inhibitCookie) return;
    auto call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                               QStringLiteral("UnInhibit"));
    call << *_inhibitCookie;
    _sessionBus.call(call, QDBus::NoBlock);
    _inhibitCookie.reset();
}

} // namespace host
