#pragma once

#include "app/enrolment/service/RecoveryKitInput.h"
#include "core_api/Refusal.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/KitInfo.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace enrolment {

// What recovering an account with its kit asks of the vault's flows and the core; the root builds
// it over its vault location (SecretKeyFlow::firstOpenApi), tests over their own.
struct AccountRecoverApi {
    std::function<QCoro::Task<int>(QString password, QString email)> strength;
    // The core reads a pasted kit and answers a reference to it (none when it finds no kit) and the
    // status of the reading; the app never sees the recovery code.
    std::function<std::pair<std::optional<QString>, QString>(QString text)> readKit;
    std::function<void(QString reference)> forgetKit;
    // Recovers the account on this device, keeps the new Secret Key and answers the new kit.
    std::function<QCoro::Task<KitInfo>(QString email, std::optional<QString> code, QString kit, QString password)>
        recover;
    std::function<QCoro::Task<void>(QString email)> sendCode;
};

enum class AccountRecoverStep { form, emailCode };
enum class AccountRecoverProblem { none, email, notRecognized, kit, key, tooShort, weak, differ, emailCode, server };

// A person who lost the vault password, or every signed-in device, recovers the account with
// the recovery kit: the e-mail, the pasted kit, a new vault password typed twice, and the code the
// server e-mails; a new kit comes out. Every step runs once at a time.
class AccountRecoverController final : public QObject {
    Q_OBJECT

public:
    AccountRecoverController(AccountRecoverApi api, QString email, QObject *parent = nullptr);
    ~AccountRecoverController() override;

    AccountRecoverStep step() const { return _step; }
    const QString &email() const { return _email; }
    bool kitRead() const { return _kitField.reference().has_value(); }
    // The pasted kit as the core read it; its problems are shown by the kit field, not here.
    RecoveryKitInput &kitField() { return _kitField; }
    bool busy() const { return _busy; }
    AccountRecoverProblem problem() const { return _problem; }
    const std::optional<core::Failure> &error() const { return _error; }
    const std::optional<KitInfo> &newKit() const { return _newKit; }
    // The new password is set but no new kit came back: only continuing without one is left.
    bool kitNotMade() const { return _kitNotMade; }
    bool takeDone();
    CodeWait &resendWait() { return _resendWait; }
    CodeWait &holdWait() { return _holdWait; }

    // Written by the view as the person types; they do not notify.
    void setEmail(const QString &email) { _email = email.trimmed(); }
    void setPassword(const QString &password) { _password = password; }
    void setRepeat(const QString &repeat) { _repeat = repeat; }

    QCoro::Task<void> submit();
    void codeChanged(const QString &text);
    QCoro::Task<void> resendCode();
    // True when handled here (the code step goes back to the form); false: the caller leaves.
    bool back();
    // After the kit was not made: the recovery ends without a new kit.
    void continueWithoutKit();

Q_SIGNALS:
    void changed();

private:
    void fail(AccountRecoverProblem problem, const std::exception *error = nullptr);
    void toForm(AccountRecoverProblem problem, const std::exception *error = nullptr);

    AccountRecoverApi _api;
    QString _email, _password, _repeat, _code;
    RecoveryKitInput _kitField;
    AccountRecoverStep _step = AccountRecoverStep::form;
    bool _busy = false;
    AccountRecoverProblem _problem = AccountRecoverProblem::none;
    std::optional<core::Failure> _error;
    CodeWait _resendWait{std::chrono::seconds(60)};
    CodeWait _holdWait;
    std::optional<KitInfo> _newKit;
    bool _done = false;
    bool _kitNotMade = false;
};

std::optional<QString> accountRecoverProblemText(const QString &language, AccountRecoverController &controller);

} // namespace enrolment
