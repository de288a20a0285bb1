#pragma once

#include <QString>

namespace app {

// What a suggested password is made of.
struct PasswordRecipe {
    int length = 24;
    bool digits = true;
    bool symbols = true;
};

// Sets without look-alikes (no l, o, I, O, 0 or 1).
inline constexpr char kLowerSet[] = "abcdefghijkmnpqrstuvwxyz";
inline constexpr char kUpperSet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr char kDigitSet[] = "23456789";
inline constexpr char kSymbolSet[] = "!#%+-=?@^_~*.,:";

// A password of the recipe from the system's secure random source: 8 to 64 characters, at least
// one of each chosen set, never starting with a symbol.
QString generatePassword(const PasswordRecipe &recipe);
// About how many bits a password of the recipe holds.
int passwordBits(const PasswordRecipe &recipe);

} // namespace app
