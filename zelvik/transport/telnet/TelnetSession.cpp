#include "zelvik/transport/telnet/TelnetSession.h"

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/transport/CharsetCodec.h"
#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/SocketIo.h"
#include "zelvik/transport/TcpConnector.h"
#include "zelvik/transport/ssh/ErrorTexts.h"
#include "zelvik/transport/ssh/ProxyClient.h"
#include "zelvik/transport/telnet/TelnetProtocol.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace zelvik::telnet {

using transport::ConnectError;
using transport::SessionCancelled;
using transport::SessionEnd;
using transport::SessionListener;

namespace {

constexpr const char *defaultTerm = "xterm-256color";
constexpr size_t kReadBytes = 64 * 1024;
// What the loop takes from its inbox at a time for the server.
constexpr size_t kHandOnBytes = 64 * 1024;
// Output looked at for a login prompt before the login gives up.
constexpr size_t loginLookLimit = 16 * 1024;
constexpr size_t tailKeep = 64;

// A connection that failed on its own, as opposed to one closed by close().
struct LostConnection { };

bool endsWithPrompt(const std::string &tail, std::string_view prompt)
{
    size_t end = tail.size();
    while (end > 0 && (tail[end - 1] == ' ' || tail[end - 1] == '\t')) --end;
    return end >= prompt.size() && std::string_view(tail).substr(end - prompt.size(), prompt.size()) == prompt;
}

// Typed text as it shows when echoed here: Enter moves to a new line.
std::string localEcho(std::string_view typed)
{
    std::string out;
    for (char c : typed) {
        if (c == '\r') out += "\r\n";
        else out.push_back(c);
    }
    return out;
}

} // namespace

// --- TelnetLogin ---------------------------------------------------------------------------------

TelnetLogin::TelnetLogin(std::string username, std::optional<transport::SecretText> password,
                         std::optional<std::string> script)
    : _username(std::move(username)), _password(std::move(password)), _script(std::move(script))
{
    if (_password && _password->empty()) _password.reset();
}

std::string TelnetLogin::finish()
{
    _step = Step::Done;
    _tail.clear();
    std::string out;
    if (_script && !_script->empty()) {
        out = *_script;
        if (out.back() != '\r') out.push_back('\r');
    }
    _script.reset();
    return out;
}

std::string TelnetLogin::onText(std::string_view text)
{
    if (_step == Step::Done) return {};
    _seen += text.size();
    for (char c : text) _tail.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (_tail.size() > tailKeep) _tail.erase(0, _tail.size() - tailKeep);

    const bool asksPassword = endsWithPrompt(_tail, "password:");
    if (_step == Step::User && (endsWithPrompt(_tail, "login:") || endsWithPrompt(_tail, "username:"))) {
        _tail.clear();
        _seen = 0;
        std::string out = _username + "\r";
        // Without a password the user answers any password prompt; the start-up text follows the
        // name at once and waits in the server's input.
        if (!_password) out += finish();
        else _step = Step::Password;
        return out;
    }
    if (asksPassword && _password) {
        std::string out(_password->view());
        out.push_back('\r');
        _password->wipe();
        _password.reset();
        return out + finish();
    }
    if (_seen > loginLookLimit) {
        // No prompt we know: the server's dialogue is left to the user, and so is the text.
        _step = Step::Done;
        _script.reset();
        _password.reset();
    }
    return {};
}

// --- TelnetSession -------------------------------------------------------------------------------

TelnetSession::TelnetSession(TelnetConfig config, SessionListener &listener)
    : _config(std::move(config)), _listener(listener)
{ }

TelnetSession::~TelnetSession()
{
    close();
    if (_thread.joinable()) _thread.join();
}

void TelnetSession::start()
{
    if (_thread.joinable()) return;
    _thread = std::thread([this] { run(); });
}

transport::Written TelnetSession::write(std::string_view bytes) { return _inbox.pushWrite(bytes); }

void TelnetSession::resize(uint16_t cols, uint16_t rows) { _inbox.setSize(cols, rows); }

void TelnetSession::close() { _inbox.requestClose(); }

void TelnetSession::run()
{
    SessionEnd end;
    int fd = -1;
    try {
        if (_inbox.closeRequested()) throw SessionCancelled{};
        fd = connect();
        end = pump(fd);
    } catch (const SessionCancelled &) {
        end = SessionEnd{};
    } catch (const LostConnection &) {
        if (!_inbox.closeRequested()) end = SessionEnd{std::string(ssh::ErrorTexts::connectionLost), std::nullopt};
    } catch (const ConnectError &error) {
        end = _inbox.closeRequested() ? SessionEnd{} : SessionEnd{error.what(), std::nullopt};
    } catch (const std::exception &error) {
        end = SessionEnd{std::string("The session failed: ") + error.what(), std::nullopt};
    }
    if (fd >= 0) {
        _inbox.unwatch(fd);
        ::close(fd);
    }
    if (_config.password) _config.password->wipe();
    _listener.onClosed(end);
}

int TelnetSession::connect()
{
    using Clock = transport::TcpConnector::Clock;
    const auto deadline = Clock::now() + std::chrono::seconds(_config.connectTimeoutSecs);
    transport::TcpConnector connector(deadline, _inbox, [this](const std::string &text) { _listener.onStage(text); });
    int fd = -1;
    if (!_config.proxy) {
        fd = connector.connect(_config.host, _config.port);
        _inbox.watch(fd);
        return fd;
    }
    const ssh::ProxyConfig &proxy = *_config.proxy;
    const std::string target = proxy.remoteDns ? _config.host : connector.resolveNumeric(_config.host);
    fd = connector.connect(proxy.host, proxy.port, "proxy");
    _inbox.watch(fd);
    try {
        _listener.onStage("Connecting to " + _config.host + " port " + std::to_string(_config.port) +
                          " through the proxy");
        transport::SocketIo io(fd, deadline, _inbox);
        ssh::ProxyClient(proxy, io).open(target, _config.port);
    } catch (...) {
        _inbox.unwatch(fd);
        ::close(fd);
        throw;
    }
    if (_config.proxy->password) _config.proxy->password->wipe();
    return fd;
}

SessionEnd TelnetSession::pump(int fd)
{
    transport::CharsetCodec codec(_config.charset);
    TelnetProtocol protocol(_config.term && !_config.term->empty() ? *_config.term : defaultTerm, _config.cols,
                            _config.rows);
    std::optional<TelnetLogin> login;
    if (_config.username && !_config.username->empty()) {
        login.emplace(*_config.username, std::move(_config.password), std::move(_config.loginScript));
    }
    _config.password.reset();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    std::string toServer = protocol.opening();
    _listener.onConnected();
    std::vector<char> buffer(kReadBytes);
    while (true) {
        if (_inbox.closeRequested()) throw SessionCancelled{};
        if (auto size = _inbox.takeSize()) toServer += protocol.resize(size->cols, size->rows);
        // A piece at a time from the inbox, so that what the server does not take waits there,
        // under its limit.
        while (true) {
            if (toServer.size() < kHandOnBytes) {
                if (std::string typed = _inbox.takeWrites(kHandOnBytes - toServer.size()); !typed.empty()) {
                    if (protocol.echoLocally()) _listener.onOutput(localEcho(typed));
                    std::string encoded = protocol.encodeInput(codec.encode(typed));
                    crypto::appendWiping(toServer, encoded);
                    crypto::wipe(encoded);
                    crypto::wipe(typed);
                }
            }
            if (toServer.empty()) break;
            const ssize_t n = ::send(fd, toServer.data(), toServer.size(), MSG_NOSIGNAL);
            if (n > 0) {
                crypto::eraseFrontWiping(toServer, size_t(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                break;
            } else {
                throw LostConnection{};
            }
        }

        pollfd fds[2] = {
            {fd, short(POLLIN | (toServer.empty() ? 0 : POLLOUT)), 0},
            {_inbox.waker().fd(), POLLIN, 0},
        };
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            throw ConnectError(std::string("Telnet: ") + std::strerror(errno));
        }
        if (fds[1].revents) _inbox.waker().drain();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n == 0) {
                if (_inbox.closeRequested()) throw SessionCancelled{};
                return SessionEnd{}; // the server ended the session (a logout)
            }
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                throw LostConnection{};
            }
            TelnetProtocol::Received got = protocol.receive(std::string_view(buffer.data(), size_t(n)));
            toServer += got.answers;
            if (!got.data.empty()) {
                const std::string text = codec.decode(got.data);
                if (!text.empty()) _listener.onOutput(text);
                if (login) {
                    std::string answer = login->onText(text);
                    if (!answer.empty()) {
                        toServer += protocol.encodeInput(codec.encode(answer));
                        transport::wipeText(answer);
                    }
                    if (login->done()) login.reset();
                }
            }
        }
    }
}

} // namespace zelvik::telnet
