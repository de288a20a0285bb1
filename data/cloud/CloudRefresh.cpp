#include "data/cloud/CloudRefresh.h"

#include "data/vault/AppData.h"
#include "data/vault/HostGroup.h"

namespace cloud {

namespace {

struct AwaitPending {
    std::shared_ptr<CloudRefresh::Pending> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.push_back(waiter); }
    CloudUpdate await_resume() const
    {
        if (pending->error) std::rethrow_exception(pending->error);
        return pending->result;
    }
};

void finish(const std::shared_ptr<CloudRefresh::Pending> &pending)
{
    pending->done = true;
    const auto waiters = std::move(pending->waiters);
    for (const auto waiter : waiters) waiter.resume();
}

constexpr auto kDueAfter = std::chrono::microseconds(600'000'000);

} // namespace

CloudRefresh &CloudRefresh::instance()
{
    static CloudRefresh refresh;
    return refresh;
}

std::optional<CloudRefresh::Time> CloudRefresh::refreshedAt(const QString &key) const
{
    const auto it = _refreshedAt.constFind(key);
    if (it == _refreshedAt.constEnd()) return std::nullopt;
    return *it;
}

QCoro::Task<CloudUpdate> CloudRefresh::refresh(vault::AppData &data, std::shared_ptr<vault::HostGroup> group,
                                               CloudAskDrastic ask)
{
    if (!group || !group->cloud || !providerFor(group->cloud->provider)) co_return CloudUpdate{};
    const QString key = group->cloud->key;
    std::shared_ptr<Pending> pending = _running.value(key);
    if (!pending) {
        pending = std::make_shared<Pending>();
        _running.insert(key, pending);
        run(QPointer<vault::AppData>(&data), key, group->cloud->provider, group->cloud->token, std::move(ask), pending);
    }
    AwaitPending waiting{pending};
    co_return co_await waiting;
}

QCoro::Task<void> CloudRefresh::run(QPointer<vault::AppData> data, QString key, QString provider, QString credential,
                                    CloudAskDrastic ask, std::shared_ptr<Pending> pending)
{
    try {
        const CloudProvider *p = providerFor(provider);
        if (!p) throw CloudError(CloudErrorKind::server);
        const std::vector<CloudMachine> machines = co_await p->machines(credential);
        _refreshedAt.insert(key, clock());
        std::shared_ptr<vault::HostGroup> group;
        if (data)
            for (const auto &g : data->groups)
                if (g->cloud && g->cloud->key == key) {
                    group = g;
                    break;
                }
        if (group && group->cloud->token == credential && data->canWriteIn(group->vaultId)) {
            const CloudMergePreview preview = previewCloudMachines(*data, *group, machines);
            bool go = !preview.drastic();
            if (!go && ask) go = co_await ask(preview);
            // The vault may have closed, or the group changed, while the user was asked.
            if (go && data && group->cloud && group->cloud->token == credential)
                pending->result = applyCloudMachines(*data, *group, machines);
        }
    } catch (const std::exception &e) {
        pending->error = std::current_exception();
    } catch (...) {
        pending->error = std::current_exception();
    }
    _running.remove(key);
    finish(pending);
}

QCoro::Task<void> CloudRefresh::refreshDue(vault::AppData &data)
{
    QPointer<vault::AppData> guard(&data);
    const Time now = clock();
    std::vector<std::shared_ptr<vault::HostGroup>> due;
    for (const auto &group : data.groups) {
        if (!group->cloud || _running.contains(group->cloud->key)) continue;
        if (group->vaultId && !data.canWriteIn(group->vaultId)) continue;
        const auto last = refreshedAt(group->cloud->key);
        if (!last || now - *last >= kDueAfter) due.push_back(group);
    }
    for (const auto &group : due) {
        if (!guard) co_return;
        _refreshedAt.insert(group->cloud->key, now);
        try {
            co_await refresh(*guard, group);
        } catch (const std::exception &) {
            // Passed over, whatever failed (a provider's answer its reader refused, or one that
            // escaped it): the user learns of it by refreshing the group by hand, and the groups
            // after it are refreshed still.
        }
    }
}

} // namespace cloud
