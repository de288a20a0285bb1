#pragma once

#include "mobile/account/AccountSheetFrame.h"

#include <optional>

namespace vault {
class SyncService;
}

namespace mobile::accountpage {

// Deletes the account after the vault password and a last confirmation: the account closes at
// once and its data goes after 30 days unless it signs in again; the vault stays on this device.
// Closes with true once deleted (also when the server had deleted it and only the leaving was
// left). Keys: "delete-account-sheet", "delete-account-cancel", "delete-account-intro",
// "delete-account-vault", "delete-account-password", "delete-account-submit",
// "delete-account-confirm".
class PhoneDeleteAccountSheet final : public AccountSheetFrame {
    Q_OBJECT

public:
    PhoneDeleteAccountSheet(vault::SyncService &sync, QString language, QWidget *parent = nullptr);

    static QCoro::Task<bool> open(QWidget *context, vault::SyncService &sync, QString language);

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    QCoro::Task<void> submit();
    // The confirmation's title, with the account's e-mail when the sync service knows it.
    QString confirmTitle() const;

protected:
    void rebuild() override;

private:
    QPointer<vault::SyncService> _sync;
    QString _language;
    QString _password;
    bool _busy = false;
    std::optional<QString> _error;
};

} // namespace mobile::accountpage
