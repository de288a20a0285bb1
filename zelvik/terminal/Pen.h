#pragma once

#include <cstdint>

namespace zelvik::term {

// The graphic rendition that SGR sets and that new characters take (ECMA-48 8.3.117), with
// xterm's extensions: direct colours, underline styles and underline colour.
struct Pen {
    uint32_t fg = 0;
    uint32_t bg = 0;
    uint16_t attrs = 0;
    bool blink = false; // SGR 5 and 6 (rapid blink is shown as blink)
    uint32_t lineColour = 0;
    uint32_t linkId = 0;

    bool operator==(const Pen &) const = default;
};

// Character sets designated to G0-G3 (ECMA-35, DEC VT100): only the ones programs still use.
struct Charsets {
    static constexpr uint8_t kAscii = 'B';
    static constexpr uint8_t kDecGraphics = '0';
    static constexpr uint8_t kBritish = 'A';

    uint8_t g[4] = {kAscii, kAscii, kAscii, kAscii};
    uint8_t gl = 0; // which of G0-G3 is invoked into GL (SI/SO)

    bool plain() const { return g[gl] == kAscii; }
};

} // namespace zelvik::term
