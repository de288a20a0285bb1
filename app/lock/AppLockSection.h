#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace app {

class AppLock;

// The app-lock part of the Security settings: the PIN (and biometrics where the device has
// them) on and off, a new PIN, turning the lock off, when it locks itself and locking at once.
// Every change goes through the app lock or the device settings.
class AppLockSection final : public QWidget {
    Q_OBJECT
public:
    explicit AppLockSection(AppLock &lock, QWidget *parent = nullptr);

    QString errorText() const { return _error; }
    bool busy() const { return _busy; }
    // Runs one change of the lock: busy meanwhile, its failure shown in the footer.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    // What the PIN switch does, with the PIN the choice page answers.
    QCoro::Task<void> pinChosen(std::optional<QString> pin);

    static QString autoLockLabel(int choice);

private:
    void rebuild();
    void openAutoLock();

    QPointer<AppLock> _lock;
    bool _busy = false;
    QString _error;
    QWidget *_body = nullptr;
};

} // namespace app
