#include "zelvik/transport/ssh/SshSession.h"

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/transport/CharsetCodec.h"
#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/SocketIo.h"
#include "zelvik/transport/TcpConnector.h"
#include "zelvik/transport/ssh/ChannelBridge.h"
#include "zelvik/transport/ssh/ErrorTexts.h"
#include "zelvik/transport/ssh/ForwardedAgent.h"
#include "zelvik/transport/ssh/HopConnection.h"
#include "zelvik/transport/ssh/ProxyClient.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/RemoteCommands.h"
#include "zelvik/transport/ssh/SessionContext.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h> // ssh_send_keepalive is declared with the server API
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace zelvik::ssh {

using transport::CharsetCodec;
using transport::ConnectError;
using transport::ConnectionDetails;
using transport::EnvVar;
using transport::RemoteCommand;
using transport::RemoteCommandDone;
using transport::SessionCancelled;
using transport::SessionEnd;
using transport::SessionListener;
using transport::SocketIo;
using transport::TcpConnector;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *defaultTerm = "xterm-256color";

struct LostConnection { };

// The numeric address a connected socket reaches, for programs that must find the same server
// again (Mosh's UDP session).
std::string numericPeer(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char host[NI_MAXHOST] = {};
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) return {};
    if (::getnameinfo(reinterpret_cast<sockaddr *>(&address), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) !=
        0)
        return {};
    return host;
}

void checkKexChoice(const SshHopConfig &hop)
{
    if (hop.kex && *hop.kex == "require") throw ConnectError(std::string(ErrorTexts::postQuantumRequired));
}

// Hands the terminal channel's output to the listener from inside whichever libssh call reads the
// connection. Reading the channel by polling is not enough: a read of one stream (or a write, a
// flush, a command beside the terminal) can pull the other stream's data off the socket into
// libssh's buffers, where poll(2) cannot see it, and the session would then sleep on output it
// already has. libssh opens the window again for what the callback took (RFC 4254 section 5.2).
class ChannelOutput final {
public:
    ChannelOutput(ssh_channel channel, CharsetCodec &codec, SessionListener &listener)
        : _channel(channel), _codec(codec), _listener(listener)
    {
        ssh_callbacks_init(&_callbacks);
        _callbacks.userdata = this;
        _callbacks.channel_data_function = &ChannelOutput::onData;
        ssh_set_channel_callbacks(_channel, &_callbacks);
    }
    ~ChannelOutput() { ssh_remove_channel_callbacks(_channel, &_callbacks); }
    ChannelOutput(const ChannelOutput &) = delete;
    ChannelOutput &operator=(const ChannelOutput &) = delete;

    void deliver(std::string_view bytes)
    {
        // UTF-8 from the server goes on as it came, without a copy of its own.
        if (_codec.isPassThrough()) {
            if (!bytes.empty()) _listener.onOutput(bytes);
            return;
        }
        const std::string text = _codec.decode(bytes);
        if (!text.empty()) _listener.onOutput(text);
    }

private:
    static int onData(ssh_session, ssh_channel, void *data, uint32_t length, int, void *self)
    {
        static_cast<ChannelOutput *>(self)->deliver(std::string_view(static_cast<const char *>(data), length));
        return static_cast<int>(length);
    }

    ssh_channel _channel;
    CharsetCodec &_codec;
    SessionListener &_listener;
    ssh_channel_callbacks_struct _callbacks{};
};

// Bytes typed or pasted for the server, sent no faster than the server's window for the channel
// allows (RFC 4254 section 5.2): a blocking write that waits for the window stops the session
// from reading, and when the server is echoing what it gets, both sides then wait for ever.
class OutgoingQueue final {
public:
    // What the session takes from its inbox at a time: the rest waits there, under its limit.
    static constexpr size_t kHandOnBytes = 64 * 1024;

    OutgoingQueue() = default;
    OutgoingQueue(const OutgoingQueue &) = delete;
    OutgoingQueue &operator=(const OutgoingQueue &) = delete;
    ~OutgoingQueue() { crypto::wipe(_bytes); }

    void append(const std::string &bytes)
    {
        if (_sent > 0 && _sent == _bytes.size()) {
            crypto::wipe(_bytes);
            _sent = 0;
        }
        crypto::appendWiping(_bytes, bytes);
    }

    bool empty() const { return _sent == _bytes.size(); }
    size_t waiting() const { return _bytes.size() - _sent; }

    // Writes what fits into the window without blocking; true when anything went out.
    bool send(ssh_session session, ssh_channel channel)
    {
        if (empty()) return false;
        const size_t room = std::min<size_t>(ssh_channel_window_size(channel), _bytes.size() - _sent);
        if (room == 0) return false;
        ssh_set_blocking(session, 0);
        const int n = ssh_channel_write(channel, _bytes.data() + _sent, static_cast<uint32_t>(room));
        ssh_set_blocking(session, 1);
        if (n == SSH_ERROR) throw LostConnection{};
        if (n <= 0) return false; // a key exchange in progress holds channel data back
        _sent += static_cast<size_t>(n);
        // Drop what went out once it is the larger part, so a long paste is not copied per write.
        if (_sent == _bytes.size() || _sent > _bytes.size() / 2) {
            crypto::eraseFrontWiping(_bytes, _sent);
            _sent = 0;
        }
        return true;
    }

private:
    std::string _bytes;
    size_t _sent = 0;
};

} // namespace

SshSession::SshSession(SshOpenConfig config, SessionListener &listener, QuestionRouter &router)
    : _config(std::move(config)), _listener(listener), _router(router)
{ }

SshSession::SshSession(SshOpenConfig config, SessionListener &listener)
    : SshSession(std::move(config), listener, QuestionRouter::shared())
{ }

SshSession::~SshSession()
{
    close();
    if (_thread.joinable()) _thread.join();
}

void SshSession::start()
{
    if (_thread.joinable()) return;
    _thread = std::thread([this] { run(); });
}

transport::Written SshSession::write(std::string_view bytes) { return _inbox.pushWrite(bytes); }

void SshSession::resize(uint16_t cols, uint16_t rows) { _inbox.setSize(cols, rows); }

void SshSession::close() { _inbox.requestClose(); }

void SshSession::checkAlive(uint64_t limitMs) { _inbox.requestProbe(limitMs); }

transport::Transport::CommandStart SshSession::runCommand(RemoteCommand command, RemoteCommandDone done)
{
    return _inbox.pushCommand(std::move(command), std::move(done)) ? CommandStart::Started : CommandStart::NotConnected;
}

std::optional<ConnectionDetails> SshSession::connectionDetails() const
{
    std::lock_guard lock(_detailsMutex);
    return _details;
}

uint64_t SshSession::deadAfterSecs(uint64_t keepaliveSecs) { return keepaliveSecs * (maxUnansweredKeepalives + 1); }

void SshSession::run()
{
    SessionContext context{_listener, _router, _inbox, std::chrono::seconds(_config.connectTimeoutSecs)};
    SessionEnd end;
    // Declared in this order so that the target goes before the jump hosts that carry it.
    std::vector<std::unique_ptr<ChannelBridge>> bridges;
    std::unique_ptr<HopConnection> target;
    ssh_channel channel = nullptr;
    // Commands beside the terminal: taken from before the session reports itself connected, and
    // let go (failing those still running) before the channel and the connection.
    std::optional<RemoteCommands> commands;
    // The agent forwarded to the server, when the opening asks for one.
    std::optional<ForwardedAgent> agent;
    try {
        CharsetCodec codec(_config.charset);
        connect(context, bridges, target);
        _config.forgetSecrets();
        if (_config.agent && !_config.connectionOnly) agent.emplace(*_config.agent, target->session(), _inbox.waker());
        if (!_config.connectionOnly) channel = openChannel(*target, context);
        commands.emplace(target->session(), _inbox);
        _listener.onConnected();
        end = pumpChannel(*target, channel, codec, *commands, agent ? &*agent : nullptr);
    } catch (const SessionCancelled &) {
        end = SessionEnd{};
    } catch (const LostConnection &) {
        // A connection cut because close() was asked for is no loss.
        if (!_inbox.closeRequested()) end = SessionEnd{std::string(ErrorTexts::connectionLost), std::nullopt};
    } catch (const ConnectError &error) {
        end = SessionEnd{error.what(), std::nullopt};
    } catch (const std::exception &error) {
        end = SessionEnd{std::string("The session failed: ") + error.what(), std::nullopt};
    }
    commands.reset();
    agent.reset();
    if (channel != nullptr) {
        if (ssh_is_connected(target->session())) ssh_channel_close(channel);
        ssh_channel_free(channel);
    }
    target.reset();
    while (!bridges.empty()) bridges.pop_back();
    {
        std::lock_guard lock(_detailsMutex);
        _details.reset();
    }
    _listener.onClosed(end);
}

void SshSession::connect(SessionContext &context, std::vector<std::unique_ptr<ChannelBridge>> &bridges,
                         std::unique_ptr<HopConnection> &target)
{
    std::vector<const SshHopConfig *> hops;
    for (const SshHopConfig &jump : _config.jumps) hops.push_back(&jump);
    hops.push_back(&_config.hop);
    for (const SshHopConfig *hop : hops) checkKexChoice(*hop);

    int fd = openFirstSocket(context, *hops.front());
    std::string peer;
    if (hops.size() == 1 && !hops.front()->proxy) peer = numericPeer(fd);
    for (size_t i = 0; i + 1 < hops.size(); ++i) {
        auto jump = std::make_unique<HopConnection>(*hops[i], true, context);
        jump->establish(fd);
        const SshHopConfig &next = *hops[i + 1];
        const std::string through = " through " + hops[i]->address;
        if (next.proxy) {
            _listener.onStage("Connecting to proxy " + next.proxy->host + " port " + std::to_string(next.proxy->port) +
                              through);
            bridges.push_back(std::make_unique<ChannelBridge>(std::move(jump), next.proxy->host, next.proxy->port));
            fd = bridges.back()->takeLocalFd();
            SocketIo io(fd, Clock::now() + context.timeout, _inbox);
            try {
                ProxyClient(*next.proxy, io).open(next.address, next.port);
            } catch (...) {
                ::close(fd);
                throw;
            }
        } else {
            _listener.onStage("Connecting to " + next.address + " port " + std::to_string(next.port) + through);
            bridges.push_back(std::make_unique<ChannelBridge>(std::move(jump), next.address, next.port));
            fd = bridges.back()->takeLocalFd();
        }
    }
    target = std::make_unique<HopConnection>(_config.hop, false, context);
    target->establish(fd);
    std::lock_guard lock(_detailsMutex);
    _details = ConnectionDetails{target->kex(), false, target->serverSoftware(), peer};
}

int SshSession::openFirstSocket(SessionContext &context, const SshHopConfig &first)
{
    const auto deadline = Clock::now() + context.timeout;
    TcpConnector connector(deadline, _inbox, [this](const std::string &text) { _listener.onStage(text); });
    if (!first.proxy) return connector.connect(first.address, first.port);

    const ProxyConfig &proxy = *first.proxy;
    const std::string target = proxy.remoteDns ? first.address : connector.resolveNumeric(first.address);
    const int fd = connector.connect(proxy.host, proxy.port, "proxy");
    try {
        _inbox.watch(fd);
        _listener.onStage("Connecting to " + first.address + " port " + std::to_string(first.port) +
                          " through the proxy");
        SocketIo io(fd, deadline, _inbox);
        ProxyClient(proxy, io).open(target, first.port);
        _inbox.unwatch(fd);
    } catch (...) {
        _inbox.unwatch(fd);
        ::close(fd);
        throw;
    }
    return fd;
}

ssh_channel SshSession::openChannel(HopConnection &target, SessionContext &context)
{
    _listener.onStage("Opening shell");
    ssh_session session = target.session();
    ssh_channel channel = ssh_channel_new(session);
    if (channel == nullptr || ssh_channel_open_session(channel) != SSH_OK) {
        if (channel) ssh_channel_free(channel);
        if (_inbox.closeRequested()) throw SessionCancelled{};
        throw ConnectError(std::string("The server did not open a session: ") + ssh_get_error(session));
    }
    auto fail = [&](const std::string &what) {
        const std::string text = what + ": " + ssh_get_error(session);
        ssh_channel_free(channel);
        if (_inbox.closeRequested()) throw SessionCancelled{};
        throw ConnectError(text);
    };
    // A server refuses variables it was not told to accept (AcceptEnv); that is no failure.
    for (const EnvVar &var : _config.env) {
        if (!var.name.empty()) ssh_channel_request_env(channel, var.name.c_str(), var.value.c_str());
    }
    uint16_t cols = _config.cols;
    uint16_t rows = _config.rows;
    if (auto size = _inbox.takeSize()) {
        cols = size->cols;
        rows = size->rows;
    }
    const std::string term = _config.term && !_config.term->empty() ? *_config.term : defaultTerm;
    if (_config.pseudoTerminal && ssh_channel_request_pty_size(channel, term.c_str(), cols, rows) != SSH_OK) {
        fail("The server refused a terminal");
    }
    // Before the shell starts, so that the server gives it SSH_AUTH_SOCK (OpenSSH's PROTOCOL,
    // section 2.1); a server that does not forward agents refuses, which is no failure.
    if (_config.agent) ssh_channel_request_auth_agent(channel);
    if (_config.command) {
        if (ssh_channel_request_exec(channel, _config.command->c_str()) != SSH_OK)
            fail("The server refused the command");
    } else if (ssh_channel_request_shell(channel) != SSH_OK) {
        fail("The server refused a shell");
    }
    return channel;
}

namespace {

constexpr auto kTickMargin = std::chrono::milliseconds(50);

// When the kernel last received data on a TCP socket; none for other sockets (a jump host's
// relay), which rely on what poll() and the socket's waiting bytes show.
std::optional<std::chrono::steady_clock::time_point> lastReceived(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || length < sizeof info) return std::nullopt;
    return std::chrono::steady_clock::now() - std::chrono::milliseconds(info.tcpi_last_data_recv);
}

// Reads whatever waits on a connection without blocking, through libssh's event loop. The
// session joins the event for the reader's life only.
class PacketReader final {
public:
    explicit PacketReader(ssh_session session) : _session(session)
    {
        if (_session == nullptr) return;
        _event = ssh_event_new();
        if (_event != nullptr && ssh_event_add_session(_event, _session) != SSH_OK) {
            ssh_event_free(_event);
            _event = nullptr;
        }
    }
    ~PacketReader()
    {
        if (_event == nullptr) return;
        ssh_event_remove_session(_event, _session);
        ssh_event_free(_event);
    }
    PacketReader(const PacketReader &) = delete;
    PacketReader &operator=(const PacketReader &) = delete;

    // False once the connection is gone.
    bool read()
    {
        if (_event == nullptr) return false;
        ssh_set_blocking(_session, 0);
        const int rc = ssh_event_dopoll(_event, 0);
        ssh_set_blocking(_session, 1);
        return rc != SSH_ERROR && ssh_is_connected(_session);
    }

private:
    ssh_session _session;
    ssh_event _event = nullptr;
};

} // namespace

SessionEnd SshSession::pumpChannel(HopConnection &target, ssh_channel channel, CharsetCodec &codec,
                                   RemoteCommands &commands, ForwardedAgent *agent)
{
    ssh_session session = target.session();
    const int sshFd = target.fd();
    const uint64_t keepalive = _config.keepaliveSecs.value_or(0);
    auto lastHeard = Clock::now();
    uint64_t unanswered = 0;
    std::optional<Clock::time_point> probeDeadline;
    char buffer[32 * 1024];
    // A keep-alive that wants a reply (RFC 4254 section 4): any answer, even a refusal, shows that
    // the server is still there. Sent without blocking, so a silent server cannot hold the thread;
    // while one is unanswered libssh sends no further one, which is all we need.
    auto sendKeepalive = [session] {
        ssh_set_blocking(session, 0);
        ssh_send_keepalive(session);
        ssh_set_blocking(session, 1);
        if (!ssh_is_connected(session)) throw LostConnection{};
    };

    std::optional<ChannelOutput> output;
    if (channel != nullptr) output.emplace(channel, codec, _listener);
    // Without a channel of its own nothing below reads the connection: libssh's event loop takes
    // its packets (the commands' output, their ends, the server's global requests) instead.
    PacketReader reader(channel == nullptr ? session : nullptr);
    OutgoingQueue outgoing;
    std::vector<pollfd> fds;
    // The last poll() found the connection readable, and took that as a sign of life already.
    bool heard = false;
    while (true) {
        // Bytes waiting in the socket are a sign of life even when libssh consumes them below
        // without any channel data, as it does with the answer to a keep-alive: poll() would
        // never see them, and a busy machine would then read a quiet connection as lost. Right
        // after poll() saw them the look is left out: it would only delay what they bring.
        if (int waiting = 0; keepalive > 0 && !heard && ::ioctl(sshFd, FIONREAD, &waiting) == 0 && waiting > 0) {
            lastHeard = Clock::now();
            unanswered = 0;
        }
        heard = false;
        // Output normally arrives through `output`; these reads take what reached the channel
        // before the callback was set, and let libssh read the socket.
        for (int stream : {0, 1}) {
            while (channel != nullptr) {
                const int n = ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, stream);
                if (n > 0) {
                    output->deliver(std::string_view(buffer, static_cast<size_t>(n)));
                    continue;
                }
                if (n == SSH_ERROR) throw LostConnection{};
                break;
            }
        }
        if (channel == nullptr && !reader.read()) throw LostConnection{};
        if (channel != nullptr && (ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel))) {
            if (!ssh_is_connected(session)) throw LostConnection{};
            const int status = ssh_channel_get_exit_status(channel);
            SessionEnd end;
            if (status >= 0) end.exitStatus = status;
            return end;
        }
        if (_inbox.closeRequested()) return SessionEnd{};

        if (auto limit = _inbox.takeProbe()) {
            const auto deadline = Clock::now() + std::chrono::milliseconds(*limit);
            if (!probeDeadline || deadline < *probeDeadline) probeDeadline = deadline;
            sendKeepalive();
        }
        bool wrote = false;
        if (auto size = _inbox.takeSize(); size && channel != nullptr) {
            ssh_channel_change_pty_size(channel, size->cols, size->rows);
            wrote = true;
        }
        if (channel == nullptr) {
            std::string dropped = _inbox.takeWrites();
            crypto::wipe(dropped);
        } else if (outgoing.waiting() < OutgoingQueue::kHandOnBytes) {
            std::string typed = _inbox.takeWrites(OutgoingQueue::kHandOnBytes - outgoing.waiting());
            if (!typed.empty()) {
                std::string encoded = codec.encode(typed);
                outgoing.append(encoded);
                crypto::wipe(encoded);
                crypto::wipe(typed);
            }
        }
        // The rest waits for the server's window adjustments, which arrive as the loop reads.
        if (channel != nullptr) wrote |= outgoing.send(session, channel);
        if (wrote) continue; // the window may have room for more
        if (commands.step()) continue;
        if (agent && agent->step()) continue;

        std::optional<Clock::time_point> wake = probeDeadline;
        if (auto due = commands.nextDeadline(); due && (!wake || *due < *wake)) wake = due;
        if (keepalive > 0) {
            const auto due = lastHeard + std::chrono::seconds(keepalive * (unanswered + 1));
            if (!wake || due < *wake) wake = due;
        }
        int timeoutMs = -1;
        if (wake) {
            timeoutMs = static_cast<int>(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*wake - Clock::now()).count()));
        }
        // Writes made without blocking (commands' input) may wait in libssh for room in the socket.
        const bool writePending = (ssh_get_poll_flags(session) & SSH_WRITE_PENDING) != 0;
        fds.clear();
        fds.push_back({sshFd, static_cast<short>(POLLIN | (writePending ? POLLOUT : 0)), 0});
        fds.push_back({_inbox.waker().fd(), POLLIN, 0});
        // The services' sockets (port forwards) only wake the loop, which steps them all.
        commands.watch(fds);
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0 && errno != EINTR) throw LostConnection{};
        if (fds[1].revents) _inbox.waker().drain();
        if (fds[0].revents & (POLLERR | POLLNVAL)) throw LostConnection{};
        if (fds[0].revents & POLLOUT) {
            ssh_blocking_flush(session, 0);
            if (!ssh_is_connected(session)) throw LostConnection{};
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            lastHeard = Clock::now();
            unanswered = 0;
            probeDeadline.reset();
            heard = true;
            continue;
        }
        if (ready != 0) continue;
        // The kernel knows when the server last sent anything, whoever read it since. Its clock
        // counts in ticks: only data clearly after the last sign of life is a new one.
        if (const auto received = lastReceived(sshFd); received && *received > lastHeard + kTickMargin) {
            lastHeard = *received;
            unanswered = 0;
            if (probeDeadline) probeDeadline.reset();
            continue;
        }
        if (probeDeadline && Clock::now() >= *probeDeadline) throw LostConnection{};
        if (keepalive > 0 && Clock::now() >= lastHeard + std::chrono::seconds(keepalive * (unanswered + 1))) {
            if (unanswered >= maxUnansweredKeepalives) throw LostConnection{};
            ++unanswered;
            sendKeepalive();
        }
    }
}

} // namespace zelvik::ssh
