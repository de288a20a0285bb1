#pragma once

#include "data/enrolment/ApproveReview.h"
#include "data/enrolment/CodeWait.h"

#include "core_api/wire/records/EnrolRecords.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace enrolment {

// What the new device asks the core while another device signs it in; replaced as a whole in
// tests.
class DeviceSignInApi {
public:
    virtual ~DeviceSignInApi() = default;
    virtual QCoro::Task<wire::SignInScreen> start(QString server, QString deviceToken, QString deviceName) = 0;
    virtual QCoro::Task<wire::SignInStep> poll(QString sessionId) = 0;
    virtual QCoro::Task<void> cancel(QString sessionId) = 0;
    virtual QCoro::Task<void> reject(QString sessionId) = 0;
    virtual QCoro::Task<void> confirm(QString sessionId, QString vaultPath, std::vector<uint8_t> localKeyRef) = 0;
    // Keeps the open vault's Secret Key in the system keyring.
    virtual QCoro::Task<void> keepSecretKey() = 0;

    // The real core's.
    static std::shared_ptr<DeviceSignInApi> core();
};

// Where this device's vault is to be written.
struct DeviceSignInTarget {
    QString server;
    QString deviceToken;
    QString deviceName;
    QString vaultPath;
    std::function<QCoro::Task<std::vector<uint8_t>>()> localKeyRef;
};

// The new device's side of a sign-in from another, signed-in device: it shows a code (and its QR
// code, renewed by the core), polls once a second without overlapping, lets the person confirm
// the account the other device approved it for, and then writes and opens that account's vault.
class DeviceSignInController final : public QObject {
    Q_OBJECT

public:
    enum class Phase {
        idle,
        starting,
        showing,
        answered,
        confirmAccount,
        finishing,
        done,
        denied,
        expired,
        rejected,
        failed
    };

    DeviceSignInController(DeviceSignInTarget target, std::shared_ptr<DeviceSignInApi> api, QObject *parent = nullptr);
    ~DeviceSignInController() override;

    Phase phase() const { return _phase; }
    const std::optional<wire::QrMatrix> &qr() const { return _qr; }
    const QString &code() const { return _code; }
    const QString &account() const { return _account; }
    // The refusal code of the failure ("error" when the core's text had none).
    const QString &failure() const { return _failure; }
    // How often the QR code was renewed (the view restarts its 30-second bar on each).
    int renewals() const { return _renewals; }

    // Starts (or starts again, ending an earlier session).
    QCoro::Task<void> start();
    QCoro::Task<void> confirm();
    void notMine();
    // Leaving the flow.
    void leave();
    // One poll; the timer calls it every second, tests directly.
    QCoro::Task<void> pollOnce();
    ForegroundTimer *pollTimer() const { return _poll.get(); }

Q_SIGNALS:
    void changed();

private:
    void setPhase(Phase phase);
    void endSession();

    DeviceSignInTarget _target;
    std::shared_ptr<DeviceSignInApi> _api;
    Phase _phase = Phase::idle;
    std::optional<QString> _session;
    std::optional<wire::QrMatrix> _qr;
    QString _code;
    QString _account;
    QString _failure;
    int _renewals = 0;
    bool _polling = false;
    // Bumped by every start and leave: an answer of an older session changes nothing.
    int _run = 0;
    std::unique_ptr<ForegroundTimer> _poll;
};

// The account-wide switch that allows signing in with another device: empty until loaded.
// Turning it on takes the vault password, turning it off the owner's check; a refusal stays as
// its code ("wrong_password" for a password the server did not take).
class DeviceSignInSetting final : public QObject {
    Q_OBJECT

public:
    using Read = std::function<QCoro::Task<bool>()>;
    using Write = std::function<QCoro::Task<bool>(bool on, std::optional<QString> password)>;
    using AskPassword = std::function<QCoro::Task<std::optional<QString>>()>;

    // Without hooks, the core's.
    explicit DeviceSignInSetting(Read read = {}, Write write = {}, QObject *parent = nullptr);

    const std::optional<bool> &value() const { return _value; }
    bool busy() const { return _busy; }
    const QString &error() const { return _error; }

    QCoro::Task<void> load();
    // True when the core took the change.
    QCoro::Task<bool> change(bool on, AskPassword password, OwnerAsk owner, QString cancelLabel, QString reason);

Q_SIGNALS:
    void changed();

private:
    Read _read;
    Write _write;
    std::optional<bool> _value;
    bool _busy = false;
    QString _error;
};

} // namespace enrolment
