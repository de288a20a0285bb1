#include "app/enrolment/service/AccountRecoverController.h"

#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/service/FirstOpenTexts.h"
#include "data/account/AccountErrors.h"
#include "data/enrolment/EnrolErrors.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QPointer>

namespace enrolment {

AccountRecoverController::AccountRecoverController(AccountRecoverApi api, QString email, QObject *parent)
    : QObject(parent), _api(std::move(api)), _email(email.trimmed()), _kitField(KitReader{_api.readKit, _api.forgetKit})
{
    connect(&_kitField, &RecoveryKitInput::changed, this, &AccountRecoverController::changed);
    connect(&_resendWait, &CodeWait::changed, this, &AccountRecoverController::changed);
    connect(&_holdWait, &CodeWait::changed, this, &AccountRecoverController::changed);
}

// The kit field forgets the kit in the core when it goes, whatever state the recovery is in.
AccountRecoverController::~AccountRecoverController() { disconnect(&_kitField, nullptr, this, nullptr); }

bool AccountRecoverController::takeDone()
{
    const bool was = _done;
    _done = false;
    return was;
}

void AccountRecoverController::fail(AccountRecoverProblem problem, const std::exception *error)
{
    _problem = problem;
    _error = error ? std::optional<core::Failure>(core::Failure::of(*error)) : std::nullopt;
    _busy = false;
    Q_EMIT changed();
}

void AccountRecoverController::toForm(AccountRecoverProblem problem, const std::exception *error)
{
    _step = AccountRecoverStep::form;
    _code.clear();
    fail(problem, error);
}

QCoro::Task<void> AccountRecoverController::submit()
{
    if (_busy || _holdWait.left() > 0 || _done || _kitNotMade) co_return;
    if (!looksLikeEmail(_email)) {
        toForm(AccountRecoverProblem::email);
        co_return;
    }
    if (!_kitField.check()) {
        toForm(AccountRecoverProblem::kit);
        co_return;
    }
    if (_password.size() < 8) {
        toForm(AccountRecoverProblem::tooShort);
        co_return;
    }
    const bool onCode = _step == AccountRecoverStep::emailCode;
    if (onCode && !isWholeEmailCode(_code)) {
        fail(AccountRecoverProblem::emailCode);
        co_return;
    }
    QPointer<AccountRecoverController> self(this);
    _busy = true;
    _problem = AccountRecoverProblem::none;
    _error.reset();
    Q_EMIT changed();
    int score = 0;
    try {
        score = co_await _api.strength(_password, _email);
    } catch (const std::exception &) {
        score = 0;
    }
    if (!self) co_return;
    if (score < 2) {
        toForm(AccountRecoverProblem::weak);
        co_return;
    }
    if (_password != _repeat) {
        toForm(AccountRecoverProblem::differ);
        co_return;
    }
    const std::optional<QString> code = onCode ? std::optional<QString>(_code.trimmed()) : std::nullopt;
    const QString kit = *_kitField.reference();
    try {
        KitInfo made = co_await _api.recover(_email, code, kit, _password);
        if (!self) co_return;
        made.email = _email;
        _newKit = made;
        _busy = false;
        _done = true;
        _kitField.clear();
        Q_EMIT changed();
    } catch (const std::exception &e) {
        if (!self) co_return;
        const QString refusal = refusalCode(e).value_or(QStringLiteral("error"));
        if (refusal == QLatin1String("recovery_kit_not_made")) {
            // The password changed on the server already: nothing can be sent again.
            _kitNotMade = true;
            fail(AccountRecoverProblem::server, &e);
        } else if (refusal == QLatin1String("email_code_required")) {
            // The server mailed a code: it confirms the recovery.
            _step = AccountRecoverStep::emailCode;
            _code.clear();
            _resendWait.start();
            _busy = false;
            _problem = AccountRecoverProblem::none;
            _error.reset();
            Q_EMIT changed();
        } else if (refusal == QLatin1String("email_verification_failed")) {
            fail(AccountRecoverProblem::emailCode, &e);
        } else if (_holdWait.holdOn(core::Failure::of(e))) {
            fail(AccountRecoverProblem::server, &e);
        } else if (refusal == QLatin1String("wrong_login") || refusal == QLatin1String("invalid_proof") ||
                   refusal == QLatin1String("recovery_code_wrong")) {
            toForm(AccountRecoverProblem::notRecognized, &e);
        } else if (refusal == QLatin1String("recovery_code_invalid") ||
                   refusal == QLatin1String("recovery_kit_missing")) {
            _kitField.readAgain(refusal == QLatin1String("recovery_code_invalid") ? KitProblem::recoveryTypo
                                                                                  : KitProblem::again);
            toForm(AccountRecoverProblem::kit, &e);
        } else if (refusal == QLatin1String("secret_key_other_account") ||
                   refusal == QLatin1String("secret_key_invalid")) {
            toForm(AccountRecoverProblem::key, &e);
        } else if (refusal == QLatin1String("weak_password")) {
            toForm(AccountRecoverProblem::weak, &e);
        } else {
            fail(AccountRecoverProblem::server, &e);
        }
    }
}

void AccountRecoverController::codeChanged(const QString &text)
{
    _code = text;
    if (_problem == AccountRecoverProblem::emailCode) _problem = AccountRecoverProblem::none;
    if (_step == AccountRecoverStep::emailCode && isWholeEmailCode(text)) {
        submit();
        return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> AccountRecoverController::resendCode()
{
    if (_busy || _resendWait.left() > 0) co_return;
    QPointer<AccountRecoverController> self(this);
    _busy = true;
    _problem = AccountRecoverProblem::none;
    _code.clear();
    Q_EMIT changed();
    try {
        co_await _api.sendCode(_email);
        if (!self) co_return;
        _resendWait.start();
    } catch (const std::exception &e) {
        if (!self) co_return;
        if (!_resendWait.holdOn(core::Failure::of(e))) {
            fail(AccountRecoverProblem::server, &e);
            co_return;
        }
    }
    _busy = false;
    Q_EMIT changed();
}

void AccountRecoverController::continueWithoutKit()
{
    if (!_kitNotMade) return;
    _done = true;
    Q_EMIT changed();
}

bool AccountRecoverController::back()
{
    if (_busy) return true;
    if (_step == AccountRecoverStep::form) return false;
    _step = AccountRecoverStep::form;
    _code.clear();
    _problem = AccountRecoverProblem::none;
    _error.reset();
    Q_EMIT changed();
    return true;
}

namespace {

constexpr l10n::TextRow accountRecoverProblemRows[] = {
    {"notRecognized", "Email or recovery kit not recognized. Check the email and use your latest kit.",
     "No se reconoce el correo o el kit de recuperación. Revisa el correo y usa tu último kit.",
     "E-mail ou kit de récupération non reconnu. Vérifiez l'e-mail et utilisez votre dernier kit.",
     "Email o kit di recupero non riconosciuti. Controlla l'email e usa il tuo ultimo kit."},
};

} // namespace

std::optional<QString> accountRecoverProblemText(const QString &language, AccountRecoverController &c)
{
    static const l10n::TextTable problemTexts(accountRecoverProblemRows);
    switch (c.problem()) {
    case AccountRecoverProblem::none:
        return std::nullopt;
    case AccountRecoverProblem::email:
        return FirstOpenTexts::of(language).pEmail;
    case AccountRecoverProblem::notRecognized:
        return problemTexts.text(language, QStringLiteral("notRecognized"));
    case AccountRecoverProblem::kit:
        // The kit field shows its own problem.
        return std::nullopt;
    case AccountRecoverProblem::key:
        if (const auto text = secretKeyErrorText(language, c.error().value_or(core::Failure{}))) return text;
        return FirstOpenTexts::of(language).pKeyTypo;
    case AccountRecoverProblem::tooShort:
        return FirstOpenTexts::of(language).pShort;
    case AccountRecoverProblem::weak:
        return FirstOpenTexts::of(language).pWeak;
    case AccountRecoverProblem::differ:
        return FirstOpenTexts::of(language).pDiffer;
    case AccountRecoverProblem::emailCode:
        return FirstOpenTexts::of(language).pCode;
    case AccountRecoverProblem::server: {
        if (const auto note = codeWaitNote(language, c.holdWait())) return note;
        if (const auto note = codeWaitNote(language, c.resendWait())) return note;
        return account::errorText(language, c.error().value_or(core::Failure{}));
    }
    }
    return std::nullopt;
}

} // namespace enrolment
