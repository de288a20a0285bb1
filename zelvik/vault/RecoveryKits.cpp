#include "zelvik/vault/RecoveryKits.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/VaultError.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zelvik::vault {

namespace {

// "Q1" and the key's 26 symbols: a blank after them starts whatever follows.
constexpr size_t kSecretKeySymbols = 28;
// Fewer symbols than this in a run is not taken for a mistyped recovery code.
constexpr size_t kMinRecoverySymbols = 16;

bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

size_t symbolCount(std::string_view text)
{
    size_t n = 0;
    for (const char c : text) n += isAlnum(c) ? 1 : 0;
    return n;
}

// Whether a key typed in blank-separated groups goes on at `at`: a word of letters and digits
// no longer than a group. A dashed word after a blank is the next code.
bool groupFollows(std::string_view text, size_t at)
{
    size_t end = at;
    while (end < text.size() && isAlnum(text[end])) ++end;
    const bool wordEnds = end == text.size() || std::isspace(static_cast<unsigned char>(text[end]));
    return end > at && end - at <= 6 && wordEnds;
}

// The Secret Key's text: from "Q1" at the start of a word, over letters, digits, dashes and
// single blanks between groups, up to the key's length.
std::optional<std::pair<size_t, size_t>> secretKeySpan(std::string_view text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        // "Q1" after a dash starts a group of a dashed recovery code, not a key.
        if ((text[i] != 'Q' && text[i] != 'q') || text[i + 1] != '1' ||
            (i > 0 && (isAlnum(text[i - 1]) || text[i - 1] == '-')))
            continue;
        size_t end = i, symbols = 0;
        while (end < text.size() && symbols < kSecretKeySymbols) {
            const char c = text[end];
            if (isAlnum(c) || c == '-') {
                symbols += isAlnum(c) ? 1 : 0;
                ++end;
            } else if (c == ' ' && groupFollows(text, end + 1)) {
                ++end;
            } else break;
        }
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

// Words that may belong to a recovery code: groups of four, dashed runs, or long runs.
bool codeLike(std::string_view word)
{
    if (word.empty()) return false;
    bool dashed = false;
    for (const char c : word) {
        if (c == '-') dashed = true;
        else if (!isAlnum(c)) return false;
    }
    const size_t symbols = symbolCount(word);
    return symbols > 0 && (dashed || symbols == 4 || symbols >= kMinRecoverySymbols);
}

// A label in capitals of four letters ("RECOVERY CODE" as a printed kit shows it, a line before
// the code) reads as a group of the code. While a run is longer than a code, words at its edges
// that hold neither a digit nor a dash are dropped, the front first, where labels stand.
std::string withoutLabels(const std::string &run)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < run.size();) {
        const size_t end = std::min(run.find(' ', i), run.size());
        words.push_back(run.substr(i, end - i));
        i = end + 1;
    }
    const auto plainWord = [](const std::string &word) {
        return std::none_of(word.begin(), word.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    };
    size_t symbols = symbolCount(run);
    size_t first = 0, last = words.size();
    while (symbols > KitCodes::kRecoverySymbols && last - first > 1 && plainWord(words[first]))
        symbols -= symbolCount(words[first++]);
    while (symbols > KitCodes::kRecoverySymbols && last - first > 1 && plainWord(words[last - 1]))
        symbols -= symbolCount(words[--last]);
    std::string out;
    for (size_t i = first; i < last; ++i) {
        if (!out.empty()) out.push_back(' ');
        out += words[i];
    }
    return out;
}

// The longest run of code-like words, joined by blanks.
std::optional<std::string> recoveryCandidate(std::string_view text)
{
    std::string best, current;
    size_t i = 0;
    const auto flush = [&] {
        if (symbolCount(current) > symbolCount(best)) best = current;
        current.clear();
    };
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view word = text.substr(i, end - i);
        if (codeLike(word)) {
            if (!current.empty()) current.push_back(' ');
            current.append(word);
        } else {
            flush();
        }
        i = end;
    }
    flush();
    if (symbolCount(best) < kMinRecoverySymbols) return std::nullopt;
    return withoutLabels(best);
}

} // namespace

RecoveryKits &RecoveryKits::shared()
{
    static RecoveryKits kits;
    return kits;
}

RecoveryKits::Reading RecoveryKits::read(std::string_view text)
{
    std::string rest(text);
    std::optional<std::string> secretKeyText;
    if (const auto span = secretKeySpan(rest)) {
        secretKeyText = rest.substr(span->first, span->second - span->first);
        rest.replace(span->first, span->second - span->first, "\n");
    }
    const auto recoveryText = recoveryCandidate(rest);

    std::optional<std::string> secretKey;
    if (secretKeyText) {
        try {
            secretKey = KitCodes::normalizeSecretKey(*secretKeyText);
        } catch (const VaultError &) { }
    }
    // A recovery code typed in blank-separated groups may have a group that begins with "Q1": when
    // the text holds no code once a key is taken out of it, it may be a code alone.
    if (secretKeyText) {
        bool restIsCode = false;
        if (recoveryText) {
            try {
                KitCodes::normalizeRecoveryCode(*recoveryText);
                restIsCode = true;
            } catch (const VaultError &) { }
        }
        const auto whole = restIsCode ? std::nullopt : recoveryCandidate(text);
        if (whole) {
            try {
                const std::string code = KitCodes::normalizeRecoveryCode(*whole);
                return hold(code, std::nullopt);
            } catch (const VaultError &) { }
        }
    }
    if (!recoveryText) {
        if (secretKeyText) return {secretKey ? "only_secret_key" : "secret_key_typo", std::nullopt, false};
        bool blank = true;
        for (const char c : text) blank = blank && std::isspace(static_cast<unsigned char>(c));
        return {blank ? "empty" : "not_kit", std::nullopt, false};
    }
    std::string recoveryCode;
    try {
        recoveryCode = KitCodes::normalizeRecoveryCode(*recoveryText);
    } catch (const VaultError &) {
        return {"recovery_typo", std::nullopt, false};
    }
    if (secretKeyText && !secretKey) return {"secret_key_typo", std::nullopt, false};

    return hold(recoveryCode, secretKey);
}

RecoveryKits::Reading RecoveryKits::hold(const std::string &recoveryCode, const std::optional<std::string> &secretKey)
{
    const std::string handle = "kit-" + crypto::Sodium::hex(crypto::Sodium::randomBytes(16));
    Held held{crypto::SecureBytes::fromText(recoveryCode),
              secretKey ? crypto::SecureBytes::fromText(*secretKey) : crypto::SecureBytes()};
    {
        std::lock_guard lock(_mutex);
        _held.emplace(handle, std::move(held));
    }
    return {"ok", handle, secretKey.has_value()};
}

void RecoveryKits::forget(const std::string &handle)
{
    std::lock_guard lock(_mutex);
    _held.erase(handle);
}

RecoveryKits::Kit RecoveryKits::kit(const std::string &handle) const
{
    std::lock_guard lock(_mutex);
    const auto it = _held.find(handle);
    if (it == _held.end())
        throw VaultError("recovery_kit_missing", "The recovery kit is no longer at hand; enter it again.");
    Kit kit{std::string(it->second.recoveryCode.text()), std::nullopt};
    if (!it->second.secretKey.empty()) kit.secretKey = std::string(it->second.secretKey.text());
    return kit;
}

} // namespace zelvik::vault
