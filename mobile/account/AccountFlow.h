#pragma once

#include "data/account/AccountApi.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace app {
class OpenVault;
}

namespace enrolment {
class FirstOpenController;
class PhoneFirstOpenView;
struct FirstOpenApi;
} // namespace enrolment

namespace mobile::accountpage {

// Where the in-app account flow starts.
enum class AccountFlow { signIn, create };

// Signing in to an account or making one while a vault is open: the first-open wizard in its
// in-app form. Its controller gets hooks that merge the open vault into the account's one when it
// holds anything (else delete it) and swap the open vault for the account's through the root's
// vault switch; making an account keeps the vault already here, unless the device still holds
// the keys of a deleted account (a new vault replaces it then). At its end the sync starts for a
// vault that became the account's, and the page closes.
class PhoneAccountFlowPage final : public QWidget {
    Q_OBJECT

public:
    PhoneAccountFlowPage(app::OpenVault &vault, AccountFlow flow, enrolment::FirstOpenApi api,
                         std::shared_ptr<::account::AccountApi> accountApi = ::account::AccountApi::core(),
                         QWidget *parent = nullptr);
    ~PhoneAccountFlowPage() override;

    enrolment::FirstOpenController &steps() const { return *_steps; }
    enrolment::PhoneFirstOpenView *view() const { return _view; }
    // The end was handled (once).
    bool ended() const { return _ended; }

Q_SIGNALS:
    // The page is to go: the wizard ended, or the person left it.
    void leave();

private:
    void changed();
    QCoro::Task<void> end();

    QPointer<QObject> _vaultAlive;
    app::OpenVault *_vault;
    enrolment::FirstOpenController *_steps;
    enrolment::PhoneFirstOpenView *_view = nullptr;
    bool _ended = false;
};

// The page that asks for an account before the app goes on, when the open vault needs one. It
// cannot be closed by the person; its two buttons open the account flow over it. It goes by
// itself once the device is linked, or the vault it was shown for is gone.
class PhoneAccountNeededPage final : public QWidget {
    Q_OBJECT

public:
    PhoneAccountNeededPage(app::OpenVault &vault, std::function<void(AccountFlow)> open, QWidget *parent = nullptr);

Q_SIGNALS:
    void leave();

private:
    void follow();

    QPointer<QObject> _vaultAlive;
    app::OpenVault *_vault;
    bool _left = false;
};

// Opens the account flow over the main window; the account page instead when the device had an
// account before (it offers signing in to that one again). Nothing opens without the root's
// vault location. Completes once the page has closed.
QCoro::Task<void>
openPhoneAccountFlow(QWidget *context, app::OpenVault &vault, AccountFlow flow,
                     std::shared_ptr<::account::AccountApi> accountApi = ::account::AccountApi::core());
// Covers the main window with the account-needed page; completes when it has gone.
QCoro::Task<void>
showPhoneAccountNeeded(QWidget *context, app::OpenVault &vault,
                       std::shared_ptr<::account::AccountApi> accountApi = ::account::AccountApi::core());
// Whether the open vault needs an account to go on: a sync server is configured, the device is
// not linked and never was, and its vault was not made to keep to this device.
QCoro::Task<bool> vaultNeedsAccount(app::OpenVault &vault, std::shared_ptr<::account::AccountApi> accountApi);

} // namespace mobile::accountpage
