#include "zelvik/share/RelaySocket.h"

#include "zelvik/account/CurlLibrary.h"

#include "core_api/accountcrypto/Bytes.h"

#include <openssl/sha.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace zelvik::share {

namespace {

constexpr size_t kMaxHead = 16 * 1024;
// A screen frame of a large terminal, sealed, stays well under this.
constexpr uint64_t kMaxMessage = 4u << 20;
// The relay pings an idle socket well within this; silence past it is a dead line.
constexpr int kSilenceMs = 5 * 60 * 1000;

std::string lowerText(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

enum class LineEnd { stopped, dropped, refused };

} // namespace

struct RelaySocket::Line {
    RelaySocket &owner;
    const account::CurlLibrary *lib = nullptr;
    CURL *curl = nullptr;
    int socket = -1;
    std::string in;
    std::string message; // a fragmented message so far
    int messageOpcode = 0;

    std::optional<LineEnd> sendAll(std::string_view data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            size_t n = 0;
            const CURLcode rc = lib->easySend(curl, data.data() + sent, data.size() - sent, &n);
            if (rc == CURLE_AGAIN) {
                pollfd fd{socket, POLLOUT, 0};
                if (::poll(&fd, 1, 30000) <= 0) return LineEnd::dropped;
                continue;
            }
            if (rc != CURLE_OK) return LineEnd::dropped;
            sent += n;
        }
        return std::nullopt;
    }

    std::optional<LineEnd> sendFrame(int opcode, std::string_view payload)
    {
        // Client frames are masked (RFC 6455 section 5.3).
        std::string frame;
        frame.reserve(payload.size() + 14);
        frame.push_back(static_cast<char>(0x80 | opcode));
        if (payload.size() < 126) {
            frame.push_back(static_cast<char>(0x80 | payload.size()));
        } else if (payload.size() <= 0xffff) {
            frame.push_back(static_cast<char>(0x80 | 126));
            frame.push_back(static_cast<char>(payload.size() >> 8));
            frame.push_back(static_cast<char>(payload.size() & 0xff));
        } else {
            frame.push_back(static_cast<char>(0x80 | 127));
            for (int i = 7; i >= 0; --i)
                frame.push_back(static_cast<char>((uint64_t(payload.size()) >> (8 * i)) & 0xff));
        }
        const auto mask = qvsync::randomBytes(4);
        frame.append(reinterpret_cast<const char *>(mask.data()), 4);
        const size_t start = frame.size();
        frame.append(payload);
        for (size_t i = 0; i < payload.size(); ++i)
            frame[start + i] = static_cast<char>(frame[start + i] ^ mask[i % 4]);
        return sendAll(frame);
    }

    // Reads what is there; false when the line closed.
    bool readSome()
    {
        char buffer[16384];
        for (;;) {
            size_t n = 0;
            const CURLcode rc = lib->easyRecv(curl, buffer, sizeof buffer, &n);
            if (rc == CURLE_AGAIN) return true;
            if (rc != CURLE_OK || n == 0) return false;
            in.append(buffer, n);
            if (in.size() > kMaxMessage + kMaxHead) return true;
        }
    }

    // Handles the whole frames in `in`; an end when the relay closed.
    std::optional<LineEnd> frames()
    {
        for (;;) {
            if (in.size() < 2) return std::nullopt;
            const auto byte = [&](size_t i) { return static_cast<uint8_t>(in[i]); };
            const bool fin = byte(0) & 0x80;
            const int opcode = byte(0) & 0x0f;
            if (byte(1) & 0x80) return LineEnd::dropped; // a server never masks
            uint64_t length = byte(1) & 0x7f;
            size_t at = 2;
            if (length == 126) {
                if (in.size() < 4) return std::nullopt;
                length = (uint64_t(byte(2)) << 8) | byte(3);
                at = 4;
            } else if (length == 127) {
                if (in.size() < 10) return std::nullopt;
                length = 0;
                for (size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
                at = 10;
            }
            if (length > kMaxMessage) return LineEnd::dropped;
            if (in.size() < at + length) return std::nullopt;
            std::string payload = in.substr(at, length);
            in.erase(0, at + length);
            if (opcode == 0x8) {
                sendFrame(0x8, payload.substr(0, std::min<size_t>(payload.size(), 2)));
                return LineEnd::dropped;
            }
            if (opcode == 0x9) {
                if (payload.size() > 125) return LineEnd::dropped;
                if (const auto e = sendFrame(0xA, payload)) return e;
                continue;
            }
            if (opcode == 0xA) continue;
            if (opcode == 0x1 || opcode == 0x2) {
                messageOpcode = opcode;
                message = std::move(payload);
            } else if (opcode == 0x0) {
                if (message.size() + payload.size() > kMaxMessage) return LineEnd::dropped;
                message += payload;
            } else {
                return LineEnd::dropped;
            }
            if (!fin) continue;
            if (owner._handlers.message) owner._handlers.message(std::move(message), messageOpcode == 0x2);
            message.clear();
        }
    }

    LineEnd run()
    {
        try {
            lib = &account::curlLibrary();
        } catch (const std::exception &) {
            return LineEnd::dropped;
        }
        std::unique_ptr<CURL, account::CurlEasyCleanup> handle(lib->easyInit());
        if (!handle) return LineEnd::dropped;
        curl = handle.get();
        const std::string url = owner._server + owner._path;
        lib->easySetopt(curl, CURLOPT_URL, url.c_str());
        lib->easySetopt(curl, CURLOPT_CONNECT_ONLY, 1L);
        lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
        lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
        if (lib->easyPerform(curl) != CURLE_OK) return LineEnd::dropped;
        curl_socket_t active = CURL_SOCKET_BAD;
        if (lib->easyGetinfo(curl, CURLINFO_ACTIVESOCKET, &active) != CURLE_OK || active == CURL_SOCKET_BAD)
            return LineEnd::dropped;
        socket = static_cast<int>(active);

        const size_t schemeEnd = owner._server.find("://") + 3;
        const size_t pathStart = owner._server.find('/', schemeEnd);
        const std::string host = owner._server.substr(schemeEnd, pathStart - schemeEnd);
        const std::string prefix = pathStart == std::string::npos ? std::string() : owner._server.substr(pathStart);
        const std::string key = qvsync::toBase64(qvsync::randomBytes(16));
        const std::string request = "GET " + prefix + owner._path + " HTTP/1.1\r\nHost: " + host +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
            "\r\nSec-WebSocket-Version: 13\r\nAuthorization: Share " + owner._secret +
            "\r\nUser-Agent: Quorvane\r\n\r\n";
        if (const auto e = sendAll(request)) return *e;
        size_t headEnd = std::string::npos;
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            if (in.size() > kMaxHead) return LineEnd::dropped;
            pollfd fd{socket, POLLIN, 0};
            if (::poll(&fd, 1, 30000) <= 0) return LineEnd::dropped;
            if (!readSome()) return LineEnd::dropped;
        }
        const std::string head = lowerText(in.substr(0, headEnd + 2));
        in.erase(0, headEnd + 4);
        if (head.rfind("http/1.1 401", 0) == 0 || head.rfind("http/1.1 410", 0) == 0 ||
            head.rfind("http/1.1 404", 0) == 0)
            return LineEnd::refused;
        if (head.rfind("http/1.1 101", 0) != 0) return LineEnd::dropped;
        const std::string guid = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        uint8_t digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const uint8_t *>(guid.data()), guid.size(), digest);
        const std::string accept = lowerText(qvsync::toBase64(std::span<const uint8_t>(digest, sizeof digest)));
        if (head.find("\r\nsec-websocket-accept: " + accept + "\r\n") == std::string::npos) return LineEnd::dropped;

        if (owner._handlers.opened) owner._handlers.opened();
        for (;;) {
            if (const auto e = frames()) return *e;
            // What is queued goes out first; then the line is watched for both directions.
            for (;;) {
                std::optional<Out> next;
                bool stopping = false;
                {
                    std::lock_guard lock(owner._mutex);
                    stopping = owner._stopping;
                    if (!owner._out.empty()) {
                        next = std::move(owner._out.front());
                        owner._out.pop_front();
                        if (next->slot == Slot::none && next->binary) owner._queued -= next->bytes.size();
                    }
                }
                if (!next) {
                    if (stopping) {
                        sendFrame(0x8, std::string("\x03\xe8", 2));
                        return LineEnd::stopped;
                    }
                    break;
                }
                if (const auto e = sendFrame(next->binary ? 0x2 : 0x1, next->bytes)) return *e;
            }
            pollfd fds[2] = {{socket, POLLIN, 0}, {owner._wakeFd, POLLIN, 0}};
            const int ready = ::poll(fds, 2, kSilenceMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return LineEnd::dropped;
            if (fds[1].revents) {
                uint64_t count = 0;
                [[maybe_unused]] const auto got = ::read(owner._wakeFd, &count, sizeof count);
            }
            // TLS may hold decoded bytes the socket no longer shows: read whenever woken.
            if (!readSome() && in.size() < 2) return LineEnd::dropped;
        }
    }
};

RelaySocket::RelaySocket(std::string server, std::string path, std::string secret, Handlers handlers)
    : _server(std::move(server)), _path(std::move(path)), _secret(std::move(secret)), _handlers(std::move(handlers))
{
    _wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    _thread = std::thread([this] { run(); });
}

RelaySocket::~RelaySocket()
{
    stop();
    if (_wakeFd >= 0) ::close(_wakeFd);
}

void RelaySocket::run()
{
    int pauseMs = 250;
    for (;;) {
        Line line{*this};
        const LineEnd end = line.run();
        {
            std::lock_guard lock(_mutex);
            if (_stopping) {
                _delivered = end == LineEnd::stopped;
                return;
            }
        }
        if (_handlers.closed) _handlers.closed(end == LineEnd::refused);
        if (end == LineEnd::refused) return;
        pollfd fd{_wakeFd, POLLIN, 0};
        for (;;) {
            const int ready = ::poll(&fd, 1, pauseMs);
            std::lock_guard lock(_mutex);
            if (_stopping) return;
            if (ready == 0) break;
            uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(_wakeFd, &count, sizeof count);
        }
        pauseMs = std::min(pauseMs * 2, 30000);
    }
}

bool RelaySocket::send(std::string message, bool binary, Slot slot)
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return false;
        bool replaced = false;
        if (slot != Slot::none)
            for (auto &queued : _out)
                if (queued.slot == slot) {
                    queued.bytes = std::move(message);
                    replaced = true;
                    break;
                }
        if (!replaced) {
            const bool capped = slot == Slot::none && binary;
            if (capped && _queued + message.size() > kMaxQueued) return false;
            if (capped) _queued += message.size();
            _out.push_back({std::move(message), binary, slot});
        }
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(_wakeFd, &one, sizeof one);
    return true;
}

bool RelaySocket::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(_wakeFd, &one, sizeof one);
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
    std::lock_guard lock(_mutex);
    return _delivered;
}

} // namespace zelvik::share
