#pragma once

// The binary screen frame that the core's emulator writes and the app's terminal decodes, defined
// once for both: the header, the row, run and cell records, the tail, the attribute and mode
// bits, the colour codes, little-endian read and write helpers, and one bounds-checked parser
// that hands what it reads to a visitor. No Qt and nothing heavy: the core, the app and the
// fuzzers include it.
//
// Layout (all integers little-endian, nothing aligned or padded):
//   header   u8 kind, u16 cols, u16 rows, u16 cursorCol, i16 cursorRow, u8 cursorStyle,
//            u32 modes, u32 scrollOffset, u32 scrollback, u16 rowCount, and for a scroll frame
//            i32 scrolled
//   row      u16 index (kAboveRow: the history row just above the screen), u16 runCount, runs
//   run      u16 col, u16 cellCount, u32 fg, u32 bg, u32 lineColour, u16 attrs, cells
//   cell     u8 width, u8 length, `length` bytes of text (one byte: the character of that code)
//   tail     each piece only when its bytes remain: u16 markCount and marks of u16 row and
//            u8 state; u8 span flag and, when 1, i16 startRow, u16 startCol, i16 endRow; u32 seq

#include <cstddef>
#include <cstdint>

namespace wire::frame {

// --- kinds, sizes and offsets ------------------------------------------------------------------

constexpr uint8_t kKindRows = 0;   // only the rows sent changed (any value but 1 and 2 reads so)
constexpr uint8_t kKindFull = 1;   // the reader forgets every cached row
constexpr uint8_t kKindScroll = 2; // the header carries `scrolled`
constexpr uint16_t kAboveRow = 65535;

namespace offset {
constexpr size_t kKind = 0;
constexpr size_t kCols = 1;
constexpr size_t kRows = 3;
constexpr size_t kCursorCol = 5;
constexpr size_t kCursorRow = 7;
constexpr size_t kCursorStyle = 9;
constexpr size_t kModes = 10;
constexpr size_t kScrollOffset = 14;
constexpr size_t kScrollback = 18;
constexpr size_t kRowCount = 22;
constexpr size_t kScrolled = 24;
} // namespace offset

constexpr size_t kHeaderSize = 24;       // without `scrolled`
constexpr size_t kScrollHeaderSize = 28; // with it
constexpr size_t kRowHeaderSize = 4;
constexpr size_t kRunHeaderSize = 18;
constexpr size_t kCellHeaderSize = 2;
constexpr size_t kMarkSize = 3;
constexpr size_t kSpanSize = 6; // after its flag byte
constexpr uint8_t kSpanPresent = 1;
constexpr size_t kMaxCellText = 255;

// Offsets inside a run record.
namespace runOffset {
constexpr size_t kCol = 0;
constexpr size_t kCellCount = 2;
constexpr size_t kFg = 4;
constexpr size_t kBg = 8;
constexpr size_t kLineColour = 12;
constexpr size_t kAttrs = 16;
} // namespace runOffset

static_assert(kHeaderSize == offset::kRowCount + 2 && kScrollHeaderSize == offset::kScrolled + 4);
static_assert(kRunHeaderSize == runOffset::kAttrs + 2);

// --- bits and codes ----------------------------------------------------------------------------

// Attribute bits of a run.
namespace attr {
constexpr uint16_t kBold = 0x0001;
constexpr uint16_t kDim = 0x0002;
constexpr uint16_t kItalic = 0x0004;
constexpr uint16_t kUnderline = 0x0008;
constexpr uint16_t kDoubleUnderline = 0x0010;
constexpr uint16_t kCurlyUnderline = 0x0020;
constexpr uint16_t kDottedUnderline = 0x0040;
constexpr uint16_t kDashedUnderline = 0x0080;
constexpr uint16_t kInverse = 0x0100;
constexpr uint16_t kHidden = 0x0200;
constexpr uint16_t kStrike = 0x0400;
constexpr uint16_t kSelected = 0x0800;
constexpr uint16_t kDashedUnderlineAlt = 0x1000; // read as dashed too
constexpr uint16_t kCovered = 0x2000;            // a sensitive value under a capsule
constexpr uint16_t kPersonal = 0x4000;           // the covered value is personal data
// The underline styles the core writes.
constexpr uint16_t kAnyUnderline = kUnderline | kDoubleUnderline | kCurlyUnderline | kDottedUnderline |
    kDashedUnderline;
// Every line drawn through or under the text, as the reader takes them.
constexpr uint16_t kDecorations = kAnyUnderline | kDashedUnderlineAlt | kStrike;
} // namespace attr

// Terminal mode bits of the header.
namespace mode {
constexpr uint32_t kAppCursor = 0x0001;
constexpr uint32_t kAppKeypad = 0x0002; // written by the core, not read by the app
constexpr uint32_t kAltScreen = 0x0004;
constexpr uint32_t kMousePress = 0x0008;
constexpr uint32_t kMouseDrag = 0x0010;
constexpr uint32_t kMouseMotion = 0x0020;
constexpr uint32_t kMouseSgr = 0x0040;
constexpr uint32_t kBracketedPaste = 0x0100;
constexpr uint32_t kFocus = 0x0200;
constexpr uint32_t kAltScroll = 0x0400;
constexpr uint32_t kCursorVisible = 0x0800;
} // namespace mode

// The cursor style byte: the shape in the low seven bits; bit 7 (the cursor blinks) is dropped
// by readers.
constexpr uint8_t kCursorShapeMask = 0x7F;
constexpr uint8_t kCursorBlinks = 0x80;

// Colour codes: 0 the default, 0x01 in the top byte an index into the 256-colour table, 0xFF in
// the top byte a direct RGB colour.
namespace colour {
constexpr uint32_t kDefault = 0;
constexpr uint32_t kIndexedTag = 0x01u;
constexpr uint32_t kRgbTag = 0xFFu;
constexpr uint32_t indexed(uint32_t index) { return (kIndexedTag << 24) | (index & 0xFFu); }
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return (kRgbTag << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr uint32_t tag(uint32_t code) { return code >> 24; }
} // namespace colour

// How a prompt's command ended (OSC 133); larger values on the wire read as failed.
enum class MarkState : uint8_t { Idle = 0, Running = 1, Succeeded = 2, Failed = 3 };
constexpr MarkState markState(uint8_t byte) { return byte > 3 ? MarkState::Failed : MarkState(byte); }

// --- records -----------------------------------------------------------------------------------

struct Header {
    uint8_t kind = kKindRows;
    uint16_t cols = 0;
    uint16_t rows = 0;
    uint16_t cursorCol = 0;
    int16_t cursorRow = 0;
    uint8_t cursorStyle = 0;
    uint32_t modes = 0;
    uint32_t scrollOffset = 0;
    uint32_t scrollback = 0;
    uint16_t rowCount = 0;
    int32_t scrolled = 0; // only in a scroll frame

    size_t size() const { return kind == kKindScroll ? kScrollHeaderSize : kHeaderSize; }
};

struct RunHeader {
    uint16_t col = 0;
    uint16_t cellCount = 0;
    uint32_t fg = 0;
    uint32_t bg = 0;
    uint32_t lineColour = 0; // 0: the run's foreground
    uint16_t attrs = 0;
};

struct Mark {
    uint16_t row = 0;
    uint8_t state = 0;
};

struct InputSpan {
    int16_t startRow = 0;
    uint16_t startCol = 0;
    int16_t endRow = 0;
};

// --- little-endian helpers ---------------------------------------------------------------------

inline void put16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint16_t get16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Writes the header into `p`, which has room for header.size() bytes.
inline void writeHeader(uint8_t *p, const Header &h)
{
    p[offset::kKind] = h.kind;
    put16(p + offset::kCols, h.cols);
    put16(p + offset::kRows, h.rows);
    put16(p + offset::kCursorCol, h.cursorCol);
    put16(p + offset::kCursorRow, uint16_t(h.cursorRow));
    p[offset::kCursorStyle] = h.cursorStyle;
    put32(p + offset::kModes, h.modes);
    put32(p + offset::kScrollOffset, h.scrollOffset);
    put32(p + offset::kScrollback, h.scrollback);
    put16(p + offset::kRowCount, h.rowCount);
    if (h.kind == kKindScroll) put32(p + offset::kScrolled, uint32_t(h.scrolled));
}

// Writes a run header into `p`, which has room for kRunHeaderSize bytes.
inline void writeRunHeader(uint8_t *p, const RunHeader &r)
{
    put16(p + runOffset::kCol, r.col);
    put16(p + runOffset::kCellCount, r.cellCount);
    put32(p + runOffset::kFg, r.fg);
    put32(p + runOffset::kBg, r.bg);
    put32(p + runOffset::kLineColour, r.lineColour);
    put16(p + runOffset::kAttrs, r.attrs);
}

// --- reading -----------------------------------------------------------------------------------

// Where a frame that does not parse ends early. `None` is a frame that parsed.
enum class Cut : uint8_t { None, Header, Row };

struct ParseResult {
    Cut cut = Cut::None;
    size_t offset = 0; // where the read that failed began, or the end of what was read

    bool ok() const { return cut == Cut::None; }
    const char *where() const { return cut == Cut::Header ? "the header" : cut == Cut::Row ? "a row record" : ""; }
};

// Reads one frame and hands each piece to `v`, in wire order:
//   v.header(const Header &)
//   v.row(uint16_t index, uint16_t runCount)        then the row's runs
//   v.run(const RunHeader &)                        then the run's cells
//   v.cell(int col, uint8_t width, const uint8_t *text, uint8_t length)
//   v.endRow()
//   v.mark(uint16_t row, MarkState), v.inputSpan(const InputSpan &), v.seq(uint32_t)
// A frame that ends inside the header or a row record stops with the cut and its offset (the
// visitor has then seen a partial row it should drop); a short tail is no error. Never reads
// past `size`, never throws, allocates nothing.
template<class Visitor> ParseResult parse(const uint8_t *data, size_t size, Visitor &v)
{
    size_t at = 0;
    auto has = [&](size_t n) { return size - at >= n; };

    if (!has(kHeaderSize)) return {Cut::Header, at};
    Header h;
    h.kind = data[offset::kKind];
    h.cols = get16(data + offset::kCols);
    h.rows = get16(data + offset::kRows);
    h.cursorCol = get16(data + offset::kCursorCol);
    h.cursorRow = int16_t(get16(data + offset::kCursorRow));
    h.cursorStyle = data[offset::kCursorStyle];
    h.modes = get32(data + offset::kModes);
    h.scrollOffset = get32(data + offset::kScrollOffset);
    h.scrollback = get32(data + offset::kScrollback);
    h.rowCount = get16(data + offset::kRowCount);
    at = kHeaderSize;
    if (h.kind == kKindScroll) {
        if (!has(4)) return {Cut::Header, at};
        h.scrolled = int32_t(get32(data + offset::kScrolled));
        at = kScrollHeaderSize;
    }
    v.header(h);

    for (uint16_t r = 0; r < h.rowCount; ++r) {
        if (!has(kRowHeaderSize)) return {Cut::Row, at};
        const uint16_t index = get16(data + at);
        const uint16_t runCount = get16(data + at + 2);
        at += kRowHeaderSize;
        v.row(index, runCount);
        for (uint16_t k = 0; k < runCount; ++k) {
            if (!has(kRunHeaderSize)) return {Cut::Row, at};
            const uint8_t *p = data + at;
            RunHeader run;
            run.col = get16(p + runOffset::kCol);
            run.cellCount = get16(p + runOffset::kCellCount);
            run.fg = get32(p + runOffset::kFg);
            run.bg = get32(p + runOffset::kBg);
            run.lineColour = get32(p + runOffset::kLineColour);
            run.attrs = get16(p + runOffset::kAttrs);
            at += kRunHeaderSize;
            v.run(run);
            // A cell's column is not sent: each follows the previous one by its width.
            int col = run.col;
            for (uint16_t c = 0; c < run.cellCount; ++c) {
                if (!has(kCellHeaderSize)) return {Cut::Row, at};
                const uint8_t width = data[at];
                const uint8_t length = data[at + 1];
                at += kCellHeaderSize;
                if (!has(length)) return {Cut::Row, at};
                v.cell(col, width, data + at, length);
                at += length;
                col += width;
            }
        }
        v.endRow();
    }

    if (has(2)) {
        const uint16_t count = get16(data + at);
        at += 2;
        for (uint16_t m = 0; m < count && has(kMarkSize); ++m) {
            v.mark(get16(data + at), markState(data[at + 2]));
            at += kMarkSize;
        }
    }
    if (has(1)) {
        const uint8_t flag = data[at++];
        if (flag == kSpanPresent && has(kSpanSize)) {
            InputSpan span;
            span.startRow = int16_t(get16(data + at));
            span.startCol = get16(data + at + 2);
            span.endRow = int16_t(get16(data + at + 4));
            at += kSpanSize;
            v.inputSpan(span);
        }
    }
    if (has(4)) {
        v.seq(get32(data + at));
        at += 4;
    }
    return {Cut::None, at};
}

} // namespace wire::frame
