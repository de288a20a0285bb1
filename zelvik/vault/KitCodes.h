#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvik::vault {

// The two codes of a recovery kit, in Crockford's base32 (no I, L, O or U, so that a person
// copying them cannot confuse letters and digits):
// - the Secret Key "Q1-XXXXXX-XXXXX-XXXXX-XXXXX-XXXXX", 130 random bits, which opens the vault
//   together with the password;
// - the recovery code "XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX", 160 random bits.
// Typed forms are normalised: case, blanks and dashes do not matter, O reads as 0, I and L as 1.
class KitCodes final {
public:
    // The symbols of a recovery code, without its dashes.
    static constexpr size_t kRecoverySymbols = 32;

    static std::string newSecretKey();
    static std::string newRecoveryCode();

    // The canonical Secret Key; throws VaultError when the text is not one.
    static std::string normalizeSecretKey(std::string_view text);
    // The canonical recovery code; throws VaultError when the text is not one.
    static std::string normalizeRecoveryCode(std::string_view text);

private:
    static std::string randomSymbols(size_t count);
    // The symbols of a typed code with blanks and dashes removed; empty when a character does
    // not belong to the alphabet.
    static std::string symbolsOf(std::string_view text);
    static std::string grouped(std::string_view symbols, std::initializer_list<size_t> groups);
};

} // namespace zelvik::vault
