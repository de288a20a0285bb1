#pragma once

// The end-to-end layer of a shared terminal (server/PROTOCOL.md, "Shared terminals: the devices'
// layer"): the key exchange of one guest with the host, its check code and link proof, and the
// sealing of messages between them (pairwise) and from the host to every admitted guest (group).

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::share {

using Key = std::array<uint8_t, 32>;

// Message kinds, the first byte of every payload. The first three travel in the clear: they
// hold public keys and a commitment.
enum class Kind : uint8_t { commit = 0x01, hostKey = 0x02, guestKey = 0x03, pairwise = 0x10, group = 0x11 };

// A fresh X25519 key pair (crypto_kx); the secret half is wiped with the object.
struct KeyPair {
    Key publicKey{};
    Key secretKey{};
    KeyPair();
    ~KeyPair();
    KeyPair(const KeyPair &) = delete;
    KeyPair &operator=(const KeyPair &) = delete;
};

Key commitmentOf(const Key &guestKey);
// Six digits from both public keys, in two groups ("482 109"): equal on both screens unless
// someone in between swapped the keys.
std::string checkCode(const Key &hostKey, const Key &guestKey);
// The proof that one side holds the link's invite secret, bound to both keys of this exchange.
// `side` tells the two proofs apart ("guest", "host").
Key linkProof(std::string_view inviteSecret, std::string_view side, const Key &hostKey, const Key &guestKey);
bool sameKey(const Key &a, const Key &b);

// The two directions of one guest's channel, from crypto_kx. Sequence numbers refuse a replay
// or a reordering by the relay.
struct Channel {
    Key receive{};
    Key transmit{};
    uint64_t sent = 0;
    uint64_t received = 0;
    ~Channel();
    // Host side: false when the guest's key is unusable.
    bool asHost(const KeyPair &host, const Key &guestKey);
    bool asGuest(const KeyPair &guest, const Key &hostKey);
    std::string seal(std::string_view body);
    std::optional<std::string> open(std::string_view payload);
};

// The key every admitted guest holds, replaced when a guest leaves or is removed.
struct GroupKey {
    Key key{};
    uint32_t epoch = 0;
    uint64_t sent = 0;
    ~GroupKey();
    void renew();
    std::string seal(uint8_t type, std::string_view body);
};

// A guest's copy: opens what was sealed under the current epoch, newer each time. The relay may
// pass the newest screen before the key it was sealed under (both replace what waits in its
// place), so a message of a later epoch is kept until that key comes.
struct GroupReader {
    using Opened = std::pair<uint8_t, std::string>;
    // Messages of a later epoch kept at most: the newest few (screens and pointers are whole).
    static constexpr size_t kMaxEarly = 4;

    Key key{};
    uint32_t epoch = 0;
    bool known = false;
    uint64_t received = 0;
    std::deque<std::string> early; // of one epoch, in the order they came
    ~GroupReader();
    // The type and body, or nothing for another epoch (one of a later epoch is kept), a replay or a
    // forgery.
    std::optional<Opened> open(std::string_view payload);
    // Takes the key of `keyEpoch`; what was kept of that epoch, opened, in the order it came.
    std::vector<Opened> take(const Key &newKey, uint32_t keyEpoch);
};

std::string toHexText(std::string_view bytes);
std::optional<std::string> fromHexText(std::string_view text);

} // namespace zelvik::share
