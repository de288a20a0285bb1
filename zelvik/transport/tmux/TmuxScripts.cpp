#include "zelvik/transport/tmux/TmuxScripts.h"

#include "zelvik/transport/tmux/ControlProtocol.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace zelvik::tmux {

namespace {

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

bool scriptStartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Takes the next blank-separated field off `rest`.
std::string_view scriptField(std::string_view &rest)
{
    const size_t gap = rest.find(' ');
    const std::string_view out = rest.substr(0, gap);
    rest = gap == std::string_view::npos ? std::string_view() : rest.substr(gap + 1);
    return out;
}

template<class T> bool scriptNumber(std::string_view text, T &value)
{
    auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && next == text.data() + text.size();
}

// An OS id as os-release(5) allows it: lower-case letters, digits, '.', '_' and '-'.
std::string osId(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-') out.push_back(c);
        if (out.size() >= 64) break;
    }
    return out;
}

struct Installer {
    std::string_view manager;
    std::string_view command;
    bool needsAdmin;
};

constexpr Installer installers[] = {
    {"apt-get", "apt-get install -y tmux", true},   {"dnf", "dnf install -y tmux", true},
    {"yum", "yum install -y tmux", true},           {"zypper", "zypper install -y tmux", true},
    {"pacman", "pacman -S --noconfirm tmux", true}, {"apk", "apk add tmux", true},
    {"pkg", "pkg install -y tmux", true},           {"brew", "brew install tmux", false},
};

} // namespace

std::string shellQuote(std::string_view word)
{
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    out += "'";
    return out;
}

std::string tmuxArgument(std::string_view word)
{
    std::string out(word);
    if (!out.empty() && out.back() == ';') out.insert(out.size() - 1, "\\");
    return out;
}

std::string listSessionsCommand()
{
    // Fields: attached clients, windows, created, last activity, made by this app, then the name
    // (last, as it may hold blanks).
    return "sh -c 'if command -v tmux >/dev/null 2>&1; then echo QV-TMUX-LIST; tmux list-sessions -F "
           "\"QV-S #{session_attached} #{session_windows} #{session_created} #{session_activity} "
           "#{==:#{" +
        std::string(originOption) + "},app} #{session_name}\" 2>/dev/null; else echo QV-TMUX-MISSING; fi'";
}

std::string probeCommand()
{
    return "sh -c 'if command -v tmux >/dev/null 2>&1; then echo \"QV-TMUX $(tmux -V 2>/dev/null)\"; "
           "else echo QV-TMUX-MISSING; fi; os=; if [ -r /etc/os-release ]; then os=$(. /etc/os-release; "
           "echo \"$ID\"); fi; if [ -z \"$os\" ]; then os=$(uname -s | tr A-Z a-z); fi; echo \"QV-OS $os\"; "
           "for p in apt-get dnf yum zypper pacman apk pkg brew; do if command -v $p >/dev/null 2>&1; then "
           "echo \"QV-PKG $p\"; break; fi; done; if [ \"$(id -u)\" = 0 ]; then echo QV-ADMIN root; "
           "elif command -v sudo >/dev/null 2>&1; then echo QV-ADMIN sudo; else echo QV-ADMIN none; fi'";
}

std::string killSessionCommand(std::string_view name)
{
    // "=name" matches the name exactly, never a prefix or a pattern (tmux(1), target-session).
    std::string escaped;
    char octal[8];
    for (unsigned char c : tmuxArgument(name)) {
        std::snprintf(octal, sizeof octal, "\\%03o", c);
        escaped += octal;
    }
    return "sh -c 'n=$(printf \"=" + escaped + "x\"); n=${n%x}; tmux kill-session -t \"$n\"'";
}

wire::TmuxSessionList parseSessions(std::string_view output)
{
    wire::TmuxSessionList list;
    bool listed = false;
    for (std::string_view line : lines(output)) {
        if (line == "QV-TMUX-MISSING") list.missing = true;
        if (line == "QV-TMUX-LIST") listed = true;
        if (!scriptStartsWith(line, "QV-S ")) continue;
        std::string_view rest = line.substr(5);
        wire::TmuxSessionInfo info;
        const std::string_view attached = scriptField(rest);
        const std::string_view windows = scriptField(rest);
        const std::string_view created = scriptField(rest);
        const std::string_view activity = scriptField(rest);
        const std::string_view ours = scriptField(rest);
        if (!scriptNumber(attached, info.attached) || !scriptNumber(windows, info.windows) ||
            !scriptNumber(created, info.otherTime))
            continue;
        if (!scriptNumber(activity, info.lastUsed)) info.lastUsed = 0;
        info.origin = ours == "1" ? "app" : "";
        info.name = cleanName(rest);
        if (info.name.empty()) continue;
        list.sessions.push_back(std::move(info));
    }
    if (listed) list.missing = false;
    return list;
}

wire::TmuxProbe parseProbe(std::string_view output)
{
    wire::TmuxProbe probe;
    std::string manager;
    std::string admin;
    for (std::string_view line : lines(output)) {
        if (scriptStartsWith(line, "QV-TMUX ")) {
            const std::string version = cleanName(line.substr(8));
            // At most 64 bytes, cut before a character rather than inside one.
            size_t cut = std::min<size_t>(version.size(), 64);
            while (cut < version.size() && cut > 0 && (static_cast<unsigned char>(version[cut]) & 0xC0) == 0x80) --cut;
            if (cut > 0) probe.detail = version.substr(0, cut);
        } else if (scriptStartsWith(line, "QV-OS ")) {
            probe.os = osId(line.substr(6));
        } else if (scriptStartsWith(line, "QV-PKG ") && manager.empty()) {
            manager = std::string(line.substr(7));
        } else if (scriptStartsWith(line, "QV-ADMIN ") && admin.empty()) {
            admin = std::string(line.substr(9));
        }
    }
    for (const Installer &installer : installers) {
        if (installer.manager != manager) continue;
        if (!installer.needsAdmin || admin == "root") probe.install = std::string(installer.command);
        else if (admin == "sudo") probe.install = "sudo " + std::string(installer.command);
        break;
    }
    return probe;
}

} // namespace zelvik::tmux
