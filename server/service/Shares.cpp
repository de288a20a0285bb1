#include "server/service/Shares.h"

#include "server/service/Fields.h"
#include "server/service/Limits.h"

#include "core_api/accountcrypto/Bytes.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

namespace qvsync {

using nlohmann::json;

namespace {

constexpr std::string_view kJoinCodeLetters = "ABCDEFGHJKMNPQRSTVWXYZ23456789";
constexpr size_t kJoinCodeLength = 8;
constexpr size_t kShareSecretBytes = 32;
// Code guesses from one client address: a code is 30^8 strong, so these stop a search cold.
constexpr Limit kJoinCodeGuesses{10, 10ll * 60 * 1000};
// What the relay keeps of relayed bytes for the test hook.
constexpr size_t kMaxRelayRecorded = 64u << 20;
// The kinds of handshake message whose keys travel in the clear (the test hook swaps them).
constexpr uint8_t kGuestCommit = 0x01;
constexpr uint8_t kHostKey = 0x02;
constexpr uint8_t kGuestKey = 0x03;
constexpr uint8_t kPairwise = 0x10;
constexpr size_t kShareKeyBytes = 32;

std::string shareRandomHex(size_t bytes) { return toHex(randomBytes(bytes)); }

std::string shareDigestOf(std::string_view secret)
{
    return toHex(sha256(std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(secret.data()), secret.size())));
}

bool isShareHex(std::string_view text, size_t length)
{
    return text.size() == length &&
        std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string newJoinCode()
{
    std::string code;
    for (size_t i = 0; i < kJoinCodeLength; ++i)
        code.push_back(kJoinCodeLetters[randombytes_uniform(static_cast<uint32_t>(kJoinCodeLetters.size()))]);
    return code;
}

// A typed code as it is kept: upper case, without the blanks and marks people put between groups.
std::optional<std::string> normalJoinCode(std::string_view typed)
{
    std::string code;
    for (const char c : typed) {
        if (c == ' ' || c == '-' || c == '_' || c == '.') continue;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (kJoinCodeLetters.find(upper) == std::string_view::npos) return std::nullopt;
        code.push_back(upper);
    }
    if (code.size() != kJoinCodeLength) return std::nullopt;
    return code;
}

std::string shareSecretOf(const std::string &authorization)
{
    constexpr std::string_view prefix = "Share ";
    if (authorization.compare(0, prefix.size(), prefix) != 0) return {};
    return authorization.substr(prefix.size());
}

bool sameShareDigest(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The reasons a host may end its share with, passed on to its guests as they stand.
bool isShareHostReason(const std::string &reason)
{
    static const std::set<std::string> reasons = {"stopped", "session_closed", "host_locked", "host_left", "error"};
    return reasons.count(reason) != 0;
}

} // namespace

// What the key-swapping test hook holds of one guest's exchange.
struct ShareSwapMiddle {
    struct Pair {
        uint8_t pk[crypto_kx_PUBLICKEYBYTES];
        uint8_t sk[crypto_kx_SECRETKEYBYTES];
    };
    Pair towardsHost;
    Pair towardsGuest;
    uint8_t hostKey[crypto_kx_PUBLICKEYBYTES] = {};
    uint8_t guestKey[crypto_kx_PUBLICKEYBYTES] = {};
    uint8_t fromGuest[crypto_kx_SESSIONKEYBYTES] = {};
    uint8_t toGuest[crypto_kx_SESSIONKEYBYTES] = {};
    uint8_t fromHost[crypto_kx_SESSIONKEYBYTES] = {};
    uint8_t toHost[crypto_kx_SESSIONKEYBYTES] = {};
};

struct Shares::Guest {
    std::string secretDigest;
    std::shared_ptr<SharePeer> peer;
    std::shared_ptr<ShareSwapMiddle> middle;
};

struct Shares::Share {
    std::string id;
    std::string accountTerminal;
    std::string deviceId; // the device that registered it
    std::string secretDigest;
    int64_t startedAt = 0;
    uint64_t relayed = 0;
    std::shared_ptr<SharePeer> host;
    // Since when the host's socket is closed (the server's time), or none while it is open.
    std::optional<int64_t> hostAwaySince;
    std::map<std::string, Guest> guests;
    // Guests whose sockets fell too far behind, dropped once the message at hand is relayed.
    std::set<std::string> behind;
    // The open invite: its id and code, and when it ends.
    std::string invite;
    std::string code;
    int64_t inviteEnds = 0;
};

Shares::Shares(Options options, Now now) : _options(options), _now(std::move(now))
{
    _sweeper = std::thread([this] {
        std::unique_lock lock(_sweepMutex);
        while (!_stopping) {
            _sweepWake.wait_for(lock, std::chrono::seconds(1));
            if (_stopping) break;
            lock.unlock();
            try {
                sweep();
            } catch (const std::exception &) {
                // The store did not answer the time: the next sweep asks again.
            }
            lock.lock();
        }
    });
}

Shares::~Shares()
{
    {
        std::lock_guard lock(_sweepMutex);
        _stopping = true;
    }
    _sweepWake.notify_all();
    _sweeper.join();
}

Shares::Share *Shares::findLocked(const std::string &shareId)
{
    const auto it = _shares.find(shareId);
    return it == _shares.end() ? nullptr : it->second.get();
}

void Shares::tellHost(Share &share, const json &event)
{
    // A host that reads nothing of what its guests send is cut off; it connects again.
    if (share.host && !share.host->deliver(event.dump(), false, false)) share.host->close();
}

void Shares::tellGuests(Share &share, const json &event)
{
    const std::string text = event.dump();
    for (auto &[id, guest] : share.guests)
        if (guest.peer && !guest.peer->deliver(text, false, false)) share.behind.insert(id);
}

void Shares::leaveLocked(Share &share, const std::string &guestId, const std::string &reason)
{
    const auto guest = share.guests.find(guestId);
    if (guest == share.guests.end()) return;
    if (guest->second.peer) {
        if (reason.empty()) guest->second.peer->close();
        else guest->second.peer->closeWith(json{{"event", "ended"}, {"reason", reason}}.dump());
    }
    share.guests.erase(guest);
    json event{{"event", "guest"}, {"guest", guestId}, {"online", false}, {"left", true}};
    if (!reason.empty()) event["reason"] = reason;
    tellHost(share, event);
}

void Shares::dropBehindLocked(Share &share)
{
    // A guest that missed a message cannot follow the share: it hears why once it reads again,
    // and its host renews the group's key without it.
    while (!share.behind.empty()) {
        const std::string id = *share.behind.begin();
        share.behind.erase(share.behind.begin());
        leaveLocked(share, id, "fell_behind");
    }
}

json Shares::create(const std::string &accountId, const std::string &deviceId, const json &body, int64_t now)
{
    const std::string terminal = fields::text(body, "terminal", 64);
    std::lock_guard lock(_mutex);
    const std::string key = accountId + "/" + terminal;
    if (const auto it = _terminals.find(key); it != _terminals.end()) {
        if (Share *old = liveLocked(it->second, now)) {
            if (old->deviceId != deviceId) throw Refusal(409, "share_active", "This terminal is shared already");
            // The device has started over with this terminal: its end of the old share, sent over
            // a socket of its own, may not have been read yet; without a socket, its host is gone.
            endLocked(*old, old->host ? "stopped" : "host_left");
        }
    }
    // The shares live in this process's memory: an account holds a bounded number (a device
    // shares only the terminals it has open), those that ended not counted.
    const std::string ofAccount = accountId + "/";
    std::vector<std::string> live;
    for (auto it = _terminals.lower_bound(ofAccount);
         it != _terminals.end() && it->first.compare(0, ofAccount.size(), ofAccount) == 0; ++it)
        if (it->first != key) live.push_back(it->second);
    size_t open = 0;
    for (const auto &id : live)
        if (liveLocked(id, now)) ++open;
    if (open >= _options.sharesPerAccount)
        throw Refusal(429, "share_limit", "This account shares too many terminals at once; stop one first");
    auto share = std::make_unique<Share>();
    share->id = shareRandomHex(kIdBytes);
    share->accountTerminal = key;
    share->deviceId = deviceId;
    share->hostAwaySince = now;
    const std::string secret = shareRandomHex(kShareSecretBytes);
    share->secretDigest = shareDigestOf(secret);
    share->startedAt = now;
    share->invite = shareRandomHex(kIdBytes);
    do share->code = newJoinCode();
    while (_codes.count(share->code));
    share->inviteEnds = now + _options.inviteMs;
    json answer{{"share", share->id},
                {"secret", secret},
                {"invite", share->invite},
                {"code", share->code},
                {"invite_expires_at", share->inviteEnds},
                {"expires_at", now + _options.lifetimeMs},
                {"max_guests", _options.maxGuests},
                {"data_limit", _options.dataLimit}};
    _invites[share->invite] = share->id;
    _codes[share->code] = share->id;
    _terminals[key] = share->id;
    _shares[share->id] = std::move(share);
    return answer;
}

json Shares::newInvite(const std::string &shareId, const std::string &secret, int64_t now)
{
    std::lock_guard lock(_mutex);
    Share *share = liveLocked(shareId, now);
    if (!share) throw Refusal(410, "share_gone", "This share has ended");
    if (!sameShareDigest(shareDigestOf(secret), share->secretDigest))
        throw Refusal(401, "unauthorized", "Not the host of this share");
    // One invite is open at a time: the one before is gone.
    _invites.erase(share->invite);
    _codes.erase(share->code);
    share->invite = shareRandomHex(kIdBytes);
    do share->code = newJoinCode();
    while (_codes.count(share->code));
    share->inviteEnds = now + _options.inviteMs;
    _invites[share->invite] = share->id;
    _codes[share->code] = share->id;
    return {{"invite", share->invite}, {"code", share->code}, {"invite_expires_at", share->inviteEnds}};
}

void Shares::end(const std::string &shareId, const std::string &secret, const std::string &reason)
{
    std::lock_guard lock(_mutex);
    Share *share = findLocked(shareId);
    if (!share) return;
    if (!sameShareDigest(shareDigestOf(secret), share->secretDigest))
        throw Refusal(401, "unauthorized", "Not the host of this share");
    endLocked(*share, isShareHostReason(reason) ? reason : "stopped");
}

void Shares::leave(const std::string &shareId, const std::string &guestId, const std::string &secret)
{
    std::lock_guard lock(_mutex);
    Share *share = findLocked(shareId);
    if (!share) return;
    const auto guest = share->guests.find(guestId);
    if (guest == share->guests.end()) return;
    if (!sameShareDigest(shareDigestOf(secret), guest->second.secretDigest))
        throw Refusal(401, "unauthorized", "Not this guest of the share");
    leaveLocked(*share, guestId);
}

json Shares::join(store::Database &db, const json &body, const std::string &clientAddress, int64_t now)
{
    const bool byCode = body.contains("code");
    const std::string entry = byCode ? fields::text(body, "code", 32) : fields::text(body, "invite", 64);
    const std::string limitName = "share-code:" + clientAddress;
    std::optional<std::string> code;
    if (byCode) {
        Limits::refuseIf(Limits::blocked(db, limitName, kJoinCodeGuesses, now));
        code = normalJoinCode(entry);
        if (!code) throw Refusal(400, "invalid_link", "This is not a join code");
    } else if (!isShareHex(entry, kIdBytes * 2)) {
        throw Refusal(400, "invalid_link", "This is not a join link");
    }
    std::unique_lock lock(_mutex);
    const auto &index = byCode ? _codes : _invites;
    const auto it = index.find(byCode ? *code : entry);
    Share *share = it == index.end() ? nullptr : liveLocked(it->second, now);
    if (!share || share->inviteEnds <= now) {
        lock.unlock();
        if (byCode) {
            Limits::hit(db, limitName, kJoinCodeGuesses, now);
            throw Refusal(404, "code_gone", "This join code is used, expired or unknown");
        }
        throw Refusal(410, "invite_gone", "This invitation is used, expired or unknown");
    }
    if (share->guests.size() >= _options.maxGuests)
        throw Refusal(409, "guest_limit", "This share has as many guests as it takes");
    // An invite lets one guest in, by its link or by its code.
    _invites.erase(share->invite);
    _codes.erase(share->code);
    share->invite.clear();
    share->code.clear();
    share->inviteEnds = 0;
    std::string guestId;
    do guestId = shareRandomHex(kIdBytes);
    while (share->guests.count(guestId));
    const std::string secret = shareRandomHex(kShareSecretBytes);
    share->guests[guestId].secretDigest = shareDigestOf(secret);
    return {{"share", share->id}, {"guest", guestId}, {"secret", secret}};
}

Shares::Seat Shares::authorize(const std::string &path, const std::string &authorization) const
{
    constexpr std::string_view prefix = "/api/v1/shares/";
    if (path.rfind(prefix, 0) != 0) throw Refusal(404, "not_found", "No such path");
    const std::string rest = path.substr(prefix.size());
    const auto slash = rest.find('/');
    Seat seat;
    seat.share = rest.substr(0, slash);
    const std::string role = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (role.rfind("guests/", 0) == 0) seat.guest = role.substr(7);
    else if (role != "host") throw Refusal(404, "not_found", "No such path");
    if (!isShareHex(seat.share, kIdBytes * 2) || (role != "host" && !isShareHex(seat.guest, kIdBytes * 2)))
        throw Refusal(404, "not_found", "No such path");
    const std::string digest = shareDigestOf(shareSecretOf(authorization));
    std::lock_guard lock(_mutex);
    const auto it = _shares.find(seat.share);
    if (it == _shares.end()) throw Refusal(410, "share_gone", "This share has ended");
    const Share &share = *it->second;
    if (seat.guest.empty()) {
        if (!sameShareDigest(digest, share.secretDigest))
            throw Refusal(401, "unauthorized", "Not the host of this share");
        if (_holdHosts) throw Refusal(503, "held", "Hosts are held off (test hook)");
    } else {
        const auto guest = share.guests.find(seat.guest);
        if (guest == share.guests.end()) throw Refusal(410, "share_gone", "Not a guest of this share");
        if (!sameShareDigest(digest, guest->second.secretDigest))
            throw Refusal(401, "unauthorized", "Not this guest of the share");
    }
    return seat;
}

bool Shares::attach(const Seat &seat, const std::shared_ptr<SharePeer> &peer)
{
    std::shared_ptr<SharePeer> replaced;
    {
        std::lock_guard lock(_mutex);
        Share *share = findLocked(seat.share);
        if (!share) return false;
        if (seat.guest.empty()) {
            replaced = std::exchange(share->host, peer);
            share->hostAwaySince.reset();
            tellGuests(*share, {{"event", "host"}, {"online", true}});
            dropBehindLocked(*share);
            // The host hears of the guests that are connected now.
            for (const auto &[id, guest] : share->guests)
                if (guest.peer) tellHost(*share, {{"event", "guest"}, {"guest", id}, {"online", true}});
        } else {
            const auto guest = share->guests.find(seat.guest);
            if (guest == share->guests.end()) return false;
            replaced = std::exchange(guest->second.peer, peer);
            tellHost(*share, {{"event", "guest"}, {"guest", seat.guest}, {"online", true}});
            peer->deliver(json{{"event", "host"}, {"online", bool(share->host)}}.dump(), false, false);
        }
    }
    if (replaced) replaced->close();
    return true;
}

void Shares::detach(const Seat &seat, const SharePeer *peer)
{
    std::optional<int64_t> now;
    try {
        now = _now();
    } catch (const std::exception &) {
        // The store did not answer a test's time: the sweep notes when the host went.
    }
    std::lock_guard lock(_mutex);
    Share *share = findLocked(seat.share);
    if (!share) return;
    if (seat.guest.empty()) {
        if (share->host.get() != peer) return;
        share->host.reset();
        share->hostAwaySince = now;
        tellGuests(*share, {{"event", "host"}, {"online", false}});
        dropBehindLocked(*share);
        return;
    }
    const auto guest = share->guests.find(seat.guest);
    if (guest == share->guests.end() || guest->second.peer.get() != peer) return;
    guest->second.peer.reset();
    tellHost(*share, {{"event", "guest"}, {"guest", seat.guest}, {"online", false}});
}

void Shares::countLocked(Share &share, size_t bytes)
{
    share.relayed += bytes;
    if (share.relayed > _options.dataLimit) endLocked(share, "data_limit");
}

void Shares::received(const Seat &seat, std::string_view message, bool binary)
{
    std::lock_guard lock(_mutex);
    Share *share = findLocked(seat.share);
    if (!share) return;
    if (!binary) {
        const json op = json::parse(message, nullptr, false);
        if (!op.is_object() || !op.contains("op") || !op["op"].is_string()) return;
        const std::string what = op["op"];
        const std::string reason = op.contains("reason") && op["reason"].is_string() ? op["reason"] : "";
        if (seat.guest.empty() && what == "end") {
            endLocked(*share, isShareHostReason(reason) ? reason : "stopped");
            return;
        }
        if (seat.guest.empty() && what == "drop" && op.contains("guest") && op["guest"].is_string()) {
            const auto guest = share->guests.find(op["guest"].get<std::string>());
            if (guest == share->guests.end()) return;
            // What waited for a guest the host turns out is no use to it any more.
            if (guest->second.peer)
                guest->second.peer->closeWith(json{
                    {"event", "ended"},
                    {"reason",
                     reason == "refused" || reason == "invalid_link" || reason == "fell_behind"
                         ? reason
                         : "removed"}}.dump());
            share->guests.erase(guest);
            return;
        }
        if (!seat.guest.empty() && what == "leave") leaveLocked(*share, seat.guest);
        return;
    }
    if (seat.guest.empty()) {
        // [flags][guest id, zeros for every guest][sealed bytes]
        if (message.size() < 1 + kIdBytes) return;
        const bool latestWins = static_cast<uint8_t>(message[0]) & 0x01;
        const std::string to = toHex(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(message.data() + 1), kIdBytes));
        const std::string_view payload = message.substr(1 + kIdBytes);
        record(payload);
        const bool everyone = to == std::string(kIdBytes * 2, '0');
        std::vector<std::pair<std::string, std::shared_ptr<SharePeer>>> peers;
        for (auto &[id, guest] : share->guests)
            if ((everyone || id == to) && guest.peer) peers.emplace_back(id, guest.peer);
        const std::string shareId = share->id;
        countLocked(*share, payload.size() * std::max<size_t>(peers.size(), 1));
        if (!findLocked(shareId) || !share->host) return;
        for (auto &[id, peer] : peers) {
            std::string out(payload);
            if (_swapKeys) out = swapped(*share, id, std::move(out), false);
            if (!peer->deliver(std::move(out), true, latestWins)) share->behind.insert(id);
        }
        dropBehindLocked(*share);
        return;
    }
    if (!share->guests.count(seat.guest)) return;
    record(message);
    const std::string shareId = share->id;
    countLocked(*share, message.size());
    if (!findLocked(shareId) || !share->host) return;
    std::string out;
    out.reserve(kIdBytes + message.size());
    for (size_t i = 0; i < seat.guest.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(seat.guest.substr(i, 2), nullptr, 16)));
    out.append(_swapKeys ? swapped(*share, seat.guest, std::string(message), true) : std::string(message));
    if (!share->host->deliver(std::move(out), true, false)) share->host->close();
}

std::string Shares::swapped(Share &share, const std::string &guestId, std::string payload, bool fromGuest)
{
    // The relay as a man in the middle: a key pair of its own towards each side, a commitment to
    // its own key in place of the guest's, and every pairwise message opened and sealed again.
    Guest &guest = share.guests[guestId];
    auto &m = guest.middle;
    if (!m) {
        m = std::make_shared<ShareSwapMiddle>();
        crypto_kx_keypair(m->towardsHost.pk, m->towardsHost.sk);
        crypto_kx_keypair(m->towardsGuest.pk, m->towardsGuest.sk);
    }
    if (payload.empty()) return payload;
    const uint8_t kind = static_cast<uint8_t>(payload[0]);
    const auto bytes = [&](size_t at) { return reinterpret_cast<uint8_t *>(payload.data() + at); };
    if (fromGuest && kind == kGuestCommit && payload.size() == 1 + kShareKeyBytes) {
        crypto_generichash(bytes(1), kShareKeyBytes, m->towardsHost.pk, kShareKeyBytes, nullptr, 0);
    } else if (fromGuest && kind == kGuestKey && payload.size() >= 1 + kShareKeyBytes) {
        std::copy(bytes(1), bytes(1 + kShareKeyBytes), m->guestKey);
        if (crypto_kx_server_session_keys(m->fromGuest, m->toGuest, m->towardsGuest.pk, m->towardsGuest.sk,
                                          m->guestKey) != 0)
            return payload;
        std::copy(m->towardsHost.pk, m->towardsHost.pk + kShareKeyBytes, bytes(1));
    } else if (!fromGuest && kind == kHostKey && payload.size() >= 1 + kShareKeyBytes) {
        std::copy(bytes(1), bytes(1 + kShareKeyBytes), m->hostKey);
        if (crypto_kx_client_session_keys(m->fromHost, m->toHost, m->towardsHost.pk, m->towardsHost.sk, m->hostKey) !=
            0)
            return payload;
        std::copy(m->towardsGuest.pk, m->towardsGuest.pk + kShareKeyBytes, bytes(1));
    } else if (kind == kPairwise && payload.size() > 1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        const uint8_t *openKey = fromGuest ? m->fromGuest : m->fromHost;
        const uint8_t *sealKey = fromGuest ? m->toHost : m->toGuest;
        const size_t sealedSize = payload.size() - 1 - crypto_secretbox_NONCEBYTES;
        std::string plain(sealedSize - crypto_secretbox_MACBYTES, '\0');
        if (crypto_secretbox_open_easy(reinterpret_cast<uint8_t *>(plain.data()),
                                       bytes(1 + crypto_secretbox_NONCEBYTES), sealedSize, bytes(1), openKey) != 0)
            return payload;
        randombytes_buf(bytes(1), crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(bytes(1 + crypto_secretbox_NONCEBYTES), reinterpret_cast<const uint8_t *>(plain.data()),
                              plain.size(), bytes(1), sealKey);
    }
    return payload;
}

void Shares::endLocked(Share &share, const std::string &reason)
{
    const std::string text = json{{"event", "ended"}, {"reason", reason}}.dump();
    // One too far behind to take the end hears it in place of what it did not read.
    const auto tell = [&text](SharePeer &peer) {
        if (peer.deliver(text, false, false)) peer.close();
        else peer.closeWith(text);
    };
    if (share.host) tell(*share.host);
    for (auto &[id, guest] : share.guests)
        if (guest.peer) tell(*guest.peer);
    eraseLocked(share.id);
}

void Shares::eraseLocked(const std::string &shareId)
{
    const auto it = _shares.find(shareId);
    if (it == _shares.end()) return;
    _invites.erase(it->second->invite);
    _codes.erase(it->second->code);
    _terminals.erase(it->second->accountTerminal);
    _shares.erase(it);
}

std::string Shares::limitReachedLocked(Share &share, int64_t now) const
{
    if (now >= share.startedAt + _options.lifetimeMs) return "time_limit";
    if (share.host) return {};
    if (!share.hostAwaySince) share.hostAwaySince = now;
    if (now - *share.hostAwaySince > _options.hostAwayMs) return "host_left";
    return {};
}

Shares::Share *Shares::liveLocked(const std::string &shareId, int64_t now)
{
    Share *share = findLocked(shareId);
    if (!share) return nullptr;
    const std::string reason = limitReachedLocked(*share, now);
    if (reason.empty()) return share;
    endLocked(*share, reason);
    return nullptr;
}

void Shares::sweep()
{
    {
        std::lock_guard lock(_mutex);
        if (_shares.empty()) return;
    }
    const int64_t now = _now();
    std::lock_guard lock(_mutex);
    std::vector<std::string> ids;
    for (const auto &[id, share] : _shares) ids.push_back(id);
    for (const auto &id : ids) liveLocked(id, now);
}

void Shares::record(std::string_view bytes)
{
    if (!_options.testMode) return;
    std::lock_guard lock(_recordMutex);
    if (_recorded.size() + bytes.size() <= kMaxRelayRecorded) _recorded.append(bytes);
}

std::string Shares::recorded() const
{
    std::lock_guard lock(_recordMutex);
    return _recorded;
}

void Shares::setSwapKeys(bool on)
{
    std::lock_guard lock(_mutex);
    _swapKeys = on;
}

void Shares::setHoldHosts(bool on)
{
    std::vector<std::shared_ptr<SharePeer>> closing;
    {
        std::lock_guard lock(_mutex);
        _holdHosts = on;
        if (on)
            for (auto &[id, share] : _shares)
                if (share->host) closing.push_back(share->host);
    }
    for (const auto &peer : closing) peer->close();
}

} // namespace qvsync
