#pragma once

#include "server/service/Refusal.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace qvsync {

namespace store {
class Database;
}

// One socket of a share as the front end holds it. Both calls come from any thread and must
// return at once: they only queue.
class SharePeer {
public:
    virtual ~SharePeer() = default;
    // A message for the client: binary (relayed ciphertext with its routing header) or text
    // (an event of the relay, JSON). A message marked `latestWins` replaces one so marked that
    // this client has not been sent yet: a slow guest gets the newest screen, not every screen.
    // False when the client has fallen so far behind that it cannot follow any more: the
    // message is not queued and what waited is dropped; the relay then ends the client's seat.
    virtual bool deliver(std::string message, bool binary, bool latestWins) = 0;
    // Sends what is queued, then closes the socket.
    virtual void close() = 0;
    // Drops what is queued, sends `notice` (a text message) alone, then closes the socket.
    virtual void closeWith(std::string notice) = 0;
};

// The relay of shared terminals (PROTOCOL.md, "Shared terminals"). A share lives in the process
// that registered it, with one socket for its host and one per guest; the relay forwards only
// sealed bytes and routing headers, and ends a share after its lifetime or its data limit.
class Shares final {
public:
    struct Options {
        int64_t lifetimeMs = 8ll * 3600 * 1000;
        int64_t inviteMs = 10ll * 60 * 1000;
        uint64_t dataLimit = 4ull << 30;
        size_t maxGuests = 8;
        // Live shares one account may hold.
        size_t sharesPerAccount = 32;
        // A host away longer than this (by the server's clock) has left: its guests hear that the
        // share ended.
        int64_t hostAwayMs = 120 * 1000;
        // Test mode: relayed bytes are kept for /test/v1/share-relay.
        bool testMode = false;
    };
    // The server's time (the test clock in test mode).
    using Now = std::function<int64_t()>;

    Shares(Options options, Now now);
    ~Shares();
    Shares(const Shares &) = delete;
    Shares &operator=(const Shares &) = delete;

    // HTTP: throw Refusal.
    // A terminal is shared once: a device that shares its terminal again ends its share of before
    // (its end may still be on its way over the old socket); another device is refused.
    nlohmann::json create(const std::string &accountId, const std::string &deviceId, const nlohmann::json &body,
                          int64_t now);
    nlohmann::json newInvite(const std::string &shareId, const std::string &secret, int64_t now);
    // The host ends its share without its socket (the line is down): as the socket's "end" op.
    // A share that ended already is no refusal.
    void end(const std::string &shareId, const std::string &secret, const std::string &reason);
    // A guest leaves without its socket (its line is down): as the socket's "leave" op. A guest
    // that is gone already is no refusal.
    void leave(const std::string &shareId, const std::string &guestId, const std::string &secret);
    // Code guesses are counted per client address in the store.
    nlohmann::json join(store::Database &db, const nlohmann::json &body, const std::string &clientAddress, int64_t now);

    // Sockets. `authorize` names who a socket upgrade is, or refuses it.
    struct Seat {
        std::string share;
        std::string guest; // empty for the host
    };
    Seat authorize(const std::string &path, const std::string &authorization) const;
    // False when the share ended meanwhile (the socket is then closed at once).
    bool attach(const Seat &seat, const std::shared_ptr<SharePeer> &peer);
    void detach(const Seat &seat, const SharePeer *peer);
    void received(const Seat &seat, std::string_view message, bool binary);

    // Test hooks.
    std::string recorded() const;
    void setSwapKeys(bool on);
    // While on, hosts' sockets are closed and their upgrades refused as a passing failure.
    void setHoldHosts(bool on);

    // Ends what is past its time; the sweeper calls it every second.
    void sweep();

    static constexpr size_t kIdBytes = 16;

private:
    struct Share;
    struct Guest;
    void endLocked(Share &share, const std::string &reason);
    // Why the share ends by its own limits at `now`, or empty.
    std::string limitReachedLocked(Share &share, int64_t now) const;
    // The share, unless it is unknown or reached its limits (it is then ended at once).
    Share *liveLocked(const std::string &shareId, int64_t now);
    void eraseLocked(const std::string &shareId);
    void countLocked(Share &share, size_t bytes);
    void record(std::string_view bytes);
    Share *findLocked(const std::string &shareId);
    static void tellHost(Share &share, const nlohmann::json &event);
    static void tellGuests(Share &share, const nlohmann::json &event);
    // The guest's seat is freed and its host told that it left (with a reason, when the relay
    // drops it).
    static void leaveLocked(Share &share, const std::string &guestId, const std::string &reason = {});
    // Guests that could not take a message (`Share::behind`) are dropped with "fell_behind".
    static void dropBehindLocked(Share &share);
    std::string swapped(Share &share, const std::string &guest, std::string payload, bool fromGuest);

    const Options _options;
    const Now _now;
    mutable std::mutex _mutex;
    std::map<std::string, std::unique_ptr<Share>> _shares;
    std::map<std::string, std::string> _invites;   // invite id -> share
    std::map<std::string, std::string> _codes;     // code -> share
    std::map<std::string, std::string> _terminals; // account + terminal -> share
    mutable std::mutex _recordMutex;
    std::string _recorded;
    bool _swapKeys = false;
    bool _holdHosts = false;
    std::mutex _sweepMutex;
    std::condition_variable _sweepWake;
    bool _stopping = false;
    std::thread _sweeper;
};

} // namespace qvsync
