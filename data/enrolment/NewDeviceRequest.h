#pragma once

#include "core_api/Refusal.h"
#include "core_api/wire/records/EnrolRecords.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace enrolment {

class ForegroundTimer;

// What a new device's request does in the core, bound to one request (tests give their own).
struct NewDeviceRequestOps {
    std::function<QCoro::Task<wire::EnrolStep>()> poll;
    std::function<QCoro::Task<QString>()> confirm;
    std::function<void()> cancel;
};

// A device that lacks the account's Secret Key asks one that is signed in to send it over: the
// request holds the device code (shown as a QR code) and polls every 2 s while the app is on
// screen, handing each step on, until it is approved, denied or fails. Cancelling ends it on
// the server; stopping only ends the polling.
class NewDeviceRequest final : public QObject {
    Q_OBJECT

public:
    struct Start {
        QString server, email, deviceName;
        std::optional<QString> password;
        // The request comes from a device whose vault is open (it only needs the Secret Key).
        bool openVault = false;
    };
    using Starter = std::function<QCoro::Task<std::unique_ptr<NewDeviceRequest>>(Start)>;
    static constexpr int kPollMs = 2000;

    NewDeviceRequest(QString deviceCode, NewDeviceRequestOps ops, QObject *parent = nullptr);
    ~NewDeviceRequest() override;

    // The request in the core (enrol.enrolStart); failures reach the caller.
    static QCoro::Task<std::unique_ptr<NewDeviceRequest>> start(Start start);

    const QString &deviceCode() const { return _deviceCode; }
    void listen(std::function<void(const wire::EnrolStep &)> onStep,
                std::function<void(const core::Failure &)> onError);
    void stop();
    void cancel();
    QCoro::Task<QString> confirm();
    bool polling() const;

private:
    QCoro::Task<void> tick();

    QString _deviceCode;
    NewDeviceRequestOps _ops;
    std::unique_ptr<ForegroundTimer> _timer;
    bool _busy = false;
    bool _cancelled = false;
    std::function<void(const wire::EnrolStep &)> _onStep;
    std::function<void(const core::Failure &)> _onError;
};

} // namespace enrolment
