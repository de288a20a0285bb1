#include "zelvik/share/ShareSeal.h"

#include <sodium.h>

#include <cstring>

namespace zelvik::share {

namespace {

// Idempotent and cheap once done; the share's keys may be the first thing of the process to need it.
void sodiumReady() { [[maybe_unused]] static const int ready = sodium_init(); }

constexpr size_t kNonce = crypto_secretbox_NONCEBYTES;
constexpr size_t kMac = crypto_secretbox_MACBYTES;

void putU64(std::string &out, uint64_t v)
{
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint64_t readU64(std::string_view in)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = (v << 8) | static_cast<uint8_t>(in[i]);
    return v;
}

// [prefix][nonce][box(sequence || body)]
std::string sealWith(const Key &key, std::string prefix, uint64_t sequence, std::string_view body)
{
    std::string plain;
    plain.reserve(8 + body.size());
    putU64(plain, sequence);
    plain.append(body);
    std::string out = std::move(prefix);
    const size_t at = out.size();
    out.resize(at + kNonce + kMac + plain.size());
    auto *p = reinterpret_cast<uint8_t *>(out.data() + at);
    randombytes_buf(p, kNonce);
    crypto_secretbox_easy(p + kNonce, reinterpret_cast<const uint8_t *>(plain.data()), plain.size(), p, key.data());
    sodium_memzero(plain.data(), plain.size());
    return out;
}

std::optional<std::pair<uint64_t, std::string>> openWith(const Key &key, std::string_view sealed)
{
    if (sealed.size() < kNonce + kMac + 8) return std::nullopt;
    const auto *p = reinterpret_cast<const uint8_t *>(sealed.data());
    std::string plain(sealed.size() - kNonce - kMac, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<uint8_t *>(plain.data()), p + kNonce, sealed.size() - kNonce, p,
                                   key.data()) != 0)
        return std::nullopt;
    const uint64_t sequence = readU64(plain);
    return std::pair<uint64_t, std::string>(sequence, plain.substr(8));
}

} // namespace

KeyPair::KeyPair()
{
    sodiumReady();
    crypto_kx_keypair(publicKey.data(), secretKey.data());
}
KeyPair::~KeyPair() { sodium_memzero(secretKey.data(), secretKey.size()); }

Key commitmentOf(const Key &guestKey)
{
    Key out{};
    crypto_generichash(out.data(), out.size(), guestKey.data(), guestKey.size(), nullptr, 0);
    return out;
}

std::string checkCode(const Key &hostKey, const Key &guestKey)
{
    static constexpr char kLabel[] = "quorvane share check code";
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 8);
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t *>(kLabel), sizeof kLabel - 1);
    crypto_generichash_update(&state, hostKey.data(), hostKey.size());
    crypto_generichash_update(&state, guestKey.data(), guestKey.size());
    uint8_t digest[8];
    crypto_generichash_final(&state, digest, sizeof digest);
    uint64_t v = 0;
    for (const uint8_t b : digest) v = (v << 8) | b;
    const std::string digits = std::to_string(1000000 + v % 1000000).substr(1);
    return digits.substr(0, 3) + " " + digits.substr(3);
}

Key linkProof(std::string_view inviteSecret, std::string_view side, const Key &hostKey, const Key &guestKey)
{
    static constexpr char kLabel[] = "quorvane share link proof";
    uint8_t key[crypto_auth_KEYBYTES];
    crypto_generichash(key, sizeof key, reinterpret_cast<const uint8_t *>(inviteSecret.data()), inviteSecret.size(),
                       reinterpret_cast<const uint8_t *>(kLabel), sizeof kLabel - 1);
    std::string message(side);
    message.append(reinterpret_cast<const char *>(hostKey.data()), hostKey.size());
    message.append(reinterpret_cast<const char *>(guestKey.data()), guestKey.size());
    Key out{};
    crypto_auth(out.data(), reinterpret_cast<const uint8_t *>(message.data()), message.size(), key);
    sodium_memzero(key, sizeof key);
    return out;
}

bool sameKey(const Key &a, const Key &b) { return sodium_memcmp(a.data(), b.data(), a.size()) == 0; }

Channel::~Channel()
{
    sodium_memzero(receive.data(), receive.size());
    sodium_memzero(transmit.data(), transmit.size());
}

bool Channel::asHost(const KeyPair &host, const Key &guestKey)
{
    return crypto_kx_server_session_keys(receive.data(), transmit.data(), host.publicKey.data(), host.secretKey.data(),
                                         guestKey.data()) == 0;
}

bool Channel::asGuest(const KeyPair &guest, const Key &hostKey)
{
    return crypto_kx_client_session_keys(receive.data(), transmit.data(), guest.publicKey.data(),
                                         guest.secretKey.data(), hostKey.data()) == 0;
}

std::string Channel::seal(std::string_view body)
{
    return sealWith(transmit, std::string(1, static_cast<char>(Kind::pairwise)), ++sent, body);
}

std::optional<std::string> Channel::open(std::string_view payload)
{
    if (payload.empty() || static_cast<uint8_t>(payload[0]) != static_cast<uint8_t>(Kind::pairwise))
        return std::nullopt;
    auto opened = openWith(receive, payload.substr(1));
    if (!opened || opened->first <= received) return std::nullopt;
    received = opened->first;
    return std::move(opened->second);
}

GroupKey::~GroupKey() { sodium_memzero(key.data(), key.size()); }

void GroupKey::renew()
{
    sodiumReady();
    crypto_secretbox_keygen(key.data());
    ++epoch;
    sent = 0;
}

std::string GroupKey::seal(uint8_t type, std::string_view body)
{
    std::string prefix(1, static_cast<char>(Kind::group));
    for (int i = 3; i >= 0; --i) prefix.push_back(static_cast<char>((epoch >> (8 * i)) & 0xff));
    std::string typed(1, static_cast<char>(type));
    typed.append(body);
    return sealWith(key, std::move(prefix), ++sent, typed);
}

GroupReader::~GroupReader() { sodium_memzero(key.data(), key.size()); }

namespace {

std::optional<uint32_t> groupEpochOf(std::string_view payload)
{
    if (payload.size() < 5 || static_cast<uint8_t>(payload[0]) != static_cast<uint8_t>(Kind::group))
        return std::nullopt;
    uint32_t at = 0;
    for (size_t i = 1; i < 5; ++i) at = (at << 8) | static_cast<uint8_t>(payload[i]);
    return at;
}

// Epochs only grow; the difference reads them across a wrap too.
bool epochAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

} // namespace

std::vector<GroupReader::Opened> GroupReader::take(const Key &newKey, uint32_t keyEpoch)
{
    key = newKey;
    epoch = keyEpoch;
    known = true;
    received = 0;
    std::vector<Opened> out;
    std::deque<std::string> kept;
    kept.swap(early);
    for (const auto &payload : kept) {
        const auto at = groupEpochOf(payload);
        if (at && epochAfter(*at, epoch)) early.push_back(payload); // later still: its key is yet to come
        else if (auto opened = open(payload)) out.push_back(std::move(*opened));
    }
    return out;
}

std::optional<GroupReader::Opened> GroupReader::open(std::string_view payload)
{
    const auto at = groupEpochOf(payload);
    if (!at) return std::nullopt;
    if (!known || epochAfter(*at, epoch)) {
        // Kept for its key: only the latest epoch seen, and only its newest messages.
        if (!early.empty() && epochAfter(*at, *groupEpochOf(early.back()))) early.clear();
        if (early.empty() || *groupEpochOf(early.back()) == *at) {
            early.emplace_back(payload);
            if (early.size() > kMaxEarly) early.pop_front();
        }
        return std::nullopt;
    }
    if (*at != epoch) return std::nullopt;
    auto opened = openWith(key, payload.substr(5));
    if (!opened || opened->first <= received || opened->second.empty()) return std::nullopt;
    received = opened->first;
    const uint8_t type = static_cast<uint8_t>(opened->second[0]);
    return std::pair<uint8_t, std::string>(type, opened->second.substr(1));
}

std::string toHexText(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
        out.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
    }
    return out;
}

std::optional<std::string> fromHexText(std::string_view text)
{
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (size_t j = 0; j < 2; ++j) {
            const char c = text[i + j];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else return std::nullopt;
        }
        out.push_back(static_cast<char>(v));
    }
    return out;
}

} // namespace zelvik::share
