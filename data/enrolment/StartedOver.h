#pragma once

#include "data/enrolment/ApproveReview.h"

#include "core_api/wire/records/VaultRecords.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace enrolment {

// What the page after a start-over asks the core; replaced as a whole in tests.
class StartedOverApi {
public:
    virtual ~StartedOverApi() = default;
    virtual QCoro::Task<std::optional<wire::StartedOverInfo>> info() = 0;
    // Whether the password opens the vault of this device; it turns nothing on.
    virtual QCoro::Task<bool> verifyPassword(QString password) = 0;
    virtual QCoro::Task<void> restore() = 0;

    // The real core's.
    static std::shared_ptr<StartedOverApi> core();
};

enum class StartedOverStep { notice, password, restored };

// The account was started over on another device: when, whether the server still keeps the vault
// of before, restoring it (after the owner's check, else this device's vault password, which is
// only checked) or leaving this vault to sign in to the new one. Every action runs once at a time.
class StartedOverController final : public QObject {
    Q_OBJECT

public:
    StartedOverController(std::function<void()> restartSync, std::function<QCoro::Task<void>()> onSignInAgain,
                          std::shared_ptr<StartedOverApi> api = StartedOverApi::core(), QObject *parent = nullptr);

    StartedOverStep step() const { return _step; }
    const std::optional<wire::StartedOverInfo> &info() const { return _info; }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    // The refusal code of the last failed action, "password" or "error"; none without one.
    const std::optional<QString> &error() const { return _error; }
    bool restorable() const { return _info && _info->restorable; }
    std::optional<QDateTime> startedAt() const;
    std::optional<QDateTime> restoreUntil() const;

    QCoro::Task<void> load();
    QCoro::Task<void> restore(OwnerAsk owner, QString cancelLabel, QString reason);
    QCoro::Task<void> restoreWithPassword(QString password);
    QCoro::Task<void> signInAgain();
    // The password step's "Cancel".
    void backToNotice();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> restoreNow();
    void fail(const std::exception &error);

    std::function<void()> _restartSync;
    std::function<QCoro::Task<void>()> _onSignInAgain;
    std::shared_ptr<StartedOverApi> _api;
    StartedOverStep _step = StartedOverStep::notice;
    std::optional<wire::StartedOverInfo> _info;
    bool _loading = true;
    bool _busy = false;
    std::optional<QString> _error;
};

} // namespace enrolment
