#include "zelvik/share/JoinedShare.h"

#include "zelvik/Refusal.h"
#include "zelvik/WorkerPool.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/share/HostShare.h"
#include "zelvik/share/RelaySocket.h"
#include "zelvik/share/ShareEntry.h"
#include "zelvik/share/ShareSeal.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/wire/FrameFormat.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <map>

namespace zelvik::share {

using nlohmann::json;

namespace {

std::mutex &joinedMutex()
{
    static std::mutex m;
    return m;
}

std::map<uint64_t, std::shared_ptr<JoinedShare>> &joinedShares()
{
    static std::map<uint64_t, std::shared_ptr<JoinedShare>> shares;
    return shares;
}

std::shared_ptr<JoinedShare> joinedOrNew(uint64_t session, bool &made)
{
    std::lock_guard lock(joinedMutex());
    auto &slot = joinedShares()[session];
    made = !slot;
    if (!slot) slot = std::make_shared<JoinedShare>(session);
    return slot;
}

std::string guestText(const json &message, const char *name)
{
    return message.contains(name) && message[name].is_string()
        ? account::cleanServerText(message[name].get<std::string>())
        : std::string();
}

} // namespace

std::shared_ptr<JoinedShare> JoinedShare::of(uint64_t session)
{
    std::lock_guard lock(joinedMutex());
    const auto it = joinedShares().find(session);
    return it == joinedShares().end() ? nullptr : it->second;
}

JoinedShare::JoinedShare(uint64_t session) : _session(session), _group(std::make_unique<GroupReader>()) { }

JoinedShare::~JoinedShare()
{
    if (_socket) _socket->stop();
}

void JoinedShare::open(uint64_t session, ScreenSink sink)
{
    bool made = false;
    auto share = joinedOrNew(session, made);
    std::lock_guard lock(share->_mutex);
    if (share->_ended) {
        sink.send(wire::TerminalEvent(wire::TerminalEventClosed{std::nullopt}));
        sink.close();
        return;
    }
    share->_screen.emplace(std::move(sink));
    share->_screen->send(wire::TerminalEvent(wire::TerminalEventConnected{}));
}

void JoinedShare::join(uint64_t session, std::string entry, std::string server, std::string name, JoinSink sink)
{
    bool made = false;
    auto share = joinedOrNew(session, made);
    {
        std::lock_guard lock(share->_mutex);
        if (share->_join || share->_ended) {
            sink.fail(refusalText(409, "share_active", "This session has joined a share already"));
            sink.close();
            return;
        }
        share->_join.emplace(std::move(sink));
    }
    WorkerPool::shared().post([share, entry = std::move(entry), server = std::move(server), name = std::move(name)] {
        share->begin(entry, server, name);
    });
}

bool JoinedShare::write(uint64_t session, std::string_view bytes)
{
    auto share = of(session);
    if (!share) return false;
    std::lock_guard lock(share->_mutex);
    // Without control the typing stays here: the host's session is not this guest's.
    if (share->_control && !share->_ended && share->_channel)
        share->sendBodyLocked(json{{"t", "input"}, {"b", qvsync::toBase64(qvsync::asBytes(bytes))}}.dump());
    return true;
}

void JoinedShare::begin(std::string entryText, std::string server, std::string name)
{
    try {
        const auto entry = parseEntry(entryText);
        if (!entry) throw Refusal(400, "invalid_link", "This is not a join link or code");
        // The relay is our configured server, never an address the link names.
        if (server.empty()) server = linkedServer();
        if (server.empty()) throw Refusal(0, "invalid_server", "No sync server is set");
        account::SyncClient client(server);
        const json answer = client.post("/api/v1/shares/join",
                                        entry->form == ShareEntry::Form::link ? json{{"invite", entry->invite}}
                                                                              : json{{"code", entry->code}});
        const std::string shareId = answer.at("share").get<std::string>();
        std::weak_ptr<JoinedShare> weak = weak_from_this();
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
        std::lock_guard lock(_mutex);
        if (_ended) return;
        _entry = std::make_unique<ShareEntry>(*entry);
        _name = name.empty() ? "Guest" : name;
        _guestId = answer.at("guest").get<std::string>();
        _ours = std::make_unique<KeyPair>();
        _server = client.base();
        _shareId = shareId;
        _secret = answer.at("secret").get<std::string>();
        _socket = std::make_unique<RelaySocket>(client.base(), "/api/v1/shares/" + shareId + "/guests/" + _guestId,
                                                _secret, std::move(handlers));
    } catch (const std::exception &e) {
        std::unique_lock lock(_mutex);
        if (_ended) return;
        _ended = true;
        if (_join) {
            _join->fail(e.what());
            _join->close();
        }
        lock.unlock();
        screen(wire::TerminalEvent(wire::TerminalEventClosed{std::nullopt}));
        std::lock_guard registry(joinedMutex());
        if (joinedShares().count(_session) && joinedShares()[_session].get() == this) joinedShares().erase(_session);
    }
}

void JoinedShare::screen(const wire::TerminalEvent &event)
{
    std::lock_guard lock(_mutex);
    if (_screen) _screen->send(event);
}

void JoinedShare::onOpened()
{
    std::lock_guard lock(_mutex);
    if (_ended || !_join) return;
    _join->send(wire::ShareGuestEvent(wire::ShareGuestEventConnection{true, _hostOnline}));
    if (_committed) return;
    // The commitment goes first: the host shows its key before it sees this one.
    _committed = true;
    sendCommitmentLocked();
}

void JoinedShare::sendCommitmentLocked()
{
    const Key commitment = commitmentOf(_ours->publicKey);
    std::string message(1, static_cast<char>(Kind::commit));
    message.append(reinterpret_cast<const char *>(commitment.data()), commitment.size());
    _socket->send(std::move(message), true);
}

void JoinedShare::onClosed(bool gone)
{
    {
        std::lock_guard lock(_mutex);
        if (_ended || !_join) return;
        if (!gone) {
            _join->send(wire::ShareGuestEvent(wire::ShareGuestEventConnection{false, _hostOnline}));
            return;
        }
    }
    end("invite_gone");
}

void JoinedShare::onMessage(std::string message, bool binary)
{
    if (!binary) {
        const json event = json::parse(message, nullptr, false);
        if (!event.is_object()) return;
        const std::string kind = event.value("event", "");
        if (kind == "ended") {
            const std::string reason = guestText(event, "reason");
            end(reason.empty() ? "error" : reason, reason == "refused");
        } else if (kind == "host") {
            std::lock_guard lock(_mutex);
            const bool wasOnline = _hostOnline;
            _hostOnline = event.value("online", false);
            if (_join && !_ended)
                _join->send(wire::ShareGuestEvent(wire::ShareGuestEventConnection{true, _hostOnline}));
            // The relay drops what comes while the host is away: the commitment goes again.
            if (!wasOnline && _hostOnline && _committed && !_channel && !_ended) sendCommitmentLocked();
        }
        return;
    }
    if (message.empty()) return;
    const auto kind = static_cast<Kind>(message[0]);
    std::unique_lock lock(_mutex);
    if (_ended) return;
    if (kind == Kind::hostKey) {
        if (message.size() != 1 + 32 || _channel) return;
        Key hostKey{};
        std::copy(message.begin() + 1, message.end(), hostKey.begin());
        auto channel = std::make_unique<Channel>();
        if (!channel->asGuest(*_ours, hostKey)) return;
        _channel = std::move(channel);
        _hostKey.assign(message.begin() + 1, message.end());
        Key proof{};
        if (_entry->form == ShareEntry::Form::link)
            proof = linkProof(_entry->secret, "guest", hostKey, _ours->publicKey);
        std::string reveal(1, static_cast<char>(Kind::guestKey));
        reveal.append(reinterpret_cast<const char *>(_ours->publicKey.data()), 32);
        reveal.append(reinterpret_cast<const char *>(proof.data()), 32);
        _socket->send(std::move(reveal), true);
        sendBodyLocked(json{{"t", "hello"}, {"name", _name}}.dump());
        if (_join) _join->send(wire::ShareGuestEvent(wire::ShareGuestEventCode{checkCode(hostKey, _ours->publicKey)}));
        return;
    }
    if (kind == Kind::pairwise && _channel) {
        const auto body = _channel->open(message);
        lock.unlock();
        if (body) onBody(*body);
        return;
    }
    if (kind == Kind::group) {
        if (auto opened = _group->open(message)) groupLocked(opened->first, opened->second);
    }
}

void JoinedShare::groupLocked(uint8_t type, const std::string &body)
{
    if (type == 'F') {
        const std::string &frame = body;
        if (frame.size() < wire::frame::kHeaderSize) return;
        const auto *p = reinterpret_cast<const uint8_t *>(frame.data());
        const uint16_t cols = wire::frame::get16(p + wire::frame::offset::kCols);
        const uint16_t rows = wire::frame::get16(p + wire::frame::offset::kRows);
        if ((cols != _cols || rows != _rows) && _join) {
            _cols = cols;
            _rows = rows;
            _join->send(wire::ShareGuestEvent(wire::ShareGuestEventSize{cols, rows}));
        }
        if (_screen)
            _screen->send(
                wire::TerminalEvent(wire::TerminalEventFrame{std::vector<uint8_t>(frame.begin(), frame.end())}));
    } else if (type == 'J') {
        const json cursors = json::parse(body, nullptr, false);
        if (!cursors.is_object() || cursors.value("t", "") != "cursors" || !cursors.contains("marks") || !_join) return;
        std::vector<wire::ShareMark> marks;
        for (const auto &m : cursors["marks"])
            if (m.is_object() && m.contains("row") && m["row"].is_number_unsigned() && m.contains("col") &&
                m["col"].is_number_unsigned())
                marks.push_back(
                    {guestText(m, "guest"), guestText(m, "name"), m["row"].get<uint16_t>(), m["col"].get<uint16_t>()});
        _join->send(wire::ShareGuestEvent(wire::ShareGuestEventCursors{std::move(marks)}));
    }
}

void JoinedShare::onBody(const std::string &text)
{
    const json body = json::parse(text, nullptr, false);
    if (!body.is_object()) return;
    const std::string type = body.value("t", "");
    std::unique_lock lock(_mutex);
    if (_ended || !_join) return;
    if (type == "welcome") {
        if (_welcomed) return;
        if (_entry->form == ShareEntry::Form::link) {
            // The host proves it holds the link's secret over the keys this guest saw: a relay
            // that swapped them cannot.
            Key hostKey{};
            std::copy(_hostKey.begin(), _hostKey.end(), hostKey.begin());
            const Key expected = linkProof(_entry->secret, "host", hostKey, _ours->publicKey);
            const auto proof = fromHexText(body.value("proof", ""));
            Key given{};
            if (proof && proof->size() == 32) std::copy(proof->begin(), proof->end(), given.begin());
            if (!proof || proof->size() != 32 || !sameKey(given, expected)) {
                lock.unlock();
                end("invalid_link");
                return;
            }
        }
        _welcomed = true;
        _join->send(wire::ShareGuestEvent(wire::ShareGuestEventWaiting{guestText(body, "host")}));
    } else if (!_welcomed) {
        return;
    } else if (type == "admitted") {
        _join->send(wire::ShareGuestEvent(wire::ShareGuestEventAdmitted{}));
    } else if (type == "key") {
        const auto key = fromHexText(body.value("key", ""));
        if (!key || key->size() != 32 || !body.contains("epoch") || !body["epoch"].is_number_unsigned()) return;
        Key groupKey{};
        std::copy(key->begin(), key->end(), groupKey.begin());
        // A screen sealed under this key may have come first: it shows now, not at the next change.
        for (const auto &[kind, early] : _group->take(groupKey, body["epoch"].get<uint32_t>()))
            groupLocked(kind, early);
        sodium_memzero(groupKey.data(), groupKey.size());
    } else if (type == "state") {
        wire::ShareGuestState state;
        state.youControl = body.value("youControl", false);
        state.typingId = guestText(body, "typingId");
        state.myId = guestText(body, "myId");
        state.typingName = guestText(body, "typingName");
        state.hostName = guestText(body, "hostName");
        if (body.contains("watching") && body["watching"].is_array())
            for (const auto &n : body["watching"])
                if (n.is_string()) state.watching.push_back(account::cleanServerText(n.get<std::string>()));
        state.asked = body.value("asked", false);
        state.production = body.value("production", false);
        state.recorded = body.value("recorded", false);
        state.hidden = body.value("hidden", true);
        state.guestsCopy = body.value("guestsCopy", false);
        _control = state.youControl;
        _join->send(wire::ShareGuestEvent(wire::ShareGuestEventState{std::move(state)}));
    } else if (type == "pending") {
        _join->send(wire::ShareGuestEvent(wire::ShareGuestEventPending{guestText(body, "command")}));
    } else if (type == "rejected") {
        _join->send(wire::ShareGuestEvent(wire::ShareGuestEventRejected{guestText(body, "command")}));
    }
}

void JoinedShare::sendBodyLocked(const std::string &body, bool pointer)
{
    if (!_channel || !_socket) return;
    // Only the newest pointer matters: one waiting is replaced.
    if (!_socket->send(_channel->seal(body), true, pointer ? RelaySocket::Slot::pointers : RelaySocket::Slot::none))
        fellBehindLocked();
}

void JoinedShare::fellBehindLocked()
{
    if (_ended || _fellBehind) return;
    _fellBehind = true;
    std::weak_ptr<JoinedShare> weak = weak_from_this();
    WorkerPool::shared().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->_mutex);
            if (self->_ended) return;
            self->_leaving = true;
            if (self->_socket) self->_socket->send(json{{"op", "leave"}}.dump(), false);
        }
        self->end("fell_behind");
    });
}

void JoinedShare::end(const std::string &reason, bool refused)
{
    std::shared_ptr<JoinedShare> self;
    {
        std::lock_guard lock(_mutex);
        if (_ended) return;
        _ended = true;
        _control = false;
        if (_join) {
            if (refused) _join->send(wire::ShareGuestEvent(wire::ShareGuestEventRefused{}));
            else _join->send(wire::ShareGuestEvent(wire::ShareGuestEventEnded{reason}));
            _join->close();
        }
        if (_screen) {
            _screen->send(wire::TerminalEvent(wire::TerminalEventClosed{std::nullopt}));
            _screen->close();
        }
    }
    {
        std::lock_guard lock(joinedMutex());
        const auto it = joinedShares().find(_session);
        if (it != joinedShares().end() && it->second.get() == this) {
            self = it->second;
            joinedShares().erase(it);
        }
    }
    if (self)
        WorkerPool::shared().post([self] {
            if (self->_socket) self->_socket->stop();
            // A leave the socket wrote is not known to have reached the relay: on a line cut on
            // the way the kernel still takes the writes, and the host would list this guest as
            // offline until the share ends. The relay takes a second leave as done.
            if (self->_leaving) self->leaveOverHttp();
        });
}

void JoinedShare::leaveOverHttp()
{
    std::string server;
    std::string path;
    std::string secret;
    {
        std::lock_guard lock(_mutex);
        if (_shareId.empty()) return;
        server = _server;
        path = "/api/v1/shares/" + _shareId + "/guests/" + _guestId + "/leave";
        secret = _secret;
    }
    try {
        account::SyncClient client(server);
        client.post(path, {{"secret", secret}});
    } catch (const std::exception &) {
        // Nothing more to try: the host still lists this guest offline, until the share ends.
    }
}

void JoinedShare::leave()
{
    {
        std::lock_guard lock(_mutex);
        if (_ended) return;
        _leaving = true;
        if (_socket) _socket->send(json{{"op", "leave"}}.dump(), false);
    }
    end("left");
}

void JoinedShare::requestControl()
{
    std::lock_guard lock(_mutex);
    if (!_ended) sendBodyLocked(json{{"t", "request"}}.dump());
}

void JoinedShare::releaseControl()
{
    std::lock_guard lock(_mutex);
    if (_ended) return;
    _control = false;
    sendBodyLocked(json{{"t", "release"}}.dump());
}

void JoinedShare::pointer(std::optional<uint16_t> row, std::optional<uint16_t> col)
{
    std::lock_guard lock(_mutex);
    if (_ended) return;
    json body{{"t", "pointer"}};
    if (row && col) {
        body["row"] = *row;
        body["col"] = *col;
    }
    sendBodyLocked(body.dump(), true);
}

} // namespace zelvik::share
