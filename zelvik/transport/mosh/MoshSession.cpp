#include "zelvik/transport/mosh/MoshSession.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/pty/LocalPtySession.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/SshSession.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace zelvik::mosh {

using transport::ConnectError;
using transport::SessionCancelled;
using transport::SessionEnd;
using transport::SessionListener;

namespace {

// What the server may print before the session starts, at most; its start-up files print first.
constexpr size_t kServerOutputLimit = 64 * 1024;
// Typing that waits for the client, at most.
constexpr size_t kPendingWriteLimit = 64 * 1024;
// Once the server named its session it detaches at once; a connection still open after this is
// closed by us.
constexpr auto kDetachWait = std::chrono::seconds(10);
// A shell that cannot find a command exits with 127 (POSIX, 2.8.2).
constexpr int kCommandNotFound = 127;

bool isUtf8Locale(const char *value)
{
    if (value == nullptr) return false;
    std::string text(value);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
}

// The locale that decides the character set (LC_ALL over LC_CTYPE over LANG).
bool environmentIsUtf8()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value) return isUtf8Locale(value);
    }
    return false;
}

// The last line the server printed, without control characters, for a message.
std::string lastLine(const std::string &output)
{
    std::string line;
    std::string current;
    for (char c : output) {
        if (c == '\n') {
            if (!current.empty()) line = current;
            current.clear();
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            current += c;
        }
    }
    if (!current.empty()) line = current;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.size() > 200) line = line.substr(0, 200) + "…";
    return line;
}

bool validPredict(const std::string &mode)
{
    return mode == "adaptive" || mode == "always" || mode == "never" || mode == "experimental";
}

} // namespace

// Listens to the SSH part of the opening: questions and stages go on to the session's listener,
// the server's output is kept for its CONNECT line, and the end is noted for the session's thread.
class MoshSession::ServerListener final : public SessionListener {
public:
    explicit ServerListener(MoshSession &owner) : _owner(owner) { }

    void onStage(const std::string &text) override { _owner._listener.onStage(text); }
    void onBanner(const std::string &host, const std::string &text) override { _owner._listener.onBanner(host, text); }
    bool onHostKeyRequest(const transport::HostKeyRequest &r) override { return _owner._listener.onHostKeyRequest(r); }
    bool onPromptRequest(const transport::PromptRequest &r) override { return _owner._listener.onPromptRequest(r); }
    bool onDeviceSignRequest(const transport::DeviceSignRequest &r) override
    {
        return _owner._listener.onDeviceSignRequest(r);
    }

    void onConnected() override
    {
        auto details = _owner._ssh->connectionDetails();
        {
            std::lock_guard lock(_owner._mutex);
            _owner._details = std::move(details);
        }
        _owner._listener.onStage("Starting session");
    }

    void onOutput(std::string_view bytes) override
    {
        std::lock_guard lock(_owner._mutex);
        const size_t room = kServerOutputLimit - std::min(kServerOutputLimit, _owner._serverOutput.size());
        _owner._serverOutput.append(bytes.substr(0, room));
        if (!_owner._connectSeen &&
            findMoshConnect(_owner._serverOutput, _owner._config.ports).status == MoshConnectStatus::Found) {
            _owner._connectSeen = true;
            _owner._changed.notify_all();
        }
    }

    void onClosed(const SessionEnd &end) override
    {
        std::lock_guard lock(_owner._mutex);
        _owner._serverEnded = true;
        _owner._serverEnd = end;
        _owner._changed.notify_all();
    }

private:
    MoshSession &_owner;
};

MoshSession::MoshSession(MoshOpenConfig config, SessionListener &listener, ssh::QuestionRouter &router)
    : _config(std::move(config)), _listener(listener), _router(router),
      _serverListener(std::make_unique<ServerListener>(*this)), _hostAddress(_config.ssh.hop.address),
      _cols(_config.ssh.cols), _rows(_config.ssh.rows), _term(_config.ssh.term)
{
    if (!validPredict(_config.predict)) _config.predict = "adaptive";
}

MoshSession::MoshSession(MoshOpenConfig config, SessionListener &listener)
    : MoshSession(std::move(config), listener, ssh::QuestionRouter::shared())
{ }

MoshSession::~MoshSession()
{
    close();
    if (_thread.joinable()) _thread.join();
    // The client reports its end to the listener from its own thread, which its destructor joins.
    _client.reset();
}

void MoshSession::start()
{
    if (_thread.joinable()) return;
    _thread = std::thread([this] { run(); });
}

transport::Written MoshSession::write(std::string_view bytes)
{
    std::lock_guard lock(_mutex);
    if (_client) return _client->write(bytes);
    if (bytes.size() > kPendingWriteLimit) return transport::Written::TooLarge;
    if (_pendingWrites.size() + bytes.size() > kPendingWriteLimit) return transport::Written::Full;
    crypto::appendWiping(_pendingWrites, bytes);
    return transport::Written::Taken;
}

void MoshSession::resize(uint16_t cols, uint16_t rows)
{
    std::lock_guard lock(_mutex);
    if (_client) _client->resize(cols, rows);
    else _size = std::make_pair(cols, rows);
}

void MoshSession::close()
{
    std::lock_guard lock(_mutex);
    _closeRequested = true;
    if (_ssh) _ssh->close();
    if (_client) _client->close();
    _changed.notify_all();
}

std::optional<transport::ConnectionDetails> MoshSession::connectionDetails() const
{
    std::lock_guard lock(_mutex);
    return _details;
}

pid_t MoshSession::clientPid() const
{
    std::lock_guard lock(_mutex);
    return _client ? _client->shellPid() : -1;
}

std::string MoshSession::serverCommandLine(bool bindToConnection) const
{
    // As mosh starts it: 256 colours; the UDP ports the server's firewall is told to open; a
    // UTF-8 locale, which mosh-server applies only when the account's own is not UTF-8 (it
    // refuses to run otherwise). -s binds to the address the SSH connection came in on.
    std::string line = _config.serverCommand && !_config.serverCommand->empty() ? *_config.serverCommand
                                                                                : "mosh-server";
    line += " new";
    if (bindToConnection) line += " -s";
    line += " -c 256 -p " + std::to_string(_config.ports.low) + ":" + std::to_string(_config.ports.high);
    line += " -l LC_ALL=C.UTF-8";
    return line;
}

void MoshSession::run()
{
    SessionEnd end;
    bool handedOver = false;
    try {
        handedOver = startClient(startServer());
    } catch (const SessionCancelled &) {
        end = SessionEnd{};
    } catch (const ConnectError &error) {
        end = SessionEnd{error.what(), std::nullopt};
    } catch (const std::exception &error) {
        end = SessionEnd{std::string("The session failed: ") + error.what(), std::nullopt};
    }
    if (!handedOver) _listener.onClosed(end);
}

MoshConnect MoshSession::startServer()
{
    ssh::SshOpenConfig sshConfig = std::move(_config.ssh);
    const std::string &address = _hostAddress;
    if (sshConfig.hop.proxy ||
        std::any_of(sshConfig.jumps.begin(), sshConfig.jumps.end(),
                    [](const ssh::SshHopConfig &jump) { return jump.proxy.has_value(); })) {
        throw ConnectError("Mosh cannot go through a proxy. Turn off Mosh or the proxy for this server.");
    }
    // Bound to the connection's own address when we reach the server directly; behind jump hosts
    // that address is the jump host's view of it, so the server listens on all of its addresses.
    sshConfig.command = serverCommandLine(sshConfig.jumps.empty());
    {
        std::lock_guard lock(_mutex);
        if (_closeRequested) throw SessionCancelled{};
        _ssh = std::make_unique<ssh::SshSession>(std::move(sshConfig), *_serverListener, _router);
        _ssh->start();
    }
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _serverEnded || _connectSeen || _closeRequested; });
    if (!_serverEnded && !_closeRequested) {
        // mosh lets the connection end by itself once the server has detached; hanging up earlier
        // could reach the server before it has left the terminal.
        if (!_changed.wait_for(lock, kDetachWait, [this] { return _serverEnded || _closeRequested; })) _ssh->close();
    }
    _changed.wait(lock, [this] { return _serverEnded; });
    std::unique_ptr<ssh::SshSession> finished = std::move(_ssh);
    const bool cancelled = _closeRequested;
    const SessionEnd serverEnd = _serverEnd;
    std::string output = std::move(_serverOutput);
    lock.unlock();
    finished.reset();

    const MoshConnectResult found = findMoshConnect(output, _config.ports);
    const std::string shown = lastLine(output);
    transport::wipeText(output);
    if (cancelled) throw SessionCancelled{};
    switch (found.status) {
    case MoshConnectStatus::Found:
        return *found.connect;
    case MoshConnectStatus::Malformed:
    case MoshConnectStatus::Conflict:
        throw ConnectError("mosh-server answered with a MOSH CONNECT line that is not valid, so the session was not "
                           "started.");
    case MoshConnectStatus::Missing:
        break;
    }
    if (serverEnd.error) throw ConnectError(*serverEnd.error);
    if (serverEnd.exitStatus == kCommandNotFound) {
        throw ConnectError("mosh-server is not installed on " + address +
                           ". Install mosh on the server, or set the mosh-server command in the server's settings.");
    }
    std::string text = "mosh-server did not start a session: it printed no MOSH CONNECT line";
    if (!shown.empty()) text += " (it said: " + shown + ")";
    throw ConnectError(text + ".");
}

std::string MoshSession::clientAddress() const
{
    {
        std::lock_guard lock(_mutex);
        if (_details && !_details->peerAddress.empty()) return _details->peerAddress;
    }
    // Behind jump hosts: the address this machine finds for the server, as mosh does by default.
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(_hostAddress.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        throw ConnectError("Mosh cannot reach " + _hostAddress + " directly: its address was not found.");
    }
    char host[NI_MAXHOST] = {};
    const int status = getnameinfo(found->ai_addr, found->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    freeaddrinfo(found);
    if (status != 0) throw ConnectError("Mosh cannot reach " + _hostAddress + " directly.");
    return host;
}

bool MoshSession::startClient(MoshConnect connect)
{
    const auto program = pty::LocalPtySession::findProgram(_config.clientProgram);
    std::string address;
    try {
        if (!program)
            throw ConnectError("mosh-client is not installed on this computer. Install the package mosh to use Mosh.");
        address = clientAddress();
    } catch (...) {
        transport::wipeText(connect.key);
        throw;
    }
    pty::LocalShellConfig client;
    client.label = "mosh-client";
    client.program = {*program, address, std::to_string(connect.port)};
    client.cols = _cols;
    client.rows = _rows;
    client.term = _term;
    client.env.push_back({"MOSH_KEY", connect.key});
    transport::wipeText(connect.key);
    client.env.push_back({"MOSH_PREDICTION_DISPLAY", _config.predict});
    // mosh-client refuses to run without a UTF-8 locale.
    if (!environmentIsUtf8()) client.env.push_back({"LC_ALL", "C.UTF-8"});

    std::lock_guard lock(_mutex);
    if (_closeRequested) {
        for (auto &var : client.env) transport::wipeText(var.value);
        throw SessionCancelled{};
    }
    if (_size) {
        client.cols = _size->first;
        client.rows = _size->second;
    }
    _client = std::make_unique<pty::LocalPtySession>(std::move(client), _listener);
    if (!_pendingWrites.empty()) _client->write(_pendingWrites);
    crypto::wipe(_pendingWrites);
    _client->start();
    return true;
}

} // namespace zelvik::mosh
