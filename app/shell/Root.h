#pragma once

#include "app/shell/RootTypes.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QStackedLayout;

namespace vault {
class SaveOnLeave;
}

namespace shell {

class AppLockGate;
class AfterOpenGate;
class LaunchSplash;
struct OpenedVault;
enum class LaunchSplashMode;

// The launch labels of the bridge splash in a language ("en", "es", "fr", "it"; else English).
QStringList launchLabels(const QString &language);

// The root of the main window, for the whole run of the process. Until a vault is open it shows
// the lock and first-open screen; once one is opened it shows a recovery kit the user has not
// confirmed, then makes the application controller and shows the desktop shell under the
// app-lock gate and the after-open gate. Leaving the vault brings the lock screen back. The
// launch splash lies over all of it until something real is on screen.
class QuorvaneApp final : public QWidget {
    Q_OBJECT

public:
    QuorvaneApp(VaultLocation location, ShellFactory shell = {}, QWidget *parent = nullptr);
    ~QuorvaneApp() override;

    const VaultLocation &location() const { return _location; }
    app::AppController *controller() const;
    app::AppLock &lock() const { return *_lock; }
    LaunchSplash *splash() const { return _splash; }
    LaunchSplashMode launchMode() const { return _launchMode; }
    bool appShown() const { return _appShown; }
    // What the window shows below the splash: the lock view or the open app.
    QWidget *current() const;
    // The lock view's screen (PhoneLock or the recovery kit view); none once a vault is open.
    QWidget *lockView() const { return _lockView; }
    AppLockGate *lockGate() const { return _lockGate; }
    AfterOpenGate *afterOpenGate() const { return _afterOpen; }

    // The lock screen opened a vault: a kit the user has not confirmed comes first.
    void openedFromLock(std::unique_ptr<OpenedVault> opened);
    // Leaves the open vault and removes it from this device; the first-open screen returns.
    QCoro::Task<void> leaveVault();
    QCoro::Task<bool> signOutHere();
    // The vault switch of the in-app account flow (see shell::VaultRoot).
    QCoro::Task<void> switchVault(account::MergeChoice choice, std::function<QCoro::Task<void>()> write);
    // The root that shows an open vault now, if any: what the areas' flows ask of the root goes to
    // it.
    static QPointer<QuorvaneApp> &withVault();

    // The default shell: a plain empty page, until the desktop shell is there.
    static QWidget *plainShell(app::AppController &controller, QWidget *parent);

Q_SIGNALS:
    // The open app or the lock view was replaced.
    void viewChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void kitKept();
    // Settles the vault of before an account switch (deleted or merged), then shows the app.
    QCoro::Task<void> openedMerging(std::unique_ptr<OpenedVault> opened);
    void openNow(std::unique_ptr<OpenedVault> opened);
    struct Open;
    // Shows the given open vault (or the lock view without one) and retires the one before it
    // after the next frame, so that no view built on it is still on screen.
    void useController(std::unique_ptr<Open> open);
    void showLockView();
    bool shown();
    QCoro::Task<void> askToQuit();

    VaultLocation _location;
    ShellFactory _shell;
    app::AppLock *_lock;
    LaunchSplashMode _launchMode;
    bool _appShown = false;
    bool _askingToQuit = false;
    bool _quitting = false;
    std::optional<KitInfo> _unseenKit;
    std::unique_ptr<OpenedVault> _kitData;
    std::unique_ptr<Open> _open;
    vault::SaveOnLeave *_lifecycle = nullptr;
    QStackedLayout *_stack;
    QWidget *_lockView = nullptr;
    AppLockGate *_lockGate = nullptr;
    AfterOpenGate *_afterOpen = nullptr;
    LaunchSplash *_splash = nullptr;
};

// Fills shell::vaultRoot() with what the areas' flows ask of the root that shows an open vault
// (the shell's join does; a test that makes a root without it may).
void provideVaultRoot();

} // namespace shell
