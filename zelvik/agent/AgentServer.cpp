#include "zelvik/agent/AgentServer.h"

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/securitykey/SecurityKeys.h"
#include "zelvik/transport/LocalAgentSocket.h"
#include "zelvik/transport/ssh/Base64.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zelvik::agent {

using namespace ssh::agent_msg;
using ssh::getString;
using ssh::getU32;
using ssh::putAgentString;
using ssh::putAgentU32;

namespace {

constexpr uint8_t kUserAuthRequest = 50; // RFC 4252 section 5
constexpr size_t kMaxChain = 16;

std::string failure() { return std::string(1, char(kFailure)); }

// The key blob of a public key line "type base64 [comment]"; empty when it has none.
std::string blobOf(const std::string &line)
{
    const size_t space = line.find(' ');
    if (space == std::string::npos) return {};
    size_t end = line.find(' ', space + 1);
    if (end == std::string::npos) end = line.size();
    return ssh::Base64::decode(std::string_view(line).substr(space + 1, end - space - 1)).value_or(std::string());
}

std::string fingerprintOf(std::string_view blob)
{
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char *>(blob.data()), blob.size());
    std::string text = ssh::Base64::encode(std::string_view(reinterpret_cast<const char *>(hash), sizeof hash));
    while (!text.empty() && text.back() == '=') text.pop_back();
    return "SHA256:" + text;
}

// Printable text of at most 256 characters: names and paths come from other programs.
std::string shown(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f && out.size() < 256) out += c;
    }
    return out;
}

// Connections at once: every ssh, ssh-add and forwarded channel is one while it runs, each with a
// thread and a descriptor of the app's process.
constexpr size_t kMaxClients = 128;
// A request begun must arrive whole within this time: a client that sends part of a frame and
// stops would hold its thread and descriptor for ever.
constexpr auto kFrameTime = std::chrono::seconds(10);

int64_t steadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Reads `size` bytes before `deadline`; false on a time-out, an error or the client's end.
bool readBy(int fd, char *data, size_t size, std::chrono::steady_clock::time_point deadline)
{
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

// Whether the client hung up (its side closed) while a question waits.
bool hungUp(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

const std::set<std::string> &shells()
{
    static const std::set<std::string> names{"sh", "bash", "dash", "zsh", "fish", "ksh", "csh", "tcsh", "mksh"};
    return names;
}

std::string baseName(const wire::AgentProcess &process)
{
    std::string name = process.path.substr(process.path.rfind('/') + 1);
    return name.empty() ? process.name : name;
}

// A program run from a shell: a terminal, a script or an AI tool's command.
bool interactiveChain(const std::vector<wire::AgentProcess> &chain)
{
    return std::any_of(chain.begin(), chain.end(),
                       [](const wire::AgentProcess &process) { return shells().contains(baseName(process)); });
}

// The shown name of the process a rule is kept for.
std::string nameOf(const std::vector<wire::AgentProcess> &chain, const std::string &appId)
{
    for (const auto &process : chain)
        if ((process.path.empty() ? process.name : process.path) == appId) return process.name;
    return chain.empty() ? appId : chain.front().name;
}

} // namespace

struct AgentServer::Entry {
    wire::SshAgentKey config;
    std::string blob;
    std::optional<ssh::AgentKey> key; // none while locked or when it could not be opened
};

struct AgentServer::Client {
    int fd = -1;
    AgentPeer peer;
    std::thread thread;
    std::atomic<bool> done{false};
    // Between requests, and since when: only such a client is let go to make room.
    std::atomic<bool> idle{true};
    std::atomic<int64_t> idleSince{0};
    bool letGo = false; // under the server's mutex
    // The server this connection signs in to, from a verified session-bind@openssh.com.
    std::optional<std::string> hostKey;
    bool forwarding = false;
};

struct AgentServer::Question {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> answer;
};

struct AgentServer::PinQuestion {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    std::optional<std::string> pin;
};

AgentServer::AgentServer() = default;

AgentServer::~AgentServer() { stop(); }

AgentServer &AgentServer::shared()
{
    static AgentServer server;
    return server;
}

std::string AgentServer::socketPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = runtime && *runtime ? runtime : "/tmp";
    return base + "/quorvane-agent-" + std::to_string(::getuid()) + "/agent.sock";
}

bool AgentServer::running() const
{
    std::lock_guard lock(_mutex);
    return _listen >= 0;
}

std::string AgentServer::start()
{
    std::lock_guard lock(_mutex);
    if (_listen >= 0) return _path;
    const std::string path = socketPath();
    const std::string folder = path.substr(0, path.rfind('/'));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("The agent's folder " + folder + " could not be made: " + std::strerror(errno));
    struct stat st { };
    // Never a link, never another user's, never open to others.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw std::runtime_error("The agent's folder " + folder + " is not a folder of this user");
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("The agent's folder " + folder + " could not be made private");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("The agent's socket path is too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("The agent's socket could not be made: ") + std::strerror(errno));
    ::unlink(path.c_str());
    const mode_t before = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::umask(before);
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("The agent could not listen on " + path + ": " + reason);
    }
    if (::pipe2(_wake, O_CLOEXEC) != 0) {
        ::close(fd);
        throw std::runtime_error("The agent could not start: " + std::string(std::strerror(errno)));
    }
    _listen = fd;
    _spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    _folder = folder;
    _path = path;
    _acceptor = std::thread([this] { acceptLoop(); });
    transport::LocalAgentSocket::set(_path);
    return _path;
}

void AgentServer::stop()
{
    std::vector<std::shared_ptr<Client>> clients;
    std::thread acceptor;
    {
        std::lock_guard lock(_mutex);
        if (_listen < 0) return;
        transport::LocalAgentSocket::set(std::nullopt);
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(_wake[1], &byte, 1);
        acceptor = std::move(_acceptor);
        clients.swap(_clients);
        for (auto &client : clients) ::shutdown(client->fd, SHUT_RDWR);
        // Waiting questions are refused.
        for (auto &[id, question] : _questions) {
            std::lock_guard held(question->mutex);
            question->answer = false;
            question->changed.notify_all();
        }
        for (auto &[id, question] : _pins) {
            std::lock_guard held(question->mutex);
            question->answered = true;
            question->changed.notify_all();
        }
    }
    if (acceptor.joinable()) acceptor.join();
    for (auto &client : clients)
        if (client->thread.joinable()) client->thread.join();
    std::lock_guard lock(_mutex);
    ::close(_listen);
    ::close(_wake[0]);
    ::close(_wake[1]);
    if (_spare >= 0) ::close(_spare);
    _listen = _wake[0] = _wake[1] = _spare = -1;
    ::unlink(_path.c_str());
    _path.clear();
}

void AgentServer::acceptLoop()
{
    while (true) {
        pollfd fds[2] = {{_listen, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EMFILE && errno != ENFILE) continue;
            // Out of descriptors: the waiting connection is taken with the spare one and closed
            // (poll would report it again at once, for ever), and the client idle longest makes
            // room, however few are connected: the rest of the app needs descriptors too.
            {
                std::lock_guard lock(_mutex);
                makeRoomLocked(true);
            }
            if (_spare >= 0) {
                ::close(_spare);
                const int refused = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (refused >= 0) ::close(refused);
                _spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            } else {
                pollfd wake{_wake[0], POLLIN, 0};
                ::poll(&wake, 1, 100);
            }
            continue;
        }
        ucred cred{};
        socklen_t size = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != ::getuid()) {
            ::close(fd); // another user's program never reaches the keys
            continue;
        }
        auto client = std::make_shared<Client>();
        client->fd = fd;
        client->peer.uid = cred.uid;
        client->peer.chain = processChain(cred.pid);
        std::lock_guard lock(_mutex);
        // Clients that ended are joined here, so their threads do not pile up.
        std::erase_if(_clients, [](const std::shared_ptr<Client> &c) {
            if (!c->done) return false;
            if (c->thread.joinable()) c->thread.join();
            return true;
        });
        makeRoomLocked();
        client->idleSince = steadyNow();
        _clients.push_back(client);
        client->thread = std::thread([this, client] { serve(client); });
    }
}

void AgentServer::makeRoomLocked(bool outOfDescriptors)
{
    std::shared_ptr<Client> oldest;
    size_t live = 0;
    for (const auto &c : _clients) {
        if (c->done || c->letGo || c->fd < 0) continue;
        ++live;
        if (c->idle && (!oldest || c->idleSince < oldest->idleSince)) oldest = c;
    }
    if ((live < kMaxClients && !outOfDescriptors) || !oldest) return;
    oldest->letGo = true;
    ::shutdown(oldest->fd, SHUT_RDWR); // its thread reads the end and closes
}

void AgentServer::serve(std::shared_ptr<Client> client)
{
    while (true) {
        client->idleSince = steadyNow();
        client->idle = true;
        char header[4];
        // A client may wait between requests until its idle time ends (and the oldest idle one
        // is let go sooner when room is needed); a request, once begun, must arrive in time.
        std::chrono::milliseconds idleTime;
        {
            std::lock_guard lock(_mutex);
            idleTime = _idleTimeout;
        }
        if (!readBy(client->fd, header, 1, std::chrono::steady_clock::now() + idleTime)) break;
        client->idle = false;
        const auto deadline = std::chrono::steady_clock::now() + kFrameTime;
        if (!readBy(client->fd, header + 1, 3, deadline)) break;
        const uint32_t length = getU32(std::string_view(header, 4), 0);
        if (length == 0 || length > kMaxMessage) break; // not a request of a real client
        std::string request(length, '\0');
        if (!readBy(client->fd, request.data(), length, deadline)) break;
        const std::string reply = handle(*client, request);
        crypto::wipe(request);
        std::string frame;
        putAgentString(frame, reply);
        if (!writeAll(client->fd, frame)) break;
    }
    // Under the mutex: stop() and makeRoomLocked() shut a client's descriptor down by number,
    // which must not be one reused after this close.
    std::lock_guard lock(_mutex);
    ::close(client->fd);
    client->fd = -1;
    client->done = true;
}

std::string AgentServer::handle(Client &client, std::string_view request)
{
    const auto type = uint8_t(request[0]);
    if (type == kRequestIdentities) return identities();
    if (type == kSignRequest) return sign(client, request);
    if (type == kExtension) {
        size_t at = 1;
        std::string_view name;
        if (!getString(request, at, name) || name != "session-bind@openssh.com") return failure();
        std::string_view hostKey, sessionId, signature;
        if (!getString(request, at, hostKey) || !getString(request, at, sessionId) ||
            !getString(request, at, signature) || at >= request.size())
            return failure();
        const bool forwarding = request[at] != 0;
        // Kept only when the server's host key signed the session.
        if (ssh::verifyHostSignature(hostKey, signature, sessionId)) client.hostKey = std::string(hostKey);
        client.forwarding = client.forwarding || forwarding;
        return std::string(1, char(kSuccess));
    }
    // Adding, removing and locking keys (ssh-add) are refused: the keys live in the vault.
    return failure();
}

std::string AgentServer::identities()
{
    std::lock_guard lock(_mutex);
    std::string reply(1, char(kIdentitiesAnswer));
    std::vector<const Entry *> listed;
    for (const auto &entry : _keys)
        if (!entry->blob.empty() && (entry->key || _locked)) listed.push_back(entry.get());
    putAgentU32(reply, uint32_t(listed.size()));
    for (const Entry *entry : listed) {
        putAgentString(reply, entry->blob);
        putAgentString(reply, entry->config.label.empty() ? "Key" : entry->config.label);
    }
    return reply;
}

std::string AgentServer::sign(Client &client, std::string_view request)
{
    size_t at = 1;
    std::string_view blob, data;
    if (!getString(request, at, blob) || !getString(request, at, data)) return failure();
    const uint32_t flags = at + 4 <= request.size() ? getU32(request, at) : 0;

    wire::SshAgentEventApprove approve;
    std::shared_ptr<Entry> entry;
    bool locked = false;
    {
        std::lock_guard lock(_mutex);
        for (const auto &candidate : _keys)
            if (candidate->blob == blob) entry = candidate;
        locked = _locked;
    }
    if (!entry || (!entry->key && !locked)) return failure();

    approve.keyId = entry->config.id;
    approve.keyLabel = entry->config.label.empty() ? "Key" : entry->config.label;
    approve.fingerprint = fingerprintOf(blob);
    approve.chain = client.peer.chain;
    approve.appName = approve.chain.empty() ? std::string("unknown program") : approve.chain.front().name;
    approve.appId = appIdOf(approve.chain);
    approve.appleSigned = false;
    approve.policy = entry->config.policy;
    approve.rememberMinutes = entry->config.minutes ? entry->config.minutes : 5;
    approve.locked = locked;
    approve.interactive = interactiveChain(approve.chain);
    // What the signature is for: a sign-in (its user and, from the session binding, the server)
    // or an SSHSIG signature in a namespace. A standing rule holds for one server and user, or
    // one namespace; a sign-in to a server not named by a verified binding gets none.
    size_t d = 0;
    std::string_view sessionId, user;
    std::string scope;
    if (getString(data, d, sessionId) && d < data.size() && uint8_t(data[d]) == kUserAuthRequest &&
        (++d, getString(data, d, user))) {
        approve.purpose = "login";
        approve.user = shown(user);
        if (client.hostKey) {
            size_t k = 0;
            std::string_view keyType;
            getString(*client.hostKey, k, keyType);
            approve.hostKey = std::string(keyType) + " " + ssh::Base64::encode(*client.hostKey);
            approve.hostFingerprint = fingerprintOf(*client.hostKey);
            scope = "login:" + *approve.user + "@" + *approve.hostFingerprint;
        }
    } else if (data.substr(0, 6) == "SSHSIG") {
        size_t n = 6;
        std::string_view ns;
        approve.purpose = "signature";
        if (getString(data, n, ns)) approve.namespace_ = shown(ns);
        scope = "sshsig:" + approve.namespace_.value_or(std::string());
    } else {
        approve.purpose = "other";
    }
    if (client.forwarding) approve.appName += " (forwarded through ssh -A)";

    bool needsAsking = true;
    const auto now = std::chrono::steady_clock::now();
    bool remembers = false;
    std::string rememberedAs;
    {
        std::lock_guard lock(_mutex);
        // Terminals, scripts and AI tools are asked every time unless the user chose otherwise,
        // and then their approval holds for the same server only.
        remembers = entry->config.policy == "remember" && (!approve.interactive || _rememberInTerminals);
        // The dialog tells what allowing will mean: the policy that applies to this request.
        const bool standing = entry->config.policy == "always" && !scope.empty() && !approve.appId.empty();
        if (!remembers && !standing) approve.policy = "ask";
        rememberedAs = approve.interactive ? approve.appId + "\n" + scope : approve.appId;
        if (!locked && !scope.empty() && !approve.appId.empty())
            for (const auto &rule : _always)
                if (rule.keyId == entry->config.id && rule.appId == approve.appId && rule.scope == scope)
                    needsAsking = false;
        if (!locked && remembers) {
            const auto found = _remembered.find({entry->config.id, rememberedAs});
            if (found != _remembered.end() && found->second > now) needsAsking = false;
        }
    }
    bool asked = false;
    if (needsAsking) {
        asked = true;
        const std::optional<bool> allowed = ask(client, approve);
        if (!allowed || !*allowed) {
            emit(wire::SshAgentEventSigned{approve.keyId, approve.keyLabel, approve.appName, approve.purpose,
                                           approve.user, approve.hostFingerprint, approve.namespace_, true, false});
            return failure();
        }
        if (remembers) {
            std::lock_guard lock(_mutex);
            _remembered[{entry->config.id, rememberedAs}] = std::chrono::steady_clock::now() +
                std::chrono::minutes(approve.rememberMinutes);
        }
        if (entry->config.policy == "always" && !scope.empty() && !approve.appId.empty()) {
            wire::SshAgentEventAlwaysGranted granted{entry->config.id, approve.appId,
                                                     nameOf(approve.chain, approve.appId), scope};
            {
                std::lock_guard lock(_mutex);
                _always.push_back(wire::AlwaysRule{granted.keyId, granted.appId, granted.scope});
            }
            emit(granted);
        }
    }
    // After an unlock the keys were handed again: sign with the key as it is now.
    std::shared_ptr<Entry> current;
    {
        std::lock_guard lock(_mutex);
        for (const auto &candidate : _keys)
            if (candidate->blob == blob) current = candidate;
    }
    std::string reply = failure();
    if (current && current->key && current->key->securityKey)
        reply = signWithSecurityKey(client, approve, *current->key->securityKey, data);
    else if (current && current->key) reply = ssh::agentSignature(*current->key, data, flags);
    emit(wire::SshAgentEventSigned{approve.keyId, approve.keyLabel, approve.appName, approve.purpose, approve.user,
                                   approve.hostFingerprint, approve.namespace_, asked,
                                   !reply.empty() && uint8_t(reply[0]) == kSignResponse});
    return reply;
}

std::optional<bool> AgentServer::ask(Client &client, wire::SshAgentEventApprove approve)
{
    auto question = std::make_shared<Question>();
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(_mutex);
        if (!_sink) return std::nullopt; // nobody can be asked
        approve.requestId = _nextRequest++;
        _questions[approve.requestId] = question;
        timeout = _timeout;
    }
    const uint64_t id = approve.requestId;
    emit(approve);
    std::optional<bool> answer;
    const auto until = std::chrono::steady_clock::now() + timeout;
    {
        std::unique_lock lock(question->mutex);
        while (!question->answer && std::chrono::steady_clock::now() < until) {
            // A client that goes ends its question.
            if (hungUp(client.fd)) break;
            question->changed.wait_for(lock, std::chrono::milliseconds(200));
        }
        answer = question->answer;
    }
    {
        std::lock_guard lock(_mutex);
        _questions.erase(id);
    }
    emit(wire::SshAgentEventRequestEnded{id});
    return answer;
}

std::string AgentServer::signWithSecurityKey(Client &client, const wire::SshAgentEventApprove &approve,
                                             const keys::SecurityKeyParts &key, std::string_view data)
{
    uint64_t id = 0;
    {
        std::lock_guard lock(_mutex);
        id = _nextRequest++;
    }
    emit(wire::SshAgentEventSecurityKeyTouch{id, approve.keyLabel, approve.appName});
    std::string reply = failure();
    std::optional<std::string> pin;
    // A PIN the key asks for, and a wrong one, are asked again: four tries in all, as creating.
    constexpr int kTries = 4;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        auto answer = securitykey::securityKeySignature(key, data, pin);
        if (pin) crypto::wipe(*pin);
        if (const auto *blob = std::get_if<std::string>(&answer)) {
            reply = std::string(1, char(kSignResponse));
            putAgentString(reply, *blob);
            break;
        }
        const auto &failed = std::get<securitykey::Failure>(answer);
        if ((failed.code != "pin_required" && failed.code != "wrong_pin") || attempt + 1 == kTries) break;
        pin = askPin(client, id, approve, failed.code == "wrong_pin");
        if (!pin) break;
    }
    emit(wire::SshAgentEventRequestEnded{id});
    return reply;
}

std::optional<std::string> AgentServer::askPin(Client &client, uint64_t requestId,
                                               const wire::SshAgentEventApprove &approve, bool wrong)
{
    auto question = std::make_shared<PinQuestion>();
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(_mutex);
        if (!_sink || _listen < 0) return std::nullopt;
        _pins[requestId] = question;
        timeout = _timeout;
    }
    emit(wire::SshAgentEventSecurityKeyPin{requestId, approve.keyLabel, approve.appName, wrong});
    std::optional<std::string> pin;
    const auto until = std::chrono::steady_clock::now() + timeout;
    {
        std::unique_lock lock(question->mutex);
        while (!question->answered && std::chrono::steady_clock::now() < until) {
            if (hungUp(client.fd)) break;
            question->changed.wait_for(lock, std::chrono::milliseconds(200));
        }
        pin = std::move(question->pin);
        question->pin.reset();
    }
    std::lock_guard lock(_mutex);
    _pins.erase(requestId);
    return pin;
}

void AgentServer::answerPin(uint64_t requestId, std::optional<std::string> pin)
{
    std::shared_ptr<PinQuestion> question;
    {
        std::lock_guard lock(_mutex);
        const auto found = _pins.find(requestId);
        if (found != _pins.end()) question = found->second;
    }
    if (question) {
        std::lock_guard lock(question->mutex);
        if (!question->answered) {
            question->answered = true;
            question->pin = std::move(pin);
            pin.reset();
        }
        question->changed.notify_all();
    }
    if (pin) crypto::wipe(*pin);
}

void AgentServer::answer(uint64_t requestId, bool allow)
{
    std::shared_ptr<Question> question;
    {
        std::lock_guard lock(_mutex);
        const auto found = _questions.find(requestId);
        if (found == _questions.end()) return;
        question = found->second;
    }
    std::lock_guard lock(question->mutex);
    if (!question->answer) question->answer = allow;
    question->changed.notify_all();
}

void AgentServer::emit(const wire::SshAgentEvent &event)
{
    Sink sink;
    {
        std::lock_guard lock(_mutex);
        sink = _sink;
    }
    if (sink) sink(event);
}

std::vector<std::string> AgentServer::setKeys(std::vector<wire::SshAgentKey> keys)
{
    std::vector<std::shared_ptr<Entry>> entries;
    std::vector<std::string> unread;
    for (wire::SshAgentKey &key : keys) {
        auto entry = std::make_shared<Entry>();
        entry->blob = blobOf(key.publicKey);
        try {
            std::optional<std::string> passphrase = key.passphrase;
            transport::SecretText text = secretuse::takeSecret(key.privateKey);
            std::optional<transport::SecretText> pass = secretuse::takeSecret(passphrase);
            if (!text.empty()) entry->key = ssh::readAgentKey(key.label, text, pass);
        } catch (const std::exception &) {
            entry->key.reset();
        }
        if (entry->key && entry->blob.empty()) entry->blob = entry->key->blob;
        if (!entry->key) unread.push_back(key.id);
        crypto::wipe(key.privateKey);
        if (key.passphrase) crypto::wipe(*key.passphrase);
        entry->config = std::move(key);
        entries.push_back(std::move(entry));
    }
    std::lock_guard lock(_mutex);
    _keys = std::move(entries);
    _locked = false;
    return unread;
}

void AgentServer::lock()
{
    std::lock_guard lock(_mutex);
    _locked = true;
    for (auto &entry : _keys) entry->key.reset();
    _remembered.clear();
}

void AgentServer::setAlways(std::vector<wire::AlwaysRule> rules)
{
    std::lock_guard lock(_mutex);
    _always = std::move(rules);
}

void AgentServer::setRememberInTerminals(bool remember)
{
    std::lock_guard lock(_mutex);
    _rememberInTerminals = remember;
}

void AgentServer::setSink(Sink sink)
{
    std::lock_guard lock(_mutex);
    _sink = std::move(sink);
}

void AgentServer::setQuestionTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(_mutex);
    _timeout = timeout;
}

void AgentServer::setIdleTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(_mutex);
    _idleTimeout = timeout;
}

std::string AgentServer::appIdOf(const std::vector<wire::AgentProcess> &chain)
{
    static const std::set<std::string> relays{"ssh", "scp", "sftp", "git", "ssh-add", "ssh-keygen"};
    for (const auto &process : chain) {
        const std::string name = baseName(process);
        if (!relays.contains(name) && !shells().contains(name) && !name.starts_with("git-"))
            return process.path.empty() ? process.name : process.path;
    }
    return chain.empty() ? std::string() : chain.front().path;
}

std::vector<wire::AgentProcess> AgentServer::processChain(pid_t pid)
{
    std::vector<wire::AgentProcess> chain;
    while (pid > 1 && chain.size() < kMaxChain) {
        const std::string base = "/proc/" + std::to_string(pid);
        wire::AgentProcess process;
        process.pid = pid;
        std::ifstream comm(base + "/comm");
        std::getline(comm, process.name);
        char target[4096];
        const ssize_t n = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
        if (n > 0) process.path = std::string(target, size_t(n));
        process.name = shown(process.name);
        process.path = shown(process.path);
        std::ifstream stat(base + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (process.name.empty() && close == std::string::npos) break;
        chain.push_back(std::move(process));
        if (close == std::string::npos) break;
        // After the name: the state, then the parent's pid.
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) break;
        pid = parent;
    }
    return chain;
}

} // namespace zelvik::agent
