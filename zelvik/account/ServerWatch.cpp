#include "zelvik/account/ServerWatch.h"

#include "zelvik/account/AccountLink.h"
#include "zelvik/account/CurlLibrary.h"

#include "core_api/accountcrypto/Bytes.h"

#include <nlohmann/json.hpp>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace zelvik::account {

namespace {

constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr uint64_t kMaxFrameBytes = 64 * 1024;
// The server pings an idle watch well within this; silence past it is a dead line.
constexpr int kSilenceMs = 10 * 60 * 1000;

enum class Ended { stopped, closed, unauthorized, failed };

std::string lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One connection: the upgrade (RFC 6455 section 4), then frames until the server closes, the
// line fails or `stopFd` is signalled.
class Connection {
public:
    Connection(const AccountLink &link, int stopFd, const ServerWatch::Emit &emit)
        : _link(link), _stopFd(stopFd), _emit(emit)
    { }

    Ended run()
    {
        try {
            _lib = &curlLibrary();
        } catch (const std::exception &) {
            return Ended::failed;
        }
        std::unique_ptr<CURL, CurlEasyCleanup> curl(_lib->easyInit());
        if (!curl) return Ended::failed;
        _curl = curl.get();
        const std::string url = _link.server + "/api/v1/watch";
        _lib->easySetopt(_curl, CURLOPT_URL, url.c_str());
        _lib->easySetopt(_curl, CURLOPT_CONNECT_ONLY, 1L);
        _lib->easySetopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        _lib->easySetopt(_curl, CURLOPT_NOSIGNAL, 1L);
        _lib->easySetopt(_curl, CURLOPT_CONNECTTIMEOUT, 10L);
        if (_lib->easyPerform(_curl) != CURLE_OK) return Ended::failed;
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (_lib->easyGetinfo(_curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
            return Ended::failed;
        _socket = static_cast<int>(socket);

        const size_t schemeEnd = _link.server.find("://") + 3;
        const size_t pathStart = _link.server.find('/', schemeEnd);
        const std::string host = _link.server.substr(schemeEnd, pathStart - schemeEnd);
        const std::string prefix = pathStart == std::string::npos ? std::string() : _link.server.substr(pathStart);
        const std::string key = qvsync::toBase64(qvsync::randomBytes(16));
        const std::string request = "GET " + prefix + "/api/v1/watch HTTP/1.1\r\nHost: " + host +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
            "\r\nSec-WebSocket-Version: 13\r\nAuthorization: Bearer " + _link.token +
            "\r\nUser-Agent: Quorvane\r\n\r\n";
        if (const auto e = sendAll(request)) return *e;

        // The answer's head; what follows it is already frames.
        size_t headEnd = std::string::npos;
        while ((headEnd = _in.find("\r\n\r\n")) == std::string::npos) {
            if (_in.size() > kMaxHeaderBytes) return Ended::failed;
            if (const auto e = receive()) return *e;
        }
        const std::string head = lower(_in.substr(0, headEnd + 2));
        _in.erase(0, headEnd + 4);
        if (head.rfind("http/1.1 401", 0) == 0) return Ended::unauthorized;
        if (head.rfind("http/1.1 101", 0) != 0) return Ended::failed;
        const std::string guid = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        uint8_t digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const uint8_t *>(guid.data()), guid.size(), digest);
        const std::string accept = lower(qvsync::toBase64(std::span<const uint8_t>(digest, sizeof digest)));
        if (head.find("\r\nsec-websocket-accept: " + accept + "\r\n") == std::string::npos) return Ended::failed;

        for (;;) {
            if (const auto e = frames()) return *e;
            if (const auto e = receive()) return *e;
        }
    }

private:
    // Handles the whole frames in `_in`; an end when the watch is over.
    std::optional<Ended> frames()
    {
        for (;;) {
            if (_in.size() < 2) return std::nullopt;
            const auto byte = [&](size_t i) { return static_cast<uint8_t>(_in[i]); };
            const bool fin = byte(0) & 0x80;
            const int opcode = byte(0) & 0x0f;
            // A server never masks its frames (RFC 6455 section 5.1).
            if (byte(1) & 0x80) return Ended::failed;
            uint64_t length = byte(1) & 0x7f;
            size_t at = 2;
            if (length == 126) {
                if (_in.size() < 4) return std::nullopt;
                length = (uint64_t(byte(2)) << 8) | byte(3);
                at = 4;
            } else if (length == 127) {
                if (_in.size() < 10) return std::nullopt;
                length = 0;
                for (size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
                at = 10;
            }
            if (length > kMaxFrameBytes) return Ended::failed;
            if (_in.size() < at + length) return std::nullopt;
            const std::string payload = _in.substr(at, length);
            _in.erase(0, at + length);
            if (opcode == 0x8) {
                sendFrame(0x8, payload.substr(0, std::min<size_t>(payload.size(), 2)));
                return Ended::closed;
            }
            if (opcode == 0x9) {
                if (const auto e = sendFrame(0xA, payload)) return e;
                continue;
            }
            // The server sends each event whole, in one text frame.
            if (opcode != 0x1 || !fin) continue;
            const auto event = nlohmann::json::parse(payload, nullptr, false);
            if (!event.is_object()) continue;
            const std::string kind = event.value("event", "");
            if (kind == "ready") _emit("reconnected");
            if (kind == "vault") _emit("vault");
            if (kind == "enrol") _emit("enrol");
        }
    }

    std::optional<Ended> sendFrame(int opcode, const std::string &payload)
    {
        // Client frames are masked (RFC 6455 section 5.3); control frames carry at most 125 bytes.
        if (payload.size() > 125) return Ended::failed;
        std::string frame;
        frame.push_back(static_cast<char>(0x80 | opcode));
        frame.push_back(static_cast<char>(0x80 | payload.size()));
        const auto mask = qvsync::randomBytes(4);
        frame.append(reinterpret_cast<const char *>(mask.data()), 4);
        for (size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
        return sendAll(frame);
    }

    // Waits until the line is ready for `events`; an end when stopped or silent too long.
    std::optional<Ended> waitFor(short events, int timeoutMs)
    {
        pollfd fds[2] = {{_socket, events, 0}, {_stopFd, POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(fds, 2, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Ended::failed;
            if (fds[1].revents) return Ended::stopped;
            if (ready == 0) return Ended::failed;
            return std::nullopt;
        }
    }

    std::optional<Ended> sendAll(const std::string &data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            size_t n = 0;
            const CURLcode rc = _lib->easySend(_curl, data.data() + sent, data.size() - sent, &n);
            if (rc == CURLE_AGAIN) {
                if (const auto e = waitFor(POLLOUT, 30000)) return e;
                continue;
            }
            if (rc != CURLE_OK) return Ended::failed;
            sent += n;
        }
        return std::nullopt;
    }

    // Reads what is there (all of it: TLS may hold decoded bytes the socket no longer shows),
    // waiting for at least one byte.
    std::optional<Ended> receive()
    {
        char buffer[4096];
        bool got = false;
        for (;;) {
            size_t n = 0;
            const CURLcode rc = _lib->easyRecv(_curl, buffer, sizeof buffer, &n);
            if (rc == CURLE_AGAIN) {
                if (got) return std::nullopt;
                if (const auto e = waitFor(POLLIN, kSilenceMs)) return e;
                continue;
            }
            if (rc != CURLE_OK || n == 0) return Ended::closed;
            _in.append(buffer, n);
            got = true;
            if (_in.size() > kMaxHeaderBytes + kMaxFrameBytes) return std::nullopt;
        }
    }

    const AccountLink &_link;
    int _stopFd;
    const ServerWatch::Emit &_emit;
    const CurlLibrary *_lib = nullptr;
    CURL *_curl = nullptr;
    int _socket = -1;
    std::string _in;
};

} // namespace

struct ServerWatch::Impl {
    std::thread thread;
    int stopFd = -1;
    std::string server;
    std::string token;

    ~Impl()
    {
        if (stopFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(stopFd, &one, sizeof one);
        }
        if (thread.joinable()) thread.join();
        if (stopFd >= 0) ::close(stopFd);
    }
};

namespace {
std::mutex &watchMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

ServerWatch &ServerWatch::shared()
{
    static ServerWatch instance;
    return instance;
}

ServerWatch::~ServerWatch() { stop(); }

void ServerWatch::start(Emit emit)
{
    std::optional<AccountLink> link;
    try {
        link = AccountLink::load();
    } catch (const std::exception &) { }
    std::lock_guard lock(watchMutex());
    if (!link) {
        _impl.reset();
        return;
    }
    if (_impl && _impl->server == link->server && _impl->token == link->token) return;
    _impl.reset();
    auto impl = std::make_unique<Impl>();
    impl->stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (impl->stopFd < 0) return;
    impl->server = link->server;
    impl->token = link->token;
    const int stopFd = impl->stopFd;
    impl->thread = std::thread([stopFd, link = std::move(*link), emit = std::move(emit)] {
        int pauseMs = 1000;
        for (;;) {
            const Ended ended = Connection(link, stopFd, emit).run();
            if (ended == Ended::stopped) return;
            // Signed out or removed: watching is over, and the app is told at once so that its
            // sync finds out and says so, rather than at the person's next action.
            if (ended == Ended::unauthorized) {
                emit("signed_out");
                return;
            }
            if (ended == Ended::closed) pauseMs = 1000;
            pollfd fd{stopFd, POLLIN, 0};
            if (::poll(&fd, 1, pauseMs) != 0) return;
            pauseMs = std::min(pauseMs * 2, 60000);
        }
    });
    _impl = std::move(impl);
}

void ServerWatch::stop()
{
    std::lock_guard lock(watchMutex());
    _impl.reset();
}

} // namespace zelvik::account
