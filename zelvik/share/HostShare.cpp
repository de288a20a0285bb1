#include "zelvik/share/HostShare.h"

#include "zelvik/Refusal.h"
#include "zelvik/WorkerPool.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionRegistry.h"
#include "zelvik/share/RelaySocket.h"
#include "zelvik/share/ShareEntry.h"
#include "zelvik/share/ShareSeal.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/wire/FrameFormat.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <chrono>
#include <condition_variable>

namespace zelvik::share {

using nlohmann::json;

namespace {

constexpr size_t kIdBytes = 16;
// The screen is looked at as soon as the session has changed it, so a keystroke's echo reaches the
// guests at once; a change that comes sooner goes kFrameEvery after the screen before it, and a
// slow guest gets the newest one. While the screen keeps changing screen after screen (a flood),
// every row differs from the last screen, and each one costs its covering, sealing, the relay and
// every guest's decoding in full: screens then go every kFloodFrameEvery. While someone watches it
// is also looked at every kLookAnyway, for what changes the shared screen without output (new
// secrets to cover).
constexpr auto kFrameEvery = std::chrono::milliseconds(16);
constexpr auto kFloodFrameEvery = std::chrono::milliseconds(33);
// A flood: this many screens in a row changed most rows and each came soon after the one before
// (within kFloodFrameEvery and one turn). Typing changes a row or two; output that scrolls moves
// every row.
constexpr int kFloodScreens = 3;
constexpr auto kLookAnyway = std::chrono::milliseconds(250);
// Invite secrets kept for guests who resolved a link before a newer invite was made.
constexpr size_t kKeptInvites = 16;
constexpr size_t kMaxName = 200;

std::mutex &hostRegistryMutex()
{
    static std::mutex m;
    return m;
}

std::map<uint64_t, std::shared_ptr<HostShare>> &hostRegistry()
{
    static std::map<uint64_t, std::shared_ptr<HostShare>> shares;
    return shares;
}

// Terminals whose last share's end is still on its way to the relay. A new share of such a terminal
// waits for it: the relay refuses a second share of a terminal (share_active) until it has the end.
struct Endings {
    std::mutex mutex;
    std::condition_variable done;
    std::map<uint64_t, int> pending;
};

Endings &endings()
{
    static Endings e;
    return e;
}

constexpr auto kEndWait = std::chrono::seconds(15);

// The relay knows a terminal by its name within the account, but session ids count from 1 in
// every process: the name carries a random id of this process, so that two devices (or one
// device started over) sharing their first terminal never claim each other's.
std::string relayTerminalName(uint64_t session)
{
    static const std::string process = [] {
        const auto bytes = qvsync::randomBytes(8);
        return toHexText(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    }();
    return process + "-session-" + std::to_string(session);
}

[[noreturn]] void shareRefusal(const std::string &code, const std::string &detail) { throw Refusal(0, code, detail); }

// A name another device gave: shown as text only, bounded.
std::string untrustedText(const std::string &text)
{
    std::string clean = account::cleanServerText(text);
    if (clean.size() > kMaxName) {
        size_t cut = kMaxName;
        while (cut > 0 && (static_cast<uint8_t>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    return clean;
}

// Keeps a session's screen watched for as long as it lives.
class HostScreenWatch {
public:
    HostScreenWatch(const std::shared_ptr<session::CoreSession> &session, session::CoreSession::ScreenWatcher watcher)
        : _session(session), _watch(session ? session->watchScreen(std::move(watcher)) : 0)
    { }
    ~HostScreenWatch()
    {
        if (const auto session = _session.lock()) session->unwatchScreen(_watch);
    }
    HostScreenWatch(const HostScreenWatch &) = delete;
    HostScreenWatch &operator=(const HostScreenWatch &) = delete;

private:
    const std::weak_ptr<session::CoreSession> _session;
    const uint64_t _watch;
};

// A digest of each row of a screen frame, in row order, for telling how much of the screen a
// frame changed.
struct ShareRowDigests {
    std::vector<uint64_t> rows;
    uint64_t digest = 0;
    void mix(uint64_t value) { digest = (digest ^ value) * 1099511628211ull; }
    void header(const wire::frame::Header &) { }
    void row(uint16_t, uint16_t runCount)
    {
        digest = 1469598103934665603ull;
        mix(runCount);
    }
    void run(const wire::frame::RunHeader &r)
    {
        mix(r.col);
        mix(r.cellCount);
        mix(r.fg);
        mix(r.bg);
        mix(r.lineColour);
        mix(r.attrs);
    }
    void cell(int, uint8_t width, const uint8_t *text, uint8_t length)
    {
        mix(width);
        for (uint8_t i = 0; i < length; ++i) mix(text[i]);
    }
    void endRow() { rows.push_back(digest); }
    void mark(uint16_t, wire::frame::MarkState) { }
    void inputSpan(const wire::frame::InputSpan &) { }
    void seq(uint32_t) { }
};

// Whether `frame` changed at least half of the rows of the frame before it.
bool sweepsTheScreen(const std::vector<uint8_t> &frame, std::vector<uint64_t> &lastRows)
{
    ShareRowDigests digests;
    wire::frame::parse(frame.data(), frame.size(), digests);
    size_t changed = 0;
    for (size_t i = 0; i < digests.rows.size(); ++i)
        if (i >= lastRows.size() || lastRows[i] != digests.rows[i]) ++changed;
    lastRows = std::move(digests.rows);
    return !lastRows.empty() && changed * 2 >= lastRows.size();
}

std::string guestBytes(const std::string &hexId)
{
    auto bytes = fromHexText(hexId);
    return bytes && bytes->size() == kIdBytes ? *bytes : std::string(kIdBytes, '\0');
}

} // namespace

// The pacer's wake-up, under a lock of its own: the session's feed thread tells it of every
// change and must never wait for the share's lock, which sealing and the guests' messages hold.
struct PacerWake {
    std::mutex mutex;
    std::condition_variable wake;
    bool screen = false; // the session's screen changed
    bool share = false;  // the share has news: a guest to show the screen to, a new key, its end
    // Whether the pacer waits for the screen: while it holds a change back for its turn, the rest
    // of a flood only sets the flag instead of waking it slice by slice.
    bool awaitsScreen = true;

    void tell(bool fromScreen)
    {
        bool wakeUp = false;
        {
            std::lock_guard lock(mutex);
            bool &flag = fromScreen ? screen : share;
            wakeUp = !flag && (!fromScreen || awaitsScreen);
            flag = true;
        }
        if (wakeUp) wake.notify_all();
    }
};

// One guest as the host keeps it: its seat in the exchange and in the share.
struct HostSeat {
    std::string name;
    bool online = true;
    bool asks = false;
    bool typing = false;
    bool admitted = false;
    bool ready = false; // exchanged keys and said its name
    bool linked = false;
    std::string code;
    std::optional<Key> commitment;
    std::unique_ptr<KeyPair> ours;
    std::optional<Key> theirs;
    std::unique_ptr<Channel> channel;
    std::optional<Key> hostProof;
    std::optional<std::pair<uint16_t, uint16_t>> pointer;
};

std::string linkedServer()
{
    try {
        if (const auto link = account::AccountLink::load()) return link->server;
    } catch (const std::exception &) { }
    return {};
}

std::shared_ptr<HostShare> HostShare::of(uint64_t session)
{
    std::lock_guard lock(hostRegistryMutex());
    const auto it = hostRegistry().find(session);
    return it == hostRegistry().end() ? nullptr : it->second;
}

void HostShare::start(uint64_t session, std::string hostName, ShareSettings settings, Sink sink)
{
    std::shared_ptr<HostShare> share;
    {
        std::lock_guard lock(hostRegistryMutex());
        if (hostRegistry().count(session)) {
            sink.fail(refusalText(409, "share_active", "This terminal is shared already"));
            sink.close();
            return;
        }
        share = std::make_shared<HostShare>(session, std::move(hostName), settings, std::move(sink));
        hostRegistry()[session] = share;
    }
    WorkerPool::shared().post([share] { share->begin(); });
}

HostShare::HostShare(uint64_t session, std::string hostName, ShareSettings settings, Sink sink)
    : _session(session), _hostName(untrustedText(hostName)), _sink(std::move(sink)), _settings(settings),
      _group(std::make_unique<GroupKey>()), _pacerWake(std::make_shared<PacerWake>())
{
    _group->renew();
}

HostShare::~HostShare()
{
    if (_socket) _socket->stop();
    {
        std::lock_guard lock(_mutex);
        _ended = true;
    }
    _pacerWake->tell(false);
    if (_pacer.joinable() && _pacer.get_id() != std::this_thread::get_id()) _pacer.join();
    if (_pacer.joinable()) _pacer.detach();
}

void HostShare::begin()
{
    std::string failure;
    try {
        const auto link = account::AccountLink::load();
        if (!link) throw Refusal(401, "sign_in_required", "Sign in to share a terminal");
        if (!session::SessionRegistry::shared().find(_session))
            throw Refusal(0, "session_closed", "The terminal session is closed");
        {
            Endings &e = endings();
            std::unique_lock lock(e.mutex);
            e.done.wait_for(lock, kEndWait, [&] { return !e.pending.count(_session); });
        }
        account::SyncClient client(link->server);
        const json answer = client.post("/api/v1/shares", {{"terminal", relayTerminalName(_session)}}, link->token);
        const auto secret = qvsync::randomBytes(32);
        std::string inviteSecret(secret.begin(), secret.end());
        wire::ShareHostEventStarted started;
        {
            std::unique_lock lock(_mutex);
            _server = client.base();
            _token = link->token;
            _shareId = answer.at("share").get<std::string>();
            _secret = answer.at("secret").get<std::string>();
            // Stopped while it was being registered: the relay hears of the end at once.
            if (_ended) {
                lock.unlock();
                endOverHttp();
                return;
            }
            _inviteSecrets.push_back(inviteSecret);
            started.link = joinLink(_server, answer.at("invite").get<std::string>(), inviteSecret);
            started.code = answer.at("code").get<std::string>();
            started.maxGuests = answer.value("max_guests", 8u);
            started.expiresInSecs = 8 * 3600;
        }
        _sink.send(wire::ShareHostEvent(std::move(started)));
        std::weak_ptr<HostShare> weak = weak_from_this();
        RelaySocket::Handlers handlers;
        handlers.opened = [weak] {
            if (auto self = weak.lock()) self->onOpened();
        };
        handlers.closed = [weak](bool gone) {
            if (auto self = weak.lock()) self->onClosed(gone);
        };
        handlers.message = [weak](std::string message, bool binary) {
            if (auto self = weak.lock()) self->onMessage(std::move(message), binary);
        };
        // Made under the lock: a guest's first message may come before the socket is stored, and
        // its answer needs the socket (a lost answer left the guest waiting, never knocking).
        std::lock_guard lock(_mutex);
        _socket = std::make_unique<RelaySocket>(_server, "/api/v1/shares/" + _shareId + "/host", _secret,
                                                std::move(handlers));
        if (!_ended) _pacer = std::thread([this] { pace(); });
        return;
    } catch (const std::exception &e) {
        failure = e.what();
    }
    {
        std::lock_guard lock(_mutex);
        if (_ended) return;
        _ended = true;
    }
    _sink.fail(failure);
    _sink.close();
    std::lock_guard lock(hostRegistryMutex());
    if (hostRegistry().count(_session) && hostRegistry()[_session].get() == this) hostRegistry().erase(_session);
}

void HostShare::finish(const std::string &reason, bool own)
{
    {
        std::lock_guard lock(_mutex);
        if (_ended) return;
        _ended = true;
        _endOwn = own;
        _endReason = reason;
    }
    _pacerWake->tell(false);
    // The terminal is free, and its end counted as on its way, before anyone hears of the end: a
    // new share made the moment the stream closes neither meets this one nor overtakes its end.
    std::shared_ptr<HostShare> self;
    {
        std::lock_guard lock(hostRegistryMutex());
        const auto it = hostRegistry().find(_session);
        if (it != hostRegistry().end() && it->second.get() == this) {
            self = it->second;
            hostRegistry().erase(it);
            std::lock_guard endingsLock(endings().mutex);
            ++endings().pending[_session];
        }
    }
    _sink.send(wire::ShareHostEvent(wire::ShareHostEventEnded{reason}));
    _sink.close();
    // The socket and the pacer are ended away from their own threads.
    if (self) {
        WorkerPool::shared().post([self] {
            if (self->_socket) self->_socket->stop();
            // An end the socket wrote is not known to have reached the relay (a line cut on the
            // way still takes the writes): the guests would wait for the relay to give up on the
            // host, and the terminal could not be shared again meanwhile. The relay takes a
            // second end as done.
            if (self->_endOwn) self->endOverHttp();
            {
                Endings &e = endings();
                std::lock_guard lock(e.mutex);
                if (--e.pending[self->_session] <= 0) e.pending.erase(self->_session);
            }
            endings().done.notify_all();
            if (self->_pacer.joinable()) self->_pacer.join();
        });
    }
}

void HostShare::endOverHttp()
{
    std::string server;
    std::string shareId;
    std::string secret;
    std::string reason;
    {
        std::lock_guard lock(_mutex);
        server = _server;
        shareId = _shareId;
        secret = _secret;
        reason = _endReason;
    }
    if (shareId.empty()) return;
    try {
        account::SyncClient client(server);
        client.post("/api/v1/shares/" + shareId + "/end", {{"secret", secret}, {"reason", reason}});
    } catch (const std::exception &) {
        // The relay ends it by itself once the host has been away long enough.
    }
}

void HostShare::stop(const std::string &reason)
{
    {
        std::lock_guard lock(_mutex);
        if (_ended) return;
        if (_socket) _socket->send(json{{"op", "end"}, {"reason", reason}}.dump(), false);
    }
    finish(reason, true);
}

void HostShare::onOpened()
{
    {
        std::lock_guard lock(_mutex);
        if (_ended) return;
        _online = true;
    }
    _sink.send(wire::ShareHostEvent(wire::ShareHostEventConnection{true}));
}

void HostShare::onClosed(bool gone)
{
    {
        std::lock_guard lock(_mutex);
        if (_ended) return;
        _online = false;
        for (auto &[id, seat] : _guests) seat->online = false;
    }
    if (gone) {
        finish("error");
        return;
    }
    _sink.send(wire::ShareHostEvent(wire::ShareHostEventConnection{false}));
}

void HostShare::onMessage(std::string message, bool binary)
{
    if (!binary) {
        const json event = json::parse(message, nullptr, false);
        if (!event.is_object()) return;
        const std::string kind = event.value("event", "");
        if (kind == "ended") {
            finish(event.value("reason", "error"));
            return;
        }
        if (kind != "guest") return;
        const std::string guest = event.value("guest", "");
        std::lock_guard lock(_mutex);
        if (_ended) return;
        auto it = _guests.find(guest);
        if (event.value("left", false)) {
            if (it == _guests.end()) return;
            const bool admitted = it->second->admitted;
            _guests.erase(it);
            std::erase(_order, guest);
            if (admitted) {
                renewKeyLocked();
                sendStateAllLocked();
                marksLocked();
            }
            emitGuestsLocked();
            return;
        }
        if (it == _guests.end()) return; // a seat begins with its commitment
        it->second->online = event.value("online", false);
        // Back online: the screen may have changed while nobody watched.
        if (it->second->online) _pacerWake->tell(false);
        emitGuestsLocked();
        return;
    }
    if (message.size() < kIdBytes + 1) return;
    const std::string guest = toHexText(std::string_view(message).substr(0, kIdBytes));
    onGuestPayload(guest, std::string_view(message).substr(kIdBytes));
}

HostSeat &HostShare::seatLocked(const std::string &guest)
{
    auto &seat = _guests[guest];
    if (!seat) {
        seat = std::make_unique<HostSeat>();
        _order.push_back(guest);
    }
    return *seat;
}

void HostShare::onGuestPayload(const std::string &guest, std::string_view payload)
{
    std::lock_guard lock(_mutex);
    if (_ended) return;
    const auto kind = static_cast<Kind>(payload[0]);
    if (kind == Kind::commit) {
        if (payload.size() != 1 + 32) return;
        HostSeat &seat = seatLocked(guest);
        if (seat.channel) return; // one exchange per guest
        // A commitment sent again (it may have come before this side's socket) gets the same key:
        // the first commitment stands.
        if (!seat.ours) {
            Key commitment{};
            std::copy(payload.begin() + 1, payload.end(), commitment.begin());
            seat.commitment = commitment;
            seat.ours = std::make_unique<KeyPair>();
        }
        std::string reply(1, static_cast<char>(Kind::hostKey));
        reply.append(reinterpret_cast<const char *>(seat.ours->publicKey.data()), 32);
        sendTo(guest, std::move(reply));
        return;
    }
    const auto it = _guests.find(guest);
    if (it == _guests.end()) return;
    HostSeat &seat = *it->second;
    if (kind == Kind::guestKey) {
        if (payload.size() != 1 + 64 || !seat.commitment || !seat.ours || seat.channel) return;
        Key theirs{};
        Key proof{};
        std::copy(payload.begin() + 1, payload.begin() + 33, theirs.begin());
        std::copy(payload.begin() + 33, payload.end(), proof.begin());
        auto channel = std::make_unique<Channel>();
        if (!sameKey(commitmentOf(theirs), *seat.commitment) || !channel->asHost(*seat.ours, theirs)) {
            dropLocked(guest, "refused");
            return;
        }
        if (!sameKey(proof, Key{})) {
            for (const auto &secret : _inviteSecrets)
                if (sameKey(proof, linkProof(secret, "guest", seat.ours->publicKey, theirs))) {
                    seat.linked = true;
                    seat.hostProof = linkProof(secret, "host", seat.ours->publicKey, theirs);
                }
            // A proof that matches no invite: the link's secret is not the guest's, or the keys
            // were swapped on the way.
            if (!seat.linked) {
                dropLocked(guest, "invalid_link");
                return;
            }
        }
        seat.theirs = theirs;
        seat.code = checkCode(seat.ours->publicKey, theirs);
        seat.channel = std::move(channel);
        return;
    }
    if (kind == Kind::pairwise && seat.channel) {
        const auto body = seat.channel->open(payload);
        if (body) onGuestBody(guest, seat, *body);
    }
}

void HostShare::onGuestBody(const std::string &guest, HostSeat &seat, const std::string &body)
{
    const json message = json::parse(body, nullptr, false);
    if (!message.is_object()) return;
    const std::string type = message.value("t", "");
    if (type == "hello" && !seat.ready) {
        seat.ready = true;
        seat.name = untrustedText(message.value("name", ""));
        if (seat.name.empty()) seat.name = "Guest";
        json welcome{{"t", "welcome"}, {"host", _hostName}};
        if (seat.hostProof)
            welcome["proof"] = toHexText(std::string_view(reinterpret_cast<const char *>(seat.hostProof->data()), 32));
        sendPairwiseLocked(guest, seat, welcome.dump());
        _sink.send(wire::ShareHostEvent(wire::ShareHostEventKnocking{guest, seat.name, seat.code}));
        emitGuestsLocked();
        return;
    }
    if (!seat.admitted) return;
    if (type == "input") {
        if (!seat.typing) return;
        const auto bytes = qvsync::fromBase64(message.value("b", ""), 64 * 1024);
        if (bytes) _sink.send(wire::ShareHostEvent(wire::ShareHostEventInput{guest, *bytes}));
    } else if (type == "pointer") {
        if (message.contains("row") && message["row"].is_number_unsigned() && message.contains("col") &&
            message["col"].is_number_unsigned())
            seat.pointer = std::pair<uint16_t, uint16_t>(message["row"].get<uint16_t>(),
                                                         message["col"].get<uint16_t>());
        else seat.pointer.reset();
        marksLocked();
    } else if (type == "request") {
        if (seat.typing || seat.asks) return;
        seat.asks = true;
        _sink.send(wire::ShareHostEvent(wire::ShareHostEventControlRequested{guest, seat.name}));
        sendStateLocked(guest, seat);
        emitGuestsLocked();
    } else if (type == "release") {
        if (!seat.typing) return;
        seat.typing = false;
        sendStateAllLocked();
        emitGuestsLocked();
    }
}

void HostShare::sendTo(const std::string &guest, std::string payload)
{
    if (!_socket) return;
    std::string message(1, '\0');
    message += guestBytes(guest);
    message += payload;
    if (!_socket->send(std::move(message), true)) behindLocked(guest);
}

void HostShare::behindLocked(const std::string &guest)
{
    // A guest that missed a message cannot follow the share (its keys and state would be
    // wrong): it is dropped, away from the caller, which may be walking the guest list.
    if (!_behind.insert(guest).second || _behind.size() > 1) return;
    std::weak_ptr<HostShare> weak = weak_from_this();
    WorkerPool::shared().post([weak] {
        if (auto self = weak.lock()) self->dropBehind();
    });
}

void HostShare::dropBehind()
{
    std::lock_guard lock(_mutex);
    while (!_behind.empty()) {
        const std::string guest = *_behind.begin();
        _behind.erase(_behind.begin());
        if (!_ended && _guests.count(guest)) dropLocked(guest, "fell_behind");
    }
}

void HostShare::sendPairwiseLocked(const std::string &guest, HostSeat &seat, const std::string &body)
{
    if (seat.channel) sendTo(guest, seat.channel->seal(body));
}

void HostShare::sendStateLocked(const std::string &guest, HostSeat &seat)
{
    if (!seat.admitted) return;
    const HostSeat *typer = nullptr;
    std::string typerId;
    json watching = json::array();
    for (const auto &id : _order) {
        const HostSeat &other = *_guests.at(id);
        if (!other.admitted) continue;
        if (other.typing && !typer) {
            typer = &other;
            typerId = id;
        } else {
            watching.push_back(other.name);
        }
    }
    const bool mine = typerId == guest;
    sendPairwiseLocked(guest, seat,
                       json{{"t", "state"},
                            {"youControl", seat.typing},
                            {"typingId", typer && !mine ? typerId : ""},
                            {"myId", guest},
                            {"typingName", typer && !mine ? typer->name : ""},
                            {"hostName", _hostName},
                            {"watching", watching},
                            {"asked", seat.asks},
                            {"production", _settings.production},
                            {"recorded", _settings.recording},
                            {"hidden", _settings.hidden},
                            {"guestsCopy", _settings.guestsCopy}}
                           .dump());
}

void HostShare::sendStateAllLocked()
{
    for (const auto &id : _order) sendStateLocked(id, *_guests.at(id));
}

void HostShare::sendKeyLocked(const std::string &guest, HostSeat &seat)
{
    sendPairwiseLocked(
        guest, seat,
        json{{"t", "key"},
             {"epoch", _group->epoch},
             {"key", toHexText(std::string_view(reinterpret_cast<const char *>(_group->key.data()), 32))}}
            .dump());
}

void HostShare::renewKeyLocked()
{
    // One who left holds the old key: nothing sealed from now on opens with it.
    _group->renew();
    for (const auto &id : _order)
        if (auto &seat = *_guests.at(id); seat.admitted) sendKeyLocked(id, seat);
    _forceFrame = true;
    _pacerWake->tell(false);
}

void HostShare::marksLocked()
{
    std::vector<wire::ShareMark> marks;
    if (_hostPointer) marks.push_back({"", _hostName, _hostPointer->first, _hostPointer->second});
    for (const auto &id : _order) {
        const HostSeat &seat = *_guests.at(id);
        if (seat.admitted && seat.pointer) marks.push_back({id, seat.name, seat.pointer->first, seat.pointer->second});
    }
    json list = json::array();
    for (const auto &m : marks) list.push_back({{"guest", m.guest}, {"name", m.name}, {"row", m.row}, {"col", m.col}});
    if (_socket) {
        std::string message(1, '\0');
        message += std::string(kIdBytes, '\0');
        message += _group->seal('J', json{{"t", "cursors"}, {"marks", list}}.dump());
        _socket->send(std::move(message), true, RelaySocket::Slot::pointers);
    }
    _sink.send(wire::ShareHostEvent(wire::ShareHostEventCursors{std::move(marks)}));
}

void HostShare::dropLocked(const std::string &guest, const std::string &reason)
{
    if (_socket) _socket->send(json{{"op", "drop"}, {"guest", guest}, {"reason", reason}}.dump(), false);
    const auto it = _guests.find(guest);
    if (it == _guests.end()) return;
    const bool admitted = it->second->admitted;
    _guests.erase(it);
    std::erase(_order, guest);
    if (admitted) {
        renewKeyLocked();
        sendStateAllLocked();
        marksLocked();
    }
    emitGuestsLocked();
}

HostShare::Guests HostShare::guestsLocked() const
{
    Guests out;
    for (const auto &id : _order) {
        const HostSeat &seat = *_guests.at(id);
        if (!seat.ready) continue; // not yet through the exchange
        wire::ShareGuest g;
        g.id = id;
        g.name = seat.name;
        g.online = seat.online;
        g.asks = seat.asks;
        g.typing = seat.typing;
        g.admitted = seat.admitted;
        if (!seat.admitted) g.knockCode = seat.code;
        out.push_back(std::move(g));
    }
    return out;
}

void HostShare::emitGuestsLocked() { _sink.send(wire::ShareHostEvent(wire::ShareHostEventGuests{guestsLocked()})); }

namespace {
[[noreturn]] void noGuest() { shareRefusal("guest_gone", "This guest is no longer in the share"); }
} // namespace

HostShare::Guests HostShare::admit(const std::string &guest)
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    const auto it = _guests.find(guest);
    if (it == _guests.end() || !it->second->ready) noGuest();
    HostSeat &seat = *it->second;
    if (!seat.admitted) {
        seat.admitted = true;
        sendPairwiseLocked(guest, seat, json{{"t", "admitted"}}.dump());
        sendKeyLocked(guest, seat);
        sendStateAllLocked();
        marksLocked();
        _forceFrame = true;
        _pacerWake->tell(false);
        emitGuestsLocked();
    }
    return guestsLocked();
}

HostShare::Guests HostShare::refuse(const std::string &guest)
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    if (!_guests.count(guest)) noGuest();
    dropLocked(guest, "refused");
    return guestsLocked();
}

HostShare::Guests HostShare::remove(const std::string &guest)
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    if (!_guests.count(guest)) noGuest();
    dropLocked(guest, "removed");
    return guestsLocked();
}

HostShare::Guests HostShare::grant(const std::string &guest)
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    const auto it = _guests.find(guest);
    if (it == _guests.end() || !it->second->admitted) noGuest();
    if (!it->second->online) shareRefusal("guest_offline", "This guest is offline");
    for (auto &[id, seat] : _guests) seat->typing = id == guest;
    it->second->asks = false;
    sendStateAllLocked();
    emitGuestsLocked();
    return guestsLocked();
}

HostShare::Guests HostShare::decline(const std::string &guest)
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    const auto it = _guests.find(guest);
    if (it == _guests.end()) noGuest();
    it->second->asks = false;
    sendStateLocked(guest, *it->second);
    emitGuestsLocked();
    return guestsLocked();
}

HostShare::Guests HostShare::takeBack()
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    for (auto &[id, seat] : _guests) seat->typing = false;
    sendStateAllLocked();
    emitGuestsLocked();
    return guestsLocked();
}

wire::ShareInvite HostShare::invite()
{
    std::string server;
    std::string shareId;
    std::string secret;
    {
        std::lock_guard lock(_mutex);
        if (_ended || _shareId.empty()) shareRefusal("share_gone", "This terminal is not shared");
        server = _server;
        shareId = _shareId;
        secret = _secret;
    }
    account::SyncClient client(server);
    const json answer = client.post("/api/v1/shares/" + shareId + "/invite", {{"secret", secret}});
    const auto bytes = qvsync::randomBytes(32);
    std::string inviteSecret(bytes.begin(), bytes.end());
    std::lock_guard lock(_mutex);
    _inviteSecrets.push_back(inviteSecret);
    if (_inviteSecrets.size() > kKeptInvites) _inviteSecrets.erase(_inviteSecrets.begin());
    return {joinLink(server, answer.at("invite").get<std::string>(), inviteSecret),
            answer.at("code").get<std::string>()};
}

void HostShare::settings(const ShareSettings &settings)
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    const bool hiddenChanged = settings.hidden != _settings.hidden;
    _settings = settings;
    sendStateAllLocked();
    if (hiddenChanged) {
        _forceFrame = true;
        _pacerWake->tell(false);
    }
}

void HostShare::pointer(std::optional<uint16_t> row, std::optional<uint16_t> col)
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    if (row && col) _hostPointer = std::pair<uint16_t, uint16_t>(*row, *col);
    else _hostPointer.reset();
    marksLocked();
}

void HostShare::pending(const std::string &guest, const std::string &command, bool rejected)
{
    std::lock_guard lock(_mutex);
    if (_ended) shareRefusal("share_gone", "This terminal is not shared");
    const auto it = _guests.find(guest);
    if (it == _guests.end()) noGuest();
    sendPairwiseLocked(guest, *it->second,
                       json{{"t", rejected ? "rejected" : "pending"}, {"command", untrustedText(command)}}.dump());
}

void HostShare::pace()
{
    auto watched = session::SessionRegistry::shared().find(_session);
    const std::weak_ptr<session::CoreSession> weakSession = watched;
    const std::shared_ptr<PacerWake> wake = _pacerWake;
    const HostScreenWatch watch(watched, [wake] { wake->tell(true); });
    watched.reset();
    std::vector<uint8_t> frame;
    std::vector<uint8_t> last;
    uint32_t lastEpoch = 0;
    uint32_t sequence = 0;
    auto lastSent = std::chrono::steady_clock::time_point();
    bool changeWaits = false; // a change came too soon after the last screen: it goes at its turn
    std::vector<uint64_t> lastRows;
    // Screens in a row that changed most rows, each soon after the one before.
    int floodScreens = 0;
    const auto every = [&] { return floodScreens >= kFloodScreens ? kFloodFrameEvery : kFrameEvery; };
    for (;;) {
        {
            std::unique_lock lock(wake->mutex);
            wake->awaitsScreen = !changeWaits;
            if (changeWaits) wake->wake.wait_until(lock, lastSent + every(), [&] { return wake->share; });
            else wake->wake.wait_for(lock, kLookAnyway, [&] { return wake->share || wake->screen; });
            wake->screen = false;
            wake->share = false;
        }
        changeWaits = false;
        bool hidden = true;
        bool force = false;
        {
            std::lock_guard lock(_mutex);
            if (_ended) return;
            bool someoneWatches = false;
            for (const auto &[id, seat] : _guests) someoneWatches = someoneWatches || (seat->admitted && seat->online);
            if (!someoneWatches) continue;
            hidden = _settings.hidden;
            force = std::exchange(_forceFrame, false) || lastEpoch != _group->epoch;
        }
        const auto session = weakSession.lock();
        if (!session || !session->isOpen()) {
            stop("session_closed");
            return;
        }
        if (!force && std::chrono::steady_clock::now() - lastSent < every()) {
            changeWaits = true;
            continue;
        }
        frame.clear();
        // The screen lock is held for one encoding; the session's own output waits at most that.
        session->withEmulator([&](term::Emulator &e) { e.shareFrame(frame, hidden, 1); });
        if (!force && frame == last) {
            floodScreens = 0;
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        const bool soon = now - lastSent < kFloodFrameEvery + kFrameEvery;
        floodScreens = sweepsTheScreen(frame, lastRows) && soon ? floodScreens + 1 : 0;
        last = frame;
        lastSent = now;
        // Frames are compared without their sequence number, which the guest's view needs rising.
        if (frame.size() >= 4) wire::frame::put32(frame.data() + frame.size() - 4, ++sequence);
        std::lock_guard lock(_mutex);
        if (_ended || !_socket) return;
        std::string message(1, '\x01'); // latest wins
        message += std::string(kIdBytes, '\0');
        message += _group->seal('F', std::string_view(reinterpret_cast<const char *>(frame.data()), frame.size()));
        _socket->send(std::move(message), true, RelaySocket::Slot::screen);
        lastEpoch = _group->epoch;
    }
}

} // namespace zelvik::share
