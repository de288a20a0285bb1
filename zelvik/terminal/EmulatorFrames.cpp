// Frames: what changed since the last frame, as FrameEncoder writes it.
#include "zelvik/terminal/Emulator.h"

#include "zelvik/sensitive/SpanFinder.h"

#include <algorithm>
#include <cstring>

namespace zelvik::term {

namespace {

// Synchronized output (mode 2026) holds frames back at most this long, so that a program
// that never ends its update cannot freeze the screen.
constexpr uint64_t kSyncHoldMs = 1000;

} // namespace

uint32_t Emulator::frameModes() const
{
    uint32_t m = 0;
    if (_modes.appCursor) m |= frameMode::kAppCursor;
    if (_modes.appKeypad) m |= frameMode::kAppKeypad;
    if (_alt) m |= frameMode::kAltScreen;
    switch (_modes.mouseTracking) {
    case 9:
    case 1000:
        m |= frameMode::kMousePress;
        break;
    case 1002:
        m |= frameMode::kMouseDrag;
        break;
    case 1003:
        m |= frameMode::kMouseMotion;
        break;
    default:
        break;
    }
    if (_modes.mouseSgr) m |= frameMode::kMouseSgr;
    if (_modes.bracketedPaste) m |= frameMode::kBracketedPaste;
    if (_modes.focus) m |= frameMode::kFocus;
    if (_modes.altScroll) m |= frameMode::kAltScroll;
    if (_modes.cursorVisible) m |= frameMode::kCursorVisible;
    return m;
}

uint8_t Emulator::cursorStyle() const
{
    // The low bits are the shape; bit 7, which readers drop, tells that the cursor blinks.
    return static_cast<uint8_t>(_cursorShape | (_modes.cursorBlink ? wire::frame::kCursorBlinks : 0));
}

size_t Emulator::viewTopIndex() const { return active().grid().screenTopIndex() - viewOffset(); }

bool Emulator::frameDirty() const
{
    if (_needFull || _stateDirty || _allRowsDirty || _alt != _lastAlt) return true;
    const Grid &g = active().grid();
    if (g.absoluteOf(viewTopIndex()) != _lastViewTop) return true;
    for (int r = 0; r < active().rows(); ++r)
        if (active().isDirty(r)) return true;
    return false;
}

bool Emulator::holdsFrames() const { return _modes.sync && now() - _syncSince < kSyncHoldMs; }

bool Emulator::takeFrame(std::vector<uint8_t> &out)
{
    if (holdsFrames()) return false;
    if (!frameDirty()) return false;
    encodeFrame(out, false);
    return !out.empty();
}

void Emulator::fullFrame(std::vector<uint8_t> &out) { encodeFrame(out, true); }

void Emulator::shareFrame(std::vector<uint8_t> &out, bool covered, uint32_t seq)
{
    // Secrets the vault knows and the user's rules come with the session's finder; without one,
    // the built-in forms of personal data and keys still are not shown.
    static const auto fallback = std::make_shared<const sensitive::SpanFinder>(
        true, std::vector<sensitive::KnownValue>{}, std::vector<sensitive::Rule>{});
    auto own = _cover;
    _cover = covered ? (own ? own : fallback) : nullptr;
    const Screen &s = active();
    const Grid &g = s.grid();
    const int rows = s.rows();
    const size_t top = g.screenTopIndex();
    FrameEncoder::Header h;
    h.kind = FrameEncoder::kKindFull;
    h.cols = static_cast<uint16_t>(s.cols());
    h.rows = static_cast<uint16_t>(rows);
    h.cursorRow = static_cast<int16_t>(std::min(s.cursor().row, 32767));
    h.cursorCol = static_cast<uint16_t>(s.cursor().col);
    h.cursorStyle = cursorStyle();
    h.modes = frameModes();
    h.scrollOffset = 0;
    h.scrollback = 0;
    h.scrolled = 0;
    std::vector<std::vector<uint8_t>> covers;
    if (_cover) coverLines(top, top + static_cast<size_t>(rows), covers);
    FrameEncoder enc(out);
    enc.begin(h);
    FrameEncoder::RowStyle style;
    style.reverse = _modes.reverseVideo;
    for (int vr = 0; vr < rows; ++vr) {
        const auto &mask = covers.empty() ? std::vector<uint8_t>() : covers[static_cast<size_t>(vr)];
        enc.addRow(static_cast<uint16_t>(vr), g, top + vr, _extras, style, mask.empty() ? nullptr : mask.data());
    }
    enc.finish({}, std::nullopt, seq == 0 ? 1 : seq);
    _cover = std::move(own);
}

void Emulator::encodeFrame(std::vector<uint8_t> &out, bool forceFull)
{
    Screen &s = active();
    const Grid &g = s.grid();
    const int rows = s.rows();
    const size_t top = viewTopIndex();
    const uint64_t topAbs = g.absoluteOf(top);
    const uint32_t offset = viewOffset();

    bool full = forceFull || _needFull || _alt != _lastAlt;
    int64_t shift = 0;
    if (!full) {
        shift = static_cast<int64_t>(_lastViewTop) - static_cast<int64_t>(topAbs);
        if (shift >= rows || shift <= -rows) {
            full = true;
            shift = 0;
        }
    }

    FrameEncoder::Header h;
    h.kind = full ? FrameEncoder::kKindFull : shift != 0 ? FrameEncoder::kKindScroll : FrameEncoder::kKindRows;
    h.cols = static_cast<uint16_t>(s.cols());
    h.rows = static_cast<uint16_t>(rows);
    const int cursorViewRow = s.cursor().row + static_cast<int>(offset);
    h.cursorRow = static_cast<int16_t>(cursorViewRow < rows ? std::min(cursorViewRow, 32767) : -1);
    h.cursorCol = static_cast<uint16_t>(s.cursor().col);
    h.cursorStyle = cursorStyle();
    h.modes = frameModes();
    h.scrollOffset = offset;
    h.scrollback = static_cast<uint32_t>(g.scrollbackCount());
    h.scrolled = static_cast<int32_t>(shift);

    FrameEncoder enc(out);
    enc.begin(h);
    const bool reverse = _modes.reverseVideo;
    size_t rowsSent = 0;
    auto styleOf = [&](size_t index) {
        FrameEncoder::RowStyle style;
        style.reverse = reverse;
        int from = 0;
        int to = 0;
        if (_selection.active() && _selection.span(g.absoluteOf(index), g.cols(), from, to)) {
            style.selectFrom = from;
            style.selectTo = to;
        }
        return style;
    };
    // Covers are read for every view row (and the one above): a value completed by later output
    // covers rows sent before, which are then sent again.
    std::vector<std::vector<uint8_t>> covers;
    const size_t coverFrom = top > 0 ? top - 1 : 0;
    if (_cover) coverLines(coverFrom, top + rows, covers);
    auto coverAt = [&](size_t index) -> const uint8_t * {
        if (covers.empty() || index < coverFrom) return nullptr;
        const auto &mask = covers[index - coverFrom];
        return mask.empty() ? nullptr : mask.data();
    };
    std::vector<std::pair<uint64_t, uint64_t>> coverSent;
    if (_cover || !_coverSent.empty()) coverSent.resize(static_cast<size_t>(rows));
    auto coverChanged = [&](int vr) {
        if (coverSent.empty()) return false;
        const uint64_t abs = topAbs + static_cast<uint64_t>(vr);
        uint64_t digest = 0;
        if (const uint8_t *mask = coverAt(top + vr)) {
            digest = 1469598103934665603ull;
            for (int c = 0; c < s.cols(); ++c) digest = (digest ^ mask[c]) * 1099511628211ull;
        }
        coverSent[static_cast<size_t>(vr)] = {abs, digest};
        uint64_t before = 0;
        for (const auto &[line, sent] : _coverSent)
            if (line == abs) before = sent;
        return digest != before;
    };
    for (int vr = 0; vr < rows; ++vr) {
        const int live = vr - static_cast<int>(offset);
        const bool changedCover = coverChanged(vr);
        const bool send = full || _allRowsDirty || (live >= 0 && s.isDirty(live)) ||
            (shift < 0 && vr >= rows + shift) || (shift > 0 && vr < shift) || changedCover;
        if (!send) continue;
        enc.addRow(static_cast<uint16_t>(vr), g, top + vr, _extras, styleOf(top + vr), coverAt(top + vr));
        ++rowsSent;
    }
    if ((full || shift != 0) && top > 0) {
        enc.addRow(FrameEncoder::kAboveRow, g, top - 1, _extras, styleOf(top - 1), coverAt(top - 1));
        ++rowsSent;
    }
    _coverSent = std::move(coverSent);

    std::vector<FrameEncoder::Mark> marks;
    if (!_alt) {
        for (int vr = 0; vr < rows; ++vr) {
            const uint32_t id = g.lineInfo(top + vr).promptId;
            if (id) marks.push_back({static_cast<uint16_t>(vr), static_cast<uint8_t>(_shell.stateOf(id))});
        }
    }
    std::optional<FrameEncoder::InputSpan> span;
    if (!_alt && _shell.typing()) {
        const auto *cmd = _shell.current();
        const int64_t start = static_cast<int64_t>(cmd->inputLine) - static_cast<int64_t>(topAbs);
        span = FrameEncoder::InputSpan{static_cast<int16_t>(std::clamp<int64_t>(start, -32768, 32767)),
                                       static_cast<uint16_t>(cmd->inputCol),
                                       static_cast<int16_t>(std::min(cursorViewRow, 32767))};
    }
    uint32_t next = _seq + 1;
    if (next == 0) next = 1; // 0 means "no sequence number"
    enc.finish(marks, span, next);

    // A frame that would repeat the last one exactly is not sent.
    const bool rowless = h.kind == FrameEncoder::kKindRows && rowsSent == 0;
    // Compared: grid size, cursor, modes and scroll position (header bytes 1-21), then the
    // marks and the input span.
    std::vector<uint8_t> signature(out.begin() + 1, out.begin() + wire::frame::offset::kRowCount);
    signature.insert(signature.end(), out.begin() + enc.tailStart(), out.end() - 4);
    if (rowless && signature == _lastHeaderTail) {
        out.clear();
    } else {
        _seq = next;
        _lastHeaderTail = std::move(signature);
    }
    _main.clearDirty();
    if (_altScreen) _altScreen->clearDirty();
    _needFull = false;
    _stateDirty = false;
    _allRowsDirty = false;
    _lastViewTop = topAbs;
    _lastAlt = _alt;
}

} // namespace zelvik::term
