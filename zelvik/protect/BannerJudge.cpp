#include "zelvik/protect/BannerJudge.h"

#include "zelvik/protect/ServerAuditError.h"
#include "zelvik/protect/ServerAuditText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>

namespace zelvik::protect {
namespace {

// An OpenSSH release: "9.8p1" is {9, 8, 1}. A release without a portable suffix (OpenBSD's own,
// "OpenSSH_9.8") counts as its first portable release.
struct OpenSshRelease {
    int major = 0;
    int minor = 0;
    int portable = 1;

    auto operator<=>(const OpenSshRelease &) const = default;
};

struct Advisory {
    const char *id;
    const char *textKey;
    OpenSshRelease firstAffected;
    OpenSshRelease firstFixed;
    Severity severity;
};

// From the OpenSSH security page (https://www.openssh.com/security.html).
constexpr std::array advisories = {
    Advisory{"advisory.cve-2024-6387", "advisory.cve-2024-6387", {8, 5, 1}, {9, 8, 1}, Severity::serious},
    Advisory{"advisory.cve-2025-26466", "advisory.cve-2025-26466", {9, 5, 1}, {9, 9, 2}, Severity::review},
};

bool readNumber(std::string_view &text, int &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

// "OpenSSH_9.2p1" (and "OpenSSH_9.2p1-hpn…", "OpenSSH_9.7"); none for other software, including
// "OpenSSH_for_Windows_…", whose releases follow their own fixes.
std::optional<OpenSshRelease> openSshRelease(std::string_view software)
{
    constexpr std::string_view prefix = "OpenSSH_";
    if (software.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = software.substr(prefix.size());
    OpenSshRelease release;
    if (!readNumber(rest, release.major) || rest.empty() || rest.front() != '.') return std::nullopt;
    rest.remove_prefix(1);
    if (!readNumber(rest, release.minor)) return std::nullopt;
    if (!rest.empty() && rest.front() == 'p') {
        rest.remove_prefix(1);
        if (!readNumber(rest, release.portable)) return std::nullopt;
    }
    return release;
}

} // namespace

SshIdentification SshIdentification::parse(std::string_view line)
{
    constexpr std::string_view prefix = "SSH-";
    if (line.substr(0, prefix.size()) != prefix) {
        throw ServerAuditError("The server's identification line does not start with \"SSH-\"");
    }
    const std::string_view rest = line.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0) {
        throw ServerAuditError("The server's identification line has no protocol and software version");
    }
    SshIdentification id;
    id.protoVersion = std::string(rest.substr(0, dash));
    const std::string_view software = rest.substr(dash + 1);
    const size_t blank = software.find(' ');
    id.softwareVersion = std::string(software.substr(0, blank));
    if (blank != std::string_view::npos) id.comments = std::string(software.substr(blank + 1));

    if (id.protoVersion == "2.0") {
        id.protocol = Protocol::ssh2;
    } else if (id.protoVersion == "1.99") {
        id.protocol = Protocol::ssh1And2;
    } else if (id.protoVersion.size() > 2 && id.protoVersion.substr(0, 2) == "1.") {
        id.protocol = Protocol::ssh1;
    } else {
        throw ServerAuditError("The server speaks an unknown SSH protocol version: " + displayText(id.protoVersion));
    }
    return id;
}

std::vector<wire::AuditItem> judgeIdentification(const SshIdentification &identification)
{
    std::vector<wire::AuditItem> items;
    if (identification.protocol != SshIdentification::Protocol::ssh2) {
        items.push_back(auditItem("protocol.ssh1", Severity::serious, "protocol.ssh1", {"protocol.ssh1"},
                                  displayText(identification.protoVersion)));
    }
    const auto release = openSshRelease(identification.softwareVersion);
    if (!release) return items;
    // A distribution's build names itself in the comments ("OpenSSH_9.2p1 Debian-2+deb12u3") and
    // often carries the fix under the old number.
    const bool packaged = !identification.comments.empty();
    const char *basis = packaged ? "openssh.packaged" : "openssh.version-only";
    const std::string version = displayText(identification.softwareVersion);
    for (const Advisory &advisory : advisories) {
        if (*release < advisory.firstAffected || !(*release < advisory.firstFixed)) continue;
        const Severity severity = packaged ? std::min(advisory.severity, Severity::review) : advisory.severity;
        items.push_back(auditItem(advisory.id, severity, "openssh.advisory", {advisory.textKey, basis}, version));
    }
    return items;
}

} // namespace zelvik::protect
