#pragma once

#include "zelvik/Implement.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/ShareRecords.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::share {

class RelaySocket;
struct KeyPair;
struct Channel;
struct GroupReader;
struct ShareEntry;

// The guest's side of one joined share, by the guest's terminal session id: the shared screen
// feeds that session's stream (share.shareGuestOpen), the joining steps and the share's state
// feed the join's stream. Typing of the session reaches the host only while this guest holds
// control.
class JoinedShare final : public std::enable_shared_from_this<JoinedShare> {
public:
    using JoinSink = TypedSink<wire::ShareGuestEvent>;
    using ScreenSink = TypedSink<wire::TerminalEvent>;

    static std::shared_ptr<JoinedShare> of(uint64_t session);
    // The screen's stream; a join of the same id may come before or after it.
    static void open(uint64_t session, ScreenSink sink);
    static void join(uint64_t session, std::string entry, std::string server, std::string name, JoinSink sink);
    // Typing of a guest session; false when `session` is no joined share.
    static bool write(uint64_t session, std::string_view bytes);

    explicit JoinedShare(uint64_t session);
    ~JoinedShare();

    void leave();
    void requestControl();
    void releaseControl();
    void pointer(std::optional<uint16_t> row, std::optional<uint16_t> col);

private:
    void begin(std::string entryText, std::string server, std::string name);
    void onOpened();
    void onClosed(bool gone);
    void onMessage(std::string message, bool binary);
    void onBody(const std::string &body);
    // A message of the group key, opened: a screen or the pointers. Under the lock.
    void groupLocked(uint8_t type, const std::string &body);
    void sendBodyLocked(const std::string &body, bool pointer = false);
    // The socket could not take a message: the share would go on without it, so the guest
    // leaves with the reason.
    void fellBehindLocked();
    void sendCommitmentLocked();
    void end(const std::string &reason, bool refused = false);
    // The guest's leave, when its socket could not take it.
    void leaveOverHttp();
    void screen(const wire::TerminalEvent &event);

    const uint64_t _session;
    std::mutex _mutex;
    std::optional<JoinSink> _join;
    std::optional<ScreenSink> _screen;
    std::unique_ptr<ShareEntry> _entry;
    std::string _name;
    std::unique_ptr<KeyPair> _ours;
    std::unique_ptr<Channel> _channel;
    std::unique_ptr<GroupReader> _group;
    std::unique_ptr<RelaySocket> _socket;
    std::string _hostKey;
    std::string _guestId;
    std::string _server;
    std::string _shareId;
    std::string _secret;
    bool _committed = false;
    bool _welcomed = false;
    bool _control = false;
    bool _hostOnline = true;
    bool _ended = false;
    bool _fellBehind = false;
    bool _leaving = false; // the guest itself leaves (not the relay or host ending its seat)
    uint16_t _cols = 0;
    uint16_t _rows = 0;
};

} // namespace zelvik::share
