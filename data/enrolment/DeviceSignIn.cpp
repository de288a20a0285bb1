#include "data/enrolment/DeviceSignIn.h"

#include "data/enrolment/EnrolErrors.h"

#include "core_api/modules/Enrol.h"
#include "core_api/modules/Vault.h"

#include <QDebug>
#include <QPointer>

namespace enrolment {

namespace {

class CoreDeviceSignInApi final : public DeviceSignInApi {
public:
    QCoro::Task<wire::SignInScreen> start(QString server, QString deviceToken, QString deviceName) override
    {
        const std::string url = server.toStdString();
        const std::string token = deviceToken.toStdString();
        const std::string name = deviceName.toStdString();
        co_return co_await core::enrol::signInStart(url, token, name);
    }
    QCoro::Task<wire::SignInStep> poll(QString sessionId) override
    {
        const std::string id = sessionId.toStdString();
        co_return co_await core::enrol::signInPoll(id);
    }
    QCoro::Task<void> cancel(QString sessionId) override
    {
        const std::string id = sessionId.toStdString();
        co_await core::enrol::signInCancel(id);
    }
    QCoro::Task<void> reject(QString sessionId) override
    {
        const std::string id = sessionId.toStdString();
        co_await core::enrol::signInRejectAccount(id);
    }
    QCoro::Task<void> confirm(QString sessionId, QString vaultPath, std::vector<uint8_t> localKeyRef) override
    {
        const std::string id = sessionId.toStdString();
        const std::string path = vaultPath.toStdString();
        co_await core::enrol::signInConfirmAccount(id, path, localKeyRef);
    }
    QCoro::Task<void> keepSecretKey() override { co_await core::vault::keychainSecretKeyKeepOpen(); }
};

QString codeOf(const std::exception &error) { return refusalCode(error).value_or(QStringLiteral("error")); }

} // namespace

std::shared_ptr<DeviceSignInApi> DeviceSignInApi::core() { return std::make_shared<CoreDeviceSignInApi>(); }

DeviceSignInController::DeviceSignInController(DeviceSignInTarget target, std::shared_ptr<DeviceSignInApi> api,
                                               QObject *parent)
    : QObject(parent), _target(std::move(target)), _api(std::move(api))
{
    _poll = std::make_unique<ForegroundTimer>(std::chrono::seconds(1), [this] { pollOnce(); });
}

DeviceSignInController::~DeviceSignInController() { endSession(); }

void DeviceSignInController::setPhase(Phase phase)
{
    _phase = phase;
    Q_EMIT changed();
}

void DeviceSignInController::endSession()
{
    _poll->stop();
    const auto session = std::exchange(_session, std::nullopt);
    if (!session) return;
    // Failures are ignored: the server forgets an attempt by itself within minutes.
    auto end = [](std::shared_ptr<DeviceSignInApi> api, QString id, bool confirming) -> QCoro::Task<void> {
        try {
            if (confirming) co_await api->reject(id);
            else co_await api->cancel(id);
        } catch (const std::exception &) { }
    };
    end(_api, *session, _phase == Phase::confirmAccount);
}

QCoro::Task<void> DeviceSignInController::start()
{
    endSession();
    const int run = ++_run;
    _qr.reset();
    _code.clear();
    _account.clear();
    _failure.clear();
    setPhase(Phase::starting);
    QPointer<DeviceSignInController> self(this);
    const std::shared_ptr<DeviceSignInApi> api = _api;
    wire::SignInScreen screen;
    try {
        screen = co_await api->start(_target.server, _target.deviceToken, _target.deviceName);
    } catch (const std::exception &error) {
        if (!self || run != _run) co_return;
        _failure = codeOf(error);
        setPhase(Phase::failed);
        co_return;
    }
    const QString id = QString::fromStdString(screen.sessionId);
    if (!self || run != _run) {
        // Gone meanwhile: the new session ends at once.
        try {
            co_await api->cancel(id);
        } catch (const std::exception &) { }
        co_return;
    }
    _session = id;
    _qr = screen.qr;
    _code = QString::fromStdString(screen.code);
    _renewals = 0;
    setPhase(Phase::showing);
    _poll->start();
}

QCoro::Task<void> DeviceSignInController::pollOnce()
{
    if (_polling || !_session) co_return;
    _polling = true;
    const int run = _run;
    const QString id = *_session;
    QPointer<DeviceSignInController> self(this);
    const std::shared_ptr<DeviceSignInApi> api = _api;
    wire::SignInStep step;
    try {
        step = co_await api->poll(id);
    } catch (const std::exception &error) {
        if (!self) co_return;
        _polling = false;
        if (run != _run) co_return;
        _poll->stop();
        _session.reset();
        _failure = codeOf(error);
        setPhase(Phase::failed);
        co_return;
    }
    if (!self) co_return;
    _polling = false;
    if (run != _run || !_session) co_return;
    const QString state = QString::fromStdString(step.state);
    if (state == QLatin1String("showing")) {
        // A new QR renews the code's picture; without one the step changes nothing.
        if (step.qr) {
            _qr = step.qr;
            ++_renewals;
            setPhase(Phase::showing);
        }
    } else if (state == QLatin1String("answered")) {
        if (_phase != Phase::answered) setPhase(Phase::answered);
    } else if (state == QLatin1String("confirm")) {
        _poll->stop();
        _account = QString::fromStdString(step.account.value_or(std::string()));
        setPhase(Phase::confirmAccount);
    } else if (state == QLatin1String("denied") || state == QLatin1String("expired")) {
        _poll->stop();
        _session.reset();
        setPhase(state == QLatin1String("denied") ? Phase::denied : Phase::expired);
    }
}

QCoro::Task<void> DeviceSignInController::confirm()
{
    if (_phase != Phase::confirmAccount || !_session) co_return;
    const QString id = *_session;
    const int run = _run;
    setPhase(Phase::finishing);
    QPointer<DeviceSignInController> self(this);
    const std::shared_ptr<DeviceSignInApi> api = _api;
    try {
        const std::vector<uint8_t> localKey = co_await _target.localKeyRef();
        co_await api->confirm(id, _target.vaultPath, localKey);
    } catch (const std::exception &error) {
        if (!self || run != _run) co_return;
        _session.reset();
        _failure = codeOf(error);
        setPhase(Phase::failed);
        co_return;
    }
    if (!self || run != _run) co_return;
    _session.reset();
    try {
        co_await api->keepSecretKey();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Secret Key not kept in the keychain: ") + codeOf(error);
    }
    if (!self || run != _run) co_return;
    setPhase(Phase::done);
}

void DeviceSignInController::notMine()
{
    if (_phase != Phase::confirmAccount) return;
    endSession();
    ++_run;
    setPhase(Phase::rejected);
}

void DeviceSignInController::leave()
{
    endSession();
    ++_run;
}

DeviceSignInSetting::DeviceSignInSetting(Read read, Write write, QObject *parent)
    : QObject(parent), _read(std::move(read)), _write(std::move(write))
{
    if (!_read) _read = []() -> QCoro::Task<bool> { co_return co_await core::enrol::deviceSignInEnabled(); };
    if (!_write)
        _write = [](bool on, std::optional<QString> password) -> QCoro::Task<bool> {
            std::optional<std::string> typed;
            if (password) typed = password->toStdString();
            co_return co_await core::enrol::deviceSignInSet(on, typed);
        };
}

QCoro::Task<void> DeviceSignInSetting::load()
{
    QPointer<DeviceSignInSetting> self(this);
    try {
        QCoro::Task<bool> reading = _read();
        const bool on = co_await std::move(reading);
        if (!self) co_return;
        _value = on;
        _error.clear();
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = refusalCode(error).value_or(QStringLiteral("error"));
    }
    Q_EMIT changed();
}

QCoro::Task<bool> DeviceSignInSetting::change(bool on, AskPassword password, OwnerAsk owner, QString cancelLabel,
                                              QString reason)
{
    if (_busy) co_return false;
    QPointer<DeviceSignInSetting> self(this);
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    const auto stop = [&](const QString &error) {
        _busy = false;
        _error = error;
        Q_EMIT changed();
    };
    std::optional<QString> typed;
    if (on) {
        if (password) {
            QCoro::Task<std::optional<QString>> asking = password();
            typed = co_await std::move(asking);
        }
        if (!self) co_return false;
        if (!typed || typed->isEmpty()) {
            stop({});
            co_return false;
        }
    } else {
        OwnerCheck answer = OwnerCheck::unavailable;
        if (owner) {
            QCoro::Task<OwnerCheck> asking = owner(reason, cancelLabel);
            answer = co_await std::move(asking);
        }
        if (!self) co_return false;
        if (answer != OwnerCheck::ok) {
            stop(answer == OwnerCheck::unavailable ? QStringLiteral("owner_unavailable") : QString());
            co_return false;
        }
    }
    try {
        QCoro::Task<bool> writing = _write(on, typed);
        const bool now = co_await std::move(writing);
        if (typed) typed->fill(QLatin1Char(' '));
        if (!self) co_return false;
        _value = now;
        stop({});
        co_return true;
    } catch (const std::exception &error) {
        if (!self) co_return false;
        QString code = refusalCode(error).value_or(QStringLiteral("error"));
        if (code == QLatin1String("wrong_login") || code == QLatin1String("security_token_invalid"))
            code = QStringLiteral("wrong_password");
        stop(code);
    }
    co_return false;
}

} // namespace enrolment
