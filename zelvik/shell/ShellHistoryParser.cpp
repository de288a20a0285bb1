#include "zelvik/shell/ShellHistoryParser.h"

#include <charconv>

namespace zelvik::shell {

namespace {

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = nl + 1;
    }
    return lines;
}

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Whole decimal seconds, as milliseconds; none when the text is not just digits or overflows.
std::optional<int64_t> secondsToMs(std::string_view digits)
{
    if (digits.empty() || digits.size() > 12) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value * 1000;
}

void add(std::vector<HistoryEntry> &out, std::string text, std::optional<int64_t> time)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (isBlank(text)) return;
    out.push_back({std::move(text), time});
}

std::string unmetafy(std::string_view text)
{
    // zsh stores bytes that are special to it as Meta (0x83) followed by the byte XOR 0x20.
    constexpr unsigned char meta = 0x83;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == meta && i + 1 < text.size())
            out.push_back(static_cast<char>(static_cast<unsigned char>(text[++i]) ^ 0x20));
        else out.push_back(text[i]);
    }
    return out;
}

std::string unescapeFish(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == 'n') {
                out.push_back('\n');
                ++i;
                continue;
            }
            if (text[i + 1] == '\\') {
                out.push_back('\\');
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

std::vector<HistoryEntry> ShellHistoryParser::parse(HistoryFormat format, std::string_view text)
{
    switch (format) {
    case HistoryFormat::Bash:
        return parseBash(text);
    case HistoryFormat::Zsh:
        return parseZsh(text);
    case HistoryFormat::Fish:
        return parseFish(text);
    }
    return {};
}

std::vector<HistoryEntry> ShellHistoryParser::parseBash(std::string_view text)
{
    std::vector<HistoryEntry> out;
    std::optional<int64_t> time;
    std::string entry;
    bool timed = false; // inside an entry that a time line opened
    auto flush = [&] {
        if (timed) add(out, std::move(entry), time);
        entry.clear();
        timed = false;
    };
    for (std::string_view line : splitLines(text)) {
        if (line.size() > 1 && line[0] == '#') {
            if (auto ms = secondsToMs(line.substr(1))) {
                flush();
                time = ms;
                timed = true;
                continue;
            }
        }
        if (timed) {
            if (!entry.empty()) entry.push_back('\n');
            entry.append(line);
        } else {
            add(out, std::string(line), std::nullopt);
        }
    }
    flush();
    return out;
}

std::vector<HistoryEntry> ShellHistoryParser::parseZsh(std::string_view raw)
{
    const std::string text = unmetafy(raw);
    std::vector<HistoryEntry> out;
    std::string entry;
    bool continuing = false;
    std::optional<int64_t> time;
    for (std::string_view line : splitLines(text)) {
        if (!continuing) {
            time.reset();
            entry.clear();
            // ": <start>:<elapsed>;<command>"
            if (line.size() > 2 && line[0] == ':' && line[1] == ' ') {
                const size_t colon = line.find(':', 2);
                const size_t semi = line.find(';', 2);
                if (colon != std::string_view::npos && semi != std::string_view::npos && colon < semi) {
                    if (auto ms = secondsToMs(line.substr(2, colon - 2))) {
                        time = ms;
                        line = line.substr(semi + 1);
                    }
                }
            }
        }
        // A backslash at the end stands for a newline inside the command.
        if (!line.empty() && line.back() == '\\') {
            entry.append(line.substr(0, line.size() - 1));
            entry.push_back('\n');
            continuing = true;
            continue;
        }
        entry.append(line);
        continuing = false;
        add(out, std::move(entry), time);
        entry.clear();
    }
    if (continuing) add(out, std::move(entry), time);
    return out;
}

std::vector<HistoryEntry> ShellHistoryParser::parseFish(std::string_view text)
{
    std::vector<HistoryEntry> out;
    std::string command;
    bool inEntry = false;
    std::optional<int64_t> time;
    auto flush = [&] {
        if (inEntry) add(out, std::move(command), time);
        command.clear();
        inEntry = false;
        time.reset();
    };
    for (std::string_view line : splitLines(text)) {
        if (line.substr(0, 6) == "- cmd:") {
            flush();
            inEntry = true;
            command = unescapeFish(line.size() > 7 ? line.substr(7) : std::string_view());
        } else if (inEntry && line.substr(0, 8) == "  when: ") {
            time = secondsToMs(line.substr(8));
        }
    }
    flush();
    return out;
}

} // namespace zelvik::shell
