#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace qvsync {

namespace store {
class PostgresListener;
}

// The vault watch's wake-ups in this server process: a push anywhere (this process or, on
// PostgreSQL, any process on the database) wakes the watchers of that vault here. Fed by
// PostgreSQL LISTEN on `Sync::kWakeChannel`, or within the process for SQLite.
class Wakes {
public:
    using Listener = std::function<void(const std::string &vaultId)>;

    // Hears pushes made in this process (SQLite).
    Wakes();
    // Hears pushes made by every process on the PostgreSQL database.
    explicit Wakes(std::string conninfo);
    ~Wakes();
    Wakes(const Wakes &) = delete;
    Wakes &operator=(const Wakes &) = delete;

    int subscribe(std::set<std::string> vaultIds, Listener listener);
    void unsubscribe(int id);

private:
    void deliver(const std::string &vaultId);
    void listenLoop(const std::string &conninfo, std::unique_ptr<store::PostgresListener> listener);
    void wakeEveryone();

    struct Watcher {
        std::set<std::string> vaultIds;
        Listener listener;
    };
    std::mutex _mutex;
    int _next = 1;
    std::map<int, Watcher> _watchers;
    int _localSubscription = 0;
    std::atomic<bool> _stopping{false};
    // Readable once the listener is to stop (PostgreSQL only; -1 for SQLite).
    int _stopFd = -1;
    std::thread _listener;
};

} // namespace qvsync
