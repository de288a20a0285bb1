#include "zelvik/alerts/ScreenReaders.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace zelvik::alerts {

namespace {

// Rows at the bottom of the screen that hold an agent's live state.
constexpr size_t kStateRows = 20;
constexpr size_t kMaxText = 300;
constexpr size_t kMaxTasks = 50;

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Trims spaces and the box-drawing edges agents draw around their panels.
std::string_view trimmed(std::string_view row)
{
    static constexpr std::string_view edges[] = {" ", "\t", "│", "┃", "║", "⎿", "└", "▌", "|"};
    bool changed = true;
    while (changed && !row.empty()) {
        changed = false;
        for (std::string_view edge : edges) {
            if (row.starts_with(edge)) {
                row.remove_prefix(edge.size());
                changed = true;
            }
            if (row.ends_with(edge)) {
                row.remove_suffix(edge.size());
                changed = true;
            }
        }
    }
    return row;
}

std::string cut(std::string_view text)
{
    if (text.size() <= kMaxText) return std::string(text);
    size_t end = kMaxText;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The tool's program name ("claude", "codex", …, the names the app maps to its display names).
// The title a tool sets is asked first; then the banners and footers only that tool draws, the
// more specific ones first: Qwen Code draws on Gemini CLI's screens, and other tools name Claude
// models in their footers.
std::optional<std::string> toolOf(const ScreenText &screen)
{
    const std::string title = lower(screen.title);
    static constexpr std::pair<std::string_view, std::string_view> titles[] = {
        {"claude", "claude"}, {"qwen", "qwen"},         {"codex", "codex"},     {"gemini", "gemini"},
        {"aider", "aider"},   {"opencode", "opencode"}, {"copilot", "copilot"},
    };
    for (auto [word, tool] : titles)
        if (contains(title, word)) return std::string(tool);
    std::string all;
    for (const auto &row : screen.rows) all += lower(row) + "\n";
    static constexpr std::pair<std::string_view, std::string_view> banners[] = {
        {"qwen code", "qwen"},         {"qwen3-", "qwen"},         {"gemini cli", "gemini"},
        {"gemini-2", "gemini"},        {"gemini-3", "gemini"},     {"openai codex", "codex"},
        {"github copilot", "copilot"}, {"copilot cli", "copilot"}, {"opencode", "opencode"},
        {"aider v", "aider"},          {"claude code", "claude"},  {"welcome to claude", "claude"},
    };
    for (auto [phrase, tool] : banners)
        if (contains(all, phrase)) return std::string(tool);
    return std::nullopt;
}

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.starts_with(w); });
}

// "1. Yes" (after an optional pointer): the digit and the label.
std::optional<std::pair<char, std::string_view>> choiceOf(std::string_view row)
{
    row = trimmed(row);
    for (std::string_view pointer : {"❯", "›", ">", "●", "○", "→", "▶", "◉"}) {
        if (row.starts_with(pointer)) {
            row.remove_prefix(pointer.size());
            break;
        }
    }
    while (!row.empty() && row.front() == ' ') row.remove_prefix(1);
    if (row.size() < 4 || !std::isdigit(static_cast<unsigned char>(row[0])) || row[0] == '0' || row[1] != '.' ||
        row[2] != ' ')
        return std::nullopt;
    std::string_view label = row.substr(3);
    while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
    if (label.empty()) return std::nullopt;
    return std::make_pair(row[0], label);
}

std::optional<wire::AgentWaitInfo> numberedChoice(const std::vector<std::string_view> &rows)
{
    // The last run of choices 1., 2., … on consecutive rows.
    for (size_t end = rows.size(); end-- > 0;) {
        const auto last = choiceOf(rows[end]);
        if (!last) continue;
        size_t first = end;
        while (first > 0) {
            const auto above = choiceOf(rows[first - 1]);
            if (!above || above->first + 1 != choiceOf(rows[first])->first) break;
            --first;
        }
        if (choiceOf(rows[first])->first != '1' || end == first) return std::nullopt;
        wire::AgentWaitInfo wait;
        wait.kind = "choice";
        for (size_t i = first; i <= end; ++i) {
            const auto [digit, label] = *choiceOf(rows[i]);
            wire::AgentChoice choice{cut(label), bytes(std::string(1, digit))};
            const std::string l = lower(label);
            if (!wait.yesKeys && startsWithAny(l, {"yes", "allow", "approve", "proceed"})) wait.yesKeys = choice.keys;
            if (!wait.noKeys && startsWithAny(l, {"no", "deny", "reject", "don't allow"})) wait.noKeys = choice.keys;
            wait.choices.push_back(std::move(choice));
        }
        for (size_t i = first; i-- > 0 && first - i <= 4;) {
            const std::string_view text = trimmed(rows[i]);
            if (text.ends_with("?")) {
                wait.question = cut(text);
                break;
            }
        }
        return wait;
    }
    return std::nullopt;
}

std::optional<wire::AgentWaitInfo> yesNoQuestion(const std::vector<std::string_view> &rows)
{
    for (size_t i = rows.size(); i-- > 0;) {
        const std::string_view text = trimmed(rows[i]);
        if (text.empty()) continue;
        const std::string l = lower(text);
        if (!contains(l, "(y/n)") && !contains(l, "[y/n]") && !contains(l, "(y)es/(n)o")) return std::nullopt;
        wire::AgentWaitInfo wait;
        wait.kind = "choice";
        wait.question = cut(text);
        wait.yesKeys = bytes("y\r");
        wait.noKeys = bytes("n\r");
        return wait;
    }
    return std::nullopt;
}

std::optional<uint8_t> contextLeft(const std::vector<std::string_view> &rows)
{
    for (std::string_view row : rows) {
        const std::string l = lower(row);
        size_t digitsEnd = std::string::npos;
        if (const size_t at = l.find("context left until auto-compact: "); at != std::string::npos) {
            size_t pos = at + 33;
            size_t end = pos;
            while (end < l.size() && std::isdigit(static_cast<unsigned char>(l[end]))) ++end;
            if (end > pos && end - pos <= 3 && end < l.size() && l[end] == '%') {
                const int value = std::stoi(l.substr(pos, end - pos));
                if (value <= 100) return uint8_t(value);
            }
        }
        if (const size_t at = l.find("% context left"); at != std::string::npos) digitsEnd = at;
        if (digitsEnd != std::string::npos) {
            size_t begin = digitsEnd;
            while (begin > 0 && std::isdigit(static_cast<unsigned char>(l[begin - 1]))) --begin;
            if (begin < digitsEnd && digitsEnd - begin <= 3) {
                const int value = std::stoi(l.substr(begin, digitsEnd - begin));
                if (value <= 100) return uint8_t(value);
            }
        }
    }
    return std::nullopt;
}

// "↓ 1.2k tokens" in the working line: the amount as written.
std::optional<std::string> turnTokens(std::string_view row)
{
    const size_t at = row.find(" tokens");
    if (at == std::string_view::npos) return std::nullopt;
    size_t begin = at;
    while (begin > 0 && row[begin - 1] != ' ') --begin;
    const std::string_view amount = row.substr(begin, at - begin);
    if (amount.empty() || amount.size() > 12 || !std::isdigit(static_cast<unsigned char>(amount[0])))
        return std::nullopt;
    for (char c : amount) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ',') return std::nullopt;
    }
    return std::string(amount);
}

std::vector<wire::AgentTaskInfo> tasks(const std::vector<std::string_view> &rows)
{
    std::vector<wire::AgentTaskInfo> found;
    for (std::string_view row : rows) {
        const std::string_view text = trimmed(row);
        for (auto [mark, done] : {std::pair<std::string_view, bool>{"☐ ", false},
                                  {"□ ", false},
                                  {"☒ ", true},
                                  {"✔ ", true},
                                  {"✓ ", true},
                                  {"■ ", true},
                                  {"[ ] ", false},
                                  {"[x] ", true}}) {
            if (text.starts_with(mark) && text.size() > mark.size() && found.size() < kMaxTasks) {
                found.push_back({cut(text.substr(mark.size())), done});
                break;
            }
        }
    }
    return found;
}

// The seconds of the turn in a working line: "(12s ·", "(1m 5s •", "(esc to cancel, 2h 3m 4s)".
std::optional<uint32_t> turnSeconds(std::string_view row)
{
    for (size_t at = 0; at < row.size(); ++at) {
        if (at > 0 && row[at - 1] != '(' && row[at - 1] != ' ') continue;
        if (!std::isdigit(static_cast<unsigned char>(row[at]))) continue;
        uint64_t total = 0;
        size_t pos = at;
        bool seconds = false;
        char lastUnit = 0;
        while (pos < row.size() && std::isdigit(static_cast<unsigned char>(row[pos]))) {
            size_t end = pos;
            uint64_t value = 0;
            while (end < row.size() && std::isdigit(static_cast<unsigned char>(row[end])) && end - pos < 6)
                value = value * 10 + uint64_t(row[end++] - '0');
            if (end >= row.size()) break;
            const char unit = row[end];
            const bool ends = end + 1 >= row.size() || !std::isalnum(static_cast<unsigned char>(row[end + 1]));
            if (!ends || (unit != 'h' && unit != 'm' && unit != 's')) break;
            if ((unit == 'm' && lastUnit == 's') || (unit == 'h' && lastUnit)) break;
            total += value * (unit == 'h' ? 3600 : unit == 'm' ? 60 : 1);
            lastUnit = unit;
            pos = end + 1;
            if (unit == 's') {
                seconds = true;
                break;
            }
            while (pos < row.size() && row[pos] == ' ') ++pos;
        }
        if (seconds && total <= 0xffffffffu) return uint32_t(total);
    }
    return std::nullopt;
}

bool working(const std::string &lowered)
{
    return contains(lowered, "esc to interrupt") || contains(lowered, "esc to cancel") ||
        contains(lowered, "ctrl+c to interrupt") || contains(lowered, "esc interrupt") ||
        contains(lowered, "press esc to stop");
}

// A question about signing in: the tool wants a login the app cannot give from outside.
bool asksToSignIn(const std::vector<std::string_view> &rows)
{
    for (std::string_view row : rows) {
        const std::string l = lower(row);
        if (contains(l, "sign in") || contains(l, "log in") || contains(l, "login method") ||
            contains(l, "authenticate") || contains(l, "/login"))
            return true;
    }
    return false;
}

} // namespace

std::optional<wire::AgentScreenInfo> ScreenReaders::agentScreen(const ScreenText &screen)
{
    const auto tool = toolOf(screen);
    if (!tool) return std::nullopt;
    std::vector<std::string_view> bottom;
    size_t last = screen.rows.size();
    while (last > 0 && trimmed(screen.rows[last - 1]).empty()) --last;
    for (size_t i = last > kStateRows ? last - kStateRows : 0; i < last; ++i) bottom.push_back(screen.rows[i]);
    std::vector<std::string_view> all(screen.rows.begin(), screen.rows.end());

    wire::AgentScreenInfo info;
    info.tool = *tool;
    info.state = "idle";
    if (auto wait = numberedChoice(bottom)) {
        info.state = "waiting";
        if (asksToSignIn(bottom)) wait->kind = "auth";
        info.wait = std::move(wait);
    } else if (auto question = yesNoQuestion(bottom)) {
        info.state = "waiting";
        info.wait = std::move(question);
    } else {
        for (std::string_view row : bottom) {
            if (working(lower(row))) {
                info.state = "working";
                info.turnTokens = turnTokens(row);
                info.count = turnSeconds(row);
                break;
            }
        }
    }
    info.contextLeft = contextLeft(bottom);
    info.tasks = tasks(all);
    return info;
}

bool ScreenReaders::runsTmux(const ScreenText &screen)
{
    if (screen.runningCommand) {
        std::string_view command = trimmed(*screen.runningCommand);
        if (command == "tmux" || command.starts_with("tmux ")) return true;
    }
    if (!screen.altScreen || screen.rows.empty()) return false;
    // The default status line: "[name] " and then windows "0:bash*" (tmux(1), status-left and
    // window-status-format).
    auto isStatus = [](std::string_view row) {
        if (!row.starts_with("[")) return false;
        const size_t close = row.find("] ");
        if (close == std::string_view::npos || close < 2 || close > 40) return false;
        std::string_view rest = row.substr(close + 2);
        size_t digits = 0;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
        return digits > 0 && digits + 1 < rest.size() && rest[digits] == ':' &&
            !std::isdigit(static_cast<unsigned char>(rest[digits + 1]));
    };
    return isStatus(screen.rows.back()) || isStatus(screen.rows.front());
}

} // namespace zelvik::alerts
