#pragma once

// The server's algorithm offer, SSH_MSG_KEXINIT (RFC 4253, section 7.1), read from the payload of
// the first binary packet. Only the offer is read: the audit never continues the key exchange.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::protect {

struct KexInit {
    static constexpr uint8_t messageNumber = 20; // SSH_MSG_KEXINIT

    std::vector<std::string> kexAlgorithms;
    std::vector<std::string> serverHostKeyAlgorithms;
    std::vector<std::string> ciphersClientToServer;
    std::vector<std::string> ciphersServerToClient;
    std::vector<std::string> macsClientToServer;
    std::vector<std::string> macsServerToClient;
    std::vector<std::string> compressionClientToServer;
    std::vector<std::string> compressionServerToClient;
    std::vector<std::string> languagesClientToServer;
    std::vector<std::string> languagesServerToClient;
    bool firstKexPacketFollows = false;

    // Throws ServerAuditError when the payload is cut short or is not a well-formed offer.
    static KexInit parse(std::string_view payload);

    // Both directions, each name once, in the order offered.
    std::vector<std::string> ciphers() const;
    std::vector<std::string> macs() const;
};

} // namespace zelvik::protect
