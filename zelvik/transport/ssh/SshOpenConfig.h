#pragma once

// Plain records that describe one SSH opening: the endpoints, the ways to sign in, the proxy in
// front and the options of the terminal channel. They mirror the records the app sends with an
// SSH opening but carry no wire types, so the transport can be used and tested on its own.
// Passwords, passphrases and private keys travel as SecretText and are forgotten once signed in.

#include "zelvik/transport/EnvVar.h"
#include "zelvik/transport/SecretText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelvik::ssh {

struct PasswordAuth {
    transport::SecretText password;
};

struct KeyAuth {
    transport::SecretText pem; // private key text (OpenSSH or PEM form)
    std::optional<transport::SecretText> passphrase;
};

struct CertificateAuth {
    transport::SecretText pem;
    std::optional<transport::SecretText> passphrase;
    std::string certificate; // one-line OpenSSH certificate signed for the key
};

struct KeyboardInteractiveAuth { };

// A key whose private part never leaves the device: signatures come from the app.
struct DeviceKeyAuth {
    std::string publicKey; // one-line OpenSSH public key
    std::string keyRef;
};

using SshAuth = std::variant<PasswordAuth, KeyAuth, CertificateAuth, KeyboardInteractiveAuth, DeviceKeyAuth>;

enum class ProxyKind { http, socks5 };

struct ProxyConfig {
    ProxyKind kind = ProxyKind::http;
    std::string host;
    uint16_t port = 0;
    std::optional<std::string> username;
    std::optional<transport::SecretText> password;
    bool remoteDns = false; // hand the name to the proxy instead of resolving it here
};

// A server key the app already trusts for a hop's address and port.
struct KnownHostKey {
    std::string algorithm; // key type, e.g. "ssh-ed25519"
    std::string openssh;   // one-line OpenSSH public key ("type base64 [comment]") or the bare base64
};

struct SshHopConfig {
    std::string address;
    uint16_t port = 22;
    std::string username;
    std::vector<SshAuth> auths; // tried in this order
    std::optional<ProxyConfig> proxy;
    std::optional<std::string> kex;           // "prefer" (default), "require" or "classic"
    std::vector<std::string> knownAlgorithms; // key types to prefer in the host-key negotiation
    // Keys accepted without asking. When empty, every server key is put to the app, which may
    // answer at once from its own list of known hosts.
    std::vector<KnownHostKey> knownKeys;

    // Wipes the secrets of this hop's sign-in and of its proxy.
    void forgetSecrets();
};

// One key the session's forwarded agent offers.
struct ForwardedAgentKey {
    std::string label;
    transport::SecretText privateKey; // OpenSSH or PEM text
    std::optional<transport::SecretText> passphrase;
};

struct AgentForwardConfig {
    std::vector<ForwardedAgentKey> keys;
    bool confirm = false; // ask the user before each signature
    std::string title;    // the server, as the user is asked about it
};

struct SshOpenConfig {
    SshHopConfig hop;
    std::vector<SshHopConfig> jumps; // passed through first, in order
    uint16_t cols = 80;
    uint16_t rows = 24;
    std::vector<transport::EnvVar> env;
    std::optional<uint64_t> keepaliveSecs;
    std::optional<std::string> charset; // the server's character set; UTF-8 when absent
    std::optional<std::string> term;    // "xterm-256color" when absent
    std::optional<std::string> command; // run instead of an interactive shell
    // False: the command runs on plain pipes without a pseudo-terminal, as a protocol peer does
    // (bytes pass unchanged, nothing is echoed).
    bool pseudoTerminal = true;
    // True: no channel of its own, the connection only carries commands (runCommand) and tasks
    // until close(); `command`, the terminal and the agent are then unused.
    bool connectionOnly = false;
    unsigned connectTimeoutSecs = 20;
    // Forwards an agent with these keys to the server (kept past sign-in: they sign later).
    std::optional<AgentForwardConfig> agent;

    // Wipes every secret of the opening: once signed in, the session needs none of them.
    void forgetSecrets();
};

} // namespace zelvik::ssh
