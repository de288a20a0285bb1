#include "zelvik/shell/StartupFileBlock.h"

namespace zelvik::shell {

namespace {

enum class LineKind { Other, Start, End };

LineKind kindOf(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] != '#') return LineKind::Other;
    if (line.find(">>> Quorvane") != std::string_view::npos) return LineKind::Start;
    if (line.find("<<< Quorvane") != std::string_view::npos) return LineKind::End;
    return LineKind::Other;
}

// Calls f(line, lineWithItsNewline) for every line of the text.
template<class F> void forEachLine(std::string_view text, F &&f)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        std::string_view line = text.substr(at, (nl == std::string_view::npos ? text.size() : nl) - at);
        f(line, text.substr(at, end - at));
        at = end;
    }
}

} // namespace

bool StartupFileBlock::contains(std::string_view text)
{
    bool found = false;
    forEachLine(text, [&](std::string_view line, std::string_view) {
        if (kindOf(line) == LineKind::Start) found = true;
    });
    return found;
}

std::string StartupFileBlock::appendix(std::string_view text, std::string_view lines)
{
    std::string out;
    if (!text.empty() && text.back() != '\n') out.push_back('\n');
    out.append(lines);
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
    return out;
}

StartupFileBlock::RemovalResult StartupFileBlock::remove(std::string_view text)
{
    RemovalResult result;
    std::string kept;
    kept.reserve(text.size());
    bool inside = false;
    bool sawBlock = false;
    bool unbalanced = false;
    forEachLine(text, [&](std::string_view line, std::string_view whole) {
        switch (kindOf(line)) {
        case LineKind::Start:
            if (inside) unbalanced = true;
            inside = true;
            sawBlock = true;
            return;
        case LineKind::End:
            if (!inside) unbalanced = true;
            inside = false;
            return;
        case LineKind::Other:
            if (!inside) kept.append(whole);
            return;
        }
    });
    if (inside || unbalanced) {
        result.outcome = Removal::Unbalanced;
        result.text = std::string(text);
    } else if (!sawBlock) {
        result.outcome = Removal::NotThere;
        result.text = std::string(text);
    } else {
        result.outcome = Removal::Removed;
        result.text = std::move(kept);
    }
    return result;
}

} // namespace zelvik::shell
