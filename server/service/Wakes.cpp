#include "server/service/Wakes.h"

#include "server/service/Sync.h"
#include "server/store/Database.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace qvsync {

Wakes::Wakes()
{
    _localSubscription = store::LocalNotifications::subscribe(
        [this](const std::string &channel, const std::string &payload) {
            if (channel == Sync::kWakeChannel) deliver(payload);
        });
}

Wakes::Wakes(std::string conninfo)
{
    // The first LISTEN is in place before the server takes requests, so a watch that was told
    // "ready" hears every push from then on.
    auto first = std::make_unique<store::PostgresListener>(conninfo);
    first->listen(Sync::kWakeChannel);
    _stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (_stopFd < 0) throw std::runtime_error("cannot make the vault wake-ups' stop descriptor");
    _listener = std::thread([this, conninfo = std::move(conninfo), first = std::move(first)]() mutable {
        listenLoop(conninfo, std::move(first));
    });
}

Wakes::~Wakes()
{
    if (_localSubscription) store::LocalNotifications::unsubscribe(_localSubscription);
    _stopping = true;
    if (_stopFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(_stopFd, &one, sizeof one);
    }
    if (_listener.joinable()) _listener.join();
    if (_stopFd >= 0) ::close(_stopFd);
}

void Wakes::listenLoop(const std::string &conninfo, std::unique_ptr<store::PostgresListener> listener)
{
    int backoffMs = 250;
    while (!_stopping) {
        try {
            if (!listener) {
                listener = std::make_unique<store::PostgresListener>(conninfo);
                listener->listen(Sync::kWakeChannel);
                // Pushes while nobody listened went unheard: every watcher is woken for all
                // its vaults, and its client syncs.
                wakeEveryone();
            }
            backoffMs = 250;
            // The stop's descriptor ends a wait: the server stops at once, where a bounded wait
            // held each stop for up to its bound.
            while (!_stopping) {
                if (auto notice = listener->wait(-1, _stopFd)) deliver(notice->payload);
            }
        } catch (const std::exception &e) {
            listener.reset();
            std::fprintf(stderr, "quorvane-sync: listening for vault wake-ups failed: %s\n", e.what());
            pollfd stop{_stopFd, POLLIN, 0};
            if (!_stopping) ::poll(&stop, 1, backoffMs);
            backoffMs = std::min(backoffMs * 2, 10000);
        }
    }
}

void Wakes::wakeEveryone()
{
    std::vector<std::pair<Listener, std::string>> woken;
    {
        std::lock_guard lock(_mutex);
        for (const auto &[id, w] : _watchers)
            for (const auto &vaultId : w.vaultIds) woken.emplace_back(w.listener, vaultId);
    }
    for (const auto &[l, vaultId] : woken) l(vaultId);
}

int Wakes::subscribe(std::set<std::string> vaultIds, Listener listener)
{
    std::lock_guard lock(_mutex);
    _watchers.emplace(_next, Watcher{std::move(vaultIds), std::move(listener)});
    return _next++;
}

void Wakes::unsubscribe(int id)
{
    std::lock_guard lock(_mutex);
    _watchers.erase(id);
}

void Wakes::deliver(const std::string &vaultId)
{
    std::vector<Listener> woken;
    {
        std::lock_guard lock(_mutex);
        for (const auto &[id, w] : _watchers)
            if (w.vaultIds.count(vaultId)) woken.push_back(w.listener);
    }
    for (const auto &l : woken) l(vaultId);
}

} // namespace qvsync
