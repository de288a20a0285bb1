#include "terminal/TerminalRenderer.h"

#include "terminal/PromptPaint.h"

#include <algorithm>

namespace terminal {
namespace {

constexpr int maxKnownPrompts = 8;

} // namespace

TerminalRenderer::TerminalRenderer(TerminalFont font, TerminalTheme theme, QObject *parent)
    : QObject(parent), _font(std::move(font)), _theme(std::move(theme))
{ }

TerminalRenderer::~TerminalRenderer() = default;

void TerminalRenderer::apply(const TermFrame &frame)
{
    const bool sameSize = frame.cols == _cols && frame.rows == _rows;
    if (!sameSize || frame.full) dropAllPictures();
    if (frame.seq != 0) _seq = frame.seq;
    if (frame.scrolled != 0 && sameSize) shiftRows(frame.scrolled);
    if (frame.aboveRow || frame.full || frame.scrolled != 0) {
        _aboveRowPicture = QImage();
        _aboveRow = frame.aboveRow;
    }
    _cols = frame.cols;
    _rows = frame.rows;
    _cursorCol = frame.cursorCol;
    _cursorRow = frame.cursorRow;
    _cursorStyle = frame.cursorStyle;
    _modes = frame.modes;
    _scrollOffset = frame.scrollOffset;
    _scrollback = frame.scrollback;
    if (!sameMarks(frame.marks)) {
        for (const PromptMark &m : _marks) dropRow(m.row);
        for (const PromptMark &m : frame.marks) dropRow(m.row);
    }
    _marks = frame.marks;
    const std::optional<InputSpan> oldSpan = typedSpan();
    _frameSpan = frame.inputSpan;
    for (const auto &[row, runs] : frame.changedRows) {
        _rowRuns[row] = runs;
        dropRow(row);
    }
    _rowRuns.erase(_rowRuns.lower_bound(_rows), _rowRuns.end());
    findPrompt();
    const std::optional<InputSpan> newSpan = typedSpan();
    if (newSpan != oldSpan && _theme.input) {
        for (const auto &span : {oldSpan, newSpan}) {
            if (!span) continue;
            for (int r = std::max(span->startRow, 0); r <= span->endRow && r < _rows; ++r) dropRow(r);
        }
    }
    if (_scrollOffset >= _scrollback || !_aboveRow) setPixelOffset(0.0);
}

void TerminalRenderer::invalidate()
{
    dropAllPictures();
    _paragraphs.clear();
    _iconParagraphs.clear();
    _metricsCache.reset();
}

QString TerminalRenderer::rowText(int row, int from, std::optional<int> to) const
{
    auto it = _rowRuns.find(row);
    if (it == _rowRuns.end()) return {};
    return prompt_paint::rowTextOf(it->second, from, to ? to : std::optional<int>(_cols));
}

void TerminalRenderer::setPixelOffset(double offset)
{
    const bool shows = offset > 0;
    if (offset != _pixelOffset) {
        _pixelOffset = offset;
        Q_EMIT pixelOffsetChanged(offset);
    }
    if (shows != _showsAboveRow) {
        _showsAboveRow = shows;
        Q_EMIT showsAboveRowChanged(shows);
    }
}

void TerminalRenderer::dropRow(int row)
{
    _rowPictures.erase(row);
    _onTarget.erase(row);
    _pictureWanted.erase(row);
}

void TerminalRenderer::dropAllPictures()
{
    _rowPictures.clear();
    _onTarget.clear();
    _pictureWanted.clear();
    _aboveRowPicture = QImage();
}

void TerminalRenderer::shiftRows(int by)
{
    // New maps, so that moves never overwrite one another.
    std::map<int, TermRuns> runs;
    for (auto &[row, value] : _rowRuns) {
        const int to = row + by;
        if (to >= 0 && to < _rows) runs.emplace(to, std::move(value));
    }
    _rowRuns = std::move(runs);
    // A row painted in place has no picture to move: it is recorded again where it goes, this
    // time into a picture, since it is shown more than once.
    std::map<int, QImage> pictures;
    std::set<int> wanted;
    for (auto &[row, value] : _rowPictures) {
        const int to = row + by;
        if (to < 0 || to >= _rows) continue;
        if (_onTarget.count(row)) wanted.insert(to);
        else pictures.emplace(to, std::move(value));
    }
    for (int row : _pictureWanted)
        if (row + by >= 0 && row + by < _rows) wanted.insert(row + by);
    _rowPictures = std::move(pictures);
    _pictureWanted = std::move(wanted);
    _onTarget.clear();
}

bool TerminalRenderer::sameMarks(const std::vector<PromptMark> &other) const
{
    if (other.size() != _marks.size()) return false;
    for (size_t i = 0; i < other.size(); ++i)
        if (other[i].row != _marks[i].row) return false;
    return true;
}

void TerminalRenderer::findPrompt()
{
    _promptSpan.reset();
    if ((_modes & mode::altScreen) || _scrollOffset != 0) return;
    if (_cursorRow < 0 || _cursorRow >= _rows) return;
    auto it = _rowRuns.find(_cursorRow);
    if (it == _rowRuns.end() || it->second.empty()) return;
    const auto prompt = prompt_paint::promptOfRow(it->second);
    if (!prompt || _cursorCol < prompt->end) return;
    if (!_frameSpan) _promptSpan = InputSpan{_cursorRow, prompt->end, _cursorRow};
    if (!_knownPrompts.isEmpty() && _knownPrompts.last() == prompt->userHost) return;
    const bool known = _knownPrompts.removeAll(prompt->userHost) > 0;
    _knownPrompts.append(prompt->userHost);
    while (_knownPrompts.size() > maxKnownPrompts) _knownPrompts.removeFirst();
    // Prompt colouring of every row depends on the list.
    if (!known) dropAllPictures();
}

TermRuns TerminalRenderer::shown(const TermRuns &runs, std::optional<int> row) const
{
    if (runs.empty() || (_modes & mode::altScreen)) return runs;
    const auto prompt = prompt_paint::promptOfRow(runs, 300);
    if (!prompt) return runs;
    bool colour = _knownPrompts.contains(prompt->userHost);
    if (row) {
        colour = colour || (*row == _cursorRow && _cursorCol >= prompt->end && _scrollOffset == 0);
        colour = colour ||
            std::any_of(_marks.begin(), _marks.end(), [&](const PromptMark &m) { return m.row == *row; });
    }
    return colour ? prompt_paint::colourPrompt(runs, *prompt) : runs;
}

std::vector<CoveredSpan> TerminalRenderer::coveredSpans(int row) const
{
    auto it = _rowRuns.find(row);
    if (it == _rowRuns.end()) return {};
    return CoveredSpan::of(it->second);
}

std::optional<bool> TerminalRenderer::coveredAt(int column, int row) const
{
    for (const CoveredSpan &span : coveredSpans(row))
        if (column >= span.start && column < span.end) return span.personal;
    return std::nullopt;
}

const TermCell *TerminalRenderer::cellAt(int column, int row, const TermRun **runOut) const
{
    auto it = _rowRuns.find(row);
    if (it == _rowRuns.end()) return nullptr;
    for (const TermRun &run : it->second) {
        for (const TermCell &cell : run.cells) {
            if (column >= cell.col && column < cell.col + std::max(cell.width, 1)) {
                if (runOut) *runOut = &run;
                return &cell;
            }
        }
    }
    return nullptr;
}

} // namespace terminal
