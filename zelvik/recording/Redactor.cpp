#include "zelvik/recording/Redactor.h"

#include <algorithm>
#include <array>
#include <cstring>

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

bool isAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool inSet(Chars chars, unsigned char c)
{
    switch (chars) {
    case Chars::Alnum:
        return isAlnum(c) || c == '_';
    case Chars::AlnumDash:
        return isAlnum(c) || c == '_' || c == '-';
    case Chars::Upper:
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    case Chars::Jwt:
        return isAlnum(c) || c == '_' || c == '-' || c == '.';
    case Chars::Bearer:
        return isAlnum(c) || c == '_' || c == '-' || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
    }
    return false;
}

bool wordChar(unsigned char c) { return isAlnum(c) || c == '_' || c == '-'; }

// Whether `text` from `at` on begins `word` as far as it goes.
bool startsPart(std::string_view text, size_t at, std::string_view word)
{
    const size_t n = std::min(word.size(), text.size() - at);
    return std::memcmp(text.data() + at, word.data(), n) == 0;
}

} // namespace

Redactor::Redactor(std::vector<Secret> secrets, bool enabled) : _enabled(enabled)
{
    for (auto &s : secrets)
        if (s.value.size() >= kShortestSecret) _secrets.push_back(std::move(s));
    // Longest first, so that a secret that begins another never hides only part of it.
    std::sort(_secrets.begin(), _secrets.end(),
              [](const Secret &a, const Secret &b) { return a.value.size() > b.value.size(); });
    for (const auto &s : _secrets) _first[s.value.data()[0]] = true;
    for (const auto &t : kTokens) _first[static_cast<unsigned char>(t.prefix[0])] = true;
    _first[static_cast<unsigned char>('-')] = true;
}

void Redactor::feed(std::string_view bytes, std::string &out)
{
    if (!_enabled) {
        out.append(bytes);
        return;
    }
    crypto::appendWiping(_held, bytes);
    process(out, false);
}

void Redactor::finish(std::string &out)
{
    if (!_enabled) return;
    process(out, true);
    crypto::wipe(_held);
    _inKey = false;
}

void Redactor::hide(const std::string &label, std::string &out)
{
    out.append("[hidden ").append(label).append("]");
    ++_hidden;
    ++_kinds[label];
}

Redactor::Hit Redactor::matchSecret(std::string_view text, size_t at) const
{
    const size_t rest = text.size() - at;
    for (const auto &s : _secrets) {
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

Redactor::Hit Redactor::matchToken(std::string_view text, size_t at, bool atEnd) const
{
    const unsigned char first = text[at];
    for (const auto &t : kTokens) {
        if (static_cast<unsigned char>(t.prefix[0]) != first) continue;
        if (!startsPart(text, at, t.prefix)) continue;
        if (text.size() - at < t.prefix.size()) {
            if (!atEnd) return {Found::Partial, 0, {}, false};
            continue;
        }
        size_t end = at + t.prefix.size();
        size_t dots = 0;
        while (end < text.size() && inSet(t.chars, text[end]) && end - at < kLongestHeldToken) {
            dots += text[end] == '.';
            ++end;
        }
        const size_t body = end - at - t.prefix.size();
        if (end == text.size() && !atEnd && end - at < kLongestHeldToken) return {Found::Partial, 0, {}, false};
        if (body < t.shortestBody) continue;
        if (t.chars == Chars::Jwt && dots < 2) continue;
        return {Found::Match, end - at, std::string(t.label), false};
    }
    return {};
}

Redactor::Hit Redactor::matchAt(std::string_view text, size_t at, bool atEnd) const
{
    Hit best = matchSecret(text, at);
    if (best.found == Found::Partial && atEnd) best = {};
    if (best.found != Found::None) return best;
    if (text[at] == '-') return matchKeyBegin(text, at, atEnd);
    // A token starts a word: "sk-" inside "task-list" is none.
    const unsigned char before = at > 0 ? text[at - 1] : _lastChar;
    if (wordChar(before)) return {};
    return matchToken(text, at, atEnd);
}

size_t Redactor::scanKeyEnd(std::string_view text, size_t from, size_t &resume, bool atEnd) const
{
    size_t at = from;
    while ((at = text.find(kEnd, at)) != std::string_view::npos) {
        const size_t close = text.find(kDashes, at + kEnd.size());
        if (close != std::string_view::npos && close <= at + kEnd.size() + kLongestPemLabel)
            return close + kDashes.size();
        if (close == std::string_view::npos && text.size() <= at + kEnd.size() + kLongestPemLabel + kDashes.size() &&
            !atEnd) {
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

void Redactor::process(std::string &out, bool atEnd)
{
    const std::string_view text(_held);
    size_t at = 0;
    size_t emitFrom = 0;
    auto emit = [&](size_t to) {
        if (to > emitFrom) {
            out.append(text.substr(emitFrom, to - emitFrom));
            _lastChar = text[to - 1];
        }
    };
    std::string rest;
    while (at < text.size()) {
        if (_inKey) {
            size_t resume = text.size();
            const size_t end = scanKeyEnd(text, at, resume, atEnd);
            if (end == std::string_view::npos) {
                // The block goes on: its bytes are dropped, a possible END line is kept.
                if (!atEnd) rest.assign(text.substr(resume));
                else _inKey = false;
                crypto::wipe(_held);
                _held = std::move(rest);
                return;
            }
            _inKey = false;
            at = end;
            emitFrom = end;
            _lastChar = '-';
            continue;
        }
        if (!_first[static_cast<unsigned char>(text[at])]) {
            ++at;
            continue;
        }
        const Hit hit = matchAt(text, at, atEnd);
        if (hit.found == Found::Partial) {
            emit(at);
            rest.assign(text.substr(at));
            crypto::wipe(_held);
            _held = std::move(rest);
            return;
        }
        if (hit.found == Found::None) {
            ++at;
            continue;
        }
        emit(at);
        hide(hit.label, out);
        at += hit.length;
        emitFrom = at;
        _lastChar = ']';
        _inKey = hit.keyBlock;
    }
    emit(text.size());
    crypto::wipe(_held);
}

} // namespace zelvik::recording
