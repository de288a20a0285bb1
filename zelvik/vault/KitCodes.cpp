#include "zelvik/vault/KitCodes.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/VaultError.h"

#include <sodium.h>

namespace zelvik::vault {

namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::string_view kSecretKeyPrefix = "Q1";
constexpr size_t kSecretKeySymbols = 26;

} // namespace

std::string KitCodes::newSecretKey()
{
    return std::string(kSecretKeyPrefix) + "-" + grouped(randomSymbols(kSecretKeySymbols), {6, 5, 5, 5, 5});
}

std::string KitCodes::newRecoveryCode() { return grouped(randomSymbols(kRecoverySymbols), {4, 4, 4, 4, 4, 4, 4, 4}); }

std::string KitCodes::normalizeSecretKey(std::string_view text)
{
    const std::string symbols = symbolsOf(text);
    if (symbols.size() != kSecretKeyPrefix.size() + kSecretKeySymbols ||
        !std::string_view(symbols).starts_with(kSecretKeyPrefix))
        throw VaultError("secret_key_invalid", "This is not a Secret Key.");
    return std::string(kSecretKeyPrefix) + "-" +
        grouped(std::string_view(symbols).substr(kSecretKeyPrefix.size()), {6, 5, 5, 5, 5});
}

std::string KitCodes::normalizeRecoveryCode(std::string_view text)
{
    const std::string symbols = symbolsOf(text);
    if (symbols.size() != kRecoverySymbols) throw VaultError("recovery_code_invalid", "This is not a recovery code.");
    return grouped(symbols, {4, 4, 4, 4, 4, 4, 4, 4});
}

std::string KitCodes::randomSymbols(size_t count)
{
    crypto::Sodium::ensureReady();
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(kAlphabet[randombytes_uniform(static_cast<uint32_t>(kAlphabet.size()))]);
    return out;
}

std::string KitCodes::symbolsOf(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == 'O') c = '0';
        else if (c == 'I' || c == 'L') c = '1';
        if (kAlphabet.find(c) == std::string_view::npos) return {};
        out.push_back(c);
    }
    return out;
}

std::string KitCodes::grouped(std::string_view symbols, std::initializer_list<size_t> groups)
{
    std::string out;
    size_t at = 0;
    for (const size_t size : groups) {
        if (!out.empty()) out.push_back('-');
        out.append(symbols.substr(at, size));
        at += size;
    }
    return out;
}

} // namespace zelvik::vault
