#pragma once

#include "core_api/wire/FrameFormat.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace terminal {

// One cell of a run: where it sits, how many columns it covers and its text ("" for a blank).
struct TermCell {
    int col = 0;
    int width = 1;
    QString text;

    bool operator==(const TermCell &) const = default;
};

// Cells of one row that share their colours and attributes.
struct TermRun {
    int col = 0;
    uint32_t fg = 0;
    uint32_t bg = 0;
    uint32_t lineColor = 0;
    uint16_t attrs = 0;
    std::vector<TermCell> cells;

    bool operator==(const TermRun &) const = default;
};

using TermRuns = std::vector<TermRun>;

// Run attribute bits as the core writes them (`core_api/wire/FrameFormat.h`).
namespace attr {
namespace bits = wire::frame::attr;
constexpr uint16_t bold = bits::kBold;
constexpr uint16_t dim = bits::kDim;
constexpr uint16_t italic = bits::kItalic;
constexpr uint16_t underline = bits::kUnderline;
constexpr uint16_t doubleUnderline = bits::kDoubleUnderline;
constexpr uint16_t curlyUnderline = bits::kCurlyUnderline;
constexpr uint16_t dottedUnderline = bits::kDottedUnderline;
constexpr uint16_t dashedUnderline = bits::kDashedUnderline;
constexpr uint16_t inverse = bits::kInverse;
constexpr uint16_t hidden = bits::kHidden;
constexpr uint16_t strike = bits::kStrike;
constexpr uint16_t selected = bits::kSelected;
constexpr uint16_t dashedUnderlineAlt = bits::kDashedUnderlineAlt;
constexpr uint16_t covered = bits::kCovered;
constexpr uint16_t personal = bits::kPersonal;
constexpr uint16_t decorations = bits::kDecorations;
} // namespace attr

// Terminal mode bits of a frame.
namespace mode {
namespace bits = wire::frame::mode;
constexpr uint32_t appCursor = bits::kAppCursor;
constexpr uint32_t altScreen = bits::kAltScreen;
constexpr uint32_t mousePress = bits::kMousePress;
constexpr uint32_t mouseDrag = bits::kMouseDrag;
constexpr uint32_t mouseMotion = bits::kMouseMotion;
constexpr uint32_t mouseSgr = bits::kMouseSgr;
constexpr uint32_t bracketedPaste = bits::kBracketedPaste;
constexpr uint32_t focusReport = bits::kFocus;
constexpr uint32_t altScroll = bits::kAltScroll;
constexpr uint32_t cursorVisible = bits::kCursorVisible;
} // namespace mode

enum class PromptState : uint8_t { idle, running, succeeded, failed };
static_assert(uint8_t(PromptState::failed) == uint8_t(wire::frame::MarkState::Failed));

// A shell-integration mark (OSC 133): the row where a prompt began and how its command ended.
struct PromptMark {
    int row = 0;
    PromptState state = PromptState::idle;

    bool operator==(const PromptMark &) const = default;
};

// Where the command line being typed lies: from (startRow, startCol) to the end of endRow.
struct InputSpan {
    int startRow = 0;
    int startCol = 0;
    int endRow = 0;

    bool operator==(const InputSpan &) const = default;
};

// One decoded screen frame as the core library pushes it: grid size, cursor, modes, scroll
// position, the changed rows as styled runs, prompt marks, the typed-input span and a sequence
// number. All integers on the wire are little-endian.
class TermFrame final {
public:
    static constexpr int aboveRowIndex = wire::frame::kAboveRow;

    bool full = false;
    int scrolled = 0;
    int cols = 0;
    int rows = 0;
    int cursorCol = 0;
    int cursorRow = 0;
    int cursorStyle = 0;
    uint32_t modes = 0;
    uint32_t scrollOffset = 0;
    uint32_t scrollback = 0;
    // Rows in the order sent; a later record for the same index replaces the earlier one.
    std::vector<std::pair<int, TermRuns>> changedRows;
    std::optional<TermRuns> aboveRow;
    std::vector<PromptMark> marks;
    std::optional<InputSpan> inputSpan;
    uint32_t seq = 0;

    // Decodes one frame (`core_api/wire/FrameFormat.h`). A frame cut short inside the header, a
    // row, a run or a cell gives nothing and, when asked, the reason; a short tail is no error.
    // Never throws.
    static std::optional<TermFrame> decode(QByteArrayView bytes, QString *error = nullptr);

    const TermRuns *changedRow(int row) const;
};

} // namespace terminal
