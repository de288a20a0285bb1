#pragma once

// What the app shows about a live connection: how its keys were agreed and who answers.

#include <string>

namespace zelvik::transport {

struct ConnectionDetails {
    std::string kex;            // key exchange negotiated with the server
    bool postQuantum = false;   // whether that key exchange resists a quantum computer
    std::string serverSoftware; // the server's version text
    // The server's numeric address when the connection reaches it directly (no jump host, no
    // proxy); empty otherwise.
    std::string peerAddress;
};

} // namespace zelvik::transport
