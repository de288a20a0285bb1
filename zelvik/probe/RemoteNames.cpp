#include "zelvik/probe/RemoteNames.h"

#include "zelvik/shell/RemoteScript.h"

#include <algorithm>
#include <optional>
#include <set>

namespace zelvik::probe {

namespace {

// Scripts for `sh -c`: no single quote, backslash or '!' (see RemoteScript); $1 is the tag.
constexpr std::string_view kBranchesScript =
    "echo \"$1\"; if cd -- \"$2\" 2>/dev/null; then git for-each-ref --format=\"%(refname:short)\" "
    "refs/heads refs/remotes 2>/dev/null; fi; echo \"$1\"";
constexpr std::string_view kCommandsScript =
    "echo \"$1\"; IFS=:; for d in $PATH; do if [ -d \"$d\" ]; then for f in \"$d\"/*; do "
    "if [ -f \"$f\" ] && [ -x \"$f\" ]; then echo \"${f##*/}\"; fi; done; fi; done; echo \"$1\"";

std::string inSh(std::string_view script, std::initializer_list<std::string_view> arguments)
{
    std::string command = "sh -c " + shell::RemoteScript::quote(script) + " sh";
    for (std::string_view argument : arguments) command += " " + shell::RemoteScript::quote(argument);
    return command;
}

// One UTF-8 code point from `text` at `pos`; absent for invalid or overlong forms.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t &pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(pos);
    size_t length = 0;
    char32_t cp = 0;
    if (first < 0x80) {
        ++pos;
        return first;
    } else if ((first & 0xe0) == 0xc0) {
        length = 2;
        cp = first & 0x1f;
    } else if ((first & 0xf0) == 0xe0) {
        length = 3;
        cp = first & 0x0f;
    } else if ((first & 0xf8) == 0xf0) {
        length = 4;
        cp = first & 0x07;
    } else {
        return std::nullopt;
    }
    if (pos + length > text.size()) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xc0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(pos + i) & 0x3f);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
    pos += length;
    return cp;
}

bool isHidden(char32_t cp)
{
    return cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f) || cp == 0x061c || (cp >= 0x200b && cp <= 0x200f) ||
        (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xfeff || cp == 0x20 || cp == 0xa0 ||
        cp == 0x3000 || (cp >= 0x2000 && cp <= 0x200a);
}

// The lines between the first two tag lines; none when the tags are missing.
std::optional<std::vector<std::string_view>> framedLines(std::string_view output, std::string_view tag)
{
    std::vector<std::string_view> lines;
    bool inside = false;
    size_t begin = 0;
    while (begin < output.size()) {
        size_t end = output.find('\n', begin);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == tag) {
            if (inside) return lines;
            inside = true;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return std::nullopt;
}

std::vector<std::string> cleanNames(std::string_view output, std::string_view tag, bool dropRemoteHead)
{
    std::vector<std::string> names;
    const auto lines = framedLines(output, tag);
    if (!lines) return names;
    std::set<std::string_view> seen;
    for (std::string_view line : *lines) {
        if (names.size() >= RemoteNames::kMaxNames) break;
        if (!RemoteNames::isCleanName(line)) continue;
        if (dropRemoteHead && line.size() > 5 && line.ends_with("/HEAD")) continue;
        if (!seen.insert(line).second) continue;
        names.emplace_back(line);
    }
    return names;
}

} // namespace

std::string RemoteNames::branchesCommand(std::string_view folder, std::string_view tag)
{
    return inSh(kBranchesScript, {tag, folder});
}

std::string RemoteNames::commandsCommand(std::string_view tag) { return inSh(kCommandsScript, {tag}); }

std::vector<std::string> RemoteNames::branches(std::string_view output, std::string_view tag)
{
    return cleanNames(output, tag, true);
}

std::vector<std::string> RemoteNames::commands(std::string_view output, std::string_view tag)
{
    std::vector<std::string> names = cleanNames(output, tag, false);
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoteNames::isCleanName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength) return false;
    size_t pos = 0;
    while (pos < name.size()) {
        const auto cp = nextCodePoint(name, pos);
        if (!cp || isHidden(*cp)) return false;
    }
    return true;
}

} // namespace zelvik::probe
