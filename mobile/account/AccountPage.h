#pragma once

#include "data/account/AccountApi.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace app {
class OpenVault;
}

namespace enrolment {
class CodeWait;
class CodeWaitHost;
} // namespace enrolment

namespace mobile {
class ActionRow;
class LargePage;
} // namespace mobile

namespace mobile::accountpage {

// The one page of this device's account, every form factor: pushed from the phone's profile
// tab, the account page of the tablet's and the desktop's settings. It follows the sync service
// and shows one of three views: no account (make one or sign in), signed in (e-mail, sync,
// sign-in and recovery, the other areas' sections, sign out, delete), or signed out with the
// account it was last in (signing in again with the password, and the two-factor code or a new
// Secret Key when the server asks for them).
class AccountPage final : public QWidget {
    Q_OBJECT

public:
    enum class View { noAccount, signedIn, signInAgain, replaced };

    AccountPage(app::OpenVault &vault, QString language,
                std::shared_ptr<::account::AccountApi> api = ::account::AccountApi::core(), QWidget *parent = nullptr);
    ~AccountPage() override;

    View view() const;
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    bool askCode() const { return _askCode; }
    bool askSecretKey() const { return _askKey; }
    int leftCount() const { return _leftCount; }
    const std::optional<wire::PreviousAccount> &previous() const { return _previous; }
    enrolment::CodeWait &wait();
    // Resolved once the previous account and the left vaults have been read.
    bool loaded() const { return _previousRequested && !_loadingPrevious; }

    QCoro::Task<void> signInAgain();
    QCoro::Task<void> twoFactor(bool turnOn);
    QCoro::Task<void> changePassword();
    QCoro::Task<void> deleteAccount();
    QCoro::Task<void> signOut();

private:
    void rebuild();
    void waitTicked();
    QString againLabel();
    QCoro::Task<void> loadPrevious();
    QCoro::Task<void> countLeft();
    std::vector<QWidget *> noAccountView();
    std::vector<QWidget *> signedInView();
    std::vector<QWidget *> againView();
    QWidget *signOutSection();
    QWidget *activityPage();
    void push(QWidget *page);
    QCoro::Task<void> openAccountArea();

    app::OpenVault &_vault;
    QString _language;
    std::shared_ptr<::account::AccountApi> _api;
    LargePage *_page = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_column = nullptr;
    bool _busy = false;
    std::optional<QString> _error;
    int _leftCount = 0;
    std::optional<wire::PreviousAccount> _previous;
    bool _previousRequested = false;
    bool _loadingPrevious = false;
    QString _password, _code, _secretKey;
    bool _askCode = false, _askKey = false;
    std::unique_ptr<enrolment::CodeWaitHost> _waits;
    enrolment::CodeWait *_wait = nullptr;
    // The sign-in button that counts a running wait down, while the signed-out view shows it.
    QPointer<ActionRow> _againSubmit;
    // The devices section, kept while the signed-in view shows it.
    QPointer<QWidget> _devices;
    QPointer<QWidget> _deviceSignIn;
    bool _rebuildQueued = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace mobile::accountpage
