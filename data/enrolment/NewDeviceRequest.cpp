#include "data/enrolment/NewDeviceRequest.h"

#include "core_api/modules/Enrol.h"
#include "data/enrolment/CodeWait.h"

#include <QPointer>

#include <chrono>

namespace enrolment {

NewDeviceRequest::NewDeviceRequest(QString deviceCode, NewDeviceRequestOps ops, QObject *parent)
    : QObject(parent), _deviceCode(std::move(deviceCode)), _ops(std::move(ops))
{ }

NewDeviceRequest::~NewDeviceRequest() = default;

QCoro::Task<std::unique_ptr<NewDeviceRequest>> NewDeviceRequest::start(Start start)
{
    const std::string server = start.server.toStdString();
    const std::string email = start.email.trimmed().toStdString();
    const std::string name = start.deviceName.toStdString();
    std::optional<std::string> password;
    if (start.password) password = start.password->toStdString();
    const bool openVault = start.openVault;
    const wire::EnrolStart made = co_await core::enrol::enrolStart(server, email, name, password, openVault);
    const std::string id = made.requestId;
    NewDeviceRequestOps ops;
    ops.poll = [id]() -> QCoro::Task<wire::EnrolStep> {
        const std::string request = id;
        co_return co_await core::enrol::enrolPoll(request);
    };
    ops.confirm = [id]() -> QCoro::Task<QString> {
        const std::string request = id;
        const std::string key = co_await core::enrol::enrolConfirm(request);
        co_return QString::fromStdString(key);
    };
    ops.cancel = [id] { core::enrol::enrolCancel(id); };
    co_return std::make_unique<NewDeviceRequest>(QString::fromStdString(made.qrText), std::move(ops));
}

void NewDeviceRequest::listen(std::function<void(const wire::EnrolStep &)> onStep,
                              std::function<void(const core::Failure &)> onError)
{
    stop();
    _onStep = std::move(onStep);
    _onError = std::move(onError);
    _busy = false;
    _timer = std::make_unique<ForegroundTimer>(std::chrono::milliseconds(kPollMs), [this] { tick(); });
    _timer->start();
}

bool NewDeviceRequest::polling() const { return _timer && _timer->running(); }

void NewDeviceRequest::stop()
{
    if (_timer) _timer->stop();
}

void NewDeviceRequest::cancel()
{
    stop();
    if (std::exchange(_cancelled, true)) return;
    if (_ops.cancel) _ops.cancel();
}

QCoro::Task<QString> NewDeviceRequest::confirm()
{
    const auto confirm = _ops.confirm;
    const QString key = co_await confirm();
    co_return key;
}

QCoro::Task<void> NewDeviceRequest::tick()
{
    // A poll still out takes this tick's turn.
    if (_busy) co_return;
    _busy = true;
    QPointer<NewDeviceRequest> self(this);
    const auto poll = _ops.poll;
    std::optional<wire::EnrolStep> step;
    std::optional<core::Failure> failure;
    try {
        step = co_await poll();
    } catch (const std::exception &error) {
        failure = core::Failure::of(error);
    }
    if (!self) co_return;
    _busy = false;
    if (failure) {
        stop();
        if (_onError) _onError(*failure);
        co_return;
    }
    if (step->state == "approved" || step->state == "denied") stop();
    if (_onStep) _onStep(*step);
}

} // namespace enrolment
