#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::term::test {

// Reads frames back as the app decodes them: header, row records of runs and cells, then the
// tail pieces each only when their bytes remain. Throws std::out_of_range for a frame that
// ends inside the header or a row.
struct DecodedCell {
    int col = 0;
    int width = 0;
    std::string text;
};

struct DecodedRun {
    int col = 0;
    uint32_t fg = 0;
    uint32_t bg = 0;
    uint32_t lineColour = 0;
    uint16_t attrs = 0;
    std::vector<DecodedCell> cells;
};

struct DecodedFrame {
    int kind = 0;
    int cols = 0;
    int rows = 0;
    int cursorCol = 0;
    int cursorRow = 0;
    int cursorStyle = 0;
    uint32_t modes = 0;
    uint32_t scrollOffset = 0;
    uint32_t scrollback = 0;
    int32_t scrolled = 0;
    std::vector<int> rowOrder;
    std::map<int, std::vector<DecodedRun>> changedRows;
    std::optional<std::vector<DecodedRun>> aboveRow;
    std::vector<std::pair<int, int>> marks;
    struct Span {
        int startRow;
        int startCol;
        int endRow;
    };
    std::optional<Span> inputSpan;
    uint32_t seq = 0;

    static DecodedFrame decode(const std::vector<uint8_t> &bytes);
};

// The text of runs from column 0 to `cols`, blanks for gaps, as the app reads a row.
std::string textOfRuns(const std::vector<DecodedRun> &runs, int cols);

// A screen kept only from frames, the way the app's renderer keeps it.
class FrameMirror {
public:
    void apply(const DecodedFrame &f);
    std::string rowText(int row) const;
    const std::vector<DecodedRun> *runs(int row) const;
    int cols = 80;
    int rows = 24;
    std::map<int, std::vector<DecodedRun>> rowRuns;
    std::optional<std::vector<DecodedRun>> aboveRow;
    uint32_t seq = 0;
};

} // namespace zelvik::term::test
