#include "app/lock/service/AppLock.h"

#include "core_api/modules/AppLock.h"
#include "core_api/modules/Vault.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <time.h>

#include <algorithm>
#include <limits>

namespace app {

namespace {

QPointer<AppLock> &currentLock()
{
    static QPointer<AppLock> lock;
    return lock;
}

std::chrono::milliseconds &loadLimit()
{
    static std::chrono::milliseconds limit = std::chrono::seconds(15);
    return limit;
}

int &prompts()
{
    static int count = 0;
    return count;
}

void logLine(const QString &line) { qDebug().noquote() << line; }

QString errorText(const std::exception &error) { return QString::fromUtf8(error.what()); }

// The system's boot-time clock keeps counting while the machine sleeps, unlike the monotonic
// one; a stopwatch from the lock's making stands in when it cannot be read.
std::function<std::chrono::microseconds()> sinceBootClock()
{
    timespec first{};
    if (clock_gettime(CLOCK_BOOTTIME, &first) == 0 && (first.tv_sec > 0 || first.tv_nsec > 0))
        return [] {
            timespec now{};
            clock_gettime(CLOCK_BOOTTIME, &now);
            return std::chrono::microseconds(int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000);
        };
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    };
}

} // namespace

AppLockClocks AppLockClocks::system()
{
    return {[] { return QDateTime::currentDateTimeUtc(); }, sinceBootClock()};
}

AppLock::AppLock(QObject *parent) : AppLock(nullptr, nullptr, AppLockClocks::system(), parent) { }

AppLock::AppLock(std::unique_ptr<AppLockBackend> backend, std::unique_ptr<BiometricKeychain> keychain,
                 AppLockClocks clocks, QObject *parent)
    : QObject(parent), _backend(std::move(backend)), _keychain(std::move(keychain)), _clocks(std::move(clocks)),
      _lockTimer(new QTimer(this))
{
    if (!_clocks.wall || !_clocks.sinceBoot) _clocks = AppLockClocks::system();
    _lockTimer->setSingleShot(true);
    connect(_lockTimer, &QTimer::timeout, this, [this] { lockNow(); });
}

AppLock::~AppLock() = default;

AppLock *AppLock::current() { return currentLock().data(); }

void AppLock::setCurrent(AppLock *lock) { currentLock() = lock; }

std::vector<appdata::AutoLock> AppLock::choices()
{
    using appdata::AutoLock;
    return {AutoLock::immediately, AutoLock::minute1,    AutoLock::minutes5, AutoLock::minutes15,
            AutoLock::hour1,       AutoLock::systemLock, AutoLock::never};
}

QString AppLock::methodName(Biometry biometry)
{
    if (biometry == Biometry::faceId) return QStringLiteral("Face ID");
    if (biometry == Biometry::opticId) return QStringLiteral("Optic ID");
    return QStringLiteral("Touch ID");
}

appdata::AutoLock AppLock::autoLock() const { return appdata::DevicePrefs::shared().autoLock(); }

std::optional<std::chrono::seconds> AppLock::delay() const
{
    using appdata::AutoLock;
    switch (autoLock()) {
    case AutoLock::immediately:
        return std::chrono::seconds(0);
    case AutoLock::minute1:
        return std::chrono::seconds(60);
    case AutoLock::minutes5:
        return std::chrono::seconds(300);
    case AutoLock::minutes15:
        return std::chrono::seconds(900);
    case AutoLock::hour1:
        return std::chrono::seconds(3600);
    case AutoLock::systemLock:
    case AutoLock::never:
        return std::nullopt;
    }
    return std::nullopt;
}

bool AppLock::elapsedReaches(std::chrono::seconds wait) const
{
    if (!_leftAt) return false;
    const qint64 wallMs = _leftAt->msecsTo(_clocks.wall());
    // A clock set back counts as long enough away.
    if (wallMs < 0) return true;
    if (std::chrono::milliseconds(wallMs) >= wait) return true;
    const auto bootElapsed = _leftSinceBoot ? _clocks.sinceBoot() - *_leftSinceBoot : std::chrono::microseconds(0);
    return bootElapsed >= wait;
}

bool AppLock::lockDue() const
{
    if (_locked) return true;
    if (!_info || !_leftAt) return false;
    const auto wait = delay();
    return wait && elapsedReaches(*wait);
}

void AppLock::promptStarted() { ++prompts(); }

void AppLock::promptEnded()
{
    prompts() = std::max(0, prompts() - 1);
    if (prompts() > 0 || !current()) return;
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) return;
    // The app had really left while the prompt was up, if it is still away a second later.
    QTimer::singleShot(1000, current(), [] {
        AppLock *lock = current();
        if (!lock || prompts() > 0) return;
        const Qt::ApplicationState state = QGuiApplication::applicationState();
        if (state != Qt::ApplicationActive) lock->stateChanged(state);
    });
}

int AppLock::promptsInProgress() { return prompts(); }

void AppLock::setLoadLimit(std::chrono::milliseconds limit) { loadLimit() = limit; }

QCoro::Task<QVariant> AppLock::whileSystemAsks(std::function<QCoro::Task<QVariant>()> ask)
{
    promptStarted();
    try {
        auto asking = ask();
        QVariant answer = co_await asking;
        promptEnded();
        co_return answer;
    } catch (...) {
        promptEnded();
        throw;
    }
}

void AppLock::stateChanged(Qt::ApplicationState state)
{
    bool leaving = state != Qt::ApplicationActive;
    // A system prompt makes the app inactive without the user leaving it.
    if (prompts() > 0) leaving = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    if (leaving) wentAway();
    else if (state == Qt::ApplicationActive) cameBack();
}

void AppLock::wentAway()
{
    if (!_info || _locked || _leftAt) return;
    _leftAt = _clocks.wall();
    _leftSinceBoot = _clocks.sinceBoot();
    _lockTimer->stop();
    const auto wait = delay();
    if (!wait) return;
    if (wait->count() == 0) {
        lockNow();
        return;
    }
    _lockTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(*wait));
}

void AppLock::cameBack()
{
    _lockTimer->stop();
    const std::optional<QDateTime> leftAt = std::exchange(_leftAt, std::nullopt);
    const std::optional<std::chrono::microseconds> leftBoot = std::exchange(_leftSinceBoot, std::nullopt);
    const auto wait = delay();
    if (_info && !_locked && leftAt && wait) {
        const qint64 wallMs = leftAt->msecsTo(_clocks.wall());
        const auto bootElapsed = leftBoot ? _clocks.sinceBoot() - *leftBoot : std::chrono::microseconds(0);
        if (wallMs < 0 || std::chrono::milliseconds(wallMs) >= *wait || bootElapsed >= *wait) lockNow();
    }
    if (_keychain) {
        QPointer<AppLock> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->_keychain) return;
            [](BiometricKeychain *keychain) -> QCoro::Task<void> {
                try {
                    co_await keychain->uncover();
                } catch (const std::exception &) { }
            }(self->_keychain.get());
        });
    }
}

void AppLock::systemLocked()
{
    if (_info && autoLock() != appdata::AutoLock::never) lockNow();
}

bool AppLock::answerActive()
{
    if (_info && !_locked && lockDue()) {
        _lockTimer->stop();
        lockNow();
    }
    return true;
}

void AppLock::watch()
{
    if (_watching) return;
    _watching = true;
    if (qApp)
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { stateChanged(state); });
    QPointer<AppLock> self(this);
    SystemBiometricKeychain::onSystemLocked([self] {
        if (self) self->systemLocked();
    });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &AppLock::prefsChanged);
}

void AppLock::sendPrivacy(bool on)
{
    _privacySent = on;
    if (!_keychain) return;
    [](BiometricKeychain *keychain, bool value) -> QCoro::Task<void> {
        try {
            co_await keychain->setPrivacy(value);
        } catch (const std::exception &) { }
    }(_keychain.get(), on);
}

void AppLock::prefsChanged()
{
    const bool cover = coverOnLeave();
    if (_privacySent != cover) sendPrivacy(cover);
    Q_EMIT changed();
}

QCoro::Task<void> AppLock::lockNow()
{
    if (_locked) co_return;
    _locked = true;
    _leftAt.reset();
    _leftSinceBoot.reset();
    _lockTimer->stop();
    Q_EMIT changed();
    QPointer<AppLock> self(this);
    if (beforeLock) {
        try {
            auto hook = beforeLock();
            co_await hook;
        } catch (const std::exception &error) {
            logLine(QStringLiteral("Not everything was written before locking: ") + errorText(error));
        }
    }
    if (!self) co_return;
    // The core's vault is locked before this completes: what follows (leaving the vault, the lock
    // screen) must not find its secrets still open.
    try {
        co_await core::vault::vaultLock();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("The vault did not lock: ") + errorText(error));
    }
}

QCoro::Task<void> AppLock::opened()
{
    QPointer<AppLock> self(this);
    const bool wasLocked = _locked;
    if (wasLocked && afterUnlock) {
        try {
            auto hook = afterUnlock();
            co_await hook;
        } catch (const std::exception &error) {
            logLine(QStringLiteral("Not everything came back after unlocking: ") + errorText(error));
        }
    }
    if (!self) co_return;
    _locked = false;
    try {
        auto reading = core::applock::appLockInfo();
        auto info = co_await reading;
        if (!self) co_return;
        _info = info;
    } catch (const std::exception &) {
        // The old lock info stays.
    }
    if (!self) co_return;
    Q_EMIT changed();
    if (wasLocked && onUnlocked) onUnlocked();
}

QCoro::Task<void> AppLock::unlocked()
{
    if (!_locked) co_return;
    co_await opened();
}

QCoro::Task<std::optional<wire::AppLockInfo>> AppLock::statusOrKeep()
{
    if (!_backend) {
        auto kept = _info;
        co_return kept;
    }
    try {
        auto reading = _backend->status();
        co_return co_await reading;
    } catch (const std::exception &) {
        {
            auto kept = _info;
            co_return kept;
        }
    }
}

QCoro::Task<void> AppLock::unlockWithPassword(QString password)
{
    if (!_backend) throw std::runtime_error("The app lock has no vault to open.");
    auto unlocking = _backend->unlockPassword(password);
    co_await unlocking;
    QPointer<AppLock> self(this);
    co_await opened();
    if (!self) co_return;
    co_await afterPassword();
}

QCoro::Task<PinOutcome> AppLock::unlockWithPin(QString pin)
{
    if (!_backend) throw std::runtime_error("The app lock has no vault to open.");
    QPointer<AppLock> self(this);
    auto trying = _backend->unlockPin(pin);
    const wire::PinAnswer answer = co_await trying;
    if (!self) co_return PinOutcome{};
    const auto seconds = std::chrono::seconds(
        int64_t(std::min<uint64_t>(answer.waitSeconds, uint64_t(std::numeric_limits<int64_t>::max() / 1'000'000))));
    if (answer.status == "opened") {
        co_await opened();
        co_return PinOutcome{PinResult::opened, 0, std::chrono::seconds(0)};
    }
    if (answer.status == "wrong") {
        auto info = co_await statusOrKeep();
        if (!self) co_return PinOutcome{};
        _info = info;
        Q_EMIT changed();
        co_return PinOutcome{PinResult::wrong, int(answer.triesLeft), seconds};
    }
    if (answer.status == "wait") co_return PinOutcome{PinResult::wait, 0, seconds};
    // The core wiped quick unlock: the biometric key goes too.
    if (_keychain) {
        try {
            co_await _keychain->remove();
        } catch (const std::exception &) { }
    }
    auto info = co_await statusOrKeep();
    if (!self) co_return PinOutcome{};
    _info = info;
    Q_EMIT changed();
    co_return PinOutcome{PinResult::wiped, 0, std::chrono::seconds(0)};
}

QCoro::Task<BiometricResult> AppLock::unlockWithBiometrics(QString reason, QString cancel)
{
    if (!_info || !_info->biometricOn || _biometry == Biometry::none || !_keychain || !_backend)
        co_return BiometricResult::unavailable;
    QPointer<AppLock> self(this);
    BiometricRead read;
    try {
        read = co_await _keychain->read(reason, cancel);
    } catch (const std::exception &) {
        co_return BiometricResult::failed;
    }
    if (!self) co_return BiometricResult::failed;
    if (!read.key) {
        if (read.result == BiometricResult::invalidated) {
            try {
                co_await _keychain->remove();
            } catch (const std::exception &) { }
            try {
                co_await _backend->forgetBiometric();
            } catch (const std::exception &) { }
            if (!self) co_return read.result;
            _biometricInvalidated = true;
            auto info = co_await statusOrKeep();
            if (!self) co_return read.result;
            _info = info;
            Q_EMIT changed();
        }
        co_return read.result;
    }
    // The backend takes the bytes and zeroes them on every path; the read's copy is emptied.
    std::vector<uint8_t> key = std::move(*read.key);
    wipeKey(*read.key);
    try {
        auto unlocking = _backend->unlockBiometric(std::move(key));
        co_await unlocking;
    } catch (const std::exception &) {
        wipeKey(key);
        co_return BiometricResult::failed;
    }
    wipeKey(key);
    if (!self) co_return BiometricResult::failed;
    co_await opened();
    co_return BiometricResult::opened;
}

QCoro::Task<void> AppLock::afterPassword()
{
    QPointer<AppLock> self(this);
    if (_keychain) {
        try {
            _biometry = co_await _keychain->kind();
        } catch (const std::exception &) {
            _biometry = Biometry::none;
        }
    }
    if (!self) co_return;
    std::optional<wire::AppLockInfo> info;
    try {
        info = co_await core::applock::appLockInfo();
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !info) co_return;
    _info = info;
    if (info->biometricLost && _biometry != Biometry::none) {
        try {
            co_await newBiometricKey();
        } catch (const std::exception &) {
            logLine(QStringLiteral("Face ID not turned back on"));
        }
    }
    if (!self) co_return;
    _biometricInvalidated = false;
    try {
        co_await core::applock::appLockClearNotes();
        auto again = co_await core::applock::appLockInfo();
        if (!self) co_return;
        _info = again;
    } catch (const std::exception &) { }
    if (!self) co_return;
    Q_EMIT changed();
}

QCoro::Task<void> AppLock::newBiometricKey()
{
    if (!_keychain) throw std::runtime_error("The keychain did not keep the key.");
    // One copy of the bytes, zeroed whatever the core answers.
    std::optional<std::vector<uint8_t>> key = co_await _keychain->create();
    try {
        co_await core::applock::appLockSetBiometric(key);
    } catch (...) {
        wipeKey(*key);
        throw;
    }
    wipeKey(*key);
}

QCoro::Task<void> AppLock::refresh()
{
    QPointer<AppLock> self(this);
    if (_keychain) {
        try {
            _biometry = co_await _keychain->kind();
        } catch (const std::exception &) {
            _biometry = Biometry::none;
        }
    }
    if (!self) co_return;
    auto info = co_await core::applock::appLockInfo();
    if (!self) co_return;
    _info = info;
    sendPrivacy(coverOnLeave());
    Q_EMIT changed();
}

QCoro::Task<void> AppLock::load()
{
    QPointer<AppLock> self(this);
    if (_keychain) {
        try {
            _biometry = co_await _keychain->kind();
        } catch (const std::exception &) {
            _biometry = Biometry::none;
        }
    }
    if (!self) co_return;
    std::optional<wire::AppLockInfo> info;
    if (_backend) {
        // A keyring or core that does not answer must not hold the lock screen: after the limit
        // the app goes on as without an app lock.
        auto reading = std::make_shared<LockStateReading>();
        [](std::shared_ptr<AppLockBackend> backend, std::shared_ptr<LockStateReading> r) -> QCoro::Task<void> {
            try {
                auto status = backend->status();
                auto answer = co_await status;
                if (!r->done) r->info = answer;
            } catch (const std::exception &error) {
                if (!r->done) r->error = QString::fromUtf8(error.what());
            }
            r->settle();
        }(_backend, reading);
        QTimer::singleShot(loadLimit(), reading.get(), [r = reading.get()] {
            r->timedOut = !r->done;
            r->settle();
        });
        if (!reading->done) co_await qCoro(reading.get(), &LockStateReading::settled);
        if (!self) co_return;
        if (reading->timedOut) logLine(QStringLiteral("App lock not read: no answer in time"));
        else if (!reading->error.isEmpty()) logLine(QStringLiteral("App lock not read: ") + reading->error);
        else info = reading->info;
    }
    if (!self) co_return;
    _info = info;
    sendPrivacy(coverOnLeave());
    Q_EMIT changed();
}

QCoro::Task<void> AppLock::enable(bool biometric, std::optional<QString> pin)
{
    QPointer<AppLock> self(this);
    std::optional<std::vector<uint8_t>> key;
    if (biometric) {
        if (!_keychain) throw std::runtime_error("The keychain did not keep the key.");
        key = co_await _keychain->create();
    }
    std::optional<std::string> digits;
    if (pin) digits = pin->toStdString();
    try {
        co_await core::applock::appLockEnable(key, digits);
    } catch (...) {
        if (key) wipeKey(*key);
        if (digits) std::fill(digits->begin(), digits->end(), '\0');
        throw;
    }
    if (key) wipeKey(*key);
    if (digits) std::fill(digits->begin(), digits->end(), '\0');
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &prefs) { prefs.appLockOffered = true; });
    if (!self) co_return;
    co_await refresh();
}

QCoro::Task<void> AppLock::setPin(std::optional<QString> pin)
{
    if (!_info) {
        if (pin) co_await enable(false, pin);
        co_return;
    }
    std::optional<std::string> digits;
    if (pin) digits = pin->toStdString();
    try {
        co_await core::applock::appLockSetPin(digits);
    } catch (...) {
        if (digits) std::fill(digits->begin(), digits->end(), '\0');
        throw;
    }
    if (digits) std::fill(digits->begin(), digits->end(), '\0');
    co_await settle();
}

QCoro::Task<void> AppLock::setBiometric(bool on)
{
    if (!_info) {
        co_await enable(on, std::nullopt);
        co_return;
    }
    if (on) {
        co_await newBiometricKey();
    } else {
        const std::optional<std::vector<uint8_t>> none;
        co_await core::applock::appLockSetBiometric(none);
        if (_keychain) co_await _keychain->remove();
    }
    co_await settle();
}

QCoro::Task<void> AppLock::settle()
{
    QPointer<AppLock> self(this);
    co_await refresh();
    if (!self) co_return;
    if (_info && !_info->pinOn && !_info->biometricOn && !_info->pinOff && !_info->biometricLost) co_await disable();
}

QCoro::Task<void> AppLock::disable()
{
    QPointer<AppLock> self(this);
    co_await core::applock::appLockDisable();
    if (_keychain) {
        try {
            co_await _keychain->remove();
        } catch (const std::exception &) { }
    }
    if (!self) co_return;
    co_await refresh();
}

QCoro::Task<void> AppLock::vaultGone()
{
    _lockTimer->stop();
    _leftAt.reset();
    _leftSinceBoot.reset();
    _locked = false;
    _info.reset();
    _biometricInvalidated = false;
    QPointer<AppLock> self(this);
    _privacySent = false;
    if (_keychain) {
        try {
            co_await _keychain->setPrivacy(false);
        } catch (const std::exception &) { }
    }
    if (!self) co_return;
    Q_EMIT changed();
}

} // namespace app
