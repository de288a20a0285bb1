#include "app/enrolment/service/FirstOpenController.h"

#include "data/account/GoogleSignIn.h"
#include "data/enrolment/EnrolErrors.h"
#include "data/vault/SyncService.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <utility>

namespace enrolment {

namespace {

core::Failure failureOf(const std::exception &error) { return core::Failure::of(error); }

// A run's failure comes as a refusal ("cancelled", the provider's word, or the server's).
QString ssoCodeOf(const std::exception &error) { return core::refusalCode(error).value_or(QStringLiteral("error")); }

bool codeIs(const core::Failure &line, std::initializer_list<const char *> codes) { return line.codeIs(codes); }

bool isCancel(const QString &code)
{
    return code == QLatin1String("cancelled") || code == QLatin1String("canceled") ||
        code == QLatin1String("sso_canceled");
}

// The server's refusals of the code trade that the single sign-on texts tell apart; any other
// failure of the trade is the server's or the network's.
bool isSsoRefusal(const core::Failure &line)
{
    return codeIs(line,
                  {"identity_conflict", "email_not_verified", "invalid_sso_code", "use_email_code",
                   "deletion_scheduled", "account_suspended"});
}

// Resolves after the next frame could be drawn, at most 50 ms later: the busy state shows before
// a long operation starts.
QCoro::Task<void> nextFrame()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(50);
    co_await qCoro(timer).waitForTimeout();
}

} // namespace

bool looksLikeEmail(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return shape.match(text.trimmed()).hasMatch();
}

bool isWholeEmailCode(const QString &text)
{
    static const QRegularExpression six(QStringLiteral(R"(^\d{6}$)"));
    return six.match(text.trimmed()).hasMatch();
}

FirstOpenController::FirstOpenController(FirstOpenApi api, QObject *parent) : QObject(parent), _api(std::move(api))
{
    _serverText = server();
    connect(&_sendWait, &CodeWait::changed, this, &FirstOpenController::changed);
    connect(&_wait, &CodeWait::changed, this, &FirstOpenController::changed);
    _ssoTimer.setSingleShot(true);
    _resumeTimer.setSingleShot(true);
    connect(&_ssoTimer, &QTimer::timeout, this, [this] {
        if (_ssoWaiting) stopSso(QStringLiteral("timeout"));
    });
    connect(&_resumeTimer, &QTimer::timeout, this, [this] {
        // Back in the app and no callback came: the browser was left without an answer.
        const int callbacks = _api.sso.callbacks ? _api.sso.callbacks() : _ssoCallbacksAtStart;
        if (_ssoWaiting && callbacks == _ssoCallbacksAtStart) stopSso();
    });
}

FirstOpenController::~FirstOpenController()
{
    if (_ssoWaiting) {
        // The run's outcome, even one the cancel hands back at once, is dropped.
        ++_ssoAttempt;
        endSsoWait();
        if (_api.sso.cancel) _api.sso.cancel();
    }
    if (_device) _device->leave();
    // A checked sign-in that nothing finished is dropped, not left open on the server.
    dropChecked();
}

void FirstOpenController::setInApp(InAppAccount hooks, bool existingVault)
{
    _inApp = std::move(hooks);
    _existingVault = existingVault;
}

void FirstOpenController::dropChecked()
{
    if (!std::exchange(_checkedSignIn, false) || !_api.dropSignIn) return;
    [](std::function<QCoro::Task<void>()> drop) -> QCoro::Task<void> {
        try {
            co_await drop();
        } catch (const std::exception &) {
            // The server ends the unused session by itself.
        }
    }(_api.dropSignIn);
}

QCoro::Task<void> FirstOpenController::swapChecked()
{
    _problem = FirstOpenProblem::none;
    _error = {};
    QPointer<FirstOpenController> self(this);
    const QString email = _email;
    const std::optional<account::MergeChoice> choice = co_await _inApp->choose(email);
    if (!self) co_return;
    if (!choice) {
        if (_step == FirstOpenStep::kit) _step = FirstOpenStep::signIn;
        Q_EMIT changed();
        co_return;
    }
    _busy = true;
    Q_EMIT changed();
    const auto finishSignIn = _api.finishSignIn;
    const std::function<QCoro::Task<void>()> write = [self, finishSignIn]() -> QCoro::Task<void> {
        if (self) self->_checkedSignIn = false;
        co_await finishSignIn();
    };
    const auto swap = _inApp->swap;
    const account::MergeChoice chosen = *choice;
    std::optional<core::Failure> refused;
    try {
        co_await swap(chosen, write);
    } catch (const std::exception &error) {
        refused = failureOf(error);
    }
    if (!self) co_return;
    if (refused) {
        fail(FirstOpenProblem::server, *refused);
        co_return;
    }
    _busy = false;
    finish();
}

QCoro::Task<void> FirstOpenController::inAppRegister()
{
    QPointer<FirstOpenController> self(this);
    const QString email = _email;
    const QString code = _code.trimmed();
    const QString password = _password;
    std::optional<core::Failure> refused;
    try {
        co_await _api.checkCode(email, code);
    } catch (const std::exception &error) {
        refused = failureOf(error);
    }
    if (!self) co_return;
    if (refused) {
        const core::Failure line = *refused;
        if (codeIs(line, {"email_verification_failed"})) {
            _step = FirstOpenStep::code;
            fail(FirstOpenProblem::code, line);
        } else {
            fail(FirstOpenProblem::server, line);
        }
        co_return;
    }
    const std::optional<account::MergeChoice> choice = co_await _inApp->choose(email);
    if (!self) co_return;
    if (!choice) {
        _busy = false;
        Q_EMIT changed();
        co_return;
    }
    const FirstOpenApi api = _api;
    // The new vault is made and linked at the moment the swap writes it.
    const std::function<QCoro::Task<void>()> write = [self, api, email, code, password]() -> QCoro::Task<void> {
        KitInfo kit = co_await api.createVault(password);
        if (self) {
            kit.email = email;
            kit.server = self->server();
            self->_kit = kit;
            self->_vaultMade = true;
        }
        co_await api.registerAccount(email, code, password);
    };
    const auto swap = _inApp->swap;
    const account::MergeChoice chosen = *choice;
    try {
        co_await swap(chosen, write);
    } catch (const std::exception &error) {
        refused = failureOf(error);
    }
    if (!self) co_return;
    if (refused) {
        _vaultMade = false;
        _kit.reset();
        const core::Failure line = *refused;
        if (codeIs(line, {"totp_required"})) {
            _code.clear();
            _password.clear();
            _repeat.clear();
            _strength = 0;
            _step = FirstOpenStep::email;
            fail(FirstOpenProblem::totp, line);
        } else {
            fail(FirstOpenProblem::server, line);
        }
        co_return;
    }
    _busy = false;
    _kitSaved = false;
    if (_kit) go(FirstOpenStep::kit);
    else finish();
}

void FirstOpenController::go(FirstOpenStep step)
{
    _step = step;
    _problem = FirstOpenProblem::none;
    _error = {};
    Q_EMIT changed();
}

void FirstOpenController::fail(FirstOpenProblem problem, const core::Failure &error)
{
    _problem = problem;
    _error = error;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> FirstOpenController::continueWithGoogle()
{
    if (_busy || !_api.sso.google) co_return;
    if (!takeServer()) co_return;
    QPointer<FirstOpenController> self(this);
    _busy = true;
    const FirstOpenStep from = _step;
    const int attempt = startSsoWait();
    _problem = FirstOpenProblem::none;
    _error = {};
    Q_EMIT changed();
    SsoOutcome outcome;
    std::optional<QString> ssoFailure;
    std::optional<core::Failure> line;
    try {
        outcome = co_await _api.sso.google();
    } catch (const account::SsoFailed &failed) {
        ssoFailure = failed.code();
    } catch (const std::exception &error) {
        line = failureOf(error);
        if (isSsoRefusal(*line)) ssoFailure = ssoCodeOf(error);
    }
    // A run ended by cancelSso, the time limit or the return to the app, or replaced by another,
    // says nothing more.
    if (!self || attempt != _ssoAttempt) co_return;
    endSsoWait();
    if (ssoFailure || line) {
        _busy = false;
        if (ssoFailure && isCancel(*ssoFailure)) {
            Q_EMIT changed();
            co_return;
        }
        if (!ssoFailure) {
            fail(FirstOpenProblem::server, *line);
            co_return;
        }
        _ssoFailure = *ssoFailure;
        fail(FirstOpenProblem::sso, line.value_or(core::Failure{}));
        co_return;
    }
    _email = outcome.email.trimmed();
    _busy = false;
    _password.clear();
    _repeat.clear();
    _strength = 0;
    dropChecked();
    if (outcome.action == QLatin1String("sign-up") && outcome.token) {
        // A new account: the person chooses its vault password, which the server sets.
        _ssoToken = outcome.token;
        _ssoSecretKey.reset();
        _ssoReturnStep = from == FirstOpenStep::signIn ? FirstOpenStep::signIn : FirstOpenStep::email;
        _ssoConfirmed = false;
        _path = FirstOpenPath::createAccount;
        go(FirstOpenStep::password);
        co_return;
    }
    // The e-mail is confirmed; the vault password opens the account as ever.
    _ssoConfirmed = true;
    _path = FirstOpenPath::signIn;
    go(FirstOpenStep::signIn);
}

int FirstOpenController::startSsoWait()
{
    const int attempt = ++_ssoAttempt;
    _ssoWaiting = true;
    _ssoAway = false;
    _ssoCallbacksAtStart = _api.sso.callbacks ? _api.sso.callbacks() : 0;
    _ssoTimer.start(_api.sso.limit);
    _resumeTimer.stop();
    disconnect(_lifecycle);
    if (qGuiApp)
        _lifecycle = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                             &FirstOpenController::appStateChanged);
    return attempt;
}

void FirstOpenController::endSsoWait()
{
    _ssoWaiting = false;
    _ssoAway = false;
    _ssoTimer.stop();
    _resumeTimer.stop();
    disconnect(_lifecycle);
}

void FirstOpenController::appStateChanged(Qt::ApplicationState state)
{
    if (!_ssoWaiting) return;
    if (state == Qt::ApplicationActive) {
        if (!std::exchange(_ssoAway, false)) return;
        _resumeTimer.start(_api.sso.resumeGrace);
        return;
    }
    _ssoAway = true;
    _resumeTimer.stop();
}

void FirstOpenController::stopSso(std::optional<QString> failure)
{
    ++_ssoAttempt;
    endSsoWait();
    if (_api.sso.cancel) _api.sso.cancel();
    if (!failure) {
        _busy = false;
        Q_EMIT changed();
        return;
    }
    _ssoFailure = *failure;
    fail(FirstOpenProblem::sso);
}

QCoro::Task<void> FirstOpenController::checkSso()
{
    if (!_api.sso.available || !_api.sso.google) co_return;
    QPointer<FirstOpenController> self(this);
    bool offered = false;
    try {
        offered = co_await _api.sso.available();
    } catch (const std::exception &) {
        offered = false;
    }
    if (!self || offered == _ssoAvailable) co_return;
    _ssoAvailable = offered;
    Q_EMIT changed();
}

void FirstOpenController::cancelSso()
{
    if (_ssoWaiting) stopSso();
}

QCoro::Task<void> FirstOpenController::ssoAccount()
{
    QPointer<FirstOpenController> self(this);
    _busy = true;
    _problem = FirstOpenProblem::none;
    _error = {};
    Q_EMIT changed();
    const QString email = _email;
    const QString password = _password;
    const std::optional<QString> totp = _totp.isEmpty() ? std::nullopt : std::optional<QString>(_totp);
    std::optional<KitInfo> kit;
    try {
        // The Secret Key is made on the device of the sign-up and sealed there; the server keeps
        // only what it can never open.
        if (!_ssoSecretKey) {
            const QString token = *_ssoToken;
            const QString key = co_await _api.sso.setPassword(token, password, totp);
            if (!self) co_return;
            _ssoSecretKey = key;
        }
        const std::optional<QString> key = _ssoSecretKey;
        const std::optional<QString> noCode;
        if (!_inApp) {
            kit = co_await _api.signIn(email, password, key, noCode, false);
        } else {
            // In the app the account's vault replaces the open one at the moment it is written.
            const std::optional<account::MergeChoice> choice = co_await _inApp->choose(email);
            if (!self) co_return;
            if (!choice) {
                _busy = false;
                Q_EMIT changed();
                co_return;
            }
            const FirstOpenApi api = _api;
            auto made = std::make_shared<std::optional<KitInfo>>();
            const std::function<QCoro::Task<void>()> write = [api, email, password, key, made]() -> QCoro::Task<void> {
                const std::optional<QString> none;
                *made = co_await api.signIn(email, password, key, none, false);
            };
            const auto swap = _inApp->swap;
            const account::MergeChoice chosen = *choice;
            co_await swap(chosen, write);
            kit = *made;
        }
    } catch (const std::exception &error) {
        if (!self) co_return;
        const core::Failure line = failureOf(error);
        _busy = false;
        if (codeIs(line, {"totp_required", "invalid_totp", "otp_required", "otp_invalid"})) {
            _totpNeeded = true;
            fail(FirstOpenProblem::totp, line);
        } else if (codeIs(line, {"invalid_sso_code"})) {
            _ssoToken.reset();
            _ssoSecretKey.reset();
            _ssoFailure = QStringLiteral("invalid_sso_code");
            _step = _ssoReturnStep;
            fail(FirstOpenProblem::sso, line);
        } else {
            fail(FirstOpenProblem::server, line);
        }
        co_return;
    }
    if (!self) co_return;
    _ssoToken.reset();
    _ssoSecretKey.reset();
    _vaultMade = true;
    _busy = false;
    _kitSaved = false;
    if (kit) {
        kit->email = email;
        kit->server = server();
        _kit = kit;
        go(FirstOpenStep::kit);
    } else {
        finish();
    }
}

std::unique_ptr<AccountRecoverController> FirstOpenController::accountRecover() const
{
    return std::make_unique<AccountRecoverController>(_api.recover, _email);
}

std::unique_ptr<StartOverController> FirstOpenController::startOver() const
{
    return std::make_unique<StartOverController>(_api.startOver, _email);
}

void FirstOpenController::startedOver(std::optional<KitInfo> kit)
{
    _busy = false;
    _problem = FirstOpenProblem::none;
    _kitSaved = false;
    if (!kit) {
        finish();
        return;
    }
    _kit = std::move(kit);
    _path = FirstOpenPath::signIn;
    go(FirstOpenStep::kit);
}

void FirstOpenController::signInAfterStartOver(const QString &email)
{
    _email = email.trimmed();
    _code.clear();
    _password.clear();
    _repeat.clear();
    _totp.clear();
    _totpNeeded = true;
    signIn();
}

void FirstOpenController::signIn()
{
    _ssoConfirmed = false;
    _path = FirstOpenPath::signIn;
    if (!_entryStep) _entryStep = FirstOpenStep::signIn;
    go(FirstOpenStep::signIn);
}

void FirstOpenController::createAccount()
{
    _ssoConfirmed = false;
    _path = FirstOpenPath::createAccount;
    if (!_entryStep) _entryStep = FirstOpenStep::email;
    go(FirstOpenStep::email);
}

void FirstOpenController::createLocal()
{
    _path = FirstOpenPath::local;
    go(FirstOpenStep::password);
}

bool FirstOpenController::takeServer()
{
    if (!_api.chooseServer) {
        if (!server().isEmpty()) return true;
        fail(FirstOpenProblem::serverAddress);
        return false;
    }
    const std::optional<QString> address = vault::SyncService::serverAddress(_serverText);
    if (!address) {
        fail(FirstOpenProblem::serverAddress);
        return false;
    }
    _serverText = *address;
    _api.chooseServer(*address);
    _api.device.server = *address;
    return true;
}

QCoro::Task<void> FirstOpenController::sendCode()
{
    if (_busy || _sendWait.left() > 0) co_return;
    if (!looksLikeEmail(_email)) {
        fail(FirstOpenProblem::email);
        co_return;
    }
    if (!takeServer()) co_return;
    _busy = true;
    _problem = FirstOpenProblem::none;
    _error = {};
    Q_EMIT changed();
    QPointer<FirstOpenController> self(this);
    try {
        co_await _api.sendCode(_email);
        if (!self) co_return;
        _sendWait.start();
    } catch (const std::exception &error) {
        if (!self) co_return;
        const core::Failure line = failureOf(error);
        // An address that has an account gets the same step: the mail tells the person so.
        if (!codeIs(line, {"user_already_exists"}) && !_sendWait.holdOn(line)) {
            fail(FirstOpenProblem::server, line);
            co_return;
        }
    }
    _busy = false;
    go(FirstOpenStep::code);
}

QCoro::Task<void> FirstOpenController::resendCode()
{
    if (_busy || _sendWait.left() > 0) co_return;
    _code.clear();
    co_await sendCode();
}

void FirstOpenController::codeChanged(const QString &text)
{
    _code = text;
    if (_problem == FirstOpenProblem::code) {
        _problem = FirstOpenProblem::none;
        _error = {};
    }
    if (_step == FirstOpenStep::code && isWholeEmailCode(text)) submitCode();
    else Q_EMIT changed();
}

QCoro::Task<void> FirstOpenController::submitCode()
{
    if (_busy || _wait.left() > 0) co_return;
    if (!isWholeEmailCode(_code)) {
        fail(FirstOpenProblem::code);
        co_return;
    }
    // The code is checked by the registration; a vault already made, or the open vault whose
    // password was typed before, goes straight to it.
    if (_vaultMade || (existingVault() && !_password.isEmpty())) {
        co_await makeAccount();
        co_return;
    }
    // Only a vault of a deleted account that a new one will replace has its code checked now:
    // the replacing must not start on a wrong code.
    if (_inApp && _inApp->keysOfDeletedAccount && _api.checkCode) {
        _busy = true;
        _problem = FirstOpenProblem::none;
        _error = {};
        Q_EMIT changed();
        QPointer<FirstOpenController> self(this);
        const QString email = _email;
        const QString code = _code.trimmed();
        std::optional<core::Failure> refused;
        try {
            co_await _api.checkCode(email, code);
        } catch (const std::exception &error) {
            refused = failureOf(error);
        }
        if (!self) co_return;
        _busy = false;
        if (refused) {
            const core::Failure line = *refused;
            if (_wait.holdOn(line)) fail(FirstOpenProblem::server, line);
            else if (codeIs(line, {"email_verification_failed"})) fail(FirstOpenProblem::code, line);
            else fail(FirstOpenProblem::server, line);
            co_return;
        }
    }
    go(FirstOpenStep::password);
}

void FirstOpenController::passwordChanged(const QString &text)
{
    _password = text;
    if (_step != FirstOpenStep::password || existingVault()) {
        Q_EMIT changed();
        return;
    }
    if (text.isEmpty()) {
        _strength = 0;
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    QPointer<FirstOpenController> self(this);
    auto score = [](QPointer<FirstOpenController> self, FirstOpenApi api, QString text,
                    QString email) -> QCoro::Task<void> {
        const int value = co_await api.strength(text, email);
        // A score for an older text is dropped.
        if (!self || self->_password != text) co_return;
        self->_strength = value;
        Q_EMIT self->changed();
    };
    score(self, _api, text, _email);
}

QCoro::Task<void> FirstOpenController::submitPassword()
{
    if (_busy) co_return;
    if (existingVault()) {
        // The core checks the open vault's password at the registration.
        if (_password.isEmpty()) fail(FirstOpenProblem::wrongVaultPassword);
        else co_await makeAccount();
        co_return;
    }
    if (_password.size() < kLeastLength) {
        fail(FirstOpenProblem::tooShort);
        co_return;
    }
    QPointer<FirstOpenController> self(this);
    const QString password = _password;
    const QString email = _email;
    const int score = co_await _api.strength(password, email);
    if (!self) co_return;
    if (score < kLeastScore) {
        fail(FirstOpenProblem::weak);
        co_return;
    }
    if (_password != _repeat) {
        fail(FirstOpenProblem::differ);
        co_return;
    }
    if (_ssoToken) {
        co_await ssoAccount();
        co_return;
    }
    _busy = true;
    _problem = FirstOpenProblem::none;
    _error = {};
    Q_EMIT changed();
    co_await nextFrame();
    if (!self) co_return;
    if (_inApp && _inApp->keysOfDeletedAccount && !_vaultMade) {
        co_await inAppRegister();
        co_return;
    }
    if (!_vaultMade) {
        try {
            KitInfo kit = co_await _api.createVault(password);
            if (!self) co_return;
            if (_path != FirstOpenPath::local) {
                kit.email = email;
                kit.server = server();
            }
            _vaultMade = true;
            if (_path == FirstOpenPath::local) {
                if (_api.keptToDevice) _api.keptToDevice();
                // A vault of no account ends here: the kit the core holds unseen is shown
                // before the app, as for any vault whose kit was never kept.
                _busy = false;
                finish();
                co_return;
            }
            _kit = kit;
        } catch (const std::exception &error) {
            if (!self) co_return;
            fail(FirstOpenProblem::server, failureOf(error));
            co_return;
        }
    }
    co_await makeAccount();
}

QCoro::Task<void> FirstOpenController::makeAccount()
{
    _busy = true;
    _problem = FirstOpenProblem::none;
    Q_EMIT changed();
    QPointer<FirstOpenController> self(this);
    const QString email = _email;
    const QString code = _code.trimmed();
    const QString password = _password;
    std::optional<core::Failure> refused;
    try {
        co_await _api.registerAccount(email, code, password);
    } catch (const std::exception &error) {
        refused = failureOf(error);
    }
    if (!self) co_return;
    if (refused) {
        const core::Failure line = *refused;
        _busy = false;
        if (_wait.holdOn(line)) {
            _step = FirstOpenStep::code;
            fail(FirstOpenProblem::server, line);
        } else if (codeIs(line, {"email_verification_failed"})) {
            _step = FirstOpenStep::code;
            fail(FirstOpenProblem::code, line);
        } else if (codeIs(line, {"wrong_vault_password"})) {
            fail(FirstOpenProblem::wrongVaultPassword, line);
        } else if (codeIs(line, {"totp_required"})) {
            // The vault made for this account goes with the path.
            co_await discardMadeVault();
            if (!self) co_return;
            _step = FirstOpenStep::email;
            fail(FirstOpenProblem::totp, line);
        } else {
            fail(FirstOpenProblem::server, line);
        }
        co_return;
    }
    if (!self) co_return;
    _busy = false;
    _kitSaved = false;
    // An account for the vault already here: nothing more to show.
    if (existingVault()) finish();
    else if (_kit) go(FirstOpenStep::kit);
    else finish();
}

QCoro::Task<void> FirstOpenController::switchToSignIn()
{
    if (_busy) co_return;
    _code.clear();
    _password.clear();
    _repeat.clear();
    _strength = 0;
    _sendWait.stop();
    QPointer<FirstOpenController> self(this);
    co_await discardMadeVault();
    if (!self) co_return;
    signIn();
}

QCoro::Task<void> FirstOpenController::submitSignIn()
{
    if (_busy || _wait.left() > 0) co_return;
    if (!looksLikeEmail(_email)) {
        fail(FirstOpenProblem::email);
        co_return;
    }
    if (_password.isEmpty()) {
        fail(FirstOpenProblem::notRecognized);
        co_return;
    }
    if (_totpNeeded && _totp.isEmpty()) {
        fail(FirstOpenProblem::totp);
        co_return;
    }
    if (!takeServer()) co_return;
    // A Secret Key already typed for this sign-in goes with it again: only the password or the
    // code was to be fixed here.
    co_await signInWith(_keptKey);
}

QCoro::Task<void> FirstOpenController::submitSecretKey()
{
    if (_busy) co_return;
    // The core reads the key (its length and prefix); without the core's reader only the shape of
    // a key is checked here: "Q1-" and then letters and digits in groups.
    QString key;
    if (_api.normalizeKey) {
        try {
            key = _api.normalizeKey(_typedKey);
        } catch (const std::exception &) {
            fail(FirstOpenProblem::secretKeyTypo);
            co_return;
        }
    } else {
        static const QRegularExpression shape(QStringLiteral(R"(^\s*[Qq]1(-?[A-Za-z0-9]){20,}\s*$)"));
        if (!shape.match(_typedKey).hasMatch()) {
            fail(FirstOpenProblem::secretKeyTypo);
            co_return;
        }
        key = _typedKey.trimmed();
    }
    co_await signInWith(key);
}

QCoro::Task<void> FirstOpenController::keyArrived(QString key)
{
    if (_busy) co_return;
    const std::optional<QString> sent = key;
    co_await signInWith(sent);
}

QCoro::Task<void> FirstOpenController::keepAccount()
{
    if (_busy || _problem != FirstOpenProblem::deletionScheduled) co_return;
    co_await signInWith(_keptKey, true);
}

QCoro::Task<void> FirstOpenController::signInWith(std::optional<QString> key, bool keep)
{
    _busy = true;
    _problem = FirstOpenProblem::none;
    _error = {};
    Q_EMIT changed();
    QPointer<FirstOpenController> self(this);
    co_await nextFrame();
    if (!self) co_return;
    const QString email = _email;
    const QString password = _password;
    const std::optional<QString> totp = _totp.isEmpty() ? std::nullopt : std::optional<QString>(_totp);
    std::optional<KitInfo> kit;
    try {
        // In the app the sign-in is only checked: the open vault stays until the host swaps it.
        if (_inApp) kit = co_await _api.checkSignIn(email, password, key, totp, keep);
        else kit = co_await _api.signIn(email, password, key, totp, keep);
    } catch (const std::exception &error) {
        if (!self) co_return;
        const core::Failure line = failureOf(error);
        _busy = false;
        if (codeIs(line, {"deletion_scheduled"})) {
            _keptKey = key;
            _step = FirstOpenStep::signIn;
            fail(FirstOpenProblem::deletionScheduled, line);
        } else if (needsSecretKey(line)) {
            if (key) fail(FirstOpenProblem::secretKeyWrong, line);
            else go(FirstOpenStep::secretKey);
        } else if (_wait.holdOn(line)) {
            fail(FirstOpenProblem::server, line);
        } else if (codeIs(line, {"otp_required", "totp_required", "otp_invalid", "invalid_totp"})) {
            // The code field is on the sign-in form: the person fixes it there, the key is kept.
            _totpNeeded = true;
            backToForm(key);
            fail(FirstOpenProblem::totp, line);
        } else if (codeIs(line, {"secret_key_other_account", "secret_key_invalid"})) {
            fail(FirstOpenProblem::secretKeyWrong, line);
        } else if (codeIs(line, {"wrong_login", "invalid_proof"})) {
            // The server cannot tell a wrong password from a wrong key, and a mistyped key is
            // caught before: the password is what to fix, on its form; the key stays.
            backToForm(key);
            fail(FirstOpenProblem::notRecognized, line);
        } else {
            fail(FirstOpenProblem::server, line);
        }
        co_return;
    }
    if (!self) co_return;
    _busy = false;
    _typedKey.clear();
    _keptKey.reset();
    if (_inApp) _checkedSignIn = true;
    if (kit) {
        kit->email = email;
        kit->server = server();
        _kit = kit;
        _kitSaved = false;
        go(FirstOpenStep::kit);
    } else if (_checkedSignIn) {
        co_await swapChecked();
    } else {
        finish();
    }
}

void FirstOpenController::backToForm(const std::optional<QString> &key)
{
    if (!key) return;
    _keptKey = key;
    _typedKey.clear();
    _step = FirstOpenStep::signIn;
}

void FirstOpenController::retypeKey()
{
    if (_busy || _step != FirstOpenStep::signIn || !_keptKey) return;
    _keptKey.reset();
    _problem = FirstOpenProblem::none;
    _error = {};
    go(FirstOpenStep::secretKey);
}

void FirstOpenController::switchToCreate()
{
    if (_busy) return;
    _keptKey.reset();
    _password.clear();
    _totp.clear();
    _totpNeeded = false;
    _typedKey.clear();
    dropChecked();
    createAccount();
}

void FirstOpenController::withDevice()
{
    // In the app the open vault would be written over: the host offers no such way.
    if (_inApp) return;
    if (!takeServer()) return;
    if (_device) _device->leave();
    _device = std::make_unique<DeviceSignInController>(_api.device, _api.deviceApi);
    connect(_device.get(), &DeviceSignInController::changed, this, [this] {
        if (_device && _device->phase() == DeviceSignInController::Phase::done) deviceSignedIn();
        else Q_EMIT changed();
    });
    go(FirstOpenStep::device);
    _device->start();
}

void FirstOpenController::deviceSignedIn()
{
    if (_step != FirstOpenStep::device) return;
    finish();
}

void FirstOpenController::kitSaved()
{
    _kitSaved = true;
    Q_EMIT changed();
}

void FirstOpenController::continueFromKit()
{
    if (!_kitSaved || _step != FirstOpenStep::kit) return;
    try {
        if (_api.kitSeen) _api.kitSeen();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Kit not marked seen: ") + failureOf(error).text;
    }
    if (_checkedSignIn) swapChecked();
    else finish();
}

QCoro::Task<void> FirstOpenController::discardMadeVault()
{
    // The in-app host's vault, and the one that was here before, are never removed here.
    if (_inApp || existingVault()) co_return;
    if (!std::exchange(_vaultMade, false)) co_return;
    _kit.reset();
    try {
        co_await _api.removeMadeVault();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Vault made here not removed: ") + failureOf(error).text;
    }
}

void FirstOpenController::toWelcome()
{
    discardMadeVault();
    _path = FirstOpenPath::none;
    _keptKey.reset();
    _code.clear();
    _password.clear();
    _repeat.clear();
    _totp.clear();
    _totpNeeded = false;
    _strength = 0;
    _ssoToken.reset();
    _ssoSecretKey.reset();
    _ssoConfirmed = false;
    go(FirstOpenStep::welcome);
}

void FirstOpenController::back()
{
    if (_busy) return;
    switch (_step) {
    case FirstOpenStep::welcome:
    case FirstOpenStep::kit:
    case FirstOpenStep::done:
        return;
    case FirstOpenStep::email:
    case FirstOpenStep::signIn:
        _ssoConfirmed = false;
        if (!_inApp) {
            toWelcome();
            return;
        }
        dropChecked();
        if (!_entryStep || *_entryStep == _step) {
            if (_inApp->leave) _inApp->leave();
            return;
        }
        _password.clear();
        _code.clear();
        if (*_entryStep == FirstOpenStep::signIn) signIn();
        else createAccount();
        return;
    case FirstOpenStep::code:
        go(FirstOpenStep::email);
        return;
    case FirstOpenStep::password:
        if (_path == FirstOpenPath::local) {
            toWelcome();
        } else if (_ssoToken) {
            _ssoToken.reset();
            _ssoSecretKey.reset();
            go(_ssoReturnStep);
        } else {
            go(FirstOpenStep::code);
        }
        return;
    case FirstOpenStep::secretKey:
        _typedKey.clear();
        go(FirstOpenStep::signIn);
        return;
    case FirstOpenStep::device:
        if (_device) {
            _device->leave();
            _device.reset();
        }
        go(FirstOpenStep::signIn);
        return;
    }
}

} // namespace enrolment
