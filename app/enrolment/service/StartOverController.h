#pragma once

#include "core_api/Refusal.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/KitInfo.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace enrolment {

// What the start-over flow asks of the vault's flows and the core; the root builds it over its
// vault location (SecretKeyFlow::firstOpenApi), tests over their own.
struct StartOverApi {
    std::function<QCoro::Task<int>(QString password, QString email)> strength;
    std::function<QCoro::Task<void>(QString email)> sendCode;
    // The name of a device still signed in that could approve this one instead, or none.
    std::function<QCoro::Task<std::optional<QString>>(QString email, QString code, std::optional<QString> totp)> check;
    // Starts the account over with a new, empty vault, removes the vault of before from this
    // device, keeps the new Secret Key and signs in; StartOverSignInFailed when only the sign-in
    // failed.
    std::function<QCoro::Task<std::optional<KitInfo>>(QString email, QString code, QString password,
                                                      std::optional<QString> totp)>
        startOver;
    // The sign-in to the new vault once more (its Secret Key is kept already).
    std::function<QCoro::Task<std::optional<KitInfo>>(QString email, QString password, QString totp)> signIn;
};

// The account was started over, but the sign-in that followed failed: that failure.
class StartOverSignInFailed final : public std::runtime_error {
public:
    explicit StartOverSignInFailed(const std::exception &cause)
        : std::runtime_error(cause.what()), _cause(core::Failure::of(cause))
    { }
    const core::Failure &cause() const { return _cause; }

private:
    core::Failure _cause;
};

enum class StartOverStep { explain, confirm, signIn };
enum class StartOverProblem { none, email, confirm, tooShort, weak, differ, code, totp, teamOwner, password, server };

// A person who can open the account's vault no more (no Secret Key, no recovery kit, no signed-in
// device) starts the account over with a new, empty vault: an e-mail code, the offer of a device
// still signed in that could approve this one instead, a new vault password, then the start-over
// and the sign-in to the new vault. Every step runs once at a time; the waits hold sending and
// checking back.
class StartOverController final : public QObject {
    Q_OBJECT

public:
    StartOverController(StartOverApi api, QString email, QObject *parent = nullptr);

    // Six digits, blanks around them allowed.
    static bool codeComplete(const QString &text);

    StartOverStep step() const { return _step; }
    const QString &email() const { return _email; }
    bool emailKnown() const { return _emailKnown; }
    const QString &code() const { return _code; }
    bool totpNeeded() const { return _totpNeeded; }
    bool passwordNeeded() const { return _passwordNeeded; }
    bool busy() const { return _busy; }
    StartOverProblem problem() const { return _problem; }
    const std::optional<core::Failure> &error() const { return _error; }
    const std::optional<QString> &recentDevice() const { return _recentDevice; }
    bool passwordStage() const
    {
        return _step == StartOverStep::confirm && !_recentDevice && (_codeChecked || _checkFailed);
    }
    const std::optional<KitInfo> &kit() const { return _kit; }
    bool takeDone();
    CodeWait &sendWait() { return _sendWait; }
    CodeWait &wait() { return _wait; }

    // Written by the view as the person types; they do not notify.
    void setEmail(const QString &email) { _email = email.trimmed(); }
    void setTotp(const QString &totp) { _totp = totp.trimmed(); }
    void setPassword(const QString &password) { _password = password; }
    void setRepeat(const QString &repeat) { _repeat = repeat; }
    const QString &password() const { return _password; }

    QCoro::Task<void> send();
    void codeChanged(const QString &text);
    QCoro::Task<void> checkCode();
    QCoro::Task<void> submit();
    void continueAnyway();

Q_SIGNALS:
    void changed();

private:
    void fail(StartOverProblem problem, const std::exception *error = nullptr);
    void fail(StartOverProblem problem, const core::Failure &failure);
    QCoro::Task<void> startOverNow();
    QCoro::Task<void> signInNow();

    StartOverApi _api;
    QString _email;
    bool _emailKnown;
    StartOverStep _step = StartOverStep::explain;
    QString _code, _totp, _password, _repeat;
    bool _totpNeeded = false;
    bool _passwordNeeded = false;
    bool _busy = false;
    StartOverProblem _problem = StartOverProblem::none;
    std::optional<core::Failure> _error;
    CodeWait _sendWait{std::chrono::seconds(60)};
    CodeWait _wait;
    std::optional<QString> _recentDevice;
    bool _codeChecked = false;
    bool _checkFailed = false;
    QString _lastCheckedCode;
    std::optional<KitInfo> _kit;
    bool _done = false;
};

// The text of the controller's problem in a language; none without one.
std::optional<QString> startOverProblemText(const QString &language, StartOverController &controller);

} // namespace enrolment
