#pragma once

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

// Run attribute bits as the core writes them.
namespace attr {
constexpr uint16_t bold = 0x0001;
constexpr uint16_t dim = 0x0002;
constexpr uint16_t italic = 0x0004;
constexpr uint16_t underline = 0x0008;
constexpr uint16_t doubleUnderline = 0x0010;
constexpr uint16_t curlyUnderline = 0x0020;
constexpr uint16_t dottedUnderline = 0x0040;
constexpr uint16_t dashedUnderline = 0x0080;
constexpr uint16_t inverse = 0x0100;
constexpr uint16_t hidden = 0x0200;
constexpr uint16_t strike = 0x0400;
constexpr uint16_t selected = 0x0800;
constexpr uint16_t dashedUnderlineAlt = 0x1000;
constexpr uint16_t covered = 0x2000;
constexpr uint16_t personal = 0x4000;
constexpr uint16_t decorations = 0x14F8;
} // namespace attr

// Terminal mode bits of a frame.
namespace mode {
constexpr uint32_t appCursor = 0x0001;
constexpr uint32_t altScreen = 0x0004;
constexpr uint32_t mousePress = 0x0008;
constexpr uint32_t mouseDrag = 0x0010;
constexpr uint32_t mouseMotion = 0x0020;
constexpr uint32_t mouseSgr = 0x0040;
constexpr uint32_t bracketedPaste = 0x0100;
constexpr uint32_t focusReport = 0x0200;
constexpr uint32_t altScroll = 0x0400;
constexpr uint32_t cursorVisible = 0x0800;
} // namespace mode

enum class PromptState : uint8_t { idle, running, succeeded, failed };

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
    static constexpr int aboveRowIndex = 65535;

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

    // Decodes one frame. A frame cut short inside the header, a row, a run or a cell gives
    // nothing and, when asked, the reason; a short tail is no error. Never throws.
    static std::optional<TermFrame> decode(QByteArrayView bytes, QString *error = nullptr);

    const TermRuns *changedRow(int row) const;
};

} // namespace terminal
