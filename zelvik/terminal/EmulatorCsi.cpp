// Control sequences (ECMA-48 section 8.3; DEC private modes and reports as xterm's
// "ctlseqs" documents them).
#include "zelvik/terminal/Emulator.h"

#include "zelvik/terminal/Sgr.h"

#include <algorithm>
#include <string>

namespace zelvik::term {

namespace {

constexpr char kTerminalName[] = "Quorvane(0.1.0)";
constexpr size_t kMaxTitleStack = 10;

std::string csi(std::string_view body)
{
    std::string s = "\x1b[";
    s.append(body);
    return s;
}

} // namespace

void Emulator::repeatLast(int n)
{
    // REP (ECMA-48 8.3.103; xterm repeats the preceding graphic character, wrapping as
    // printing does). More than a screenful shows nothing more, and the repeats of one feed are
    // paid from a credit earned by its bytes, so a stream of REPs costs cell writes in
    // proportion to its length.
    if (_lastPrinted < 0x20) return;
    Screen &s = active();
    const uint64_t count = std::min<uint64_t>({static_cast<uint64_t>(std::max(n, 0)),
                                               static_cast<uint64_t>(s.cols()) * static_cast<uint64_t>(s.rows()),
                                               _repeatCredit});
    _repeatCredit -= count;
    if (_lastPrinted < 0x7F) {
        char chunk[256];
        std::fill(std::begin(chunk), std::end(chunk), static_cast<char>(_lastPrinted));
        for (uint64_t left = count; left > 0;) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(left, sizeof chunk));
            s.writeAscii(chunk, take, _penCell, _modes.autowrap, _modes.insert);
            left -= take;
        }
        return;
    }
    for (uint64_t i = 0; i < count; ++i) printOne(_lastPrinted);
}

void Emulator::csiDispatch(const CsiParams &p, const Intermediates &inter, uint8_t final)
{
    Screen &s = active();
    auto &c = s.cursor();
    _graphemePrev = 0;
    const uint8_t prefix = inter.prefix();
    const uint8_t im = inter.first();

    if (final == 'm' && prefix == 0 && im == 0) {
        // SGR first: coloured output is mostly SGR and text.
        Sgr::apply(p, _pen);
        penChanged();
        return;
    }
    if (prefix == 0 && im == 0) {
        const int n = p.get(0, 1);
        switch (final) {
        case '@':
            s.insertChars(n, blank());
            break;
        case 'A': // CUU
            s.moveTo(std::max(c.row - n, c.row >= s.top() ? s.top() : 0), c.col);
            break;
        case 'B': // CUD
        case 'e': // VPR
            s.moveTo(std::min(c.row + n, c.row <= s.bottom() ? s.bottom() : s.rows() - 1), c.col);
            break;
        case 'C': // CUF
        case 'a': // HPR
            s.moveTo(c.row, c.col + n);
            break;
        case 'D': // CUB
            s.moveTo(c.row, c.col - n);
            break;
        case 'E': // CNL
            s.moveTo(std::min(c.row + n, c.row <= s.bottom() ? s.bottom() : s.rows() - 1), 0);
            break;
        case 'F': // CPL
            s.moveTo(std::max(c.row - n, c.row >= s.top() ? s.top() : 0), 0);
            break;
        case 'G': // CHA
        case '`': // HPA
            s.moveTo(c.row, n - 1);
            break;
        case 'H': // CUP
        case 'f': // HVP
            cursorTo(p.get(0, 1) - 1, p.get(1, 1) - 1);
            break;
        case 'I': // CHT
            tab(n);
            break;
        case 'J': // ED
            if (p.raw(0) == 3) {
                if (!_alt) {
                    _main.grid().clearHistory();
                    _viewOffset = 0;
                    _selection.clear();
                    _needFull = true;
                }
            } else {
                s.eraseInDisplay(p.raw(0), blank());
            }
            break;
        case 'K': // EL
            s.eraseInLine(p.raw(0), blank());
            break;
        case 'L': // IL
            s.insertLines(n, blank());
            break;
        case 'M': // DL
            s.deleteLines(n, blank());
            break;
        case 'P': // DCH
            s.deleteChars(n, blank());
            break;
        case 'S': // SU
            s.scrollUp(n, blank());
            break;
        case 'T': // SD (five parameters would be xterm's mouse highlight tracking)
            if (p.count <= 1) s.scrollDown(n, blank());
            break;
        case 'X': // ECH
            s.eraseChars(n, blank());
            break;
        case 'Z': // CBT
            backTab(n);
            break;
        case 'b': // REP
            repeatLast(n);
            break;
        case 'c': // DA1: a VT220 with ANSI colour
            if (p.raw(0) == 0) reply("\x1b[?62;22c");
            break;
        case 'd': // VPA
            cursorTo(n - 1, c.col);
            break;
        case 'g': // TBC
            if (p.raw(0) == 0) _tabStops[c.col] = 0;
            else if (p.raw(0) == 3) std::fill(_tabStops.begin(), _tabStops.end(), 0);
            break;
        case 'h':
        case 'l':
            for (int i = 0; i < p.count; ++i) setMode(p.raw(i), false, final == 'h');
            break;
        case 'm':
            Sgr::apply(p, _pen);
            penChanged();
            break;
        case 'n': // DSR
            if (p.raw(0) == 5) {
                reply("\x1b[0n");
            } else if (p.raw(0) == 6) {
                const int row = c.row - (_modes.origin ? s.top() : 0) + 1;
                reply(csi(std::to_string(row) + ";" + std::to_string(c.col + 1) + "R"));
            }
            break;
        case 'r': { // DECSTBM
            // A bottom margin past the screen means its last row, as in xterm.
            const int top = p.get(0, 1) - 1;
            const int bottom = std::min(p.get(1, s.rows()), s.rows()) - 1;
            if (top < bottom) {
                s.setRegion(top, bottom);
                cursorTo(0, 0);
            }
            break;
        }
        case 's': // SCOSC
            saveCursor();
            break;
        case 'u': // SCORC
            restoreCursor();
            break;
        case 't':
            windowOp(p);
            break;
        default:
            break;
        }
        return;
    }

    if (prefix == '?' && im == 0) {
        switch (final) {
        case 'h':
        case 'l':
            for (int i = 0; i < p.count; ++i) setMode(p.raw(i), true, final == 'h');
            break;
        case 'J': // DECSED, no protected cells here
            if (p.raw(0) <= 2) s.eraseInDisplay(p.raw(0), blank());
            break;
        case 'K': // DECSEL
            s.eraseInLine(p.raw(0), blank());
            break;
        case 'n': // DECXCPR
            if (p.raw(0) == 6) {
                const int row = c.row - (_modes.origin ? s.top() : 0) + 1;
                reply(csi("?" + std::to_string(row) + ";" + std::to_string(c.col + 1) + "R"));
            }
            break;
        default:
            break;
        }
        return;
    }

    if (prefix == '>' && im == 0) {
        if (final == 'c' && p.raw(0) == 0) reply("\x1b[>1;10;0c"); // DA2: VT220, firmware 10
        else if (final == 'q' && p.raw(0) == 0) reply(std::string("\x1bP>|") + kTerminalName + "\x1b\\"); // XTVERSION
        return;
    }

    if (im == '$' && final == 'p' && (prefix == 0 || prefix == '?')) { // DECRQM
        const int mode = p.raw(0);
        const int state = modeState(mode, prefix == '?');
        reply(csi(std::string(prefix == '?' ? "?" : "") + std::to_string(mode) + ";" + std::to_string(state) + "$y"));
        return;
    }
    if (prefix == 0 && im == ' ' && final == 'q') { // DECSCUSR
        const int style = p.raw(0);
        if (style <= 6) {
            _cursorShape = style <= 2 ? 0 : style <= 4 ? 1 : 2;
            _modes.cursorBlink = style == 0 || style % 2 == 1;
        }
        return;
    }
    if (prefix == 0 && im == '!' && final == 'p') { // DECSTR
        softReset();
        return;
    }
}

void Emulator::setMode(int mode, bool priv, bool on)
{
    if (!priv) {
        if (mode == 4) _modes.insert = on;
        else if (mode == 20) _modes.newline = on;
        return;
    }
    switch (mode) {
    case 1:
        _modes.appCursor = on;
        break;
    case 5:
        if (_modes.reverseVideo != on) _needFull = true;
        _modes.reverseVideo = on;
        break;
    case 6:
        _modes.origin = on;
        cursorTo(0, 0);
        break;
    case 7:
        _modes.autowrap = on;
        break;
    case 12:
        _modes.cursorBlink = on;
        break;
    case 25:
        _modes.cursorVisible = on;
        break;
    case 9:
    case 1000:
    case 1001: // highlight tracking is reported as plain press tracking
    case 1002:
    case 1003:
        if (on) _modes.mouseTracking = static_cast<uint16_t>(mode == 1001 ? 1000 : mode);
        else if (_modes.mouseTracking == (mode == 1001 ? 1000 : mode)) _modes.mouseTracking = 0;
        break;
    case 1004:
        _modes.focus = on;
        break;
    case 1005:
        _modes.mouseUtf8 = on;
        break;
    case 1006:
        _modes.mouseSgr = on;
        break;
    case 1007:
        _modes.altScroll = on;
        break;
    case 1015:
        // urxvt encoding: the app speaks SGR or the legacy form, so reports fall back to legacy.
        _modes.mouseUrxvt = on;
        break;
    case 2004:
        _modes.bracketedPaste = on;
        break;
    case 2026:
        if (on && !_modes.sync) _syncSince = now();
        _modes.sync = on;
        break;
    case 47:
        switchScreen(on, false);
        break;
    case 1047:
        if (!on && _alt) _altScreen->clearAll(blank());
        switchScreen(on, false);
        break;
    case 1048:
        if (on) saveCursor();
        else restoreCursor();
        break;
    case 1049:
        if (on) {
            if (!_alt) {
                saveCursor();
                switchScreen(true, true);
            }
        } else {
            // xterm restores the cursor even when the alternate screen was not on.
            switchScreen(false, false);
            restoreCursor();
        }
        break;
    default:
        break;
    }
}

int Emulator::modeState(int mode, bool priv) const
{
    auto state = [](bool on) { return on ? 1 : 2; };
    if (!priv) {
        if (mode == 4) return state(_modes.insert);
        if (mode == 20) return state(_modes.newline);
        return 0;
    }
    switch (mode) {
    case 1:
        return state(_modes.appCursor);
    case 5:
        return state(_modes.reverseVideo);
    case 6:
        return state(_modes.origin);
    case 7:
        return state(_modes.autowrap);
    case 12:
        return state(_modes.cursorBlink);
    case 25:
        return state(_modes.cursorVisible);
    case 9:
    case 1000:
    case 1002:
    case 1003:
        return state(_modes.mouseTracking == mode);
    case 1004:
        return state(_modes.focus);
    case 1005:
        return state(_modes.mouseUtf8);
    case 1006:
        return state(_modes.mouseSgr);
    case 1007:
        return state(_modes.altScroll);
    case 1015:
        return state(_modes.mouseUrxvt);
    case 2004:
        return state(_modes.bracketedPaste);
    case 2026:
        return state(_modes.sync);
    case 47:
    case 1047:
    case 1049:
        return state(_alt);
    default:
        return 0;
    }
}

void Emulator::windowOp(const CsiParams &p)
{
    const Screen &s = active();
    switch (p.raw(0)) {
    case 14: // text area in pixels
        if (_cellWidth > 0 && _cellHeight > 0)
            reply(
                csi("4;" + std::to_string(s.rows() * _cellHeight) + ";" + std::to_string(s.cols() * _cellWidth) + "t"));
        break;
    case 16: // cell size in pixels
        if (_cellWidth > 0 && _cellHeight > 0)
            reply(csi("6;" + std::to_string(_cellHeight) + ";" + std::to_string(_cellWidth) + "t"));
        break;
    case 18: // text area in characters
        reply(csi("8;" + std::to_string(s.rows()) + ";" + std::to_string(s.cols()) + "t"));
        break;
    case 19:
        reply(csi("9;" + std::to_string(s.rows()) + ";" + std::to_string(s.cols()) + "t"));
        break;
    case 22: // push title
        if (_titleStack.size() >= kMaxTitleStack) _titleStack.erase(_titleStack.begin());
        _titleStack.push_back(_title);
        break;
    case 23: // pop title
        if (!_titleStack.empty()) {
            _title = std::move(_titleStack.back());
            _titleStack.pop_back();
            if (_listener) _listener->titleChanged(_title);
        }
        break;
    default:
        // Reports of the window title (20, 21) are never answered: a program could have a
        // crafted title typed back into the shell.
        break;
    }
}

void Emulator::dcsDispatch(const CsiParams &params, const Intermediates &inter, uint8_t final, std::string_view payload)
{
    // DECRQSS (DEC STD 070; xterm): report a setting as the sequence that would set it.
    if (!(inter.first() == '$' && final == 'q')) return;
    std::string body;
    if (payload == "r") {
        body = std::to_string(active().top() + 1) + ";" + std::to_string(active().bottom() + 1) + "r";
    } else if (payload == " q") {
        const int base = _cursorShape == 0 ? 1 : _cursorShape == 1 ? 3 : 5;
        body = std::to_string(base + (_modes.cursorBlink ? 0 : 1)) + " q";
    } else if (payload == "m") {
        body = "0";
        static constexpr std::pair<uint16_t, const char *> kAttrs[] = {
            {attr::kBold, ";1"},    {attr::kDim, ";2"},    {attr::kItalic, ";3"}, {attr::kUnderline, ";4"},
            {attr::kInverse, ";7"}, {attr::kHidden, ";8"}, {attr::kStrike, ";9"}, {attr::kDoubleUnderline, ";21"}};
        for (const auto &[bit, text] : kAttrs)
            if (_pen.attrs & bit) body += text;
        if (_pen.blink) body += ";5";
        auto colour = [&](uint32_t code, const char *base) {
            if ((code >> 24) == 0x01) body += std::string(";") + base + ":5:" + std::to_string(code & 0xFF);
            else if ((code >> 24) == 0xFF)
                body += std::string(";") + base + ":2::" + std::to_string((code >> 16) & 0xFF) + ":" +
                    std::to_string((code >> 8) & 0xFF) + ":" + std::to_string(code & 0xFF);
        };
        colour(_pen.fg, "38");
        colour(_pen.bg, "48");
        body += "m";
    } else {
        reply("\x1bP0$r\x1b\\");
        return;
    }
    reply("\x1bP1$r" + body + "\x1b\\");
}

} // namespace zelvik::term
