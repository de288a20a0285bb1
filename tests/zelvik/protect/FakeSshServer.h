#pragma once

// A scripted server on a loopback port for the audit's client: it accepts one connection, sends
// the script's bytes and then keeps the connection open, recording what the client sends, until
// the client closes it or the fixture ends. A script that says nothing is a server that never
// speaks.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class FakeSshServer final {
public:
    enum class AfterScript {
        stayOpen,
        close,
    };

    explicit FakeSshServer(std::string script, AfterScript after = AfterScript::stayOpen);
    ~FakeSshServer();
    FakeSshServer(const FakeSshServer &) = delete;
    FakeSshServer &operator=(const FakeSshServer &) = delete;

    uint16_t port() const { return _port; }
    // What the client sent, once the client has closed the connection (waits for that, at most
    // ten seconds).
    std::string received() const;

private:
    void serve();
    void finish();

    std::string _script;
    AfterScript _after;
    int _listener = -1;
    int _wake[2] = {-1, -1};
    uint16_t _port = 0;
    mutable std::mutex _mutex;
    mutable std::condition_variable _clientGone;
    bool _done = false;
    std::string _received;
    std::thread _thread;
};

// A port on 127.0.0.1 that is bound but not listening, so connecting to it is refused.
class ClosedPort final {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;
    uint16_t port() const { return _port; }

private:
    int _fd = -1;
    uint16_t _port = 0;
};

// RFC 4253 encodings for scripts.
namespace ssh_bytes {
std::string uint32(uint32_t value);
std::string string(const std::string &value);
// A binary packet without encryption, padded to a multiple of 8 bytes (RFC 4253, section 6).
std::string packet(const std::string &payload);
struct Offer {
    std::string kex = "curve25519-sha256,sntrup761x25519-sha512@openssh.com,kex-strict-s-v00@openssh.com";
    std::string hostKeys = "ssh-ed25519";
    std::string ciphers = "aes256-gcm@openssh.com,aes128-ctr";
    std::string macs = "hmac-sha2-256-etm@openssh.com,hmac-sha2-512";
    std::string compression = "none";
};
// The SSH_MSG_KEXINIT payload of `offer`, the same lists in both directions.
std::string kexInitPayload(const Offer &offer);
} // namespace ssh_bytes

} // namespace qv::test
