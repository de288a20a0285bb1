#include "app/enrolment/service/StartOverController.h"

#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/service/FirstOpenTexts.h"
#include "core_api/ShownText.h"
#include "data/enrolment/EnrolErrors.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QPointer>
#include <QRegularExpression>

namespace enrolment {

namespace {

QString codeOf(const std::exception &error) { return refusalCode(error).value_or(QStringLiteral("error")); }

bool isTotp(const QString &code)
{
    return code == QLatin1String("otp_required") || code == QLatin1String("totp_required") ||
        code == QLatin1String("otp_invalid") || code == QLatin1String("invalid_totp");
}

} // namespace

bool StartOverController::codeComplete(const QString &text)
{
    static const QRegularExpression six(QStringLiteral("^\\d{6}$"));
    return six.match(text.trimmed()).hasMatch();
}

StartOverController::StartOverController(StartOverApi api, QString email, QObject *parent)
    : QObject(parent), _api(std::move(api)), _email(email.trimmed()), _emailKnown(looksLikeEmail(_email))
{
    connect(&_sendWait, &CodeWait::changed, this, &StartOverController::changed);
    connect(&_wait, &CodeWait::changed, this, &StartOverController::changed);
}

bool StartOverController::takeDone()
{
    const bool was = _done;
    _done = false;
    return was;
}

void StartOverController::fail(StartOverProblem problem, const std::exception *error)
{
    _problem = problem;
    _error = error ? std::optional<core::Failure>(core::Failure::of(*error)) : std::nullopt;
    _busy = false;
    Q_EMIT changed();
}

void StartOverController::fail(StartOverProblem problem, const core::Failure &failure)
{
    _problem = problem;
    _error = failure;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> StartOverController::send()
{
    if (_busy || _sendWait.left() > 0) co_return;
    if (!looksLikeEmail(_email)) {
        fail(StartOverProblem::email);
        co_return;
    }
    QPointer<StartOverController> self(this);
    _busy = true;
    _problem = StartOverProblem::none;
    _error.reset();
    Q_EMIT changed();
    try {
        co_await _api.sendCode(_email);
        if (!self) co_return;
        _sendWait.start();
        _step = StartOverStep::confirm;
    } catch (const std::exception &e) {
        if (!self) co_return;
        // A code sent a short while ago: the boxes wait for it, the countdown says how long.
        if (_sendWait.holdOn(core::Failure::of(e))) _step = StartOverStep::confirm;
        else {
            fail(StartOverProblem::server, &e);
            co_return;
        }
    }
    _busy = false;
    Q_EMIT changed();
}

void StartOverController::codeChanged(const QString &text)
{
    _code = text;
    if (text.trimmed() != _lastCheckedCode) {
        _codeChecked = false;
        _checkFailed = false;
        _recentDevice.reset();
    }
    if (_problem == StartOverProblem::code) _problem = StartOverProblem::none;
    if (_step == StartOverStep::confirm && codeComplete(text) && !_codeChecked) {
        checkCode();
        return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> StartOverController::checkCode()
{
    if (_busy || _wait.left() > 0) co_return;
    if (_code.trimmed().isEmpty()) {
        fail(StartOverProblem::code);
        co_return;
    }
    if (_totpNeeded && _totp.isEmpty()) {
        fail(StartOverProblem::totp);
        co_return;
    }
    QPointer<StartOverController> self(this);
    _busy = true;
    _problem = StartOverProblem::none;
    _error.reset();
    Q_EMIT changed();
    const QString code = _code.trimmed();
    const std::optional<QString> totp = _totpNeeded ? std::optional<QString>(_totp) : std::nullopt;
    try {
        const std::optional<QString> device = co_await _api.check(_email, code, totp);
        if (!self) co_return;
        _recentDevice = device;
        _codeChecked = true;
        _lastCheckedCode = code;
        _busy = false;
        Q_EMIT changed();
    } catch (const std::exception &e) {
        if (!self) co_return;
        const QString refusal = codeOf(e);
        if (refusal == QLatin1String("team_owner_start_over")) {
            fail(StartOverProblem::teamOwner, &e);
            co_return;
        }
        if (_wait.holdOn(core::Failure::of(e))) {
            fail(StartOverProblem::server, &e);
            co_return;
        }
        if (refusal == QLatin1String("email_verification_failed")) {
            fail(StartOverProblem::code, &e);
            co_return;
        }
        if (isTotp(refusal)) {
            const bool first = !_totpNeeded;
            _totpNeeded = true;
            if (first && (refusal == QLatin1String("totp_required") || refusal == QLatin1String("otp_required"))) {
                _busy = false;
                _problem = StartOverProblem::none;
                _error.reset();
                Q_EMIT changed();
                co_return;
            }
            {
                fail(StartOverProblem::totp, &e);
                co_return;
            }
        }
        // The check does not block the flow.
        _checkFailed = true;
        _recentDevice.reset();
        _busy = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> StartOverController::submit()
{
    if (_busy || _wait.left() > 0) co_return;
    if (_step == StartOverStep::signIn) {
        co_await signInNow();
        co_return;
    }
    if (_code.trimmed().isEmpty()) {
        fail(StartOverProblem::code);
        co_return;
    }
    if (_totpNeeded && _totp.isEmpty()) {
        fail(StartOverProblem::totp);
        co_return;
    }
    if (_password.size() < 8) {
        fail(StartOverProblem::tooShort);
        co_return;
    }
    QPointer<StartOverController> self(this);
    int score = 0;
    try {
        score = co_await _api.strength(_password, _email);
    } catch (const std::exception &) {
        score = 0;
    }
    if (!self) co_return;
    if (score < 2) {
        fail(StartOverProblem::weak);
        co_return;
    }
    if (_password != _repeat) {
        fail(StartOverProblem::differ);
        co_return;
    }
    _busy = true;
    _problem = StartOverProblem::none;
    _error.reset();
    Q_EMIT changed();
    if (!_codeChecked) {
        _codeChecked = true;
        const std::optional<QString> totp = _totpNeeded ? std::optional<QString>(_totp) : std::nullopt;
        try {
            const std::optional<QString> device = co_await _api.check(_email, _code.trimmed(), totp);
            if (!self) co_return;
            if (device) {
                _recentDevice = device;
                _busy = false;
                Q_EMIT changed();
                co_return;
            }
        } catch (const std::exception &e) {
            if (!self) co_return;
            _codeChecked = false;
            if (codeOf(e) == QLatin1String("team_owner_start_over")) {
                fail(StartOverProblem::teamOwner, &e);
                co_return;
            }
            _recentDevice.reset();
        }
    }
    co_await startOverNow();
}

QCoro::Task<void> StartOverController::startOverNow()
{
    QPointer<StartOverController> self(this);
    const std::optional<QString> totp = _totpNeeded ? std::optional<QString>(_totp) : std::nullopt;
    try {
        const std::optional<KitInfo> kit = co_await _api.startOver(_email, _code.trimmed(), _password, totp);
        if (!self) co_return;
        _kit = kit;
        _done = true;
        _busy = false;
        Q_EMIT changed();
    } catch (const StartOverSignInFailed &e) {
        if (!self) co_return;
        // Started over: only the sign-in remains, and it always asks for a fresh two-factor code.
        _step = StartOverStep::signIn;
        _totpNeeded = true;
        _totp.clear();
        fail(isTotp(e.cause().code().value_or(QString())) ? StartOverProblem::totp : StartOverProblem::server,
             e.cause());
    } catch (const std::exception &e) {
        if (!self) co_return;
        const QString refusal = codeOf(e);
        if (refusal == QLatin1String("totp_required") || refusal == QLatin1String("invalid_totp")) {
            _totpNeeded = true;
            {
                fail(StartOverProblem::totp, &e);
                co_return;
            }
        }
        if (_wait.holdOn(core::Failure::of(e))) {
            fail(StartOverProblem::server, &e);
            co_return;
        }
        if (refusal == QLatin1String("email_verification_failed")) {
            fail(StartOverProblem::code, &e);
            co_return;
        }
        if (refusal == QLatin1String("confirm_mismatch")) {
            fail(StartOverProblem::confirm, &e);
            co_return;
        }
        if (refusal == QLatin1String("team_owner_start_over")) {
            fail(StartOverProblem::teamOwner, &e);
            co_return;
        }
        fail(StartOverProblem::server, &e);
    }
}

QCoro::Task<void> StartOverController::signInNow()
{
    if (_passwordNeeded && _password.isEmpty()) {
        fail(StartOverProblem::password);
        co_return;
    }
    if (_totp.isEmpty()) {
        fail(StartOverProblem::totp);
        co_return;
    }
    QPointer<StartOverController> self(this);
    _busy = true;
    _problem = StartOverProblem::none;
    Q_EMIT changed();
    try {
        const std::optional<KitInfo> kit = co_await _api.signIn(_email, _password, _totp);
        if (!self) co_return;
        _kit = kit;
        _done = true;
        _busy = false;
        Q_EMIT changed();
    } catch (const std::exception &e) {
        if (!self) co_return;
        const QString refusal = codeOf(e);
        if (_wait.holdOn(core::Failure::of(e))) {
            fail(StartOverProblem::server, &e);
            co_return;
        }
        if (refusal == QLatin1String("wrong_login") || refusal == QLatin1String("invalid_proof")) {
            _passwordNeeded = true;
            _password.clear();
            {
                fail(StartOverProblem::password, &e);
                co_return;
            }
        }
        fail(isTotp(refusal) ? StartOverProblem::totp : StartOverProblem::server, &e);
    }
}

void StartOverController::continueAnyway()
{
    _recentDevice.reset();
    if (!_password.isEmpty()) {
        submit();
        return;
    }
    _codeChecked = true;
    Q_EMIT changed();
}

namespace {

constexpr l10n::TextRow startOverProblemRows[] = {
    {"email", "Enter the email of your account.", "Escribe el correo de tu cuenta.",
     "Saisissez l'e-mail de votre compte.", "Inserisci l'email del tuo account."},
    {"confirm", "This is not the account email.", "Este no es el correo de la cuenta.",
     "Ce n'est pas l'e-mail du compte.", "Questa non è l'email dell'account."},
    {"teamOwner",
     "You own a team with other members or pending invites. Transfer the team or remove them, then start over.",
     "Eres propietario de un equipo con otros miembros o invitaciones pendientes. Transfiere el equipo o quítalos y luego empieza de nuevo.",
     "Vous possédez une équipe avec d'autres membres ou des invitations en attente. Transférez l'équipe ou retirez-les, puis recommencez.",
     "Possiedi un team con altri membri o inviti in sospeso. Trasferisci il team o rimuovili, poi ricomincia."},
    {"password", "Wrong password. Enter your new vault password.",
     "Contraseña incorrecta. Escribe la nueva contraseña de tu bóveda.",
     "Mot de passe erroné. Saisissez le nouveau mot de passe de votre coffre.",
     "Password errata. Inserisci la nuova password della cassaforte."},
    l10n::rowOf("server", l10n::shared::unreachable),
};

} // namespace

std::optional<QString> startOverProblemText(const QString &language, StartOverController &c)
{
    static const l10n::TextTable problemTexts(startOverProblemRows);
    switch (c.problem()) {
    case StartOverProblem::none:
        return std::nullopt;
    case StartOverProblem::email:
        return problemTexts.text(language, QStringLiteral("email"));
    case StartOverProblem::confirm:
        return problemTexts.text(language, QStringLiteral("confirm"));
    case StartOverProblem::tooShort:
        return FirstOpenTexts::of(language).pShort;
    case StartOverProblem::weak:
        return FirstOpenTexts::of(language).pWeak;
    case StartOverProblem::differ:
        return FirstOpenTexts::of(language).pDiffer;
    case StartOverProblem::code:
        return FirstOpenTexts::of(language).pCode;
    case StartOverProblem::totp:
        return FirstOpenTexts::of(language).pTotp;
    case StartOverProblem::teamOwner:
        return problemTexts.text(language, QStringLiteral("teamOwner"));
    case StartOverProblem::password:
        return problemTexts.text(language, QStringLiteral("password"));
    case StartOverProblem::server: {
        if (const auto note = codeWaitNote(language, c.wait())) return note;
        if (const auto note = codeWaitNote(language, c.sendWait())) return note;
        const core::Failure failure = c.error().value_or(core::Failure{});
        const QString detail = failure.detailOrText();
        if (failure.codeIs({"network"})) return problemTexts.text(language, QStringLiteral("server"));
        return core::shownFromServer(detail).trimmed();
    }
    }
    return std::nullopt;
}

} // namespace enrolment
