#pragma once

// Hides secrets in a stream of terminal bytes before it is sealed: the session's known secrets
// (passwords, passphrases the app names) and common key and token forms (PEM private key blocks,
// provider tokens with well-known prefixes, JSON web tokens, bearer tokens). The stream arrives
// in reads of any size, so a tail that may begin a secret is held back until the next read shows
// whether it does; finish() hides a private key block cut off by the end and lets any other
// tail go.

#include "zelvik/crypto/SecureBytes.h"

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
        std::string label;
        bool keyBlock = false;
    };
    // What begins at `at` of `text`; Partial when the text ends before that can be told.
    Hit matchAt(std::string_view text, size_t at, bool atEnd) const;
    Hit matchSecret(std::string_view text, size_t at) const;
    Hit matchKeyBegin(std::string_view text, size_t at, bool atEnd) const;
    Hit matchToken(std::string_view text, size_t at, bool atEnd) const;
    // Inside a private key block: the length up to and with its END line, or none yet.
    size_t scanKeyEnd(std::string_view text, size_t from, size_t &resume, bool atEnd) const;
    void process(std::string &out, bool atEnd);
    void hide(const std::string &label, std::string &out);

    std::vector<Secret> _secrets;
    bool _enabled;
    bool _inKey = false;
    unsigned char _lastChar = ' ';
    std::string _held;
    uint64_t _hidden = 0;
    std::map<std::string, uint64_t> _kinds;
    bool _first[256] = {};
};

} // namespace zelvik::recording
