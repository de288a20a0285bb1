#pragma once

// The passwords, passphrases and private keys that the app sends for a sign-in. Once a host's
// secrets are written to the vault, the app holds only references to them ("\x01qvsec:..."); the
// core keeps what they stand for. Every operation that takes a secret from the app goes through
// takeSecret, so that a reference never reaches a server or a key parser as it stands.

#include "zelvik/transport/SecretText.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace zelvik::secretuse {

// A reference whose secret the core no longer keeps (the vault was locked or the entry removed).
// Openings fail with its message rather than sign in with the reference text.
class SecretUnavailable final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The secret a value from the app stands for, in guarded memory: the value itself, or what the
// reference in it refers to. The plain text is wiped either way. Throws SecretUnavailable.
transport::SecretText takeSecret(std::string &valueOrReference);
std::optional<transport::SecretText> takeSecret(std::optional<std::string> &valueOrReference);

} // namespace zelvik::secretuse
