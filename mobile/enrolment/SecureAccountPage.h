#pragma once

#include "data/enrolment/ApproveReview.h"
#include "data/enrolment/SecureAccount.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace account {
class AccountApi;
}

namespace app {
class OpenVault;
}

namespace mobile {
class SheetHold;
}

namespace enrolment {

// What securing the account takes from the core and from other areas.
struct SecureAccountServices {
    std::shared_ptr<SecureAccountApi> api = SecureAccountApi::core();
    // The system's owner check before the run; none counts as no check on this device.
    OwnerAsk owner;
    // The two-factor sheet's calls (turning it on from the next steps).
    std::shared_ptr<::account::AccountApi> account;
    // The keys page for the servers' step; none leaves the step without an action.
    std::function<QWidget *()> keysPage;
    // Makes a new recovery kit over the context; none leaves the step out.
    std::function<void(QWidget *context)> newKit;
};

// "Secure my account": what the one step does, the current password and the new one twice, and
// the button that runs it after the owner's check. On success the done page takes its place.
// Keys: "secure-account-page", "secure-account-what", "secure-old", "secure-new",
// "secure-repeat", "secure-account-go".
class SecureAccountPage final : public QWidget {
    Q_OBJECT

public:
    SecureAccountPage(app::OpenVault &vault, QString language, SecureAccountServices services,
                      QWidget *parent = nullptr);
    ~SecureAccountPage() override;

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    QCoro::Task<void> secure();

private:
    void rebuild();

    app::OpenVault &_vault;
    QString _language;
    SecureAccountServices _services;
    QString _current, _new, _repeat;
    bool _busy = false;
    bool _built = false;
    std::optional<QString> _error;
    QVBoxLayout *_column = nullptr;
    mobile::SheetHold *_hold = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// What the run did, the retry of shared vaults still waiting for their new key, the next steps
// recommended and what cannot be taken back. Only "Done" leaves it. Keys: "secure-account-done",
// "secure-done-what", "secure-done-close", "secure-vaults-retry", "secure-next-kit",
// "secure-next-servers", "secure-next-email", "secure-next-2fa", "secure-done-limits".
class SecureAccountDonePage final : public QWidget {
    Q_OBJECT

public:
    SecureAccountDonePage(app::OpenVault &vault, QString language, wire::SecureAccountResult result,
                          SecureAccountServices services, QWidget *parent = nullptr);
    ~SecureAccountDonePage() override;

    int pending() const { return _pending; }
    bool retrying() const { return _retrying; }
    QCoro::Task<void> retry();

private:
    void rebuild();
    QCoro::Task<void> turnOnTwoFactor();

    app::OpenVault &_vault;
    QString _language;
    wire::SecureAccountResult _result;
    SecureAccountServices _services;
    int _pending;
    bool _retrying = false;
    QVBoxLayout *_column = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Pushes the page on the context's navigator.
void openSecureAccount(QWidget *context, app::OpenVault &vault, QString language, SecureAccountServices services);

} // namespace enrolment
