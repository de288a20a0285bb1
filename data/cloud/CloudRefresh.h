#pragma once

// Keeps cloud groups in step with their accounts: the background pass refreshes, one after
// another, every cloud group the user may write to that was last refreshed ten minutes ago or
// more; a refresh of a group whose refresh is running joins it. Bookkeeping is in memory, keyed
// by the link's key, so after a start every group is due.

#include "data/cloud/CloudSync.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace cloud {

class CloudRefresh final {
public:
    static CloudRefresh &instance();

    // The clock the pass reads; tests replace it.
    using Time = std::chrono::system_clock::time_point;
    // The provider of a link's id; tests give stand-ins.
    std::function<const CloudProvider *(const QString &id)> providerFor = [](const QString &id) {
        return cloudProvider(id);
    };
    std::function<Time()> clock = [] { return std::chrono::system_clock::now(); };

    // Lists the account's machines and merges them. A background refresh (no `ask`) leaves a
    // list alone that would trash every host of the account or more than half of them; with
    // `ask`, the user is asked first. All zeros when nothing was merged.
    QCoro::Task<CloudUpdate> refresh(vault::AppData &data, std::shared_ptr<vault::HostGroup> group,
                                     CloudAskDrastic ask = {});
    // Refreshes the due groups one at a time; provider failures are passed over.
    QCoro::Task<void> refreshDue(vault::AppData &data);

    void markRefreshed(const QString &key) { _refreshedAt.insert(key, clock()); }
    std::optional<Time> refreshedAt(const QString &key) const;
    bool isRunning(const QString &key) const { return _running.contains(key); }
    // Forgets every time (tests).
    void reset() { _refreshedAt.clear(); }

    // The shared outcome of one running refresh.
    struct Pending {
        bool done = false;
        CloudUpdate result;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

private:
    QCoro::Task<void> run(QPointer<vault::AppData> data, QString key, QString provider, QString credential,
                          CloudAskDrastic ask, std::shared_ptr<Pending> pending);
    QHash<QString, std::shared_ptr<Pending>> _running;
    QHash<QString, Time> _refreshedAt;
};

} // namespace cloud
