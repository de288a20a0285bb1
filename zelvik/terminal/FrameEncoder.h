#pragma once

#include "core_api/wire/FrameFormat.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelvik::term {

class Grid;
class StyleExtras;

// Writes the binary screen frame that the app decodes (`core_api/wire/FrameFormat.h`): the
// header, the row records as runs of equally styled cells, then the tail with prompt marks, the
// typed input span and the sequence number. Blanks of the default style are not sent; a row's
// runs skip over them.
class FrameEncoder final {
public:
    static constexpr uint8_t kKindRows = wire::frame::kKindRows;
    static constexpr uint8_t kKindFull = wire::frame::kKindFull;
    static constexpr uint8_t kKindScroll = wire::frame::kKindScroll;
    static constexpr uint16_t kAboveRow = wire::frame::kAboveRow;

    // The row count is filled in as rows are added.
    using Header = wire::frame::Header;
    // How a row is drawn beyond its cells: the selected columns and reverse video (DECSCNM).
    struct RowStyle {
        int selectFrom = 0;
        int selectTo = 0;
        bool reverse = false;
    };
    using Mark = wire::frame::Mark;
    using InputSpan = wire::frame::InputSpan;

    explicit FrameEncoder(std::vector<uint8_t> &out) : _out(out) { }

    void begin(const Header &header);
    // `cover`, one byte a column (1 a secret, 2 personal data), marks cells whose text is not sent.
    void addRow(uint16_t rowIndex, const Grid &grid, size_t line, const StyleExtras &extras, const RowStyle &style,
                const uint8_t *cover = nullptr);
    void addEmptyRow(uint16_t rowIndex);
    void finish(const std::vector<Mark> &marks, const std::optional<InputSpan> &span, uint32_t seq);
    // Offset of the tail (marks, input span, sequence) in the finished frame.
    size_t tailStart() const { return _tailStart; }

private:
    // Room for n more bytes at the write position; the buffer grows geometrically and is
    // cut to its length in finish(), so that no cell costs an allocation.
    uint8_t *grow(size_t n)
    {
        if (_at + n > _out.size()) _out.resize(std::max(_out.size() * 2, _at + n + 4096));
        uint8_t *p = _out.data() + _at;
        _at += n;
        return p;
    }
    void put8(uint8_t v) { *grow(1) = v; }
    void put16(uint16_t v) { wire::frame::put16(grow(2), v); }
    void put32(uint32_t v) { wire::frame::put32(grow(4), v); }
    void patch16(size_t at, uint16_t v) { wire::frame::put16(_out.data() + at, v); }

    std::vector<uint8_t> &_out;
    size_t _at = 0;
    size_t _rowCountAt = 0;
    uint16_t _rowCount = 0;
    size_t _tailStart = 0;
};

} // namespace zelvik::term
