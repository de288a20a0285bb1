#pragma once

#include <cstdint>
#include <string_view>

namespace zelvik::vault {

// A score from 0 (weakest) to 4 (strongest) for a new password, from an estimate of the guesses
// an attacker needs: each character counts by the classes of characters the password uses, and
// what guessers try first counts little: the e-mail address and its parts, common passwords and words,
// repeated characters, runs along the alphabet, the digits or the keyboard, and years.
class PasswordStrength final {
public:
    static uint8_t score(std::string_view password, std::string_view email);
    // The estimate behind the score, in bits.
    static double bits(std::string_view password, std::string_view email);
};

} // namespace zelvik::vault
