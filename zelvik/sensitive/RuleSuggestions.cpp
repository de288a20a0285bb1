#include "zelvik/sensitive/RuleSuggestions.h"

#include "zelvik/sensitive/SpanFinder.h"

#include <algorithm>

namespace zelvik::sensitive {

namespace {

bool spaceChar(char c) { return c == ' ' || c == '\t'; }

size_t codePoints(std::string_view s)
{
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The label the value follows: `name=value`, `name: value`, `"name": "value"`.
std::optional<std::string> labelOf(std::string_view line, size_t begin)
{
    size_t p = begin;
    if (p > 0 && (line[p - 1] == '"' || line[p - 1] == '\'')) --p;
    while (p > 0 && spaceChar(line[p - 1])) --p;
    if (p == 0 || (line[p - 1] != '=' && line[p - 1] != ':')) return std::nullopt;
    size_t b = 0, e = 0;
    if (!forms::labelBefore(line, p - 1, b, e)) return std::nullopt;
    return std::string(line.substr(b, e - b));
}

// The header word above whose column the value starts, in the nearest table header.
std::optional<std::string> columnOf(std::string_view line, size_t begin, const std::vector<std::string> &above)
{
    const size_t col = codePoints(line.substr(0, begin));
    for (const std::string &header : above) {
        if (std::all_of(header.begin(), header.end(), spaceChar)) return std::nullopt;
        struct Word {
            size_t col;
            std::string_view text;
        };
        std::vector<Word> words;
        size_t i = 0;
        while (i < header.size()) {
            while (i < header.size() && spaceChar(header[i])) ++i;
            const size_t b = i;
            while (i < header.size() && !spaceChar(header[i])) ++i;
            if (i > b)
                words.push_back(
                    {codePoints(std::string_view(header).substr(0, b)), std::string_view(header).substr(b, i - b)});
        }
        if (words.size() < 2) continue;
        // A header is words of letters; a row of values above is passed over.
        const bool letters = std::all_of(words.begin(), words.end(), [](const Word &w) {
            return std::all_of(w.text.begin(), w.text.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-' || c == '%';
            });
        });
        if (!letters) continue;
        for (size_t w = 0; w < words.size(); ++w) {
            const size_t end = w + 1 < words.size() ? words[w + 1].col : SIZE_MAX;
            if (col >= words[w].col && col < end) return std::string(words[w].text);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// A prefix that names the value's kind: up to and with its first '_' or '-' ("sk_live_",
// "ghp_", "tok-"), leaving at least four characters after it.
std::optional<std::string> prefixOf(std::string_view value)
{
    size_t last = std::string_view::npos;
    for (size_t i = 2; i < value.size() && i < 16; ++i)
        if (value[i] == '_' || value[i] == '-') last = i;
    if (last == std::string_view::npos || value.size() - last - 1 < 4) return std::nullopt;
    for (size_t i = 0; i < last; ++i) {
        const char c = value[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return std::nullopt;
    }
    return std::string(value.substr(0, last + 1));
}

} // namespace

std::vector<Rule> suggestRules(std::string_view line, size_t begin, size_t end, bool hide,
                               const std::vector<std::string> &above)
{
    std::vector<Rule> out;
    end = std::min(end, line.size());
    while (begin < end && spaceChar(line[begin])) ++begin;
    while (end > begin && spaceChar(line[end - 1])) --end;
    if (begin >= end) return out;
    const std::string_view value = line.substr(begin, end - begin);
    if (auto label = labelOf(line, begin)) out.push_back(labelRule(hide, *label));
    if (auto column = columnOf(line, begin, above)) out.push_back(columnRule(hide, *column));
    if (auto prefix = prefixOf(value)) out.push_back(prefixRule(hide, *prefix));
    out.push_back(exactRule(hide, value));
    return out;
}

} // namespace zelvik::sensitive
