#pragma once

// What the app shows about a live SSH connection.

#include <string>

namespace zelvik::ssh {

struct ConnectionDetails {
    std::string kex;            // key exchange negotiated with the server
    bool postQuantum = false;   // always false: libssh 0.10 has no post-quantum key exchange
    std::string serverSoftware; // the server's version text
};

} // namespace zelvik::ssh
