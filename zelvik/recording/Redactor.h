#pragma once

// Hides secrets in a stream of terminal bytes before it is sealed: the session's known secrets
// (passwords, passphrases the app names) and common key and token forms (PEM private key blocks,
// provider tokens with well-known prefixes, JSON web tokens, bearer tokens). The stream arrives
// in reads of any size, so a tail that may begin a secret is held back until the next read shows
// whether it does; finish() hides a private key block cut off by the end and lets any other
// tail go.

#include "zelvik/crypto/SecureBytes.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::recording {

class Redactor final {
public:
    struct Secret {
        crypto::SecureBytes value;
        std::string label; // "password", "passphrase"…
    };
    // Known secrets shorter than this would hide ordinary words and are not looked for.
    static constexpr size_t kShortestSecret = 4;
    // A token longer than this is hidden as soon as it reaches the length, without its end.
    static constexpr size_t kLongestHeldToken = 8192;

    // `enabled` off passes every byte through unchanged.
    Redactor(std::vector<Secret> secrets, bool enabled);
    Redactor(const Redactor &) = delete;
    Redactor &operator=(const Redactor &) = delete;

    // Appends to `out` the bytes that are known not to begin a secret, redacted.
    void feed(std::string_view bytes, std::string &out);
    // The end of the stream: what was held back goes out.
    void finish(std::string &out);
    bool holding() const { return !_held.empty(); }

    uint64_t hiddenCount() const { return _hidden; }
    const std::map<std::string, uint64_t> &hiddenKinds() const { return _kinds; }

private:
    enum class Found { None, Match, Partial };
    struct Hit {
        Found found = Found::None;
        size_t length = 0;
        std::string_view label;
        bool keyBlock = false;
    };
    // How far the body of a token that ran into the end of a read was looked at, so that the
    // next read goes on from there rather than from the token's start.
    struct TokenScan {
        bool active = false;
        size_t form = 0;
        size_t end = 0; // from the token's start
        size_t dots = 0;
    };
    // What begins at `at` of `text`; Partial when the text ends before that can be told.
    Hit matchAt(std::string_view text, size_t at, bool atEnd, const TokenScan *resume);
    Hit matchSecret(std::string_view text, size_t at) const;
    Hit matchKeyBegin(std::string_view text, size_t at, bool atEnd) const;
    Hit matchToken(std::string_view text, size_t at, bool atEnd, const TokenScan *resume);
    // Inside a private key block: the length up to and with its END line, or none yet.
    size_t scanKeyEnd(std::string_view text, size_t from, size_t &resume, bool atEnd) const;
    // Whether anything at all may begin at `at`: one table look-up for most bytes.
    bool mayBegin(std::string_view text, size_t at) const;
    // The first place from `at` on whose byte begins something there by the tables below (a
    // secret's first byte, a dash, a token's first byte where no word character is before it),
    // or `n`. Most of a stream begins nothing: it is looked at 16 bytes at once.
    size_t nextCandidate(const unsigned char *data, size_t at, size_t n) const;
    // `owner`, when given, holds `text` and may be taken over as what is held.
    void process(std::string_view text, std::string &out, bool atEnd, std::string *owner = nullptr);
    void hide(std::string_view label, std::string &out);

    std::vector<Secret> _secrets;
    bool _enabled;
    bool _inKey = false;
    // The byte of the stream just before what is held (or before the next read).
    unsigned char _prev = ' ';
    std::string _held;
    TokenScan _scan;
    TokenScan _found;
    uint64_t _hidden = 0;
    std::map<std::string, uint64_t> _kinds;
    // Per first byte: 1 some secret, 2 a key block's dash, 4 some token form.
    uint8_t _start[256] = {};
    // The same after a word character, where no token begins.
    uint8_t _afterWord[256] = {};
    // The known secrets by their first byte, longest first.
    std::vector<uint32_t> _byFirst[256];
    // The first two bytes of every known secret, as bits.
    std::vector<uint64_t> _pairs;
    // The bytes that may begin something after a word character too (the secrets' first bytes
    // and the dash), for the scan 16 bytes at once; the scan takes a byte at a time when the
    // secrets begin with more kinds of byte than fit.
    std::array<unsigned char, 8> _anywhere{};
    size_t _anywhereCount = 0;
    bool _wideScan = false;
    // The dash is looked for only before another.
    bool _dashPairs = false;
};

} // namespace zelvik::recording
