#include "zelvik/probe/ServerOsProbe.h"

#include "zelvik/shell/RemoteScript.h"

#include <algorithm>
#include <map>
#include <vector>

namespace zelvik::probe {

namespace {

// For `sh -c`: no single quote, backslash or '!' (see RemoteScript). $1 is the tag; each part
// starts with a line of the tag and the part's name.
constexpr std::string_view kScript =
    "echo \"$1\"; echo \"$1 uname-s\"; uname -s 2>/dev/null; echo \"$1 uname-r\"; uname -r 2>/dev/null; "
    "echo \"$1 os-release\"; if [ -r /etc/os-release ]; then cat /etc/os-release; "
    "elif [ -r /usr/lib/os-release ]; then cat /usr/lib/os-release; fi; "
    "echo \"$1 sw_vers\"; if command -v sw_vers >/dev/null 2>&1; then sw_vers; fi; "
    "echo \"$1 shell\"; echo \"$SHELL\"; echo \"$1 pm\"; "
    "for p in apt dnf yum zypper pacman apk brew port pkg pkg_add xbps-install emerge nix-env; do "
    "if command -v \"$p\" >/dev/null 2>&1; then echo \"$p\"; break; fi; done; echo \"$1\"";

// The longest kept length of each field, as the app keeps them.
constexpr size_t kIdLength = 40;
constexpr size_t kNameLength = 60;
constexpr size_t kVersionLength = 40;
constexpr size_t kKernelLength = 80;
constexpr size_t kShellLength = 32;
constexpr size_t kPmLength = 24;

// Without control characters (C0, DEL, C1) and direction marks, trimmed, cut to `limit`
// characters (never inside a UTF-8 sequence).
std::string clean(std::string_view text, size_t limit)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) continue;
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            ++i; // C1
            continue;
        }
        if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            ((static_cast<unsigned char>(text[i + 2]) >= 0x8e && static_cast<unsigned char>(text[i + 2]) <= 0x8f) ||
             (static_cast<unsigned char>(text[i + 2]) >= 0xaa && static_cast<unsigned char>(text[i + 2]) <= 0xae))) {
            i += 2; // LRM, RLM, LRE..RLO
            continue;
        }
        if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x81 &&
            static_cast<unsigned char>(text[i + 2]) >= 0xa6 && static_cast<unsigned char>(text[i + 2]) <= 0xa9) {
            i += 2; // LRI..PDI
            continue;
        }
        out += char(c);
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    size_t characters = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if ((static_cast<unsigned char>(out[i]) & 0xc0) == 0x80) continue;
        if (++characters > limit) {
            out.resize(i);
            break;
        }
    }
    return out;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::optional<std::string> familyOf(std::string_view kernelName)
{
    if (kernelName == "Linux") return "linux";
    if (kernelName == "Darwin") return "macos";
    if (kernelName == "FreeBSD") return "freebsd";
    if (kernelName == "OpenBSD") return "openbsd";
    if (kernelName == "NetBSD") return "netbsd";
    for (std::string_view windows : {"CYGWIN", "MINGW", "MSYS", "Windows"}) {
        if (kernelName.starts_with(windows)) return "windows";
    }
    for (std::string_view unix : {"SunOS", "AIX", "HP-UX", "DragonFly", "Haiku", "GNU", "Minix", "QNX"}) {
        if (kernelName.starts_with(unix)) return "unix";
    }
    return std::nullopt;
}

bool isKeyName(std::string_view key)
{
    if (key.empty()) return false;
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

} // namespace

std::string ServerOsProbe::command(std::string_view tag)
{
    return "sh -c " + shell::RemoteScript::quote(kScript) + " sh " + shell::RemoteScript::quote(tag);
}

std::optional<std::string> ServerOsProbe::osReleaseValue(std::string_view text)
{
    if (text.empty()) return std::string();
    const char quote = text.front();
    if (quote != '"' && quote != '\'') {
        // Unquoted values hold no shell specials.
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == '$' || c == '`')
                return std::nullopt;
        }
        return std::string(text);
    }
    if (text.size() < 2 || text.back() != quote) return std::nullopt;
    const std::string_view inner = text.substr(1, text.size() - 2);
    std::string value;
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (quote == '\'') {
            if (c == '\'') return std::nullopt;
            value += c;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= inner.size()) return std::nullopt;
            const char next = inner[++i];
            if (next != '"' && next != '\\' && next != '$' && next != '`') return std::nullopt;
            value += next;
            continue;
        }
        if (c == '"' || c == '$' || c == '`') return std::nullopt;
        value += c;
    }
    return value;
}

std::optional<wire::ServerOsInfo> ServerOsProbe::parse(std::string_view output, std::string_view tag)
{
    // The parts between the first tag line and the closing one.
    std::map<std::string, std::vector<std::string_view>> parts;
    std::vector<std::string_view> *current = nullptr;
    bool inside = false;
    bool closed = false;
    size_t begin = 0;
    const std::string prefix = std::string(tag) + " ";
    while (begin < output.size() && !closed) {
        size_t end = output.find('\n', begin);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == tag) {
            closed = inside;
            inside = true;
            current = nullptr;
            continue;
        }
        if (!inside) continue;
        if (line.starts_with(prefix)) {
            const std::string name(line.substr(prefix.size()));
            current = parts.count(name) ? nullptr : &parts[name]; // a part only once
            continue;
        }
        if (current) current->push_back(line);
    }
    if (!closed) return std::nullopt;
    const auto firstLine = [&](const char *name) -> std::string_view {
        const auto it = parts.find(name);
        return it == parts.end() || it->second.empty() ? std::string_view() : it->second.front();
    };

    const auto family = familyOf(firstLine("uname-s"));
    if (!family) return std::nullopt;
    wire::ServerOsInfo info;
    info.family = *family;
    info.kernel = clean(firstLine("uname-r"), kKernelLength);

    std::map<std::string, std::string> release;
    for (std::string_view line : parts["os-release"]) {
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || line.starts_with("#")) continue;
        const std::string_view key = line.substr(0, eq);
        if (!isKeyName(key) || release.count(std::string(key))) continue;
        if (auto value = osReleaseValue(line.substr(eq + 1))) release[std::string(key)] = std::move(*value);
    }
    if (!release.empty()) {
        info.id = clean(lower(release["ID"]), kIdLength);
        info.name = clean(release["NAME"], kNameLength);
        info.version = clean(release["VERSION_ID"], kVersionLength);
    } else if (info.family == "macos") {
        for (std::string_view line : parts["sw_vers"]) {
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string_view key = line.substr(0, colon);
            const std::string_view value = line.substr(colon + 1);
            if (key == "ProductName") info.name = clean(value, kNameLength);
            else if (key == "ProductVersion") info.version = clean(value, kVersionLength);
        }
        info.id = "macos";
        if (info.name.empty()) info.name = "macOS";
    } else if (info.family != "linux") {
        info.id = info.family == "unix" ? "other" : info.family;
        info.name = clean(firstLine("uname-s"), kNameLength);
        info.version = info.kernel.substr(0, std::min(info.kernel.size(), kVersionLength));
    }

    std::string_view shellPath = firstLine("shell");
    if (const size_t slash = shellPath.rfind('/'); slash != std::string_view::npos) shellPath.remove_prefix(slash + 1);
    info.shell = clean(shellPath, kShellLength);
    info.pm = clean(firstLine("pm"), kPmLength);
    return info;
}

} // namespace zelvik::probe
