#pragma once

#include <array>
#include <cstdint>

namespace zelvik::term {

// The colours the app draws with, pushed by the session so that colour queries (OSC 4, 10,
// 11, 12) are answered with what the user sees. Until one is pushed, those queries get no
// answer: the emulator does not know the colours.
struct Theme {
    struct Rgb {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
    };
    Rgb foreground;
    Rgb background;
    Rgb cursor;
    std::array<Rgb, 16> palette{};

    // Colour of a 256-colour index: the theme's 16, then the xterm 6x6x6 cube and grey ramp.
    Rgb indexed(int index) const
    {
        if (index < 16) return palette[index];
        if (index < 232) {
            const int i = index - 16;
            static constexpr uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
            return Rgb{kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]};
        }
        const auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
        return Rgb{grey, grey, grey};
    }
};

} // namespace zelvik::term
