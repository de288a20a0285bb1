#pragma once

// A terminal session over Telnet (RFC 854): a TCP connection, direct or through the host's proxy,
// negotiated by TelnetProtocol. Given a user name, it answers the server's login and password
// prompts once and then types the host's start-up text. Reports go to a SessionListener and end
// with exactly one onClosed; the server closing the connection is the session's ordinary end.

#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/Transport.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zelvik::transport {
class SessionListener;
struct SessionEnd;
} // namespace zelvik::transport

namespace zelvik::telnet {

struct TelnetConfig {
    std::string host;
    uint16_t port = 23;
    uint16_t cols = 80;
    uint16_t rows = 24;
    std::optional<ssh::ProxyConfig> proxy;
    std::optional<std::string> charset;
    std::optional<std::string> term; // "xterm-256color" when absent
    std::optional<std::string> username;
    std::optional<transport::SecretText> password; // answered only together with a user name
    std::optional<std::string> loginScript;        // lines ended by CR, typed once logged in
    unsigned connectTimeoutSecs = 20;
};

// Answers a login dialogue on the server's output: the user name at a "login:" or "username:"
// prompt, the password at a "password:" prompt, then the start-up text, each once. It gives up
// when no prompt has come after a screenful or two of output.
class TelnetLogin final {
public:
    TelnetLogin(std::string username, std::optional<transport::SecretText> password, std::optional<std::string> script);

    // Takes the server's text (UTF-8) and returns what to type now, if anything.
    std::string onText(std::string_view text);
    bool done() const { return _step == Step::Done; }

private:
    enum class Step { User, Password, Done };
    std::string finish();

    std::string _username;
    std::optional<transport::SecretText> _password;
    std::optional<std::string> _script;
    Step _step = Step::User;
    std::string _tail; // the end of the output since the last answer, in lower case
    size_t _seen = 0;
};

class TelnetSession final : public transport::Transport {
public:
    TelnetSession(TelnetConfig config, transport::SessionListener &listener);
    ~TelnetSession() override;

    void start() override;
    transport::Written write(std::string_view bytes) override;
    void resize(uint16_t cols, uint16_t rows) override;
    void close() override;

private:
    void run();
    int connect();
    transport::SessionEnd pump(int fd);

    TelnetConfig _config;
    transport::SessionListener &_listener;
    transport::SessionInbox _inbox;
    std::thread _thread;
};

} // namespace zelvik::telnet
