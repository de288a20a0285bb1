#include "app/lock/QuickUnlockFlow.h"

#include "app/lock/LockTexts.h"
#include "app/lock/service/AppLock.h"
#include "core_api/Refusal.h"
#include "data/account/AccountErrors.h"

#include <QTimer>

namespace app {

QuickUnlockFlow::QuickUnlockFlow(AppLock &lock, std::function<void()> opened, std::function<void()> secretKeyNeeded,
                                 QObject *parent)
    : QObject(parent), _lock(&lock), _opened(std::move(opened)), _secretKeyNeeded(std::move(secretKeyNeeded)),
      _timer(new QTimer(this))
{
    const bool pinOn = lock.info() && lock.info()->pinOn;
    _passwordMode = !pinOn && !lock.hasBiometric();
    _timer->setInterval(1000);
    connect(_timer, &QTimer::timeout, this, [this] {
        // Whole seconds since the last tick: a machine that slept or a loop held up counts them all.
        const qint64 seconds = _sinceTick.elapsed() / 1000;
        if (seconds <= 0) return;
        _sinceTick.restart();
        take(seconds);
    });
}

QuickUnlockFlow::~QuickUnlockFlow() { dispose(); }

bool QuickUnlockFlow::pinTooSimple(const QString &pin)
{
    if (pin.size() != 6) return true;
    if (pin.count(pin.at(0)) == 6) return true;
    return QStringLiteral("0123456789012345").contains(pin) || QStringLiteral("9876543210987654").contains(pin);
}

QString QuickUnlockFlow::methodName() const { return AppLock::methodName(_lock ? _lock->biometry() : Biometry::none); }

QString QuickUnlockFlow::waitText(const LockTexts &texts) const { return texts.waitText(_waitSeconds); }

void QuickUnlockFlow::tell()
{
    if (!_disposed) Q_EMIT changed();
}

void QuickUnlockFlow::runOpened()
{
    if (_openedRan) return;
    _openedRan = true;
    if (_opened) _opened();
}

void QuickUnlockFlow::setMessage(std::optional<QString> text, bool isError)
{
    _message = std::move(text);
    _error = _message.has_value() && isError;
}

void QuickUnlockFlow::showNotes(const LockTexts &texts)
{
    if (!_lock) return;
    const bool pinOn = _lock->info() && _lock->info()->pinOn;
    if (_lock->biometricInvalidated()) {
        _passwordMode = !pinOn;
        setMessage(texts.invalidatedFor(methodName()), false);
    } else if (_lock->info() && _lock->info()->pinOff && !pinOn) {
        _passwordMode = true;
        setMessage(texts.pinWiped, true);
    }
    if (_lock->info() && _lock->info()->waitSeconds > 0) startCountdown(qint64(_lock->info()->waitSeconds));
    tell();
}

QCoro::Task<void> QuickUnlockFlow::biometric(const LockTexts &texts, bool capitalise)
{
    if (_busy || _prompting || _openedRan || !_lock || !_lock->hasBiometric()) co_return;
    _busy = true;
    _prompting = true;
    tell();
    QString reason = texts.promptReason;
    if (capitalise && !reason.isEmpty()) reason[0] = reason.at(0).toUpper();
    const QString cancel = texts.cancel;
    QPointer<QuickUnlockFlow> self(this);
    BiometricResult result = BiometricResult::failed;
    try {
        result = co_await _lock->unlockWithBiometrics(reason, cancel);
    } catch (const std::exception &) {
        result = BiometricResult::failed;
    }
    if (!self) co_return;
    _prompting = false;
    _busy = false;
    if (_openedRan) co_return;
    switch (result) {
    case BiometricResult::opened:
        setMessage(std::nullopt, false);
        tell();
        runOpened();
        co_return;
    case BiometricResult::cancelled:
    case BiometricResult::unavailable:
        break;
    case BiometricResult::invalidated:
        _passwordMode = !(_lock && _lock->info() && _lock->info()->pinOn);
        setMessage(texts.invalidatedFor(methodName()), false);
        break;
    case BiometricResult::lockout:
        setMessage(texts.lockoutFor(methodName()), false);
        break;
    case BiometricResult::failed:
        setMessage(texts.unlockFailed, true);
        break;
    }
    tell();
}

void QuickUnlockFlow::digit(const QString &d, const LockTexts &texts)
{
    if (_busy || waiting() || _digits.size() >= 6) return;
    _digits += d;
    tell();
    if (_digits.size() == 6) submitPin(texts);
}

void QuickUnlockFlow::backspace()
{
    if (_busy) return;
    if (!_digits.isEmpty()) _digits.chop(1);
    tell();
}

QCoro::Task<void> QuickUnlockFlow::submitPin(const LockTexts &texts)
{
    if (_busy || _digits.size() != 6 || waiting() || !_lock) co_return;
    _busy = true;
    tell();
    const QString pin = _digits;
    QPointer<QuickUnlockFlow> self(this);
    PinOutcome outcome;
    bool failed = false;
    try {
        outcome = co_await _lock->unlockWithPin(pin);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self) co_return;
    _busy = false;
    _digits.fill(QLatin1Char('0'));
    _digits.clear();
    if (failed) {
        setMessage(texts.unlockFailed, true);
        tell();
        co_return;
    }
    switch (outcome.result) {
    case PinResult::opened:
        setMessage(std::nullopt, false);
        tell();
        runOpened();
        co_return;
    case PinResult::wrong:
        setMessage(texts.wrongPin(outcome.triesLeft), true);
        if (outcome.wait.count() > 0) startCountdown(outcome.wait.count());
        break;
    case PinResult::wait:
        startCountdown(outcome.wait.count());
        break;
    case PinResult::wiped:
        _passwordMode = true;
        setMessage(texts.pinWiped, true);
        break;
    }
    tell();
}

QCoro::Task<void> QuickUnlockFlow::password(QString text, const LockTexts &texts)
{
    if ((_busy && !_prompting) || _openedRan || text.isEmpty() || !_lock) co_return;
    _busy = true;
    setMessage(std::nullopt, false);
    tell();
    QPointer<QuickUnlockFlow> self(this);
    QString code;
    QString shown;
    bool ok = true;
    try {
        co_await _lock->unlockWithPassword(text);
    } catch (const std::exception &error) {
        ok = false;
        code = core::refusalCode(error).value_or(QString());
        // The account's words for the refusal, never the core's own detail.
        shown = account::errorText(texts.language, error);
    }
    if (!self) co_return;
    _busy = false;
    if (ok) {
        tell();
        runOpened();
        co_return;
    }
    if (code == QLatin1String("secret_key_required") || code == QLatin1String("secret_key_other_account")) {
        if (_secretKeyNeeded) {
            tell();
            _secretKeyNeeded();
            co_return;
        }
        setMessage(texts.secretKeyNeeded, true);
    } else if (code == QLatin1String("wrong_login")) {
        setMessage(texts.wrongPassword, true);
    } else {
        setMessage(shown, true);
    }
    tell();
}

void QuickUnlockFlow::showPassword(bool on)
{
    _passwordMode = on;
    setMessage(std::nullopt, false);
    tell();
}

void QuickUnlockFlow::startCountdown(qint64 seconds)
{
    _waitSeconds = int(std::clamp<qint64>(seconds, 0, 1'000'000'000));
    _timer->stop();
    if (_waitSeconds > 0) {
        _sinceTick.start();
        _timer->start();
    }
}

void QuickUnlockFlow::take(qint64 seconds)
{
    if (seconds <= 0 || _waitSeconds <= 0) return;
    _waitSeconds = int(std::max<qint64>(0, _waitSeconds - seconds));
    if (_waitSeconds == 0) {
        _timer->stop();
        if (!_error) setMessage(std::nullopt, false);
    }
    tell();
}

void QuickUnlockFlow::dispose()
{
    _disposed = true;
    _timer->stop();
}

} // namespace app
