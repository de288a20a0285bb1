#include "app/enrolment/UnlockHelp.h"

#include "app/enrolment/service/FirstOpenTexts.h"
#include "app/enrolment/service/StartOverController.h"
#include "core_api/ShownText.h"
#include "data/account/AccountErrors.h"
#include "data/enrolment/EnrolErrors.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QPointer>

namespace enrolment {

namespace {

// clang-format off
constexpr l10n::TextRow helpRows[] = {
    {"wipeWord", "DELETE", "BORRAR", "SUPPRIMER", "CANCELLA"},
    l10n::rowOf("kitOfOtherVault", l10n::shared::kitOfOtherVault),
};
// clang-format on

QString helpText(const QString &language, const char *key)
{
    static const l10n::TextTable table(helpRows);
    return table.text(l10n::TextTable::languageOfTag(language), QString::fromLatin1(key));
}

} // namespace

RecoverController::RecoverController(UnlockHelpApi api, QString email, QString server, QObject *parent)
    : QObject(parent), _api(api), _email(std::move(email)), _server(std::move(server)),
      _kit(KitReader{api.readKit, api.forgetKit})
{
    connect(&_kit, &RecoveryKitInput::changed, this, &RecoverController::changed);
    connect(&_resendWait, &CodeWait::changed, this, &RecoverController::changed);
    connect(&_serverWait, &CodeWait::changed, this, &RecoverController::changed);
}

RecoverController::~RecoverController()
{
    disconnect(&_kit, nullptr, this, nullptr);
    _resendWait.stop();
    _serverWait.stop();
}

void RecoverController::fail(RecoverProblem problem, const std::exception *error)
{
    _problem = problem;
    _detail = error ? std::optional<core::Failure>(core::Failure::of(*error)) : std::nullopt;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> RecoverController::submit()
{
    if (_busy || _serverWait.left() > 0 || _result) co_return;
    if (_emailStep && !StartOverController::codeComplete(_emailCode)) {
        fail(RecoverProblem::emailCode);
        co_return;
    }
    if (!_kit.check()) {
        _emailStep = false;
        fail(RecoverProblem::kit);
        co_return;
    }
    if (_password.size() < 8) {
        fail(RecoverProblem::shortPassword);
        co_return;
    }
    QPointer<RecoverController> self(this);
    _busy = true;
    _problem.reset();
    _detail.reset();
    Q_EMIT changed();
    int score = 0;
    try {
        const QString password = _password;
        const QString email = _email;
        score = co_await _api.strength(password, email);
    } catch (const std::exception &) {
        score = 0;
    }
    if (!self) co_return;
    if (score < 2) {
        fail(RecoverProblem::weak);
        co_return;
    }
    if (_password != _repeat) {
        fail(RecoverProblem::differ);
        co_return;
    }
    const std::optional<QString> code = _emailStep ? std::optional<QString>(_emailCode.trimmed()) : std::nullopt;
    // The kit's reference, never the recovery code: the core reads the code through it.
    const QString kit = *_kit.reference();
    const QString password = _password;
    try {
        KitInfo made = co_await _api.recover(code, kit, password);
        if (!self) co_return;
        _result = std::move(made);
        _busy = false;
        _kit.clear();
        Q_EMIT changed();
    } catch (const std::exception &e) {
        if (!self) co_return;
        const QString refusal = refusalCode(e).value_or(QString());
        if (refusal == QLatin1String("email_code_required")) {
            // The server mailed a code, which confirms the recovery.
            _emailStep = true;
            _emailCode.clear();
            _resendWait.start();
            _problem.reset();
            _detail.reset();
            _busy = false;
            Q_EMIT changed();
            co_return;
        }
        if (refusal == QLatin1String("email_verification_failed")) {
            fail(RecoverProblem::emailCode, &e);
            co_return;
        }
        if (_serverWait.holdOn(core::Failure::of(e))) {
            fail(RecoverProblem::server, &e);
            co_return;
        }
        static const QStringList backToForm = {QStringLiteral("recovery_code_invalid"),
                                               QStringLiteral("recovery_kit_missing"),
                                               QStringLiteral("recovery_code_wrong"),
                                               QStringLiteral("wrong_login"),
                                               QStringLiteral("secret_key_other_account"),
                                               QStringLiteral("secret_key_invalid"),
                                               QStringLiteral("weak_password")};
        if (backToForm.contains(refusal)) _emailStep = false;
        if (refusal == QLatin1String("recovery_code_invalid")) {
            _kit.readAgain(KitProblem::recoveryTypo);
            fail(RecoverProblem::kit, &e);
        } else if (refusal == QLatin1String("recovery_kit_missing")) {
            _kit.readAgain(KitProblem::again);
            fail(RecoverProblem::kit, &e);
        } else if (refusal == QLatin1String("recovery_code_wrong") || refusal == QLatin1String("wrong_login")) {
            fail(RecoverProblem::code, &e);
        } else if (refusal == QLatin1String("secret_key_other_account") ||
                   refusal == QLatin1String("secret_key_invalid")) {
            fail(RecoverProblem::key, &e);
        } else if (refusal == QLatin1String("weak_password")) {
            fail(RecoverProblem::weak, &e);
        } else {
            fail(RecoverProblem::server, &e);
        }
    }
}

QCoro::Task<void> RecoverController::emailCodeChanged(QString text)
{
    _emailCode = text;
    if (_problem == RecoverProblem::emailCode) {
        _problem.reset();
        _detail.reset();
    }
    if (StartOverController::codeComplete(text)) {
        co_await submit();
        co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> RecoverController::resendEmailCode()
{
    if (_busy || _resendWait.left() > 0) co_return;
    QPointer<RecoverController> self(this);
    _busy = true;
    _problem.reset();
    _detail.reset();
    _emailCode.clear();
    Q_EMIT changed();
    try {
        const QString server = _server;
        const QString email = _email;
        co_await _api.sendCode(server, email);
        if (!self) co_return;
        _resendWait.start();
    } catch (const std::exception &e) {
        if (!self) co_return;
        // A rate-limited resend shows only the countdown of the server's wait.
        if (!_resendWait.holdOn(core::Failure::of(e))) {
            fail(RecoverProblem::server, &e);
            co_return;
        }
    }
    _busy = false;
    Q_EMIT changed();
}

void RecoverController::backToForm()
{
    if (_busy) return;
    _emailStep = false;
    _emailCode.clear();
    _problem.reset();
    _detail.reset();
    Q_EMIT changed();
}

RemoveLocalController::RemoveLocalController(std::function<QCoro::Task<void>()> remove, std::optional<QString> word,
                                             QObject *parent)
    : QObject(parent), _remove(std::move(remove)), _word(std::move(word))
{ }

bool RemoveLocalController::confirmed() const { return !_word || _typed.trimmed().toUpper() == _word->toUpper(); }

void RemoveLocalController::type(const QString &text)
{
    _typed = text;
    Q_EMIT changed();
}

QCoro::Task<void> RemoveLocalController::remove()
{
    if (_busy || !confirmed() || _removed) co_return;
    QPointer<RemoveLocalController> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    try {
        co_await _remove();
        if (!self) co_return;
        _removed = true;
    } catch (const std::exception &e) {
        if (!self) co_return;
        _error = core::Failure::of(e);
    }
    _busy = false;
    Q_EMIT changed();
}

QString wipeWord(const QString &language) { return helpText(language, "wipeWord"); }

QString accountErrorText(const QString &language, const core::Failure &failure)
{
    return account::errorText(language, failure);
}

QString accountErrorText(const QString &language, const std::exception &error)
{
    return account::errorText(language, error);
}

QString unlockErrorText(const QString &language, const std::exception &error, const QString &wrongPassword)
{
    const core::Failure failure = core::Failure::of(error);
    if (auto text = secretKeyErrorText(language, failure)) return *text;
    // What keeps the file itself from opening (a link in its place, a folder it cannot read) is
    // named as the core names it: a password tried again would not help. A refusal of the
    // core reads as the password's, never as its detail.
    if (!failure.refusal) return core::shownError(error);
    return wrongPassword;
}

std::optional<QString> recoverProblemText(const QString &language, RecoverController &c)
{
    if (!c.problem()) return std::nullopt;
    const FirstOpenTexts &t = FirstOpenTexts::of(language);
    switch (*c.problem()) {
    case RecoverProblem::code:
        return helpText(language, "kitOfOtherVault");
    case RecoverProblem::differ:
        return t.pDiffer;
    case RecoverProblem::emailCode:
        return t.pCode;
    case RecoverProblem::key:
        if (const auto text = secretKeyErrorText(language, c.detail().value_or(core::Failure{}))) return text;
        return t.pKeyTypo;
    case RecoverProblem::kit:
        return std::nullopt;
    case RecoverProblem::shortPassword:
        return t.pShort;
    case RecoverProblem::weak:
        return t.pWeak;
    case RecoverProblem::server:
        if (!c.serverWait().asked() && !c.resendWait().asked())
            return c.detail() ? accountErrorText(language, *c.detail()) : QString();
        return codeWaitNote(language, c.serverWait().asked() ? c.serverWait() : c.resendWait());
    }
    return std::nullopt;
}

} // namespace enrolment
