#pragma once

#include "data/account/AccountApi.h"
#include "mobile/account/AccountSheetFrame.h"
#include "mobile/kit/TextBlock.h"

#include <QPointer>

#include <optional>

namespace enrolment {
class CodeWait;
class CodeWaitHost;
} // namespace enrolment

namespace mobile::accountpage {

// Turns the account's two-factor authentication on or off. Turning on first asks the core for a
// setup key to add to an authenticator app; either way a current code and the vault password
// make the change. Closes with true after a change. Keys: "totp-cancel", "totp-submit",
// "totp-why", "totp-secret", "totp-copy", "totp-code", "totp-password".
class PhoneTwoFactorSheet final : public AccountSheetFrame {
    Q_OBJECT

public:
    PhoneTwoFactorSheet(bool turnOn, std::shared_ptr<::account::AccountApi> api, QString language, QString host,
                        QWidget *parent = nullptr);
    ~PhoneTwoFactorSheet() override;

    static QCoro::Task<bool> open(QWidget *context, bool turnOn, std::shared_ptr<::account::AccountApi> api,
                                  QString language, QString host);

    bool ready() const { return !_turnOn || _setup.has_value(); }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<wire::TotpSetupInfo> &setup() const { return _setup; }
    enrolment::CodeWait &wait();
    QCoro::Task<void> submit();

protected:
    void rebuild() override;

private:
    QCoro::Task<void> prepare();
    bool canSubmit();
    void waitTicked();
    QString waitFooter();

    bool _turnOn;
    std::shared_ptr<::account::AccountApi> _api;
    QString _language;
    QString _host;
    QString _code;
    QString _password;
    std::optional<wire::TotpSetupInfo> _setup;
    bool _loading = false;
    bool _focused = false;
    std::optional<QString> _error;
    std::unique_ptr<enrolment::CodeWaitHost> _waits;
    enrolment::CodeWait *_wait = nullptr;
    // The footer that counts a running wait down, while the sheet shows one.
    QPointer<TextBlock> _waitFooter;
};

} // namespace mobile::accountpage
