#include "data/enrolment/StartedOver.h"

#include "core_api/Refusal.h"
#include "data/enrolment/EnrolErrors.h"

#include "core_api/modules/Team.h"
#include "core_api/modules/Vault.h"

#include <QPointer>

namespace enrolment {

namespace {

class CoreStartedOverApi final : public StartedOverApi {
public:
    QCoro::Task<std::optional<wire::StartedOverInfo>> info() override
    {
        co_return co_await core::vault::accountStartedOverInfo();
    }
    QCoro::Task<bool> verifyPassword(QString password) override
    {
        const std::string typed = password.toStdString();
        co_return co_await core::team::vaultVerifyPassword(typed);
    }
    QCoro::Task<void> restore() override { co_await core::vault::accountRestoreStartedOver(); }
};

std::optional<QDateTime> localTime(qint64 millis) { return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime(); }

} // namespace

std::shared_ptr<StartedOverApi> StartedOverApi::core() { return std::make_shared<CoreStartedOverApi>(); }

StartedOverController::StartedOverController(std::function<void()> restartSync,
                                             std::function<QCoro::Task<void>()> onSignInAgain,
                                             std::shared_ptr<StartedOverApi> api, QObject *parent)
    : QObject(parent), _restartSync(std::move(restartSync)), _onSignInAgain(std::move(onSignInAgain)),
      _api(std::move(api))
{ }

std::optional<QDateTime> StartedOverController::startedAt() const
{
    if (!_info) return std::nullopt;
    return localTime(_info->startedAt);
}

std::optional<QDateTime> StartedOverController::restoreUntil() const
{
    if (!restorable()) return std::nullopt;
    return localTime(_info->restoreUntil);
}

void StartedOverController::fail(const std::exception &error)
{
    _error = refusalCode(error).value_or(QStringLiteral("error"));
}

QCoro::Task<void> StartedOverController::load()
{
    QPointer<StartedOverController> self(this);
    _loading = true;
    Q_EMIT changed();
    std::optional<wire::StartedOverInfo> info;
    try {
        info = co_await _api->info();
    } catch (const std::exception &) {
        // Without the server's facts the page offers to sign in again.
    }
    if (!self) co_return;
    _info = info;
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> StartedOverController::restore(OwnerAsk owner, QString cancelLabel, QString reason)
{
    if (_busy || !restorable()) co_return;
    QPointer<StartedOverController> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    OwnerCheck answer = OwnerCheck::unavailable;
    try {
        if (owner) answer = co_await owner(reason, cancelLabel);
    } catch (const std::exception &) {
        // A check that ended in an error approves nothing; the password step remains.
        answer = OwnerCheck::unavailable;
    }
    if (!self) co_return;
    if (answer == OwnerCheck::ok) {
        co_await restoreNow();
        co_return;
    }
    if (answer == OwnerCheck::unavailable) _step = StartedOverStep::password;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> StartedOverController::restoreWithPassword(QString password)
{
    if (_busy) co_return;
    QPointer<StartedOverController> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    bool opens = false;
    try {
        // Only checked: restoring turns no password-less opening on.
        opens = co_await _api->verifyPassword(password);
    } catch (const std::exception &) {
        opens = false;
    }
    if (!self) co_return;
    if (!opens) {
        _error = QStringLiteral("password");
        _busy = false;
        Q_EMIT changed();
        co_return;
    }
    co_await restoreNow();
}

QCoro::Task<void> StartedOverController::restoreNow()
{
    QPointer<StartedOverController> self(this);
    try {
        co_await _api->restore();
        if (!self) co_return;
        _step = StartedOverStep::restored;
        if (_restartSync) _restartSync();
    } catch (const std::exception &e) {
        if (!self) co_return;
        fail(e);
        if (_error == QLatin1String("start_over_not_restorable")) _info.reset();
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> StartedOverController::signInAgain()
{
    if (_busy) co_return;
    QPointer<StartedOverController> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    try {
        if (!_onSignInAgain) throw core::Refusal(0, "error", "Signing in again is not available here");
        co_await _onSignInAgain();
        // Busy stays on: the page is on its way out.
        co_return;
    } catch (const std::exception &e) {
        if (!self) co_return;
        fail(e);
    }
    _busy = false;
    Q_EMIT changed();
}

void StartedOverController::backToNotice()
{
    if (_busy) return;
    _step = StartedOverStep::notice;
    _error.reset();
    Q_EMIT changed();
}

} // namespace enrolment
