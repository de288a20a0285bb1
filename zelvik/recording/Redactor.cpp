#include "zelvik/recording/Redactor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace zelvik::recording {

namespace {

enum class Chars : uint8_t { Alnum, AlnumDash, Upper, Jwt, Bearer };

struct TokenForm {
    std::string_view prefix;
    size_t shortestBody;
    Chars chars;
    std::string_view label;
};

// Forms whose prefix names them as credentials: GitHub, GitLab, Slack, OpenAI and Anthropic,
// Stripe, AWS access key ids, Google API keys, npm, Hugging Face, JSON web tokens (RFC 7519:
// a base64url header that opens with '{"'), and the HTTP bearer scheme (RFC 6750).
constexpr std::array kTokens{
    TokenForm{"ghp_", 30, Chars::Alnum, "token"},       TokenForm{"gho_", 30, Chars::Alnum, "token"},
    TokenForm{"ghu_", 30, Chars::Alnum, "token"},       TokenForm{"ghs_", 30, Chars::Alnum, "token"},
    TokenForm{"ghr_", 30, Chars::Alnum, "token"},       TokenForm{"github_pat_", 22, Chars::AlnumDash, "token"},
    TokenForm{"glpat-", 20, Chars::AlnumDash, "token"}, TokenForm{"xoxb-", 10, Chars::AlnumDash, "token"},
    TokenForm{"xoxp-", 10, Chars::AlnumDash, "token"},  TokenForm{"xoxa-", 10, Chars::AlnumDash, "token"},
    TokenForm{"xoxr-", 10, Chars::AlnumDash, "token"},  TokenForm{"xoxs-", 10, Chars::AlnumDash, "token"},
    TokenForm{"xapp-", 10, Chars::AlnumDash, "token"},  TokenForm{"sk-", 20, Chars::AlnumDash, "token"},
    TokenForm{"sk_live_", 16, Chars::Alnum, "token"},   TokenForm{"sk_test_", 16, Chars::Alnum, "token"},
    TokenForm{"rk_live_", 16, Chars::Alnum, "token"},   TokenForm{"AKIA", 16, Chars::Upper, "access key"},
    TokenForm{"ASIA", 16, Chars::Upper, "access key"},  TokenForm{"AIza", 30, Chars::AlnumDash, "token"},
    TokenForm{"npm_", 30, Chars::Alnum, "token"},       TokenForm{"hf_", 30, Chars::Alnum, "token"},
    TokenForm{"eyJ", 20, Chars::Jwt, "token"},          TokenForm{"Bearer ", 16, Chars::Bearer, "token"},
};

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::string_view kPrivateKey = "PRIVATE KEY";
// The longest label between "-----BEGIN " and "-----" looked at ("ENCRYPTED PRIVATE KEY" and
// "OPENSSH PRIVATE KEY" fit well).
constexpr size_t kLongestPemLabel = 40;

// The byte classes of the token forms and of words, one table look-up per byte.
enum : uint8_t {
    kAlnum = 1 << 0,
    kAlnumDash = 1 << 1,
    kUpper = 1 << 2,
    kJwt = 1 << 3,
    kBearer = 1 << 4,
    kWord = 1 << 5,
};

constexpr std::array<uint8_t, 256> makeClasses()
{
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool digit = c >= '0' && c <= '9', upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
        const bool alnum = digit || upper || lower;
        uint8_t k = 0;
        if (alnum || c == '_') k |= kAlnum;
        if (alnum || c == '_' || c == '-') k |= kAlnumDash | kWord;
        if (upper || digit) k |= kUpper;
        if (alnum || c == '_' || c == '-' || c == '.') k |= kJwt;
        if (alnum || c == '_' || c == '-' || c == '.' || c == '~' || c == '+' || c == '/' || c == '=') k |= kBearer;
        table[std::size_t(c)] = k;
    }
    return table;
}

constexpr std::array<uint8_t, 256> kClasses = makeClasses();

constexpr uint8_t setBit(Chars chars)
{
    switch (chars) {
    case Chars::Alnum:
        return kAlnum;
    case Chars::AlnumDash:
        return kAlnumDash;
    case Chars::Upper:
        return kUpper;
    case Chars::Jwt:
        return kJwt;
    case Chars::Bearer:
        return kBearer;
    }
    return 0;
}

bool wordChar(unsigned char c) { return kClasses[c] & kWord; }

// Whether `text` from `at` on begins `word` as far as it goes.
bool startsPart(std::string_view text, size_t at, std::string_view word)
{
    const size_t n = std::min(word.size(), text.size() - at);
    return std::memcmp(text.data() + at, word.data(), n) == 0;
}

enum : uint8_t { kStartsSecret = 1, kStartsKey = 2, kStartsToken = 4 };

// The bytes that begin some token form, each once.
struct TokenFirsts {
    std::array<unsigned char, kTokens.size()> bytes{};
    size_t count = 0;
};

constexpr TokenFirsts makeTokenFirsts()
{
    TokenFirsts firsts;
    for (const TokenForm &t : kTokens) {
        const auto first = static_cast<unsigned char>(t.prefix[0]);
        bool seen = false;
        for (size_t i = 0; i < firsts.count; ++i) seen = seen || firsts.bytes[i] == first;
        if (!seen) firsts.bytes[firsts.count++] = first;
    }
    return firsts;
}

constexpr TokenFirsts kTokenFirsts = makeTokenFirsts();

// 16 bytes as one value (the compiler's vector types: SSE2 or NEON); comparisons give 0 or all
// ones per byte.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Mask16 = signed char __attribute__((vector_size(16)));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "firstSet counts bytes from the low end");

inline Bytes16 splat(unsigned char c) { return Bytes16{} + c; }

// The first byte of `mask` set, or 16.
inline size_t firstSet(Mask16 mask)
{
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    if (halves[0]) return size_t(__builtin_ctzll(halves[0]) / 8);
    if (halves[1]) return 8 + size_t(__builtin_ctzll(halves[1]) / 8);
    return 16;
}

// Word characters ([A-Za-z0-9_-]) of 16 bytes.
inline Mask16 wordBytes(Bytes16 b)
{
    const Mask16 letter = (Mask16)((Bytes16)((b | splat(0x20)) - splat('a')) < splat(26));
    const Mask16 digit = (Mask16)((Bytes16)(b - splat('0')) < splat(10));
    return letter | digit | (Mask16)(b == splat('_')) | (Mask16)(b == splat('-'));
}

} // namespace

Redactor::Redactor(std::vector<Secret> secrets, bool enabled) : _enabled(enabled), _pairs(65536 / 64, 0)
{
    for (auto &s : secrets)
        if (s.value.size() >= kShortestSecret) _secrets.push_back(std::move(s));
    // Longest first, so that a secret that begins another never hides only part of it.
    std::stable_sort(_secrets.begin(), _secrets.end(),
                     [](const Secret &a, const Secret &b) { return a.value.size() > b.value.size(); });
    for (uint32_t i = 0; i < _secrets.size(); ++i) {
        const uint8_t *v = _secrets[i].value.data();
        _start[v[0]] |= kStartsSecret;
        _byFirst[v[0]].push_back(i);
        const unsigned pair = unsigned(v[0]) << 8 | v[1];
        _pairs[pair / 64] |= uint64_t(1) << (pair % 64);
    }
    for (const auto &t : kTokens) _start[static_cast<unsigned char>(t.prefix[0])] |= kStartsToken;
    _start[static_cast<unsigned char>('-')] |= kStartsKey;
    for (int c = 0; c < 256; ++c) _afterWord[c] = _start[c] & ~kStartsToken;
    _wideScan = true;
    // A dash that begins no secret matters only before another (a key block's line).
    _dashPairs = !(_start[static_cast<unsigned char>('-')] & kStartsSecret);
    for (int c = 0; c < 256; ++c) {
        if (!_afterWord[c] || (_dashPairs && c == '-')) continue;
        if (_anywhereCount == _anywhere.size()) {
            _wideScan = false;
            break;
        }
        _anywhere[_anywhereCount++] = static_cast<unsigned char>(c);
    }
}

size_t Redactor::nextCandidate(const unsigned char *data, size_t at, size_t n) const
{
    const auto byTable = [&](size_t i) {
        const bool word = wordChar(i > 0 ? data[i - 1] : _prev);
        return (word ? _afterWord : _start)[data[i]] != 0;
    };
    if (at == 0 && n > 0 && byTable(0)) return 0;
    if (at == 0) at = 1;
    if (_wideScan) {
        for (; at + 17 <= n; at += 16) {
            Bytes16 bytes, before, after;
            std::memcpy(&bytes, data + at, 16);
            std::memcpy(&before, data + at - 1, 16);
            std::memcpy(&after, data + at + 1, 16);
            Mask16 anywhere{}, token{};
            if (_dashPairs) anywhere = (Mask16)(bytes == splat('-')) & (Mask16)(after == splat('-'));
            for (size_t i = 0; i < _anywhereCount; ++i) anywhere |= (Mask16)(bytes == splat(_anywhere[i]));
            for (size_t i = 0; i < kTokenFirsts.count; ++i) token |= (Mask16)(bytes == splat(kTokenFirsts.bytes[i]));
            const Mask16 found = anywhere | (token & ~wordBytes(before));
            if (const size_t first = firstSet(found); first < 16) return at + first;
        }
    }
    for (; at < n; ++at)
        if (byTable(at)) return at;
    return n;
}

void Redactor::feed(std::string_view bytes, std::string &out)
{
    if (!_enabled) {
        out.append(bytes);
        return;
    }
    if (bytes.empty()) return;
    if (_held.empty()) {
        process(bytes, out, false);
        return;
    }
    // The undecided tail goes before the new bytes; when it is still undecided after them, the
    // same buffer is kept rather than copied again.
    crypto::appendWiping(_held, bytes);
    std::string joined = std::move(_held);
    crypto::wipe(_held); // a short tail's bytes stay in the moved-from buffer
    process(joined, out, false, &joined);
    crypto::wipe(joined);
}

void Redactor::finish(std::string &out)
{
    if (!_enabled) return;
    std::string last = std::move(_held);
    crypto::wipe(_held);
    process(last, out, true);
    crypto::wipe(last);
    crypto::wipe(_held);
    _inKey = false;
    _scan = {};
}

void Redactor::hide(std::string_view label, std::string &out)
{
    out.append("[hidden ").append(label).append("]");
    ++_hidden;
    ++_kinds[std::string(label)];
}

Redactor::Hit Redactor::matchSecret(std::string_view text, size_t at) const
{
    const size_t rest = text.size() - at;
    for (const uint32_t i : _byFirst[static_cast<unsigned char>(text[at])]) {
        const Secret &s = _secrets[i];
        const std::string_view v = s.value.text();
        if (rest >= v.size()) {
            if (std::memcmp(text.data() + at, v.data(), v.size()) == 0) return {Found::Match, v.size(), s.label, false};
        } else if (std::memcmp(text.data() + at, v.data(), rest) == 0) {
            return {Found::Partial, 0, {}, false};
        }
    }
    return {};
}

Redactor::Hit Redactor::matchKeyBegin(std::string_view text, size_t at, bool atEnd) const
{
    if (!startsPart(text, at, kBegin)) return {};
    if (text.size() - at < kBegin.size()) return {atEnd ? Found::None : Found::Partial, 0, {}, false};
    const size_t labelAt = at + kBegin.size();
    for (size_t i = labelAt; i < text.size() && i <= labelAt + kLongestPemLabel; ++i) {
        const unsigned char c = text[i];
        if (c == '-') {
            if (!startsPart(text, i, kDashes)) return {};
            if (text.size() - i < kDashes.size()) return {atEnd ? Found::None : Found::Partial, 0, {}, false};
            const std::string_view label = text.substr(labelAt, i - labelAt);
            if (label.size() < kPrivateKey.size() || label.substr(label.size() - kPrivateKey.size()) != kPrivateKey)
                return {};
            return {Found::Match, i + kDashes.size() - at, "private key", true};
        }
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return {};
    }
    if (text.size() <= labelAt + kLongestPemLabel && !atEnd) return {Found::Partial, 0, {}, false};
    return {};
}

Redactor::Hit Redactor::matchToken(std::string_view text, size_t at, bool atEnd, const TokenScan *resume)
{
    const unsigned char first = text[at];
    // Forms before the one resumed were ruled out for good by the bytes already seen.
    for (size_t f = resume ? resume->form : 0; f < kTokens.size(); ++f) {
        const TokenForm &t = kTokens[f];
        if (static_cast<unsigned char>(t.prefix[0]) != first) continue;
        size_t end = at + t.prefix.size();
        size_t dots = 0;
        if (resume && f == resume->form) {
            end = at + resume->end;
            dots = resume->dots;
        } else {
            if (!startsPart(text, at, t.prefix)) continue;
            if (text.size() - at < t.prefix.size()) {
                if (!atEnd) return {Found::Partial, 0, {}, false};
                continue;
            }
        }
        const uint8_t bit = setBit(t.chars);
        const size_t limit = std::min(text.size(), at + kLongestHeldToken);
        while (end < limit && (kClasses[static_cast<unsigned char>(text[end])] & bit)) {
            dots += text[end] == '.';
            ++end;
        }
        const size_t body = end - at - t.prefix.size();
        if (end == text.size() && !atEnd && end - at < kLongestHeldToken) {
            _found = {true, f, end - at, dots};
            return {Found::Partial, 0, {}, false};
        }
        if (body < t.shortestBody) continue;
        if (t.chars == Chars::Jwt && dots < 2) continue;
        return {Found::Match, end - at, t.label, false};
    }
    return {};
}

Redactor::Hit Redactor::matchAt(std::string_view text, size_t at, bool atEnd, const TokenScan *resume)
{
    Hit best = matchSecret(text, at);
    if (best.found == Found::Partial && atEnd) best = {};
    if (best.found != Found::None) return best;
    if (text[at] == '-') return matchKeyBegin(text, at, atEnd);
    // A token starts a word: "sk-" inside "task-list" is none.
    const unsigned char before = at > 0 ? text[at - 1] : _prev;
    if (wordChar(before)) return {};
    return matchToken(text, at, atEnd, resume);
}

bool Redactor::mayBegin(std::string_view text, size_t at) const
{
    const unsigned char c = text[at];
    const uint8_t starts = _start[c];
    if (starts == 0) return false;
    const bool last = at + 1 == text.size();
    if (starts & kStartsSecret) {
        const unsigned pair = unsigned(c) << 8 | static_cast<unsigned char>(last ? 0 : text[at + 1]);
        if (last || (_pairs[pair / 64] >> (pair % 64) & 1)) return true;
    }
    if ((starts & kStartsKey) && (last || text[at + 1] == '-')) return true;
    if (starts & kStartsToken) return !wordChar(at > 0 ? text[at - 1] : _prev);
    return false;
}

size_t Redactor::scanKeyEnd(std::string_view text, size_t from, size_t &resume, bool atEnd) const
{
    size_t at = from;
    while ((at = text.find(kEnd, at)) != std::string_view::npos) {
        // The closing dashes are looked for only as far as a label reaches.
        const size_t labelAt = at + kEnd.size();
        const size_t found = text.substr(labelAt, kLongestPemLabel + kDashes.size()).find(kDashes);
        if (found != std::string_view::npos) return labelAt + found + kDashes.size();
        if (text.size() <= labelAt + kLongestPemLabel + kDashes.size() && !atEnd) {
            resume = at;
            return std::string_view::npos;
        }
        ++at;
    }
    // Hold the longest tail that may begin the END line.
    resume = text.size();
    for (size_t k = std::min(kEnd.size() - 1, text.size() - from); k > 0; --k) {
        if (text.substr(text.size() - k) == kEnd.substr(0, k)) {
            resume = text.size() - k;
            break;
        }
    }
    return std::string_view::npos;
}

void Redactor::process(std::string_view text, std::string &out, bool atEnd, std::string *owner)
{
    const TokenScan scan = std::exchange(_scan, {});
    if (text.empty()) return;
    size_t at = 0;
    size_t emitFrom = 0;
    const auto keep = [&](size_t from) {
        if (from > 0) _prev = static_cast<unsigned char>(text[from - 1]);
        if (from == 0 && owner) _held = std::move(*owner);
        else _held.assign(text.substr(from));
    };
    while (at < text.size()) {
        if (_inKey) {
            size_t resume = text.size();
            const size_t end = scanKeyEnd(text, at, resume, atEnd);
            if (end == std::string_view::npos) {
                // The block goes on: its bytes are dropped, a possible END line is kept.
                if (!atEnd) keep(resume);
                else _inKey = false;
                return;
            }
            _inKey = false;
            at = end;
            emitFrom = end;
            continue;
        }
        // Most bytes begin nothing: after a word character only a secret or a key block may
        // begin, elsewhere a token too; the places whose byte may are looked at closer.
        {
            const auto *data = reinterpret_cast<const unsigned char *>(text.data());
            const size_t n = text.size();
            while ((at = nextCandidate(data, at, n)) < n && !mayBegin(text, at)) ++at;
            if (at == n) break;
        }
        _found = {};
        const Hit hit = matchAt(text, at, atEnd, at == 0 && scan.active ? &scan : nullptr);
        if (hit.found == Found::Partial) {
            out.append(text.substr(emitFrom, at - emitFrom));
            keep(at);
            _scan = _found;
            return;
        }
        if (hit.found == Found::None) {
            ++at;
            continue;
        }
        out.append(text.substr(emitFrom, at - emitFrom));
        hide(hit.label, out);
        at += hit.length;
        emitFrom = at;
        _inKey = hit.keyBlock;
    }
    out.append(text.substr(emitFrom));
    _prev = static_cast<unsigned char>(text.back());
}

} // namespace zelvik::recording
