#pragma once

#include "core_api/Refusal.h"

#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The waits of the first open's screens and of every other page that polls or sends codes: a
// timer that ticks only while the app is on screen, and the countdown before a code may be sent
// again, with its texts.
namespace enrolment {

// Whether the app is on screen: true before the application's state is known, when active or
// inactive; false when hidden or suspended.
bool appOnScreen();

// A periodic timer that ticks only while the app is on screen and its owner is visible, and
// tells its owner how long the app was away. Ticks missed while hidden are not replayed.
class ForegroundTimer final : public QObject {
    Q_OBJECT

public:
    ForegroundTimer(std::chrono::milliseconds period, std::function<void()> tick,
                    std::function<void(std::chrono::milliseconds)> onBack = {}, bool tickWhenShown = true,
                    QObject *parent = nullptr);
    void start();
    void stop();
    void want(bool on) { on ? start() : stop(); }
    void setVisible(bool visible);
    bool running() const { return _running; }
    bool armed() const { return _timer.isActive(); }
    // The application's state changed (the lifecycle listener; tests call it directly).
    void appStateChanged(Qt::ApplicationState state);

private:
    void arm();
    void hidden();
    void back();

    std::function<void()> _tick;
    std::function<void(std::chrono::milliseconds)> _onBack;
    bool _tickWhenShown;
    bool _running = false;
    bool _visible = true;
    bool _onScreen = true;
    std::optional<std::chrono::steady_clock::time_point> _hiddenAt;
    QTimer _timer;
    QMetaObject::Connection _listener;
};

// Whole seconds a server asked to wait in a "rate_limited" refusal, from its detail ("Try again
// in 30 seconds."): 60 without a number, at least 1; none for other failures.
std::optional<int> codeWaitSeconds(const core::Failure &failure);

// A one-second countdown before a code may be sent again: a fixed period after each send, or
// the wait a server asked for.
class CodeWait final : public QObject {
    Q_OBJECT

public:
    explicit CodeWait(std::chrono::seconds every = std::chrono::seconds(0), QObject *parent = nullptr);
    void start();
    bool holdOn(const core::Failure &failure);
    void stop();
    int left() const { return _left; }
    bool fromServer() const { return _fromServer; }
    bool asked() const { return _fromServer && _left > 0; }
    ForegroundTimer &timer() { return _timer; }
    // Time spent with the app hidden still counts.
    void away(std::chrono::milliseconds span)
    {
        take(int(std::chrono::duration_cast<std::chrono::seconds>(span).count()));
    }
    void take(int seconds);

Q_SIGNALS:
    void changed();

private:
    void run(int seconds, bool fromServer);

    std::chrono::seconds _every;
    int _left = 0;
    bool _fromServer = false;
    ForegroundTimer _timer;
};

// What pages with code waits share, and all of the waits stop when the host ends. A second of a
// wait changes its count alone: `tick` updates the count where the page shows it, so that the
// fields keep their widgets (their focus, what is typed). A wait starting, ending or turning into
// a server's changes what the page offers: `rebuild` makes the page again.
class CodeWaitHost final {
public:
    CodeWaitHost(std::function<void()> tick, std::function<void()> rebuild)
        : _tick(std::move(tick)), _rebuild(std::move(rebuild))
    { }
    ~CodeWaitHost();
    CodeWaitHost(const CodeWaitHost &) = delete;
    CodeWaitHost &operator=(const CodeWaitHost &) = delete;
    // A wait with no fixed period (only a server's wait holds it on).
    CodeWait *codeWait();

private:
    // What a page offers by a wait: whether it runs, and whether a server asked for it.
    struct Shown {
        bool waiting = false;
        bool asked = false;
        bool operator==(const Shown &) const = default;
    };
    static Shown shownOf(const CodeWait &wait) { return {wait.left() > 0, wait.asked()}; }

    std::function<void()> _tick;
    std::function<void()> _rebuild;
    std::vector<std::unique_ptr<CodeWait>> _waits;
};

// The texts of a code wait in the app's four languages: the button's label ("Try again in 12 s"
// while waiting, else `label`), the note while a server's wait runs, and the send-code label.
QString codeButtonLabel(const QString &language, const CodeWait &wait, const QString &label);
std::optional<QString> codeWaitNote(const QString &language, const CodeWait &wait);
QString newCodeLabel(const QString &language, const CodeWait &wait);

} // namespace enrolment
