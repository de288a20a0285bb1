#include "zelvik/transport/ssh/DeviceKeyAgent.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/Base64.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/SessionContext.h"

#include <libssh/libssh.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>

namespace zelvik::ssh {

using transport::DeviceSignRequest;
using transport::SessionCancelled;

namespace {

// Message numbers of draft-miller-ssh-agent section 6.1.
constexpr uint8_t agentFailure = 5;
constexpr uint8_t requestIdentities = 11;
constexpr uint8_t identitiesAnswer = 12;
constexpr uint8_t signRequest = 13;
constexpr uint8_t signResponse = 14;

void putU32(std::string &out, uint32_t v)
{
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void putString(std::string &out, const std::string &s)
{
    putU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

uint32_t getU32(const std::string &in, size_t at)
{
    return (uint32_t(uint8_t(in[at])) << 24) | (uint32_t(uint8_t(in[at + 1])) << 16) |
        (uint32_t(uint8_t(in[at + 2])) << 8) | uint32_t(uint8_t(in[at + 3]));
}

bool getString(const std::string &in, size_t &at, std::string &out)
{
    if (at + 4 > in.size()) return false;
    const uint32_t length = getU32(in, at);
    if (length > in.size() - at - 4) return false;
    out = in.substr(at + 4, length);
    at += 4 + length;
    return true;
}

bool readAll(int fd, char *into, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::read(fd, into, count);
        if (n <= 0) return false;
        into += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

DeviceKeyAgent::DeviceKeyAgent(const DeviceKeyAuth &key, std::string login, SessionContext &context)
    : _key(key), _login(std::move(login)), _context(context)
{ }

DeviceKeyAgent::~DeviceKeyAgent()
{
    if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
    if (_thread.joinable()) _thread.join();
    if (_fd >= 0) ::close(_fd);
}

bool DeviceKeyAgent::attach(ssh_session session)
{
    std::istringstream in(_key.publicKey);
    std::string type, base64;
    in >> type >> base64;
    auto blob = Base64::decode(base64);
    if (!blob || blob->empty()) return false;
    _blob = *blob;

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // libssh owns and closes its end with the session.
    if (ssh_set_agent_socket(session, pair[1]) != SSH_OK) {
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    _fd = pair[0];
    _thread = std::thread([this] { serve(); });
    return true;
}

void DeviceKeyAgent::serve()
{
    while (true) {
        char head[4];
        if (!readAll(_fd, head, 4)) return;
        const uint32_t length = getU32(std::string(head, 4), 0);
        if (length == 0 || length > 256 * 1024) return;
        std::string request(length, '\0');
        if (!readAll(_fd, request.data(), length)) return;
        std::string reply = answer(request);
        std::string framed;
        putU32(framed, static_cast<uint32_t>(reply.size()));
        framed += reply;
        if (!writeAll(_fd, framed)) return;
    }
}

std::string DeviceKeyAgent::answer(const std::string &request)
{
    const std::string failure(1, char(agentFailure));
    const auto type = uint8_t(request[0]);
    if (type == requestIdentities) {
        std::string reply(1, char(identitiesAnswer));
        putU32(reply, 1);
        putString(reply, _blob);
        putString(reply, _key.keyRef);
        return reply;
    }
    if (type != signRequest) return failure;

    size_t at = 1;
    std::string blob, data;
    if (!getString(request, at, blob) || !getString(request, at, data) || blob != _blob) return failure;
    auto pending = _context.router.open(QuestionRouter::Kind::deviceSign, _context.inbox);
    DeviceSignRequest question{pending->requestId(), _key.keyRef, _key.publicKey, _login, data};
    if (!_context.listener.onDeviceSignRequest(question)) {
        _context.router.close(pending->requestId());
        return failure;
    }
    QuestionRouter::Signature signature;
    try {
        signature = std::get<QuestionRouter::Signature>(_context.router.wait(pending, _context.inbox));
    } catch (const SessionCancelled &) {
        return failure;
    }
    if (!signature || signature->empty()) return failure;
    std::string reply(1, char(signResponse));
    putString(reply, *signature);
    return reply;
}

} // namespace zelvik::ssh
