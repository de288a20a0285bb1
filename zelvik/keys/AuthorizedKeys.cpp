#include "zelvik/keys/AuthorizedKeys.h"

#include "zelvik/keys/PublicKeys.h"

#include <vector>

namespace zelvik::keys {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) ++at;
        const size_t start = at;
        while (at < line.size() && !blank(line[at])) ++at;
        if (at > start) out.push_back(line.substr(start, at - start));
    }
    return out;
}

} // namespace

std::optional<AuthorizedLine> authorizedLine(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return std::nullopt; // line breaks, controls
        else if (c == 0x7f) return std::nullopt;
    const std::vector<std::string_view> parts = words(text);
    if (parts.size() < 2 || !isKnownKeyType(parts[0]) || !readPublicKeyLine(text)) return std::nullopt;
    AuthorizedLine out;
    out.type = parts[0];
    out.base64 = parts[1];
    out.line = std::string(text);
    for (char &c : out.line)
        if (c == '\t') c = ' ';
    return out;
}

bool holdsKey(std::string_view file, const AuthorizedLine &key)
{
    size_t at = 0;
    while (at <= file.size()) {
        size_t end = file.find('\n', at);
        if (end == std::string_view::npos) end = file.size();
        std::string_view line = file.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> parts = words(line);
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            if (parts[i] == key.type && parts[i + 1] == key.base64) return true;
        at = end + 1;
    }
    return false;
}

} // namespace zelvik::keys
