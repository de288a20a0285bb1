#pragma once

#include "core_api/wire/FrameFormat.h"

#include <cstdint>
#include <type_traits>

namespace zelvik::term {

// Colour codes and attribute bits are kept exactly as frames carry them
// (`core_api/wire/FrameFormat.h`), so that encoding a cell copies words: colour 0 is the
// default, 0x01 in the top byte an index into the 256-colour table, 0xFF in the top byte a
// direct RGB colour.
namespace colour {
using wire::frame::colour::indexed;
using wire::frame::colour::kDefault;
using wire::frame::colour::rgb;
} // namespace colour
namespace attr = wire::frame::attr;

// One character cell. Sixteen bytes: the code point with three flags, two colour codes, the
// attribute bits and an index into the style extras (underline colour, hyperlink) that few
// cells use. A zeroed cell is a blank of the default style.
struct Cell {
    static constexpr uint32_t kCodeMask = 0x001FFFFFu;
    static constexpr uint32_t kCluster = 1u << 21;    // more code points stored with the row
    static constexpr uint32_t kWide = 1u << 22;       // first half of a two-column character
    static constexpr uint32_t kWideSpacer = 1u << 23; // second half of a two-column character
    static constexpr uint32_t kBlink = 1u << 24;      // SGR 5/6; kept, but frames do not carry it

    // No member initializers: the grid allocates cells without touching them (rows hold
    // data only up to their used length). `Cell{}` is the default blank.
    uint32_t cp;
    uint32_t fg;
    uint32_t bg;
    uint16_t attrs;
    uint16_t ext;

    uint32_t codepoint() const { return cp & kCodeMask; }
    bool isWide() const { return (cp & kWide) != 0; }
    bool isSpacer() const { return (cp & kWideSpacer) != 0; }
    bool hasCluster() const { return (cp & kCluster) != 0; }
    bool blinks() const { return (cp & kBlink) != 0; }
    bool isBlank() const { return (cp & kCodeMask) == 0 || (cp & kCodeMask) == ' '; }
};
static_assert(sizeof(Cell) == 16, "cells must stay small: the grid holds millions of them");
static_assert(std::is_trivial_v<Cell>);

// Per-row data. Rows of the grid are written left to right; `used` tells how many cells hold
// data, the rest read as default blanks, so that clearing or recycling a row is O(1).
struct RowInfo {
    static constexpr uint8_t kWrapped = 0x01; // this row continues on the next (soft wrap)

    uint32_t clusters = 0; // 1-based index into the grid's cluster pool, 0 for none
    uint32_t promptId = 0; // shell-integration command whose prompt begins on this row
    uint32_t outputId = 0; // shell-integration command whose output begins on this row
    uint16_t used = 0;
    uint8_t flags = 0;
    uint8_t reserved = 0;
};
static_assert(sizeof(RowInfo) == 16);

} // namespace zelvik::term
