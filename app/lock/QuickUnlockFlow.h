#pragma once

#include "app/lock/service/AppLockBackend.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QTimer;

namespace app {

class AppLock;
struct LockTexts;

// The state behind the quick-unlock view: the PIN digits as typed, the biometric prompt, the
// vault-password fallback, the line shown to the user and the countdown while the core makes the
// user wait between PIN tries. All unlocking goes through the app lock; `opened` runs once.
class QuickUnlockFlow final : public QObject {
    Q_OBJECT

public:
    QuickUnlockFlow(AppLock &lock, std::function<void()> opened, std::function<void()> secretKeyNeeded,
                    QObject *parent = nullptr);
    ~QuickUnlockFlow() override;

    static bool pinTooSimple(const QString &pin);

    bool passwordMode() const { return _passwordMode; }
    bool busy() const { return _busy; }
    const std::optional<QString> &message() const { return _message; }
    bool error() const { return _error; }
    const QString &digits() const { return _digits; }
    int waitSeconds() const { return _waitSeconds; }
    bool waiting() const { return _waitSeconds > 0; }
    bool prompting() const { return _prompting; }
    bool isOpened() const { return _openedRan; }
    QString methodName() const;
    QString waitText(const LockTexts &texts) const;

    void showNotes(const LockTexts &texts);
    QCoro::Task<void> biometric(const LockTexts &texts, bool capitalise);
    void digit(const QString &d, const LockTexts &texts);
    void backspace();
    QCoro::Task<void> submitPin(const LockTexts &texts);
    QCoro::Task<void> password(QString text, const LockTexts &texts);
    void showPassword(bool on);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void tell();
    void runOpened();
    void setMessage(std::optional<QString> text, bool isError);
    void startCountdown(qint64 seconds);
    void take(qint64 seconds);

    QPointer<AppLock> _lock;
    std::function<void()> _opened;
    std::function<void()> _secretKeyNeeded;
    bool _passwordMode = false;
    bool _busy = false;
    std::optional<QString> _message;
    bool _error = false;
    QString _digits;
    int _waitSeconds = 0;
    bool _prompting = false;
    bool _openedRan = false;
    bool _disposed = false;
    QTimer *_timer;
    QElapsedTimer _sinceTick;
};

} // namespace app
