#pragma once

#include "zelvik/Implement.h"

#include "core_api/wire/records/ShareRecords.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zelvik::share {

class RelaySocket;
struct GroupKey;
struct HostSeat;
struct PacerWake;

struct ShareSettings {
    bool production = false;
    bool confirmCommands = false;
    bool recording = false;
    bool hidden = true;
    bool guestsCopy = false;
};

// The host's side of one shared terminal session: registered with the relay of the account's
// sync server, one key exchange per guest, the screen sealed under the group key and sent at a
// pace the session never waits for; guests' typing, pointers and requests come back as events.
// A refusal (of the relay, or of this device) fails as a zelvik::Refusal.
class HostShare final : public std::enable_shared_from_this<HostShare> {
public:
    using Sink = TypedSink<wire::ShareHostEvent>;
    using Guests = std::vector<wire::ShareGuest>;

    // The share of a session, or nothing.
    static std::shared_ptr<HostShare> of(uint64_t session);
    // Starts sharing `session`; everything after the set-up goes to `sink`.
    static void start(uint64_t session, std::string hostName, ShareSettings settings, Sink sink);

    HostShare(uint64_t session, std::string hostName, ShareSettings settings, Sink sink);
    ~HostShare();

    void stop(const std::string &reason);
    Guests admit(const std::string &guest);
    Guests refuse(const std::string &guest);
    Guests grant(const std::string &guest);
    Guests decline(const std::string &guest);
    Guests remove(const std::string &guest);
    Guests takeBack();
    wire::ShareInvite invite();
    void settings(const ShareSettings &settings);
    void pointer(std::optional<uint16_t> row, std::optional<uint16_t> col);
    void pending(const std::string &guest, const std::string &command, bool rejected);

private:
    void begin();
    void onOpened();
    void onClosed(bool gone);
    void onMessage(std::string message, bool binary);
    void onGuestPayload(const std::string &guest, std::string_view payload);
    void onGuestBody(const std::string &guest, HostSeat &seat, const std::string &body);
    // Under the lock.
    Guests guestsLocked() const;
    void emitGuestsLocked();
    void sendTo(const std::string &guest, std::string payload);
    void sendPairwiseLocked(const std::string &guest, HostSeat &seat, const std::string &body);
    void sendStateLocked(const std::string &guest, HostSeat &seat);
    void sendStateAllLocked();
    void sendKeyLocked(const std::string &guest, HostSeat &seat);
    void renewKeyLocked();
    void marksLocked();
    void dropLocked(const std::string &guest, const std::string &reason);
    HostSeat &seatLocked(const std::string &guest);
    // `own`: the host ended it, and the relay must hear so even when the socket is down.
    void finish(const std::string &reason, bool own = false);
    void endOverHttp();
    void behindLocked(const std::string &guest);
    void dropBehind();
    void pace();

    const uint64_t _session;
    const std::string _hostName;
    Sink _sink;
    mutable std::mutex _mutex;
    ShareSettings _settings;
    std::string _server;
    std::string _token;
    std::string _shareId;
    std::string _secret;
    std::vector<std::string> _inviteSecrets;
    std::map<std::string, std::unique_ptr<HostSeat>> _guests;
    std::vector<std::string> _order; // guests in the order they came
    std::unique_ptr<GroupKey> _group;
    std::optional<std::pair<uint16_t, uint16_t>> _hostPointer;
    std::unique_ptr<RelaySocket> _socket;
    bool _ended = false;
    bool _endOwn = false;
    std::string _endReason;
    std::set<std::string> _behind; // guests whose messages the socket could not take
    bool _online = false;
    // The pacer: frames of the session for the admitted guests, woken by the session's screen
    // changes and by the share's own news (a new guest or key, its end).
    const std::shared_ptr<PacerWake> _pacerWake;
    bool _forceFrame = false;
    std::thread _pacer;
};

// The relay's address for this device: the linked account's sync server.
std::string linkedServer();

} // namespace zelvik::share
