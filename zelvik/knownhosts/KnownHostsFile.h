#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::knownhosts {

// A host as ssh(1) names it in a known_hosts file: the name alone for port 22, else
// "[name]:port" (sshd(8), SSH_KNOWN_HOSTS FILE FORMAT).
struct HostPort {
    std::string host;
    uint16_t port = 22;
    std::string written() const;
    bool operator==(const HostPort &) const = default;
};

// One trusted key of one host.
struct KnownHostEntry {
    std::string host;
    uint16_t port = 22;
    std::string algorithm;
    std::string fingerprint; // "SHA256:" and the unpadded base64 digest of the key blob
    std::string openssh;     // "type base64", without the comment
    bool operator==(const KnownHostEntry &) const = default;
};

// What a file gave: the trusted keys, and the counts of what was passed over.
struct KnownHostsRead {
    std::vector<KnownHostEntry> entries;
    uint32_t keyLines = 0;        // lines that carried a trusted key
    uint32_t unresolvedNames = 0; // hashed names that matched none of the names given
    uint32_t markedLines = 0;     // @revoked and @cert-authority lines, never trusted keys
};

// A line that is not a known_hosts line; the message names the line and what is wrong.
class KnownHostsError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a hashed name ("|1|" base64 salt "|" base64 HMAC-SHA1) is the hash of a host as
// written (RFC 2104 HMAC with the salt as key); a hashed name that does not read is no match.
bool hashedNameMatches(std::string_view hashed, std::string_view written);
// The hashed name of a host as written with that salt (for tests and for writing files).
std::string hashName(std::string_view written, std::string_view salt);

// The SHA256 fingerprint of a key blob, as ssh-keygen -l shows it.
std::string fingerprintOf(std::string_view blob);

// Reads a known_hosts file's text. Plain names and "[name]:port" give entries; a hashed name
// gives an entry for the candidate it matches; negated and wildcard patterns name no host;
// @revoked and @cert-authority lines are counted and never give a trusted key. Comments and
// blank lines are skipped. Throws KnownHostsError for the first line that does not read, so that
// a broken file is never half taken as trust.
KnownHostsRead readKnownHosts(std::string_view text, const std::vector<HostPort> &candidates = {});

// The hosts an OpenSSH client configuration names (the names of Host lines without patterns,
// HostName values, each with the Port of its block): what hashed names are matched against.
std::vector<HostPort> configuredHosts(std::string_view config);

} // namespace zelvik::knownhosts
