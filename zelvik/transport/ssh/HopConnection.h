#pragma once

// One SSH connection to one hop of a chain, over a socket someone else opened (a TCP connection,
// a proxy tunnel or a channel of the previous hop): the handshake (RFC 4253), the check of the
// server's key against the known keys or the app's answer, and the sign-in. Owns the libssh
// session; every call on it must come from one thread at a time. The hop's settings belong to the
// session's opening, which outlives every connection of its chain.

#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <string>

#include <sys/types.h>

struct ssh_session_struct;

namespace zelvik::ssh {

struct SessionContext;

class HopConnection final {
public:
    HopConnection(const SshHopConfig &hop, bool viaJump, SessionContext &context);
    ~HopConnection();
    HopConnection(const HopConnection &) = delete;
    HopConnection &operator=(const HopConnection &) = delete;

    // Takes ownership of `fd`. Throws ConnectError or SessionCancelled.
    void establish(int fd);

    ssh_session_struct *session() const { return _session; }
    int fd() const { return _fd; }
    const SshHopConfig &hop() const { return _hop; }
    std::string kex() const;
    std::string serverSoftware() const;

private:
    void configure();
    void handshake();
    void verifyServerKey();
    [[noreturn]] void fail(const std::string &what);
    bool holdsSocket() const;

    const SshHopConfig &_hop;
    bool _viaJump;
    SessionContext &_context;
    ssh_session_struct *_session = nullptr;
    int _fd = -1;
    // The socket's identity, to tell it from whatever reuses its number once libssh closed it.
    dev_t _socketDevice = 0;
    ino_t _socketInode = 0;
};

} // namespace zelvik::ssh
