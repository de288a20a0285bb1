#pragma once

// Security keys of the core: making an "ssh:" credential on the authenticator, written as
// OpenSSH's sk- key file, and signing with one for the agent (OpenSSH's PROTOCOL.u2f).

#include "core_api/wire/records/SecurityKeyRecords.h"
#include "zelvik/keys/SecurityKeyFile.h"
#include "zelvik/securitykey/Authenticator.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zelvik::securitykey {

// security_key.securityKeyCreate: every failure is a `failed` outcome with its code.
wire::SecurityKeyOutcome createSecurityKey(const std::string &label, const std::string &application,
                                           const std::string &algorithm, bool verify, bool resident,
                                           const std::optional<std::string> &pin);

// The SSH signature blob of `data` by the key (type, signature, flags, counter), or why not.
std::variant<std::string, Failure> securityKeySignature(const keys::SecurityKeyParts &key, std::string_view data,
                                                        const std::optional<std::string> &pin);

} // namespace zelvik::securitykey
