#pragma once

// The key a server proved it holds during the key exchange, in the forms the app shows and
// stores: key type, SHA256 fingerprint and the one-line OpenSSH public key.

#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <string>
#include <vector>

struct ssh_session_struct;

namespace zelvik::ssh {

struct ServerKey {
    std::string algorithm;
    std::string fingerprint;
    std::string openssh; // "type base64"

    // Throws ConnectError when the session has no server key.
    static ServerKey of(ssh_session_struct *session);

    // True when one of the known keys is this key (same type and key blob).
    bool isAmong(const std::vector<KnownHostKey> &known) const;
};

} // namespace zelvik::ssh
