#pragma once

// Plain records of what a terminal transport reports: the questions it asks the app while it
// connects and how it ended.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::transport {

struct PromptItem {
    std::string prompt;
    bool echo = false;
};

// A keyboard-interactive round (RFC 4256): answered through QuestionRouter::answerPrompts.
struct PromptRequest {
    uint64_t requestId = 0;
    std::string origin; // the host that asks
    bool viaJump = false;
    std::string name;
    std::string instructions;
    std::vector<PromptItem> prompts;
};

// The server's key is not among the known keys: answered through QuestionRouter::answerHostKey.
struct HostKeyRequest {
    uint64_t requestId = 0;
    std::string host;
    uint16_t port = 0;
    std::string algorithm;   // key type, e.g. "ssh-ed25519"
    std::string fingerprint; // "SHA256:" and the unpadded base64 digest
    std::string openssh;     // one-line OpenSSH public key
    bool changed = false;    // known keys exist for this hop and this key is not one of them
};

// The server accepts a device key: the app signs `data` and answers through
// QuestionRouter::answerDeviceSign with an SSH signature blob (RFC 4253 section 6.6).
struct DeviceSignRequest {
    uint64_t requestId = 0;
    std::string keyRef;
    std::string publicKey;
    std::string login; // user@host, for the reason shown to the user
    std::string data;
};

struct SessionEnd {
    std::optional<std::string> error; // absent for a clean end
    std::optional<int> exitStatus;    // the remote command's or local shell's exit status, when known
};

} // namespace zelvik::transport
