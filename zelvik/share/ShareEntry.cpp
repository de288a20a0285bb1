#include "zelvik/share/ShareEntry.h"

#include "zelvik/share/ShareSeal.h"

#include <cstdlib>

namespace zelvik::share {

namespace {

constexpr std::string_view kJoinCodeAlphabet = "ABCDEFGHJKMNPQRSTVWXYZ23456789";

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// "v1.<invite>.<secret>" after the "#".
std::optional<ShareEntry> parseFragment(std::string_view fragment)
{
    if (fragment.substr(0, 3) != "v1.") return std::nullopt;
    fragment.remove_prefix(3);
    const auto dot = fragment.find('.');
    if (dot != 32 || fragment.size() != 32 + 1 + 64) return std::nullopt;
    ShareEntry entry;
    entry.form = ShareEntry::Form::link;
    entry.invite = lowerAscii(fragment.substr(0, 32));
    if (!fromHexText(entry.invite)) return std::nullopt;
    const auto secret = fromHexText(lowerAscii(fragment.substr(33)));
    if (!secret) return std::nullopt;
    entry.secret = *secret;
    return entry;
}

} // namespace

bool isOurSite(std::string_view host)
{
    const std::string h = lowerAscii(host);
    if (h == "quorvane.app" || endsWith(h, ".quorvane.app")) return true;
    const char *named = std::getenv("QUORVANE_SHARE_SITES");
    if (!named) return false;
    std::string_view list(named);
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view one = list.substr(0, comma);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (!one.empty() && lowerAscii(one) == h) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

std::optional<ShareEntry> parseEntry(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    const std::string lower = lowerAscii(text);
    const auto hash = text.find('#');
    if (lower.rfind("quorvane://join", 0) == 0) {
        if (hash == std::string_view::npos) return std::nullopt;
        const std::string_view before = std::string_view(lower).substr(0, hash);
        if (before != "quorvane://join" && before != "quorvane://join/") return std::nullopt;
        return parseFragment(text.substr(hash + 1));
    }
    for (const std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        if (lower.rfind(scheme, 0) != 0) continue;
        if (hash == std::string_view::npos) return std::nullopt;
        const std::string_view rest = std::string_view(lower).substr(scheme.size(), hash - scheme.size());
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos || rest.substr(slash) != "/join/") return std::nullopt;
        std::string_view host = rest.substr(0, slash);
        if (host.find('@') != std::string_view::npos) return std::nullopt;
        if (const auto colon = host.rfind(':'); colon != std::string_view::npos && host.front() != '[')
            host = host.substr(0, colon);
        if (!isOurSite(host)) return std::nullopt;
        return parseFragment(text.substr(hash + 1));
    }
    std::string code;
    for (const char c : text) {
        if (c == ' ' || c == '-' || c == '_' || c == '.') continue;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (kJoinCodeAlphabet.find(upper) == std::string_view::npos) return std::nullopt;
        code.push_back(upper);
        if (code.size() > 8) return std::nullopt;
    }
    if (code.size() != 8) return std::nullopt;
    ShareEntry entry;
    entry.form = ShareEntry::Form::code;
    entry.code = code;
    return entry;
}

std::string entryKind(std::string_view text)
{
    if (text.size() > 2000) return {};
    const auto entry = parseEntry(text);
    if (!entry) return {};
    return entry->form == ShareEntry::Form::link ? "link" : "code";
}

std::string joinLink(const std::string &server, const std::string &invite, const std::string &secret)
{
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/join/#v1." + invite + "." + toHexText(secret);
}

} // namespace zelvik::share
