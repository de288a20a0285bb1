#include "zelvik/recording/RecordingText.h"

#include <algorithm>
#include <cctype>

namespace zelvik::recording {

namespace {

constexpr size_t kLongestLine = 4096;

std::string trimmed(std::string_view text)
{
    size_t a = 0;
    size_t b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return std::string(text.substr(a, b - a));
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The command after a prompt's last "$ ", "# ", "% " or "> " when what comes before it looks like
// a prompt (no blanks, or user@host and a folder); empty otherwise.
std::string commandAfterPrompt(std::string_view line)
{
    for (size_t i = 0; i + 1 < line.size() && i < 120; ++i) {
        const char c = line[i];
        if ((c == '$' || c == '#' || c == '%' || c == '>') && line[i + 1] == ' ') {
            const std::string_view before = line.substr(0, i);
            const bool prompt = before.empty() || before.find('@') != std::string_view::npos ||
                before.find(' ') == std::string_view::npos;
            if (!prompt) return {};
            return trimmed(line.substr(i + 2));
        }
    }
    return {};
}

} // namespace

void RecordingText::endLine(uint64_t atMs)
{
    _carriage = false;
    const std::string_view line(_line);
    _sink(atMs, 0, _commandFrom == std::string::npos ? line : line.substr(std::min(_commandFrom, line.size())));
    _commandFrom = std::string::npos;
    _line.clear();
}

void RecordingText::oscDone(uint64_t atMs)
{
    // "133;A", "133;B;…", "133;C"
    if (_osc.size() >= 5 && _osc.compare(0, 4, "133;") == 0) {
        const char mark = _osc[4];
        if (mark == 'A' || mark == 'B' || mark == 'C') {
            if (mark == 'C' && !_line.empty()) endLine(atMs);
            _sink(atMs, mark, {});
            if (mark == 'B') _commandFrom = _line.size();
        }
    }
    _osc.clear();
}

void RecordingText::feed(uint64_t atMs, std::string_view bytes)
{
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (_state) {
        case State::Text:
            if (c == 0x1b) _state = State::Escape;
            else if (c == '\n') endLine(atMs);
            else if (c == '\r') {
                // A lone CR rewrites the line; "\r\n" ends it at the LF.
                _carriage = true;
            } else if (c == '\b') {
                if (!_line.empty()) _line.pop_back();
            } else if (c >= 0x20 || c == '\t') {
                if (_carriage) {
                    _line.clear();
                    _commandFrom = std::string::npos;
                    _carriage = false;
                }
                if (_line.size() < kLongestLine) _line.push_back(ch);
            }
            break;
        case State::Escape:
            if (c == '[') _state = State::Csi;
            else if (c == ']') _state = State::Osc;
            else if (c == 'P') _state = State::Dcs;
            else if (c >= 0x20 && c <= 0x2f) {
                // an intermediate: the next byte ends it
            } else _state = State::Text;
            break;
        case State::Csi:
            // Parameters and intermediates until the final byte (ECMA-48 5.4).
            if (c >= 0x40 && c <= 0x7e) _state = State::Text;
            break;
        case State::Osc:
            if (c == 0x07) {
                oscDone(atMs);
                _state = State::Text;
            } else if (c == 0x1b) _state = State::OscEscape;
            else if (_osc.size() < 256) _osc.push_back(ch);
            break;
        case State::OscEscape:
            oscDone(atMs);
            _state = c == '\\' ? State::Text : State::Escape;
            break;
        case State::Dcs:
            if (c == 0x1b) _state = State::DcsEscape;
            break;
        case State::DcsEscape:
            _state = c == '\\' ? State::Text : State::Dcs;
            break;
        }
    }
}

void RecordingText::finish(uint64_t atMs)
{
    if (!_line.empty()) endLine(atMs);
}

std::vector<wire::SearchHit> searchBlocks(const std::vector<Block> &blocks, std::string_view query, size_t limit)
{
    std::vector<wire::SearchHit> hits;
    const std::string needle = lowered(query);
    if (needle.empty()) return hits;
    RecordingText text([&](uint64_t atMs, char mark, std::string_view line) {
        if (mark || hits.size() >= limit) return;
        if (lowered(line).find(needle) != std::string::npos) hits.push_back({atMs, trimmed(line)});
    });
    uint64_t last = 0;
    for (const auto &b : blocks) {
        if (b.kind != BlockKind::Output) continue;
        text.feed(b.atMs, b.bytes);
        last = b.atMs;
    }
    text.finish(last);
    return hits;
}

std::vector<wire::CommandRow> outlineOf(const std::vector<Block> &blocks)
{
    std::vector<wire::CommandRow> marked;
    std::vector<wire::CommandRow> deduced;
    bool afterB = false;
    uint64_t commandAt = 0;
    std::string command;
    RecordingText text([&](uint64_t atMs, char mark, std::string_view line) {
        if (mark == 'B') {
            afterB = true;
            commandAt = atMs;
            command.clear();
        } else if (mark == 'C') {
            if (afterB && !trimmed(command).empty()) marked.push_back({commandAt, trimmed(command), true});
            afterB = false;
        } else if (mark == 'A') {
            afterB = false;
        } else if (afterB) {
            command.append(line);
        } else if (const std::string c = commandAfterPrompt(line); !c.empty()) {
            deduced.push_back({atMs, c, false});
        }
    });
    // The text after B up to C is on the line the prompt began; it arrives as the line's text
    // when C ends it.
    std::vector<wire::CommandRow> typed;
    std::string typing;
    uint64_t typingAt = 0;
    uint64_t last = 0;
    for (const auto &b : blocks) {
        last = b.atMs;
        if (b.kind == BlockKind::Output) {
            text.feed(b.atMs, b.bytes);
        } else if (b.kind == BlockKind::Input) {
            for (const char c : b.bytes) {
                if (c == '\r' || c == '\n') {
                    if (!trimmed(typing).empty()) typed.push_back({typingAt, trimmed(typing), true});
                    typing.clear();
                } else if (c == 0x7f || c == '\b') {
                    if (!typing.empty()) typing.pop_back();
                } else if (static_cast<unsigned char>(c) >= 0x20) {
                    if (typing.empty()) typingAt = b.atMs;
                    if (typing.size() < kLongestLine) typing.push_back(c);
                }
            }
        }
    }
    text.finish(last);
    if (!marked.empty()) return marked;
    if (!typed.empty()) return typed;
    return deduced;
}

} // namespace zelvik::recording
