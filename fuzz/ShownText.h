#pragma once

// For fuzz targets: aborts when text that the app would show carries a character that could
// restyle, hide or reorder what is shown around it: C0 controls, DEL, C1 controls, the
// bidirectional formatting characters (Unicode 15, UAX #9: ALM, LRM, RLM, LRE…RLO, LRI…PDI), or
// bytes that are not UTF-8. A crash is what libFuzzer keeps as a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qv_fuzz {

inline bool hiddenCodePoint(uint32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
        (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The first offset of a hidden character or a byte that is no part of valid UTF-8, else npos.
inline size_t firstHidden(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = 0;
        size_t n = 0;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if (b >= 0xc2 && b <= 0xdf) {
            c = b & 0x1f;
            n = 2;
        } else if (b >= 0xe0 && b <= 0xef) {
            c = b & 0x0f;
            n = 3;
        } else if (b >= 0xf0 && b <= 0xf4) {
            c = b & 0x07;
            n = 4;
        } else {
            return i;
        }
        if (i + n > text.size()) return i;
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xc0) != 0x80) return i;
            c = (c << 6) | (t & 0x3f);
        }
        const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
        if (overlong || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) || hiddenCodePoint(c)) return i;
        i += n;
    }
    return std::string_view::npos;
}

// Aborts, naming the field, when `text` is not fit to be shown.
inline void expectShown(std::string_view field, std::string_view text)
{
    const size_t at = firstHidden(text);
    if (at == std::string_view::npos) return;
    std::fprintf(stderr, "shown field %.*s carries a hidden character at byte %zu: \"%.*s\"\n", int(field.size()),
                 field.data(), at, int(text.size() > 200 ? 200 : text.size()), text.data());
    std::abort();
}

} // namespace qv_fuzz
