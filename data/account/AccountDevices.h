#pragma once

#include "core_api/wire/records/VaultRecords.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace account {

// The devices signed in to the account, as the devices section shows them: the list of the last
// good load (none until one), the failure of the last load, and signing another device out. It
// tells no listener once disposed.
class AccountDevices final : public QObject {
    Q_OBJECT

public:
    struct Ops {
        std::function<QCoro::Task<std::vector<wire::AccountDevice>>()> load;
        std::function<QCoro::Task<void>(QString id)> remove;
    };
    // The core's vault.accountDevices and vault.accountRemoveDevice.
    static Ops coreOps();

    explicit AccountDevices(Ops ops = coreOps(), QObject *parent = nullptr);

    const std::optional<std::vector<wire::AccountDevice>> &devices() const { return _devices; }
    const std::optional<QString> &error() const { return _error; }

    // Loads the list; a failure keeps the old list and the failure's text. Never fails.
    QCoro::Task<void> refresh();
    // Signs another device out and loads again; this device is left alone. A failed removal
    // reaches the caller.
    QCoro::Task<void> signOut(wire::AccountDevice device);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void tell();

    Ops _ops;
    std::optional<std::vector<wire::AccountDevice>> _devices;
    std::optional<QString> _error;
    bool _disposed = false;
};

} // namespace account
