#include "app/lock/AppLock.h"

#include "core_api/modules/Vault.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace app {

AppLock::AppLock(QObject *parent) : QObject(parent), _lockTimer(new QTimer(this))
{
    _lockTimer->setSingleShot(true);
    connect(_lockTimer, &QTimer::timeout, this, [this] { lockNow(); });
}

AppLock::~AppLock() = default;

QCoro::Task<void> AppLock::lockNow()
{
    if (_locked) co_return;
    _locked = true;
    _leftAt.reset();
    _leftSinceBoot.reset();
    Q_EMIT changed();
    QPointer<AppLock> self(this);
    if (beforeLock) {
        try {
            auto hook = beforeLock();
            co_await hook;
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Not everything was written before locking: ") +
                    QString::fromUtf8(error.what());
        }
    }
    if (!self) co_return;
    // The core's vault is locked before this completes: what follows (leaving the vault, the lock
    // screen) must not find its secrets still open.
    try {
        co_await core::vault::vaultLock();
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("The vault did not lock: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> AppLock::unlocked()
{
    if (!_locked) co_return;
    QPointer<AppLock> self(this);
    if (afterUnlock) {
        try {
            auto hook = afterUnlock();
            co_await hook;
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Not everything came back after unlocking: ") +
                    QString::fromUtf8(error.what());
        }
    }
    if (!self || !_locked) co_return;
    _locked = false;
    Q_EMIT changed();
    if (onUnlocked) onUnlocked();
}

QCoro::Task<void> AppLock::vaultGone()
{
    _lockTimer->stop();
    _leftAt.reset();
    _leftSinceBoot.reset();
    _locked = false;
    _info.reset();
    _biometricInvalidated = false;
    // The host's window privacy cover would be turned off here; this build's host has no
    // app-lock channel yet, so there is no cover to turn off.
    Q_EMIT changed();
    co_return;
}

} // namespace app
