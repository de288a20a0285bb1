#include "terminal/TermFrame.h"

#include <array>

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

QString cellText(const uint8_t *bytes, size_t length)
{
    if (length == 0) return {};
    if (length == 1) return asciiTable()[bytes[0]];
    // Malformed UTF-8 becomes U+FFFD; the conversion never rejects it.
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(length));
}

// Builds a TermFrame from the pieces the shared frame parser reads.
class FrameBuilder {
public:
    explicit FrameBuilder(TermFrame &frame) : _frame(frame) { }

    void header(const wire::frame::Header &h)
    {
        _frame.full = h.kind == wire::frame::kKindFull;
        _frame.scrolled = h.kind == wire::frame::kKindScroll ? h.scrolled : 0;
        _frame.cols = h.cols;
        _frame.rows = h.rows;
        _frame.cursorCol = h.cursorCol;
        _frame.cursorRow = h.cursorRow;
        _frame.cursorStyle = h.cursorStyle & wire::frame::kCursorShapeMask;
        _frame.modes = h.modes;
        _frame.scrollOffset = h.scrollOffset;
        _frame.scrollback = h.scrollback;
    }
    void row(uint16_t index, uint16_t runCount)
    {
        _index = index;
        _runs.clear();
        _runs.reserve(runCount);
    }
    void run(const wire::frame::RunHeader &r)
    {
        TermRun run;
        run.col = r.col;
        run.fg = r.fg;
        run.bg = r.bg;
        run.lineColor = r.lineColour;
        run.attrs = r.attrs;
        run.cells.reserve(r.cellCount);
        _runs.push_back(std::move(run));
    }
    void cell(int col, uint8_t width, const uint8_t *text, uint8_t length)
    {
        _runs.back().cells.push_back(TermCell{col, width, cellText(text, length)});
    }
    void endRow()
    {
        if (_index == TermFrame::aboveRowIndex) {
            _frame.aboveRow = std::move(_runs);
        } else {
            // A later record for the same row replaces the earlier one, in the first one's place.
            auto [slot, inserted] = _rowSlot.emplace(_index, _frame.changedRows.size());
            if (inserted) _frame.changedRows.emplace_back(_index, std::move(_runs));
            else _frame.changedRows[slot->second].second = std::move(_runs);
        }
        _runs = {};
    }
    void mark(uint16_t row, wire::frame::MarkState state)
    {
        _frame.marks.push_back(PromptMark{row, PromptState(uint8_t(state))});
    }
    void inputSpan(const wire::frame::InputSpan &s) { _frame.inputSpan = InputSpan{s.startRow, s.startCol, s.endRow}; }
    void seq(uint32_t value) { _frame.seq = value; }

private:
    TermFrame &_frame;
    int _index = 0;
    TermRuns _runs;
    std::map<int, size_t> _rowSlot;
};

} // namespace

std::optional<TermFrame> TermFrame::decode(QByteArrayView bytes, QString *error)
{
    TermFrame frame;
    FrameBuilder builder(frame);
    const auto result = wire::frame::parse(reinterpret_cast<const uint8_t *>(bytes.data()), size_t(bytes.size()),
                                           builder);
    if (!result.ok()) {
        if (error)
            *error =
                QStringLiteral("frame ends inside %1 at byte %2").arg(QLatin1String(result.where())).arg(result.offset);
        return std::nullopt;
    }
    return frame;
}

const TermRuns *TermFrame::changedRow(int row) const
{
    for (const auto &[index, runs] : changedRows)
        if (index == row) return &runs;
    return nullptr;
}

} // namespace terminal
