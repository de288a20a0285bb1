#pragma once

// Signs in with a key whose private part stays with the app (a device key). libssh 0.10 cannot
// sign through a callback, but it can use an SSH agent over a socket it is handed; this class is
// such an agent (draft-miller-ssh-agent) on one end of a socket pair, holding one public key and
// passing each signature request to the app as a DeviceSignRequest. It serves from its own thread
// for as long as one sign-in attempt lasts, so its questions reach the listener from that thread.

#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <string>
#include <thread>

struct ssh_session_struct;

namespace zelvik::ssh {

struct SessionContext;

class DeviceKeyAgent final {
public:
    DeviceKeyAgent(const DeviceKeyAuth &key, std::string login, SessionContext &context);
    ~DeviceKeyAgent();
    DeviceKeyAgent(const DeviceKeyAgent &) = delete;
    DeviceKeyAgent &operator=(const DeviceKeyAgent &) = delete;

    // Hands the agent to the session; false when the public key cannot be read.
    bool attach(ssh_session_struct *session);

private:
    void serve();
    std::string answer(const std::string &request);

    const DeviceKeyAuth &_key;
    std::string _login;
    SessionContext &_context;
    std::string _blob;
    int _fd = -1;
    std::thread _thread;
};

} // namespace zelvik::ssh
