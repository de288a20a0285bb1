#include "zelvik/imports/PuttyImport.h"

#include "zelvik/imports/ImportText.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <variant>

namespace zelvik::imports {

namespace {

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string fromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u < 0xE000) ? char32_t(0xFFFD) : char32_t(u));
    }
    return out;
}

bool validUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (n == 9 || i + n >= text.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// Windows-1252, the code page REGEDIT4 files and PuTTY's stored names use on Western systems.
std::string fromWindows1252(std::string_view bytes)
{
    static constexpr char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                          0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? char32_t(high[c - 0x80]) : char32_t(c));
    }
    return out;
}

std::string eightBit(std::string_view bytes) { return validUtf8(bytes) ? std::string(bytes) : fromWindows1252(bytes); }

std::string puttyLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string puttyTrimmed(std::string_view text)
{
    size_t start = 0, end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(start, end - start));
}

// PuTTY writes a session's name into its key with every byte outside [A-Za-z0-9-_.] and some
// others as %XX.
std::string urlDecoded(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
            out += char(std::stoi(std::string(name.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return eightBit(out);
}

using Value = std::variant<std::string, uint32_t>;

struct Session {
    std::string name;
    std::map<std::string, Value> values; // by lower-case value name
    const std::string *text(const std::string &key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : std::get_if<std::string>(&it->second);
    }
    std::optional<uint32_t> number(const std::string &key) const
    {
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        if (const auto *n = std::get_if<uint32_t>(&it->second)) return *n;
        return std::nullopt;
    }
};

// A quoted registry string: backslash escapes the next character.
std::optional<std::string> quoted(std::string_view line, size_t &i)
{
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    std::string out;
    for (++i; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) out += line[++i];
        else if (line[i] == '"') {
            ++i;
            return out;
        } else out += line[i];
    }
    return std::nullopt;
}

std::vector<Session> sessionsOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::string joined;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t newline = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, newline - start);
        start = newline + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A value's bytes (hex:) continue on the next line after a backslash.
        if (!line.empty() && line.back() == '\\') {
            joined += line.substr(0, line.size() - 1);
            continue;
        }
        lines.push_back(joined + line);
        joined.clear();
        if (newline == text.size()) break;
    }

    size_t first = 0;
    while (first < lines.size() && puttyTrimmed(lines[first]).empty()) ++first;
    const std::string signature = first < lines.size() ? puttyTrimmed(lines[first]) : std::string();
    if (signature != "Windows Registry Editor Version 5.00" && signature != "REGEDIT4")
        throw ImportError("not a registry export: it does not begin with \"Windows Registry Editor Version 5.00\" "
                          "or \"REGEDIT4\"");

    static const std::string sessionsKey = "\\software\\simontatham\\putty\\sessions\\";
    std::vector<Session> sessions;
    Session *current = nullptr;
    for (size_t n = first + 1; n < lines.size(); ++n) {
        const std::string line = puttyTrimmed(lines[n]);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            current = nullptr;
            if (line.size() < 2 || line.back() != ']' || line[1] == '-') continue;
            const std::string key = line.substr(1, line.size() - 2);
            const size_t at = puttyLower(key).find(sessionsKey);
            if (at == std::string::npos) continue;
            const std::string name = key.substr(at + sessionsKey.size());
            if (name.empty() || name.find('\\') != std::string::npos) continue;
            sessions.push_back(Session{urlDecoded(name), {}});
            current = &sessions.back();
            continue;
        }
        if (!current) continue;
        size_t i = 0;
        const auto name = quoted(line, i);
        if (!name || i >= line.size() || line[i] != '=') continue;
        const std::string_view value = std::string_view(line).substr(i + 1);
        if (!value.empty() && value[0] == '"') {
            size_t j = 0;
            if (const auto s = quoted(value, j)) current->values[puttyLower(*name)] = *s;
        } else if (value.rfind("dword:", 0) == 0 && value.size() > 6 && value.size() <= 14) {
            const std::string digits(value.substr(6));
            if (std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
                current->values[puttyLower(*name)] = uint32_t(std::stoul(digits, nullptr, 16));
        }
    }
    return sessions;
}

// One entry of PortForwardings: [4|6]{L|R|D}[address:]port[=host:port]. PuTTY before 0.59 put a
// tab where later versions put "=".
bool forwardOf(std::string entry, bool localAll, bool remoteAll, wire::ImportedForward &out)
{
    if (!entry.empty() && (entry[0] == '4' || entry[0] == '6')) entry.erase(0, 1);
    if (entry.empty()) return false;
    const char kind = char(std::toupper(static_cast<unsigned char>(entry[0])));
    out.kind = kind == 'L' ? "local" : kind == 'R' ? "remote" : kind == 'D' ? "dynamic" : "";
    if (out.kind.empty()) return false;
    entry.erase(0, 1);
    std::string listen = entry, target;
    if (const size_t eq = entry.find_first_of("=\t"); eq != std::string::npos) {
        listen = entry.substr(0, eq);
        target = entry.substr(eq + 1);
    }
    // PuTTY writes a port alone for a forward without an address, and an IPv6 address before its
    // port without brackets ("::1:8080") as well as in them.
    const auto hostPort = [](const std::string &spec) -> std::optional<wire::HostPort> {
        if (spec.find_first_of(":[") == std::string::npos) {
            const auto port = portNumber(spec);
            if (!port) return std::nullopt;
            return wire::HostPort{std::string(), port, false};
        }
        if (const size_t last = spec.rfind(':');
            !spec.starts_with('[') && spec.find(':') != last && wire::isIpv6Address(spec.substr(0, last)))
            return importedHostPort("[" + spec.substr(0, last) + "]" + spec.substr(last));
        return importedHostPort(spec);
    };
    const auto listened = hostPort(listen);
    if (!listened || !listened->port) return false;
    out.bindPort = *listened->port;
    if (!listened->host.empty()) out.bindAddress = shownText(listened->host);
    // "Local ports accept connections from other hosts" (and its remote twin) open every
    // forward without an address of its own to the network.
    else if ((out.kind == "remote" && remoteAll) || (out.kind != "remote" && localAll)) out.bindAddress = "0.0.0.0";
    if (out.kind == "dynamic") return true;
    const auto destination = hostPort(target);
    if (!destination || !destination->port || destination->host.empty()) return false;
    out.destinationHost = shownText(destination->host);
    out.destinationPort = destination->port;
    return true;
}

} // namespace

std::string registryText(std::string_view bytes)
{
    if (bytes.rfind("\xFF\xFE", 0) == 0) return fromUtf16(bytes.substr(2), false);
    if (bytes.rfind("\xFE\xFF", 0) == 0) return fromUtf16(bytes.substr(2), true);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return eightBit(bytes.substr(3));
    // A copy that lost its byte-order mark still starts with an ASCII letter and a zero byte.
    if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') return fromUtf16(bytes, false);
    return eightBit(bytes);
}

wire::PuttyImport importPuttyReg(std::string_view bytes)
{
    if (bytes.size() > kMostRegBytes) throw ImportError("the file is too large for a registry export");
    const std::vector<Session> sessions = sessionsOf(registryText(bytes));
    wire::PuttyImport out;
    bool any = false;
    for (const Session &s : sessions) {
        if (s.name == "Default Settings") continue;
        any = true;
        const std::string label = shownText(s.name);
        const std::string where = "session " + label + ": ";
        const std::string protocol = s.text("protocol") ? puttyLower(*s.text("protocol")) : "ssh";
        if (protocol != "ssh" && protocol != "telnet") {
            out.result.notes.push_back(shownText(where + "the " + protocol + " protocol is not imported; skipped"));
            continue;
        }
        std::string address = s.text("hostname") ? puttyTrimmed(*s.text("hostname")) : std::string();
        std::optional<std::string> user;
        // PuTTY takes "user@host" in the host name field.
        if (const size_t at = address.rfind('@'); at != std::string::npos) {
            user = address.substr(0, at);
            address.erase(0, at + 1);
        }
        if (address.empty()) {
            out.result.notes.push_back(where + "no host name; skipped");
            continue;
        }
        wire::ImportedHost host;
        host.label = label;
        host.address = shownText(address);
        host.protocol = protocol;
        if (const std::string *name = s.text("username"); name && !name->empty()) user = *name;
        if (user && !user->empty()) host.username = shownText(*user);
        if (const auto port = s.number("portnumber"); port && *port >= 1 && *port <= 65535) host.port = uint16_t(*port);
        host.forwardAgent = s.number("agentfwd").value_or(0) != 0;

        switch (s.number("proxymethod").value_or(0)) {
        case 0:
            break;
        case 1:
        case 2:
        case 3: {
            const std::string *proxyHost = s.text("proxyhost");
            if (!proxyHost || puttyTrimmed(*proxyHost).empty()) break;
            const uint32_t method = *s.number("proxymethod");
            wire::ImportedProxy proxy;
            proxy.kind = method == 3 ? "http" : method == 1 ? "socks4" : "socks5";
            proxy.host = shownText(puttyTrimmed(*proxyHost));
            if (const auto port = s.number("proxyport"); port && *port >= 1 && *port <= 65535)
                proxy.port = uint16_t(*port);
            host.proxy = std::move(proxy);
            const std::string *proxyUser = s.text("proxyusername");
            const std::string *proxyPassword = s.text("proxypassword");
            if ((proxyUser && !proxyUser->empty()) || (proxyPassword && !proxyPassword->empty()))
                out.result.notes.push_back(where + "the proxy's user name and password are not imported");
            break;
        }
        default:
            out.result.notes.push_back(where +
                                       "a Telnet or local-command proxy is never run; imported without the proxy");
        }

        if (const std::string *rules = s.text("portforwardings")) {
            const bool localAll = s.number("localportacceptall").value_or(0) != 0;
            const bool remoteAll = s.number("remoteportacceptall").value_or(0) != 0;
            size_t start = 0;
            while (start < rules->size()) {
                const size_t comma = std::min(rules->find(',', start), rules->size());
                const std::string entry = puttyTrimmed(rules->substr(start, comma - start));
                start = comma + 1;
                if (entry.empty()) continue;
                wire::ImportedForward forward;
                if (forwardOf(entry, localAll, remoteAll, forward)) host.forwards.push_back(std::move(forward));
                else
                    out.result.notes.push_back(
                        shownText(where + "port forwarding \"" + entry + "\" is not understood; skipped"));
            }
        }
        if (const std::string *key = s.text("publickeyfile"); key && !puttyTrimmed(*key).empty())
            out.keyFileSessions.push_back(label);
        out.result.hosts.push_back(std::move(host));
    }
    if (!any) throw ImportError("the file holds no PuTTY sessions");
    return out;
}

} // namespace zelvik::imports
