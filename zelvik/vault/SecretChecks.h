#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::vault {

class SecretsModule;

// What the app may learn about a secret without holding it: a tag that is equal for equal
// secrets, whether two values stand for the same secret, and the leaked-password range check
// (the first five hex digits of the SHA-1 go out, the rest is compared here). Values are plain
// texts or secret references; a reference the core does not know gives no tag, no match, no
// prefix and a count of 0.
class SecretChecks final {
public:
    // Passwords shorter than this are not worth a range request.
    static constexpr size_t kMinCheckedCharacters = 4;

    explicit SecretChecks(const SecretsModule &secrets);

    std::optional<std::string> tag(const std::string &value) const;
    bool matches(const std::string &first, const std::string &second) const;
    std::optional<std::string> breachPrefix(const std::string &value) const;
    // How often the range answer (lines "SUFFIX:COUNT") lists the rest of the secret's SHA-1.
    uint32_t breachCount(const std::string &value, std::string_view rangeBody) const;

    // The prefix and the sealed rest of the SHA-1 from one opening of the secret: a check then
    // compares the answer without opening it again, and nothing of it stays in the core.
    struct Probe {
        std::string prefix;
        std::vector<uint8_t> sealed;
    };
    std::optional<Probe> breachProbe(const std::string &value) const;
    // breachCount for a probe's sealed rest; 0 for bytes this process did not seal.
    uint32_t breachProbeCount(std::span<const uint8_t> sealed, std::string_view rangeBody) const;

private:
    std::optional<crypto::SecureBytes> secretOf(const std::string &value) const;
    std::optional<std::string> checkedDigest(const std::string &value) const;

    const SecretsModule &_secrets;
    // Tags are keyed with a key of this process, so a tag says nothing outside it.
    crypto::SecureBytes _tagKey;
    // Probes are sealed with another, so a probe opens only in the process that made it.
    crypto::SecureBytes _probeKey;
};

} // namespace zelvik::vault
