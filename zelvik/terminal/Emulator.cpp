#include "zelvik/terminal/Emulator.h"

#include "zelvik/terminal/CharProps.h"
#include "zelvik/terminal/Sgr.h"
#include "zelvik/terminal/Utf8.h"

#include <utf8proc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zelvik::term {

namespace {

constexpr int kTabWidth = 8;

// DEC Special Graphics (VT100 line drawing), for 0x5F-0x7E.
constexpr uint16_t kDecGraphics[32] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

uint32_t mapCharset(uint8_t set, uint32_t c)
{
    if (set == Charsets::kDecGraphics && c >= 0x5F && c <= 0x7E) return kDecGraphics[c - 0x5F];
    if (set == Charsets::kBritish && c == '#') return 0x00A3;
    return c;
}

bool isRegionalIndicator(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

} // namespace

Emulator::Emulator(int cols, int rows, uint32_t scrollbackLines) : _parser(*this), _main(cols, rows, scrollbackLines)
{
    CharProps::prepare();
    _tabStops.assign(_main.cols(), 0);
    for (int c = 0; c < _main.cols(); c += kTabWidth) _tabStops[c] = 1;
    penChanged();
}

Emulator::~Emulator() = default;

std::unique_ptr<Emulator> Emulator::clone() const
{
    std::unique_ptr<Emulator> copy(new Emulator(*this));
    copy->_parser.rebind(*copy);
    copy->_listener = nullptr;
    return copy;
}

uint64_t Emulator::now() const
{
    if (_clock) return _clock();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Emulator::feed(const uint8_t *data, size_t length)
{
    if (length == 0) return;
    // REP's credit: what these bytes earn, plus at most one screenful saved from earlier feeds.
    const uint64_t earned = kRepeatCellsPerByte * static_cast<uint64_t>(length);
    const uint64_t screenCells = static_cast<uint64_t>(cols()) * static_cast<uint64_t>(rows());
    _repeatCredit = std::min(_repeatCredit, screenCells) + earned;
    const Grid &g = _main.grid();
    const uint64_t linesBefore = g.droppedLines() + g.lineCount();
    _parser.feed(data, length);
    _stateDirty = true;
    // A view scrolled back stays on its text while output pushes lines into the history.
    if (_viewOffset > 0) {
        const uint64_t pushed = g.droppedLines() + g.lineCount() - linesBefore;
        _viewOffset = static_cast<uint32_t>(std::min<uint64_t>(_viewOffset + pushed, g.scrollbackCount()));
    }
    const uint32_t modes = frameModes();
    if (modes != _reportedModes) {
        _reportedModes = modes;
        if (_listener) _listener->modesChanged(modes);
    }
}

void Emulator::resize(int cols, int rows)
{
    cols = std::clamp(cols, 2, 4096);
    rows = std::clamp(rows, 1, 4096);
    if (cols == _main.cols() && rows == _main.rows()) return;
    // The main screen's saved cursor (the one leaving the alternate screen gives back) moves with
    // the main screen's reflow: where it is the cursor, exactly as the cursor does; elsewhere by as
    // many rows as the cursor moved. Left where it was, the prompt came back above its place once
    // wrapped lines joined or a smaller screen cut it off.
    const Screen::Cursor before = _main.cursor();
    const bool savedAtCursor = _savedMain.row == before.row && _savedMain.col == before.col;
    _main.resize(cols, rows, true);
    const Screen::Cursor &after = _main.cursor();
    if (savedAtCursor) {
        _savedMain.row = after.row;
        _savedMain.col = after.col;
        _savedMain.pendingWrap = false;
    } else {
        _savedMain.row = std::max(_savedMain.row + after.row - before.row, 0);
    }
    if (_altScreen) _altScreen->resize(cols, rows, false);
    // Saved cursors stay on the screen, as in xterm: growing it again does not bring back a
    // position that the smaller screen did not have.
    for (SavedCursor *sv : {&_savedMain, &_savedAlt}) {
        if (sv->col >= cols) {
            sv->col = cols - 1;
            sv->pendingWrap = false;
        }
        sv->row = std::min(sv->row, rows - 1);
    }
    const size_t oldStops = _tabStops.size();
    _tabStops.resize(cols, 0);
    for (size_t c = oldStops; c < _tabStops.size(); ++c) _tabStops[c] = c % kTabWidth == 0;
    _viewOffset = 0;
    _selection.clear();
    _selectionFromSearch = false;
    _needFull = true;
}

void Emulator::setCellPixels(int width, int height)
{
    _cellWidth = std::max(width, 0);
    _cellHeight = std::max(height, 0);
}

void Emulator::setScrollback(uint32_t lines)
{
    _main.grid().setMaxScrollback(lines);
    _viewOffset = std::min<uint32_t>(_viewOffset, static_cast<uint32_t>(_main.grid().scrollbackCount()));
    _selection.clear();
    _needFull = true;
}

Cell Emulator::blank() const
{
    Cell c{};
    c.bg = _pen.bg; // background colour erase, as xterm does
    return c;
}

void Emulator::penChanged()
{
    _penCell = Cell{};
    // The pen cell's code point carries only the flags that written characters take.
    _penCell.cp = _pen.blink ? Cell::kBlink : 0;
    _penCell.fg = _pen.fg;
    _penCell.bg = _pen.bg;
    _penCell.attrs = _pen.attrs;
    if (_pen.lineColour == 0 && _pen.linkId == 0) {
        _penCell.ext = 0;
        return;
    }
    _penCell.ext = _extras.intern(_pen.lineColour, _pen.linkId);
    if (_penCell.ext == 0 && (_pen.lineColour || _pen.linkId) && _extras.full()) {
        compactExtras();
        _penCell.ext = _extras.intern(_pen.lineColour, _pen.linkId);
    }
}

void Emulator::compactExtras()
{
    // Keeps the underline colours and links that cells still use; pens keep theirs by URI.
    // Nothing new since the last compaction means nothing to gain (and no scan to repeat).
    if (_extras.additions() == _extrasCompactedAt) return;
    auto linkOf = [&](const Pen &pen) { return std::string(_extras.link(pen.linkId)); };
    const std::string penLink = linkOf(_pen);
    const std::string mainLink = linkOf(_savedMain.pen);
    const std::string altLink = linkOf(_savedAlt.pen);
    std::vector<bool> used(_extras.entryCount(), false);
    auto mark = [&](uint16_t &ext) {
        if (ext < used.size()) used[ext] = true;
    };
    _main.grid().forEachExt(mark);
    if (_altScreen) _altScreen->grid().forEachExt(mark);
    const std::vector<uint16_t> remap = _extras.compact(used);
    auto apply = [&](uint16_t &ext) { ext = ext < remap.size() ? remap[ext] : 0; };
    _main.grid().forEachExt(apply);
    if (_altScreen) _altScreen->grid().forEachExt(apply);
    auto relink = [&](Pen &pen, const std::string &uri) { pen.linkId = uri.empty() ? 0 : _extras.internLink("", uri); };
    relink(_pen, penLink);
    relink(_savedMain.pen, mainLink);
    relink(_savedAlt.pen, altLink);
    _extrasCompactedAt = _extras.additions();
}

// --- printing ---------------------------------------------------------------------------

void Emulator::printAscii(const char *text, size_t length)
{
    if (_charsets.plain()) {
        active().writeAscii(text, length, _penCell, _modes.autowrap, _modes.insert);
        _lastPrinted = static_cast<uint8_t>(text[length - 1]);
        _graphemePrev = _lastPrinted;
        _graphemeState = 0;
        return;
    }
    for (size_t i = 0; i < length; ++i) printOne(mapCharset(_charsets.g[_charsets.gl], static_cast<uint8_t>(text[i])));
}

void Emulator::printCodepoint(uint32_t cp)
{
    Screen &s = active();
    const uint8_t props = CharProps::of(cp);
    // Most characters plainly start a new cluster; only the others need UAX #29's rules.
    if (CharProps::surelyBreaks(CharProps::of(_graphemePrev), props)) {
        _graphemeState = 0;
        _graphemePrev = cp;
        const int width = props & CharProps::kWidthMask;
        if (width > 0) {
            s.writeChar(cp, width, _penCell, _modes.autowrap, _modes.insert);
            _lastPrinted = cp;
        }
        return;
    }
    // Characters that do not start a new grapheme cluster (UAX #29: combining marks, ZWJ
    // sequences, variation selectors, skin tones) join the previous cell.
    if (_graphemePrev != 0 && s.hasLast()) {
        const bool breaks = utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(_graphemePrev),
                                                             static_cast<utf8proc_int32_t>(cp),
                                                             reinterpret_cast<utf8proc_int32_t *>(&_graphemeState));
        if (!breaks) {
            const bool flagPair = isRegionalIndicator(_graphemePrev) && isRegionalIndicator(cp);
            _graphemePrev = cp;
            // A flag keeps one cell per indicator, the columns a shell counts for it; the
            // view draws the pair as one glyph across both.
            if (flagPair) {
                s.writeChar(cp, 1, _penCell, _modes.autowrap, _modes.insert);
                _lastPrinted = cp;
                return;
            }
            if (s.extendLast(cp)) return;
        }
    }
    _graphemeState = 0;
    utf8proc_grapheme_break_stateful(0, static_cast<utf8proc_int32_t>(cp),
                                     reinterpret_cast<utf8proc_int32_t *>(&_graphemeState));
    _graphemePrev = cp;
    printOne(cp);
}

void Emulator::printCodepoints(const uint32_t *cps, size_t count)
{
    Screen &s = active();
    uint8_t prev = CharProps::of(_graphemePrev);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t cp = cps[i];
        const uint8_t props = CharProps::of(cp);
        if (!CharProps::surelyBreaks(prev, props)) {
            printCodepoint(cp); // the full rules, with the same state
            prev = CharProps::of(_graphemePrev);
            continue;
        }
        _graphemeState = 0;
        _graphemePrev = cp;
        prev = props;
        const int width = props & CharProps::kWidthMask;
        if (width > 0) {
            s.writeChar(cp, width, _penCell, _modes.autowrap, _modes.insert);
            _lastPrinted = cp;
        }
    }
}

void Emulator::printOne(uint32_t cp)
{
    Screen &s = active();
    if (cp < 0x7F && cp >= 0x20) {
        const char c = static_cast<char>(cp);
        s.writeAscii(&c, 1, _penCell, _modes.autowrap, _modes.insert);
        _lastPrinted = cp;
        return;
    }
    const int width = CharProps::width(cp);
    if (width <= 0) {
        // Zero-width characters that start no cluster (format controls) are not shown.
        return;
    }
    s.writeChar(cp, width >= 2 ? 2 : 1, _penCell, _modes.autowrap, _modes.insert);
    _lastPrinted = cp;
}

// --- C0 controls and escape sequences ---------------------------------------------------

void Emulator::lineFeed()
{
    if (_typedSent) tellTypedLine();
    // Output moved on: where a line began to be typed no longer says where its text is.
    else if (_typedStart) _typedStart.reset();
    active().lineFeed(blank());
    if (_modes.newline) active().carriageReturn();
}

void Emulator::tab(int count)
{
    Screen &s = active();
    auto &c = s.cursor();
    int col = c.col;
    while (count-- > 0) {
        ++col;
        while (col < s.cols() - 1 && !_tabStops[col]) ++col;
        if (col >= s.cols() - 1) {
            col = s.cols() - 1;
            break;
        }
    }
    c.col = col;
    c.pendingWrap = false;
}

void Emulator::backTab(int count)
{
    auto &c = active().cursor();
    int col = c.col;
    while (count-- > 0 && col > 0) {
        --col;
        while (col > 0 && !_tabStops[col]) --col;
    }
    c.col = col;
    c.pendingWrap = false;
}

void Emulator::execute(uint8_t control)
{
    Screen &s = active();
    _graphemePrev = 0;
    switch (control) {
    case 0x07:
        if (_listener) _listener->bell();
        break;
    case 0x08:
        s.backspace();
        break;
    case 0x09:
        tab(1);
        break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
        lineFeed();
        break;
    case 0x0D:
        s.carriageReturn();
        break;
    case 0x0E:
        _charsets.gl = 1;
        break;
    case 0x0F:
        _charsets.gl = 0;
        break;
    default:
        break;
    }
}

void Emulator::saveCursor()
{
    SavedCursor &sv = _alt ? _savedAlt : _savedMain;
    const auto &c = active().cursor();
    sv.row = c.row;
    sv.col = c.col;
    sv.pendingWrap = c.pendingWrap;
    sv.pen = _pen;
    sv.charsets = _charsets;
    sv.origin = _modes.origin;
}

void Emulator::restoreCursor()
{
    const SavedCursor &sv = _alt ? _savedAlt : _savedMain;
    Screen &s = active();
    s.moveTo(sv.row, sv.col);
    s.cursor().pendingWrap = sv.pendingWrap && s.cursor().col == s.cols() - 1;
    _pen = sv.pen;
    _charsets = sv.charsets;
    _modes.origin = sv.origin;
    penChanged();
}

void Emulator::escDispatch(const Intermediates &inter, uint8_t final)
{
    Screen &s = active();
    _graphemePrev = 0;
    const uint8_t im = inter.first();
    if (im == 0) {
        switch (final) {
        case '7':
            saveCursor();
            break;
        case '8':
            restoreCursor();
            break;
        case 'D': // IND
            s.lineFeed(blank());
            break;
        case 'E': // NEL
            s.carriageReturn();
            s.lineFeed(blank());
            break;
        case 'H': // HTS
            _tabStops[s.cursor().col] = 1;
            break;
        case 'M': // RI
            s.reverseIndex(blank());
            break;
        case 'c': // RIS
            reset();
            break;
        case '=':
            _modes.appKeypad = true;
            break;
        case '>':
            _modes.appKeypad = false;
            break;
        case 'n':
            _charsets.gl = 2;
            break;
        case 'o':
            _charsets.gl = 3;
            break;
        default:
            break;
        }
        return;
    }
    if (im >= '(' && im <= '+' && inter.count == 1) {
        const uint8_t set = final == '0' || final == 'A' ? final : Charsets::kAscii;
        _charsets.g[im - '('] = set;
        return;
    }
    if (im == '#' && final == '8') { // DECALN
        s.setRegion(0, s.rows() - 1);
        s.fillWith('E');
        s.moveTo(0, 0);
    }
}

void Emulator::cursorTo(int row, int col)
{
    Screen &s = active();
    if (_modes.origin) {
        row = std::clamp(row + s.top(), s.top(), s.bottom());
    }
    s.moveTo(row, col);
}

void Emulator::reply(std::string_view bytes)
{
    if (_listener) _listener->replyToHost(bytes);
}

void Emulator::reset()
{
    _modes = Modes{};
    _pen = Pen{};
    _charsets = Charsets{};
    _savedMain = SavedCursor{};
    _savedAlt = SavedCursor{};
    _cursorShape = 0;
    if (_alt) switchScreen(false, false);
    _main.setRegion(0, _main.rows() - 1);
    _main.clearAll(Cell{});
    _main.moveTo(0, 0);
    std::fill(_tabStops.begin(), _tabStops.end(), 0);
    for (size_t c = 0; c < _tabStops.size(); c += kTabWidth) _tabStops[c] = 1;
    _titleStack.clear();
    _selection.clear();
    _viewOffset = 0;
    penChanged();
    _needFull = true;
}

void Emulator::softReset()
{
    // DECSTR: modes and rendition back to their defaults; the screen keeps its text.
    _modes.insert = false;
    _modes.origin = false;
    _modes.autowrap = true;
    _modes.appCursor = false;
    _modes.appKeypad = false;
    _modes.cursorVisible = true;
    _pen = Pen{};
    _charsets = Charsets{};
    active().setRegion(0, active().rows() - 1);
    _savedMain = SavedCursor{};
    _savedAlt = SavedCursor{};
    penChanged();
}

void Emulator::switchScreen(bool alt, bool clear)
{
    if (_alt == alt) return;
    if (alt) {
        if (!_altScreen || _altScreen->cols() != _main.cols() || _altScreen->rows() != _main.rows())
            _altScreen = std::make_unique<Screen>(_main.cols(), _main.rows(), 0);
        _altScreen->cursor() = _main.cursor();
        _alt = true;
        if (clear) _altScreen->clearAll(blank());
    } else {
        _alt = false;
    }
    _viewOffset = 0; // coming back, the main screen shows its live rows
    _selection.clear();
    _selectionFromSearch = false;
    _needFull = true;
}

} // namespace zelvik::term
