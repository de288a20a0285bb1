#pragma once

#include <cstdint>

namespace zelvik::term {

// Width and grapheme-cluster class of a character, from utf8proc (Unicode's East Asian
// Width and UAX #29 data), cached in a table for the first two planes so that the hot path
// does not search utf8proc's tables for every character.
class CharProps final {
public:
    static constexpr uint8_t kWidthMask = 0x03;
    // When a character surely starts a new grapheme cluster (UAX #29), by the class of the
    // one before it: kBreakMask holds which classes of the previous character could still
    // join it; a character whose mask is kJoinsAlways needs the full rules.
    static constexpr uint8_t kPrevPrepend = 0x04; // this character is of class Prepend
    static constexpr uint8_t kPrevL = 0x08;       // Hangul leading jamo
    static constexpr uint8_t kPrevZwj = 0x10;     // zero-width joiner
    static constexpr uint8_t kBreakShift = 5;
    static constexpr uint8_t kBreakMask = 0x07 << kBreakShift;
    static constexpr uint8_t kJoinsAlways = 0x07 << kBreakShift;

    // True when `cp` (with props `next`) starts a new cluster after a character with props `prev`.
    static bool surelyBreaks(uint8_t prev, uint8_t next)
    {
        const uint8_t joiners = static_cast<uint8_t>((next & kBreakMask) >> kBreakShift);
        if (joiners == 0x07) return false;
        return (prev & (joiners << 2)) == 0;
    }

    // Builds the table once (a few milliseconds); the Emulator calls it when it is made.
    static void prepare();

    static uint8_t of(uint32_t cp) { return cp < kCached && s_table ? s_table[cp] : compute(cp); }
    static int width(uint32_t cp) { return of(cp) & kWidthMask; }

private:
    static constexpr uint32_t kCached = 0x20000;
    static inline const uint8_t *s_table = nullptr;
    static uint8_t compute(uint32_t cp);
};

} // namespace zelvik::term
