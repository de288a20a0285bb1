#include "terminal/TermFrame.h"

#include <array>
#include <cstring>

namespace terminal {
namespace {

// Strings for the 256 one-byte cell texts, built once: a one-byte cell is the character with
// that code (Latin-1), not a UTF-8 sequence.
const std::array<QString, 256> &asciiTable()
{
    static const std::array<QString, 256> table = [] {
        std::array<QString, 256> t;
        for (int i = 0; i < 256; ++i) t[size_t(i)] = QString(QChar(char16_t(i)));
        return t;
    }();
    return table;
}

// Bounds-checked little-endian reader over the frame bytes.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : _data(reinterpret_cast<const uint8_t *>(bytes.data())), _size(size_t(bytes.size()))
    { }

    size_t remaining() const { return _size - _pos; }
    size_t position() const { return _pos; }
    bool failed() const { return _failed; }

    uint8_t u8()
    {
        if (!need(1)) return 0;
        return _data[_pos++];
    }
    uint16_t u16()
    {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(_data[_pos] | (_data[_pos + 1] << 8));
        _pos += 2;
        return v;
    }
    uint32_t u32()
    {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(_data[_pos]) | (uint32_t(_data[_pos + 1]) << 8) | (uint32_t(_data[_pos + 2]) << 16) |
            (uint32_t(_data[_pos + 3]) << 24);
        _pos += 4;
        return v;
    }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }

    const uint8_t *take(size_t n)
    {
        if (!need(n)) return nullptr;
        const uint8_t *p = _data + _pos;
        _pos += n;
        return p;
    }

private:
    bool need(size_t n)
    {
        if (_failed || remaining() < n) {
            _failed = true;
            return false;
        }
        return true;
    }

    const uint8_t *_data;
    size_t _size;
    size_t _pos = 0;
    bool _failed = false;
};

QString cellText(const uint8_t *bytes, size_t length)
{
    if (length == 0) return {};
    if (length == 1) return asciiTable()[bytes[0]];
    // Malformed UTF-8 becomes U+FFFD; the conversion never rejects it.
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(length));
}

bool readRuns(Reader &in, TermRuns &runs)
{
    const uint16_t runCount = in.u16();
    if (in.failed()) return false;
    runs.reserve(runCount);
    for (uint16_t r = 0; r < runCount; ++r) {
        TermRun run;
        run.col = in.u16();
        const uint16_t cellCount = in.u16();
        run.fg = in.u32();
        run.bg = in.u32();
        run.lineColor = in.u32();
        run.attrs = in.u16();
        if (in.failed()) return false;
        run.cells.reserve(cellCount);
        int col = run.col;
        for (uint16_t c = 0; c < cellCount; ++c) {
            const uint8_t width = in.u8();
            const uint8_t length = in.u8();
            const uint8_t *text = in.take(length);
            if (in.failed()) return false;
            run.cells.push_back(TermCell{col, width, cellText(text, length)});
            col += width;
        }
        runs.push_back(std::move(run));
    }
    return true;
}

std::optional<TermFrame> fail(QString *error, const char *where, size_t offset)
{
    if (error) *error = QStringLiteral("frame ends inside %1 at byte %2").arg(QLatin1String(where)).arg(offset);
    return std::nullopt;
}

} // namespace

std::optional<TermFrame> TermFrame::decode(QByteArrayView bytes, QString *error)
{
    Reader in(bytes);
    TermFrame frame;
    const uint8_t kind = in.u8();
    frame.full = kind == 1;
    frame.cols = in.u16();
    frame.rows = in.u16();
    frame.cursorCol = in.u16();
    frame.cursorRow = in.i16();
    frame.cursorStyle = in.u8() & 0x7F;
    frame.modes = in.u32();
    frame.scrollOffset = in.u32();
    frame.scrollback = in.u32();
    const uint16_t rowCount = in.u16();
    if (kind == 2) frame.scrolled = in.i32();
    if (in.failed()) return fail(error, "the header", in.position());

    std::map<int, size_t> rowSlot;
    for (uint16_t i = 0; i < rowCount; ++i) {
        const int index = in.u16();
        TermRuns runs;
        if (in.failed() || !readRuns(in, runs)) return fail(error, "a row record", in.position());
        if (index == aboveRowIndex) {
            frame.aboveRow = std::move(runs);
            continue;
        }
        auto [slot, inserted] = rowSlot.emplace(index, frame.changedRows.size());
        if (inserted) frame.changedRows.emplace_back(index, std::move(runs));
        else frame.changedRows[slot->second].second = std::move(runs);
    }

    // The tail: each piece only when its bytes are there.
    if (in.remaining() >= 2) {
        const uint16_t markCount = in.u16();
        for (uint16_t m = 0; m < markCount && in.remaining() >= 3; ++m) {
            const int row = in.u16();
            const uint8_t state = in.u8();
            frame.marks.push_back(PromptMark{row, state > 3 ? PromptState::failed : PromptState(state)});
        }
    }
    if (in.remaining() >= 1) {
        const uint8_t flag = in.u8();
        if (flag == 1 && in.remaining() >= 6) {
            InputSpan span;
            span.startRow = in.i16();
            span.startCol = in.u16();
            span.endRow = in.i16();
            frame.inputSpan = span;
        }
    }
    if (in.remaining() >= 4) frame.seq = in.u32();
    return frame;
}

const TermRuns *TermFrame::changedRow(int row) const
{
    for (const auto &[index, runs] : changedRows)
        if (index == row) return &runs;
    return nullptr;
}

} // namespace terminal
