#pragma once

#include "app/enrolment/UnlockHelp.h"
#include "app/shell/SecretKeyFlow.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace enrolment {
class FirstOpenController;
class PhoneFirstOpenView;
class PhoneNewDeviceView;
class RecoverController;
class RemoveLocalController;
} // namespace enrolment

namespace kit {
class ButtonFrame;
class Field;
} // namespace kit

namespace app {
class AppLock;
class PhoneRecoverView;
class PhoneWipeLocalView;
class QuickUnlockView;
} // namespace app

namespace shell {

class FirstLaunchMotion;
struct OpenedVault;

// The main window's screen from launch until a vault is open, in the phone's layout on every form
// factor. Without a vault here it runs the first open. With one it opens it by itself when no app
// lock keeps it from that (only the logo shows meanwhile), else shows the quick-unlock view, else
// the password form; a damaged file gets its own page. For people who cannot get in it offers
// recovery with the kit, deleting the vault here, signing out and starting the account over.
class PhoneLock final : public QWidget {
    Q_OBJECT

public:
    using Opened = std::function<void(std::unique_ptr<OpenedVault>)>;
    enum class HelpPage { recover, wipeLocal };

    // `shown` is called once the screen shows its own content (anything but the logo of the
    // opening by itself); `opened` with the opened vault.
    PhoneLock(VaultLocation location, Opened opened, std::function<void()> shown, bool animate,
              QWidget *parent = nullptr);
    ~PhoneLock() override;

    // What shows: "checking" (the logo while the vault opens by itself), "quick", "unlock" (the
    // password form), "damaged", "recover", "wipeLocal", "kit", "startOver", "newDevice" (asking a
    // signed-in device for the Secret Key), "welcome" or "wizard".
    QString step() const { return _step; }
    // The app lock of the vault location.
    void setAppLock(app::AppLock *lock);
    app::QuickUnlockView *quickView() const;
    FirstLaunchMotion *welcome() const { return _welcome; }
    enrolment::FirstOpenController *wizard() const { return _wizard.get(); }
    enrolment::PhoneFirstOpenView *wizardView() const { return _wizardView; }
    enrolment::RecoverController *recoverController() const { return _recover.get(); }
    enrolment::RemoveLocalController *removeController() const { return _remove.get(); }
    const std::optional<LockedAccount> &lockedAccount() const { return _account; }
    bool busy() const { return _busy; }
    bool secretKeyNeeded() const { return _keyNeeded; }
    // Makes a vault of no account with the given password and repeat, as its screen does.
    QCoro::Task<void> create(QString password, QString repeat);
    // Types the password (and the Secret Key when its field shows) and submits the form.
    QCoro::Task<void> unlock(QString password);
    QString error() const;

    // The ways in for people who cannot open the vault ("Can't sign in?" answers these).
    void beginRecovery();
    void beginDeletingHere();
    void beginStartOver();
    QCoro::Task<void> signOut();
    // Asks a signed-in device of the locked vault's account for the Secret Key.
    QCoro::Task<void> approveFromDevice();
    enrolment::PhoneNewDeviceView *newDeviceView() const;
    // The account and team of the locked vault have been read (once after the form first shows).
    bool accountRead() const { return _accountRead; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> openRemembered();
    QCoro::Task<void> readAccount();
    QCoro::Task<void> securityNotice();
    QCoro::Task<void> opening();
    QCoro::Task<void> submit();
    QCoro::Task<void> cantSignIn();
    QCoro::Task<void> signInAgain();
    QCoro::Task<void> recovered(enrolment::KitInfo kit);
    void leaveRecovery();
    void resetToFirstOpen(bool signInPath = false);
    void showHelp(HelpPage page);
    QWidget *newDevicePage();
    void keyArrived(const QString &key);
    void dropNewDevice();

    // The pages, each made when it is shown.
    QWidget *checkingPage();
    QWidget *welcomePage(bool animate);
    QWidget *formPage();
    QWidget *damagedPage();
    void toWizard(const std::function<void()> &choose);
    QCoro::Task<void> wizardDone();
    void showQuick();
    // Shows what the state asks for, making the page again when it changed.
    void showState();
    void setPage(const QString &step, QWidget *page);
    void setError(const std::optional<QString> &text);
    void setBusy(bool busy);
    bool creating() const { return _creating; }
    QString language() const;
    QString server() const;
    enrolment::UnlockHelpApi helpApi() const;

    SecretKeyFlow _flow;
    QPointer<app::AppLock> _lock;
    QPointer<app::QuickUnlockView> _quick;
    Opened _opened;
    std::function<void()> _shown;
    QString _step;
    bool _creating = false;
    bool _checking = false;
    bool _busy = false;
    bool _damaged = false;
    bool _quickShown = false;
    bool _keyNeeded = false;
    bool _keyChanged = false;
    bool _keyFieldShown = false;
    bool _signingOut = false;
    bool _accountRead = false;
    bool _opening = false;
    bool _animateWelcome = false;
    QString _password, _secretKeyText;
    std::optional<QString> _error;
    std::optional<KitInfo> _kit;
    std::optional<LockedAccount> _account;
    std::optional<QString> _team;
    std::optional<HelpPage> _help;
    // The account whose signed-in device is asked for the Secret Key, while its view shows.
    std::optional<LockedAccount> _approving;
    QPointer<enrolment::PhoneNewDeviceView> _newDevice;
    QStackedLayout *_pages;
    QPointer<QWidget> _page;
    FirstLaunchMotion *_welcome = nullptr;
    std::unique_ptr<enrolment::FirstOpenController> _wizard;
    enrolment::PhoneFirstOpenView *_wizardView = nullptr;
    bool _startingOver = false;
    std::unique_ptr<enrolment::RecoverController> _recover;
    std::unique_ptr<enrolment::RemoveLocalController> _remove;
    QPointer<kit::Field> _passwordField;
    QPointer<kit::Field> _keyField;
    QPointer<QLabel> _errorLabel;
    QPointer<kit::ButtonFrame> _submit;
    std::vector<QPointer<QWidget>> _busyOff;
};

} // namespace shell
