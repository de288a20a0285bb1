#include "data/account/AccountDevices.h"

#include "core_api/modules/Vault.h"

#include <QPointer>

namespace account {

AccountDevices::Ops AccountDevices::coreOps()
{
    Ops ops;
    ops.load = [] { return core::vault::accountDevices(); };
    ops.remove = [](QString id) -> QCoro::Task<void> {
        const std::string text = id.toStdString();
        co_await core::vault::accountRemoveDevice(text);
    };
    return ops;
}

AccountDevices::AccountDevices(Ops ops, QObject *parent) : QObject(parent), _ops(std::move(ops)) { }

void AccountDevices::tell()
{
    if (!_disposed) Q_EMIT changed();
}

void AccountDevices::dispose() { _disposed = true; }

QCoro::Task<void> AccountDevices::refresh()
{
    QPointer<AccountDevices> self(this);
    _error.reset();
    tell();
    auto load = _ops.load;
    std::optional<std::vector<wire::AccountDevice>> loaded;
    QString failure;
    try {
        auto task = load();
        loaded = co_await task;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (loaded) _devices = std::move(loaded);
    else _error = failure;
    tell();
}

QCoro::Task<void> AccountDevices::signOut(wire::AccountDevice device)
{
    if (device.current) co_return;
    QPointer<AccountDevices> self(this);
    auto remove = _ops.remove;
    auto task = remove(QString::fromStdString(device.id));
    co_await task;
    if (!self) co_return;
    auto again = refresh();
    co_await again;
}

} // namespace account
