#include "zelvik/transport/ssh/HopConnection.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/Authenticator.h"
#include "zelvik/transport/ssh/ErrorTexts.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/ServerKey.h"
#include "zelvik/transport/ssh/SessionContext.h"

#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zelvik::ssh {

using transport::ConnectError;
using transport::HostKeyRequest;
using transport::SessionCancelled;

namespace {

// Host key algorithms libssh 0.10 offers, strongest first; the known key types go in front so
// that a server with several keys shows the one the app already trusts.
constexpr const char *defaultHostKeys[] = {
    "ssh-ed25519", "ecdsa-sha2-nistp521", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp256", "rsa-sha2-512", "rsa-sha2-256",
};

std::vector<std::string> hostKeyNamesFor(const std::string &keyType)
{
    if (keyType == "ssh-rsa") return {"rsa-sha2-512", "rsa-sha2-256"};
    return {keyType};
}

// Key exchange methods whose names mark them post-quantum (hybrids with Streamlined NTRU Prime
// or ML-KEM); libssh 0.10 implements none of them.
bool isPostQuantumKex(const std::string &name)
{
    return name.find("sntrup") != std::string::npos || name.find("mlkem") != std::string::npos ||
        name.find("kyber") != std::string::npos;
}

// libssh reports a failed negotiation as "... server [a,b], client [c,d]".
bool serverOffersOnlyPostQuantum(const std::string &error)
{
    const auto start = error.find("server [");
    if (start == std::string::npos) return false;
    const auto end = error.find(']', start);
    if (end == std::string::npos) return false;
    const std::string list = error.substr(start + 8, end - start - 8);
    bool any = false;
    size_t from = 0;
    while (from <= list.size()) {
        size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        const std::string name = list.substr(from, comma - from);
        if (!name.empty() && name.rfind("ext-info", 0) != 0 && name.rfind("kex-strict", 0) != 0) {
            if (!isPostQuantumKex(name)) return false;
            any = true;
        }
        from = comma + 1;
    }
    return any;
}

} // namespace

HopConnection::HopConnection(const SshHopConfig &hop, bool viaJump, SessionContext &context)
    : _hop(hop), _viaJump(viaJump), _context(context)
{ }

HopConnection::~HopConnection()
{
    if (_session != nullptr) {
        ssh_disconnect(_session);
        ssh_free(_session);
    }
    if (_fd >= 0) {
        _context.inbox.unwatch(_fd);
        // libssh closes the socket itself when the connection fails. By now its number may belong
        // to a file another thread has opened, which a second close would cut off under it.
        if (holdsSocket()) ::close(_fd);
    }
}

bool HopConnection::holdsSocket() const
{
    struct stat st { };
    return ::fstat(_fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == _socketDevice && st.st_ino == _socketInode;
}

void HopConnection::establish(int fd)
{
    _fd = fd;
    struct stat st { };
    if (::fstat(_fd, &st) == 0) {
        _socketDevice = st.st_dev;
        _socketInode = st.st_ino;
    }
    _context.inbox.watch(_fd);
    configure();
    handshake();
    verifyServerKey();
    Authenticator(_session, _hop, _viaJump, _context).run();
    // Set up: from now on a close is handled by whoever drives the connection, not by cutting it.
    _context.inbox.unwatch(_fd);
}

void HopConnection::fail(const std::string &what)
{
    if (_context.inbox.closeRequested()) throw SessionCancelled{};
    throw ConnectError(what);
}

void HopConnection::configure()
{
    _session = ssh_new();
    if (_session == nullptr) throw ConnectError("Cannot create an SSH session");
    // The app's own settings are the whole configuration: no ~/.ssh/config, no known_hosts files.
    bool processConfig = false;
    ssh_options_set(_session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    ssh_options_set(_session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    ssh_options_set(_session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    ssh_options_set(_session, SSH_OPTIONS_HOST, _hop.address.c_str());
    unsigned port = _hop.port;
    ssh_options_set(_session, SSH_OPTIONS_PORT, &port);
    ssh_options_set(_session, SSH_OPTIONS_USER, _hop.username.c_str());
    long timeout = _context.timeout.count();
    ssh_options_set(_session, SSH_OPTIONS_TIMEOUT, &timeout);

    std::vector<std::string> order;
    auto add = [&order](const std::string &name) {
        if (!name.empty() && std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    };
    for (const std::string &type : _hop.knownAlgorithms) {
        for (const std::string &name : hostKeyNamesFor(type)) add(name);
    }
    for (const KnownHostKey &key : _hop.knownKeys) {
        for (const std::string &name : hostKeyNamesFor(key.algorithm)) add(name);
    }
    for (const char *name : defaultHostKeys) add(name);
    std::string list;
    for (const std::string &name : order) list += (list.empty() ? "" : ",") + name;
    // Unknown names (a type this libssh lacks) are dropped by libssh itself.
    ssh_options_set(_session, SSH_OPTIONS_HOSTKEYS, list.c_str());

    // libssh leaves a descriptor it is given open when it disconnects (we close it after ssh_free),
    // but closes it when the connection fails.
    ssh_options_set(_session, SSH_OPTIONS_FD, &_fd);
}

void HopConnection::handshake()
{
    if (ssh_connect(_session) == SSH_OK) return;
    const std::string error = ssh_get_error(_session);
    if (error.find("no match for method kex") != std::string::npos && serverOffersOnlyPostQuantum(error)) {
        fail(std::string(ErrorTexts::serverWantsPostQuantum));
    }
    fail("The SSH handshake with " + _hop.address + " failed: " + error);
}

void HopConnection::verifyServerKey()
{
    _context.listener.onStage("Checking the key of " + _hop.address);
    const ServerKey key = ServerKey::of(_session);
    if (key.isAmong(_hop.knownKeys)) return;

    auto pending = _context.router.open(QuestionRouter::Kind::hostKey, _context.inbox);
    HostKeyRequest request;
    request.requestId = pending->requestId();
    request.host = _hop.address;
    request.port = _hop.port;
    request.algorithm = key.algorithm;
    request.fingerprint = key.fingerprint;
    request.openssh = key.openssh;
    request.changed = !_hop.knownKeys.empty();

    bool accepted = false;
    if (_context.listener.onHostKeyRequest(request)) {
        accepted = std::get<bool>(_context.router.wait(pending, _context.inbox));
    } else {
        _context.router.close(pending->requestId());
    }
    if (accepted) return;
    if (request.changed) {
        throw ConnectError(std::string(ErrorTexts::identityNotAccepted) + ": the server key of " + _hop.address +
                           " changed and the new key was refused");
    }
    throw ConnectError(std::string(ErrorTexts::identityNotAccepted) + ": the server key of " + _hop.address +
                       " was refused");
}

std::string HopConnection::kex() const
{
    const char *name = _session ? ssh_get_kex_algo(_session) : nullptr;
    return name ? name : "";
}

std::string HopConnection::serverSoftware() const
{
    const char *banner = _session ? ssh_get_serverbanner(_session) : nullptr;
    return banner ? banner : "";
}

} // namespace zelvik::ssh
