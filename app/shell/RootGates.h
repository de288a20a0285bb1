#pragma once

#include "app/shell/SecretKeyFlow.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;

namespace enrolment {
class FirstOpenController;
class PhoneFirstOpenView;
} // namespace enrolment
class QStackedLayout;

namespace kit {
class Field;
}

namespace vault {
class AppData;
class VaultStore;
} // namespace vault

namespace app {
class AppLock;
class QuickUnlockView;
} // namespace app

namespace shell {

class FirstLaunchMotion;

// The model of an opened vault: its data over the core-backed store.
struct OpenedVault {
    std::unique_ptr<vault::VaultStore> store;
    std::unique_ptr<vault::AppData> data;
    ~OpenedVault();
    // Loads the data of the vault the core has open.
    static QCoro::Task<std::unique_ptr<OpenedVault>> load();
};

// The lock and first-open screen of this build: without a vault on this device it welcomes the
// user and runs the first-open wizard (an account made or signed in to, another device's
// sign-in, or a vault of no account). With one it first tries to open it without the password
// (the device keeps what that needs once the password was proved here; no app lock can be set up
// yet, so nothing else guards the opening), showing only the logo meanwhile, and asks for the
// password when that fails.
class VaultGate final : public QWidget {
    Q_OBJECT

public:
    using Opened = std::function<void(std::unique_ptr<OpenedVault>)>;

    // `shown` is called once the screen shows its own content (the first-open screen, or the
    // password form when the vault did not open by itself); `opened` with the opened vault.
    VaultGate(VaultLocation location, Opened opened, std::function<void()> shown, bool animate,
              QWidget *parent = nullptr);

    ~VaultGate() override;

    // "checking" (the vault is opening by itself), "welcome", "wizard", "unlock" or "quick" (the
    // app lock's PIN pad).
    QString step() const { return _step; }
    // The app lock of the vault location: a vault that does not open by itself and has a quick
    // way in set up shows the quick-unlock view before the password form.
    void setAppLock(app::AppLock *lock);
    app::QuickUnlockView *quickView() const;
    FirstLaunchMotion *welcome() const { return _welcome; }
    enrolment::FirstOpenController *wizard() const { return _wizard.get(); }
    enrolment::PhoneFirstOpenView *wizardView() const { return _wizardView; }
    // Makes a vault of no account with the given password and repeat, as its screen does.
    QCoro::Task<void> create(QString password, QString repeat);
    QCoro::Task<void> unlock(QString password);
    QString error() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> openRemembered();
    QWidget *checkingPage();
    QWidget *welcomePage(bool animate);
    // Shows the wizard, after one of the welcome's ways in.
    void toWizard(const std::function<void()> &choose);
    QCoro::Task<void> wizardDone();
    QWidget *unlockPage();
    // Makes the password form once, on a screen with a vault.
    void makeUnlockPage();
    void showStep(const QString &step);
    void setError(const QString &text);
    void setBusy(bool busy);

    // The vault opened through the quick-unlock view: its data, then the opened action.
    QCoro::Task<void> quickOpened();
    void showQuick();

    SecretKeyFlow _flow;
    QPointer<app::AppLock> _lock;
    QPointer<app::QuickUnlockView> _quick;
    Opened _opened;
    std::function<void()> _shown;
    QString _step;
    bool _busy = false;
    QStackedLayout *_pages;
    FirstLaunchMotion *_welcome = nullptr;
    QWidget *_checkingPage = nullptr;
    QWidget *_unlockPage = nullptr;
    std::unique_ptr<enrolment::FirstOpenController> _wizard;
    enrolment::PhoneFirstOpenView *_wizardView = nullptr;
    bool _wizardOpening = false;
    kit::Field *_unlockPassword = nullptr;
    QLabel *_unlockError = nullptr;
};

// While the app lock is locked, hides everything below it (not painted, not focusable, out of the
// accessibility tree; sessions run on) and shows the quick-unlock view over it, which opens the
// vault again with the PIN or the vault password.
class AppLockGate final : public QWidget {
    Q_OBJECT

public:
    AppLockGate(app::AppLock &lock, std::optional<QString> email, QWidget *child, QWidget *parent = nullptr);

    bool showsLock() const;
    app::QuickUnlockView *lockView() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<app::AppLock> _lock;
    std::optional<QString> _email;
    QWidget *_child;
    QPointer<app::QuickUnlockView> _view;
    QStackedLayout *_stack;
};

// A label in the kit's type: pixel size, weight, colour role.
QLabel *rootText(const QString &text, int pixelSize, int weight, bool muted, QWidget *parent = nullptr);
// The app icon at a size.
QWidget *appIcon(int size, QWidget *parent = nullptr);

} // namespace shell
