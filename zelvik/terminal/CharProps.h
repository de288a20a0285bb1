#pragma once

#include <cstdint>

namespace zelvik::term {

// Width and grapheme-cluster class of a character, from utf8proc (Unicode's East Asian
// Width and UAX #29 data), cached in a table for the first two planes so that the hot path
// does not search utf8proc's tables for every character.
class CharProps final {
public:
    static constexpr uint8_t kWidthMask = 0x03;
    static constexpr uint8_t kPlain = 0x04;   // grapheme class "Other": never joins a previous character
    static constexpr uint8_t kPrepend = 0x08; // joins the character after it

    static uint8_t of(uint32_t cp)
    {
        return cp < kCached && s_table ? s_table[cp] : compute(cp);
    }
    static int width(uint32_t cp) { return of(cp) & kWidthMask; }

private:
    static constexpr uint32_t kCached = 0x20000;
    static const uint8_t* table();
    static const uint8_t* const s_table; // built when the library loads
    static uint8_t compute(uint32_t cp);
};

} // namespace zelvik::term
