// Operating system commands (ECMA-48 8.3.89; the numbers xterm's "ctlseqs" assigns, OSC 8
// hyperlinks, OSC 9 and 777 notifications, ConEmu's OSC 9;4 progress and the FinalTerm
// OSC 133 shell-integration marks, and our own OSC 6973 program status).
#include "zelvik/terminal/Emulator.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace zelvik::term {

namespace {

constexpr size_t kMaxTitleBytes = 4096;
constexpr int kProgramStatusOsc = 6973;
constexpr size_t kMaxStatusField = 512;

bool parseInt(std::string_view s, int &value)
{
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string_view field(std::string_view &rest)
{
    const size_t semi = rest.find(';');
    std::string_view head = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    return head;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RFC 3986 percent-decoding; false for a malformed escape.
bool percentDecode(std::string_view in, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        if (i + 2 >= in.size()) return false;
        const int hi = hexValue(in[i + 1]);
        const int lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

// RFC 4648 base64; false for anything but the alphabet, padding and line breaks.
bool base64Decode(std::string_view in, std::string &out)
{
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char ch : in) {
        int v;
        if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
        else if (ch == '+') v = 62;
        else if (ch == '/') v = 63;
        else if (ch == '=') {
            padding = true;
            continue;
        } else if (ch == '\r' || ch == '\n') continue;
        else return false;
        if (padding) return false;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return true;
}

} // namespace

void Emulator::oscDispatch(std::string_view payload, bool bel)
{
    std::string_view rest = payload;
    int command = -1;
    if (!parseInt(field(rest), command)) return;
    switch (command) {
    case 0:
    case 2: {
        std::string title(rest.substr(0, kMaxTitleBytes));
        if (title != _title) {
            _title = std::move(title);
            if (_listener) _listener->titleChanged(_title);
        }
        break;
    }
    case 4:
        while (!rest.empty()) {
            int index = -1;
            const bool ok = parseInt(field(rest), index);
            const std::string_view spec = field(rest);
            if (ok && index >= 0 && index < 256 && spec == "?") colourQuery(4, index, bel);
        }
        break;
    case 10:
    case 11:
    case 12:
        // Each further "?" asks for the next colour of the sequence (xterm).
        for (int which = command; which <= 12 && !rest.empty(); ++which) {
            if (field(rest) == "?") colourQuery(which, 0, bel);
        }
        break;
    case 7:
        osc7(rest);
        break;
    case 8:
        osc8(rest);
        break;
    case 9:
        osc9(rest);
        break;
    case 52:
        osc52(rest);
        break;
    case kProgramStatusOsc:
        oscProgramStatus(rest);
        break;
    case 133:
    case 633: // the same marks under another number
        osc133(rest);
        break;
    case 777: {
        if (field(rest) == "notify" && _listener) {
            const std::string_view title = field(rest);
            _listener->notice(title, rest);
        }
        break;
    }
    default:
        break;
    }
}

void Emulator::replyOsc(std::string_view body, bool bel)
{
    std::string s = "\x1b]";
    s.append(body);
    s.append(bel ? "\x07" : "\x1b\\");
    reply(s);
}

void Emulator::colourQuery(int which, int index, bool bel)
{
    if (!_themeSet) return; // the colours are the app's; without its theme there is nothing true to say
    Theme::Rgb rgb = which == 4 ? _theme.indexed(index)
        : which == 10           ? _theme.foreground
        : which == 11           ? _theme.background
                                : _theme.cursor;
    char buf[64];
    if (which == 4)
        std::snprintf(buf, sizeof buf, "4;%d;rgb:%04x/%04x/%04x", index, rgb.r * 257, rgb.g * 257, rgb.b * 257);
    else std::snprintf(buf, sizeof buf, "%d;rgb:%04x/%04x/%04x", which, rgb.r * 257, rgb.g * 257, rgb.b * 257);
    replyOsc(buf, bel);
}

void Emulator::osc7(std::string_view uri)
{
    // file://host/path (the host is this shell's machine, which we do not check).
    std::string_view path = uri;
    if (path.substr(0, 7) == "file://") {
        path.remove_prefix(7);
        const size_t slash = path.find('/');
        if (slash == std::string_view::npos) return;
        path.remove_prefix(slash);
    } else if (path.empty() || path[0] != '/') {
        return;
    }
    std::string decoded;
    if (!percentDecode(path, decoded) || decoded.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos)
        return;
    _folder = std::move(decoded);
    _folderSet = true;
    if (_listener) _listener->folderReported(_folder);
}

void Emulator::osc8(std::string_view args)
{
    // OSC 8 ; params ; URI ST, params being key=value pairs separated by ':'.
    const size_t semi = args.find(';');
    if (semi == std::string_view::npos) return;
    std::string_view params = args.substr(0, semi);
    const std::string_view uri = args.substr(semi + 1);
    std::string_view id;
    while (!params.empty()) {
        const size_t colon = params.find(':');
        const std::string_view kv = params.substr(0, colon);
        if (kv.substr(0, 3) == "id=") id = kv.substr(3);
        params = colon == std::string_view::npos ? std::string_view() : params.substr(colon + 1);
    }
    _pen.linkId = uri.empty() ? 0 : _extras.internLink(id, uri);
    if (!uri.empty() && _pen.linkId == 0 && _extras.full()) {
        compactExtras();
        _pen.linkId = _extras.internLink(id, uri);
    }
    penChanged();
}

void Emulator::osc9(std::string_view args)
{
    if (args.substr(0, 2) == "4;" || args == "4") {
        // ConEmu progress: 9;4;state;value.
        std::string_view rest = args.substr(std::min<size_t>(2, args.size()));
        int state = 0;
        int value = 0;
        parseInt(field(rest), state);
        parseInt(field(rest), value);
        if (state < 0 || state > 4) state = 0;
        // The value goes on as reported (a byte on the wire): the tab shows the number a program
        // printed, and only the ring is held to 0-100.
        if (_listener)
            _listener->progress(static_cast<uint8_t>(state), static_cast<uint8_t>(std::clamp(value, 0, 255)));
        return;
    }
    if (_listener && !args.empty()) _listener->notice("", args);
}

// OSC 6973 ; key=value ; … ST: state, kind, app, title, msg (percent-encoded UTF-8, at most 512
// bytes each) and progress (0-100). Unknown keys are skipped; a field that does not decode, or
// holds a control character, is left out; no state, or an empty one, clears the status.
void Emulator::oscProgramStatus(std::string_view args)
{
    if (!_listener) return;
    EmulatorListener::ProgramStatus status;
    std::string_view rest = args;
    while (!rest.empty()) {
        const std::string_view item = field(rest);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = item.substr(0, eq);
        std::string value;
        if (!percentDecode(item.substr(eq + 1), value) || value.size() > kMaxStatusField) continue;
        if (std::any_of(value.begin(), value.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return u < 0x20 || u == 0x7f;
            }))
            continue;
        if (key == "state") status.state = std::move(value);
        else if (key == "kind") status.kind = std::move(value);
        else if (key == "app") status.app = std::move(value);
        else if (key == "title") status.title = std::move(value);
        else if (key == "msg") status.msg = std::move(value);
        else if (key == "progress") {
            int percent = -1;
            if (parseInt(value, percent) && percent >= 0 && percent <= 100) status.progress = uint8_t(percent);
        }
    }
    _listener->programStatus(status);
}

void Emulator::osc52(std::string_view args)
{
    // OSC 52 ; selection ; base64 ST. Only setting is honoured: a query ("?") would hand the
    // user's clipboard to whatever runs in the terminal, so it is never answered.
    const size_t semi = args.find(';');
    if (semi == std::string_view::npos) return;
    const std::string_view data = args.substr(semi + 1);
    if (data == "?" || data.empty()) return;
    std::string text;
    if (!base64Decode(data, text)) return;
    if (_listener) _listener->clipboardSetRequested(text);
}

void Emulator::osc133(std::string_view args)
{
    if (args.empty()) return;
    const char kind = args[0];
    std::string_view options = args.size() > 1 && args[1] == ';' ? args.substr(2) : std::string_view();
    Grid &g = _main.grid();
    const auto &c = _main.cursor();
    _shell.markSeen();
    switch (kind) {
    case 'A': {
        auto &cmd = _shell.begin();
        if (!_alt) {
            _main.grid().info(c.row).promptId = cmd.id;
            _main.markDirty(c.row);
        }
        if (_listener) _listener->promptMark(PromptMarkKind::PromptStart);
        break;
    }
    case 'B': {
        auto *cmd = _shell.current();
        if (!cmd || cmd->started || cmd->ended) cmd = &_shell.begin();
        cmd->hasInput = true;
        cmd->inputLine = g.absoluteOf(g.screenTopIndex() + c.row);
        cmd->inputCol = c.col;
        if (_listener) _listener->promptMark(PromptMarkKind::CommandStart);
        break;
    }
    case 'C': {
        auto *cmd = _shell.current();
        if (!cmd || cmd->started || cmd->ended) cmd = &_shell.begin();
        cmd->started = true;
        cmd->startMs = now();
        // The command line: what the shell says it is, else what was typed after B.
        std::string text;
        while (!options.empty()) {
            const std::string_view opt = field(options);
            if (opt.substr(0, 8) == "cmdline=") text.assign(opt.substr(8));
            else if (opt.substr(0, 12) == "cmdline_url=") percentDecode(opt.substr(12), text);
        }
        if (text.empty() && cmd->hasInput) {
            const size_t first = g.indexOf(cmd->inputLine);
            const size_t cursorIndex = g.screenTopIndex() + c.row;
            if (first != SIZE_MAX && first <= cursorIndex) {
                size_t last = cursorIndex;
                if (c.col == 0 && last > first) --last;
                for (size_t i = first; i <= last; ++i) {
                    const bool wrapped = g.lineInfo(i).flags & RowInfo::kWrapped;
                    g.appendText(text, i, i == first ? cmd->inputCol : 0, g.cols(), !wrapped);
                    if (i != last && !wrapped) text.push_back('\n');
                }
            }
            while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
        }
        cmd->text = std::move(text);
        if (!_alt) {
            g.info(c.row).outputId = cmd->id;
        }
        if (_listener) {
            _listener->promptMark(PromptMarkKind::OutputStart);
            _listener->commandStarted(cmd->text);
        }
        break;
    }
    case 'D': {
        auto *cmd = _shell.current();
        if (!cmd || cmd->ended) break;
        cmd->ended = true;
        cmd->endMs = now();
        int code = 0;
        if (parseInt(field(options), code)) cmd->exitCode = code;
        if (_listener) {
            _listener->promptMark(PromptMarkKind::CommandEnd);
            if (cmd->started) {
                const uint64_t duration = cmd->endMs >= cmd->startMs ? cmd->endMs - cmd->startMs : 0;
                _listener->commandEnded(cmd->text.empty() ? std::nullopt : std::optional<std::string>(cmd->text),
                                        cmd->exitCode, duration);
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace zelvik::term
