#pragma once

#include "app/enrolment/service/RecoveryKitInput.h"
#include "core_api/Refusal.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/KitInfo.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace enrolment {

// What the lock screen's ways out of a locked vault ask of the vault's flows and the core; the
// lock screen builds them over its vault location, tests over their own.
struct UnlockHelpApi {
    // The core's strength score of a new password, 0 to 4.
    std::function<QCoro::Task<int>(QString password, QString email)> strength;
    // The core reads a pasted kit: its reference (none when it read no kit) and the status of the
    // reading ("ok", "empty", "not_kit", "recovery_typo", "secret_key_typo", "only_secret_key").
    std::function<std::pair<std::optional<QString>, QString>(QString text)> readKit;
    std::function<void(QString reference)> forgetKit;
    // Recovers the locked vault with the kit's reference; keeps the new Secret Key.
    std::function<QCoro::Task<KitInfo>(std::optional<QString> emailCode, QString kit, QString password)> recover;
    std::function<QCoro::Task<void>(QString server, QString email)> sendCode;
};

enum class RecoverProblem { code, differ, emailCode, key, kit, server, shortPassword, weak };

// Recovery of the locked vault with the recovery kit: the pasted kit, a new password typed twice
// and, when the server asks, the code it mailed; a new kit comes out. One step at a time.
class RecoverController final : public QObject {
    Q_OBJECT

public:
    RecoverController(UnlockHelpApi api, QString email, QString server, QObject *parent = nullptr);
    ~RecoverController() override;

    const QString &email() const { return _email; }
    const QString &server() const { return _server; }
    RecoveryKitInput &kitField() { return _kit; }
    bool busy() const { return _busy; }
    const std::optional<RecoverProblem> &problem() const { return _problem; }
    const std::optional<core::Failure> &detail() const { return _detail; }
    const std::optional<KitInfo> &result() const { return _result; }
    bool emailStep() const { return _emailStep; }
    const QString &emailCode() const { return _emailCode; }
    CodeWait &resendWait() { return _resendWait; }
    CodeWait &serverWait() { return _serverWait; }

    // Written by the page as the person types; they do not notify.
    void setNewPassword(const QString &text) { _password = text; }
    void setRepeat(const QString &text) { _repeat = text; }

    QCoro::Task<void> submit();
    QCoro::Task<void> emailCodeChanged(QString text);
    QCoro::Task<void> resendEmailCode();
    void backToForm();

Q_SIGNALS:
    void changed();

private:
    void fail(RecoverProblem problem, const std::exception *error = nullptr);

    UnlockHelpApi _api;
    QString _email, _server;
    RecoveryKitInput _kit;
    QString _password, _repeat, _emailCode;
    bool _busy = false;
    std::optional<RecoverProblem> _problem;
    std::optional<core::Failure> _detail;
    std::optional<KitInfo> _result;
    bool _emailStep = false;
    CodeWait _resendWait{std::chrono::seconds(60)};
    CodeWait _serverWait;
};

// The vault leaves this device, started over here (confirmed by typing a word) or signed out (no
// word). `remove` does the removal; it throws the core's error when it fails.
class RemoveLocalController final : public QObject {
    Q_OBJECT

public:
    RemoveLocalController(std::function<QCoro::Task<void>()> remove, std::optional<QString> word,
                          QObject *parent = nullptr);

    const std::optional<QString> &word() const { return _word; }
    const QString &typed() const { return _typed; }
    bool busy() const { return _busy; }
    bool removed() const { return _removed; }
    const std::optional<core::Failure> &error() const { return _error; }
    // No word, or the typed text (trimmed, any case) is the word.
    bool confirmed() const;

    void type(const QString &text);
    QCoro::Task<void> remove();

Q_SIGNALS:
    void changed();

private:
    std::function<QCoro::Task<void>()> _remove;
    std::optional<QString> _word;
    QString _typed;
    bool _busy = false;
    bool _removed = false;
    std::optional<core::Failure> _error;
};

// The confirmation word of deleting the vault here in a language: "DELETE", "BORRAR",
// "SUPPRIMER", "CANCELLA".
QString wipeWord(const QString &language);
// The words for a failure of a request to the account's server or the core: the account error
// texts, which never show the core's own detail.
QString accountErrorText(const QString &language, const core::Failure &failure);
QString accountErrorText(const QString &language, const std::exception &error);
// The password form's words for a failed unlock: the Secret Key's own words for a refused key,
// what keeps the file from opening (a link in its place) as the core names it, else
// `wrongPassword` for every refusal: a refusal's detail is not for the user.
QString unlockErrorText(const QString &language, const std::exception &error, const QString &wrongPassword);
// The text of the recovery's problem now; none without one.
std::optional<QString> recoverProblemText(const QString &language, RecoverController &controller);

} // namespace enrolment
