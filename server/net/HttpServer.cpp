#include "server/net/HttpServer.h"

#include <utility> // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "server/service/Sync.h"
#include "server/service/Wakes.h"

#include <nlohmann/json.hpp>

#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <stdexcept>
#include <thread>

namespace qvsync {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The niceness of the sign-in lane's threads where SCHED_IDLE is refused (setpriority(2): each
// thread has its own on Linux).
constexpr int kSignInNice = 10;
// Bodies larger than this are read 64 KiB at a time (what Beast reads at most at once).
constexpr size_t kSmallBodyBytes = 16u << 10;
constexpr size_t kBodyReadBytes = 64u << 10;

struct HttpServer::Impl {
    ServerOptions options;
    Handler handler;
    WatchHooks watchHooks;
    Shares *shares = nullptr;
    // Open connections by client address: what one client may hold of the process's descriptors.
    // Before the context: the connections still open when the server stops are destroyed with it,
    // and each gives its count back here as it goes.
    std::mutex countsMutex;
    std::map<std::string, size_t> connectionsByAddress;
    // Every open connection, and those of each client address that may give way to a new client
    // (their descriptors, oldest first with when they came), under countsMutex. A descriptor is
    // listed only while its stream is open, so shutting it down never reaches another socket.
    size_t openConnections = 0;
    size_t connectionCap = 0;
    uint64_t connectionSeq = 0;
    std::map<std::string, std::deque<std::pair<uint64_t, int>>> descriptorsByAddress;
    asio::io_context io;
    std::optional<asio::ssl::context> tls;
    tcp::acceptor acceptor{io};
    asio::signal_set signals{io, SIGINT, SIGTERM};
    // Where requests run: apart from the network threads, since a request may wait on the store
    // (or on its turn at a vault) for longer than a page takes to write.
    std::optional<asio::thread_pool> workers;
    // Where sign-in steps run, and how many of them wait or run now (ServerOptions).
    std::optional<asio::thread_pool> signInWorkers;
    std::atomic<size_t> signInBusy{0};
    // Where the sign-in steps' write transactions run, at the workers' priority.
    std::optional<asio::thread_pool> signInWrites;
    std::vector<asio::ip::address> trustedProxies;

    // One open watch: what its coroutine waits on. Wake-ups queue here (from any thread); the
    // bell wakes the coroutine for them, for the client's close and for being ended.
    struct WatchQueue {
        std::mutex mutex;
        std::deque<std::string> messages;
        bool closed = false;  // the client closed, or the connection failed
        bool evicted = false; // a newer watch of the same session took its place
        bool registered = true;
        asio::steady_timer bell;
        explicit WatchQueue(asio::any_io_executor e) : bell(e) { }
        static void ring(const std::shared_ptr<WatchQueue> &self)
        {
            asio::post(self->bell.get_executor(), [self] { self->bell.cancel(); });
        }
    };
    // Open watches by session and by account (under countsMutex).
    std::map<std::string, std::deque<std::shared_ptr<WatchQueue>>> watchesBySession;
    std::map<std::string, size_t> watchesByAccount;

    static asio::ip::address plain(const asio::ip::address &a)
    {
        if (a.is_v6() && a.to_v6().is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
        return a;
    }

    bool isTrusted(const asio::ip::address &a) const
    {
        return std::find(trustedProxies.begin(), trustedProxies.end(), a) != trustedProxies.end();
    }

    // The key a client's connections are counted under: its IPv4 address, or the /64 of an IPv6
    // one (the least a site is given, RFC 6177).
    static std::string addressKey(const asio::ip::address &a)
    {
        if (a.is_v4()) return a.to_string();
        auto bytes = a.to_v6().to_bytes();
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return asio::ip::address_v6(bytes).to_string() + "/64";
    }

    // The client's address: the peer's, or, from a trusted proxy, the nearest address in
    // X-Forwarded-For that is not one of the trusted proxies. Each proxy appends the peer it saw,
    // so what stands left of that was sent by the client and counts for nothing.
    asio::ip::address clientOf(const asio::ip::address &peer, const http::fields &fields) const
    {
        if (!isTrusted(peer)) return peer;
        std::vector<std::string> hops;
        const auto [first, last] = fields.equal_range("X-Forwarded-For");
        for (auto it = first; it != last; ++it) {
            const std::string_view value(it->value().data(), it->value().size());
            size_t start = 0;
            for (;;) {
                const size_t comma = value.find(',', start);
                std::string_view hop = value.substr(start, comma == std::string_view::npos ? comma : comma - start);
                while (!hop.empty() && (hop.front() == ' ' || hop.front() == '\t')) hop.remove_prefix(1);
                while (!hop.empty() && (hop.back() == ' ' || hop.back() == '\t')) hop.remove_suffix(1);
                hops.emplace_back(hop);
                if (comma == std::string_view::npos) break;
                start = comma + 1;
            }
        }
        asio::ip::address client = peer;
        for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
            beast::error_code ec;
            const auto address = asio::ip::make_address(*hop, ec);
            if (ec) return peer; // not what a proxy writes: the proxy itself is the client
            client = plain(address);
            if (!isTrusted(client)) return client;
        }
        return client;
    }

    // Counts a watch of this grant's session and account. A session over its share ends its
    // oldest watch; an account over its share is refused (false).
    bool admitWatch(const WatchGrant &grant, const std::shared_ptr<WatchQueue> &queue)
    {
        std::shared_ptr<WatchQueue> oldest;
        {
            std::lock_guard lock(countsMutex);
            auto &ofSession = watchesBySession[grant.session];
            if (ofSession.size() >= WatchHooks::kWatchesPerSession) {
                oldest = ofSession.front();
                ofSession.pop_front();
                --watchesByAccount[grant.accountId];
            } else if (watchesByAccount[grant.accountId] >= WatchHooks::kWatchesPerAccount) {
                if (ofSession.empty()) watchesBySession.erase(grant.session);
                return false;
            }
            ofSession.push_back(queue);
            ++watchesByAccount[grant.accountId];
            if (oldest) {
                std::lock_guard inner(oldest->mutex);
                oldest->evicted = true;
                oldest->registered = false;
            }
        }
        if (oldest) WatchQueue::ring(oldest);
        return true;
    }

    void releaseWatch(const WatchGrant &grant, const std::shared_ptr<WatchQueue> &queue)
    {
        std::lock_guard lock(countsMutex);
        {
            std::lock_guard inner(queue->mutex);
            if (!queue->registered) return;
            queue->registered = false;
        }
        auto &ofSession = watchesBySession[grant.session];
        ofSession.erase(std::remove(ofSession.begin(), ofSession.end(), queue), ofSession.end());
        if (ofSession.empty()) watchesBySession.erase(grant.session);
        if (--watchesByAccount[grant.accountId] == 0) watchesByAccount.erase(grant.accountId);
    }

    // Runs `work` on a worker of `pool` (the workers unless given), which hands its result to the
    // function it is given (from any thread, at any time), and resumes the calling coroutine with
    // that result on its own executor.
    template<typename Result, typename Work>
    asio::awaitable<Result> onWorker(Work work, asio::thread_pool *pool = nullptr)
    {
        auto initiate = [this, pool, work = std::move(work)](auto completion) mutable {
            auto executor = asio::get_associated_executor(completion);
            auto held = std::make_shared<decltype(completion)>(std::move(completion));
            asio::post(pool ? *pool : *workers, [work = std::move(work), held, executor]() mutable {
                work([held, executor](Result result) {
                    asio::post(executor, [held, result = std::move(result)]() mutable { (*held)(std::move(result)); });
                });
            });
        };
        Result result = co_await asio::async_initiate<const asio::use_awaitable_t<> &, void(Result)>(
            std::move(initiate), asio::use_awaitable);
        co_return result;
    }

    static bool isParseError(const beast::error_code &ec)
    {
        return ec.category() == http::make_error_code(http::error::bad_method).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message;
    }

    template<typename Stream> asio::awaitable<void> serve(Stream &stream, asio::ip::address peer)
    {
        beast::flat_buffer buffer;
        std::string head;
        std::vector<asio::const_buffer> parts;
        for (;;) {
            http::request_parser<http::string_body> parser;
            // A sent copy may be larger than any other body: the header is read under the larger
            // limit, and every other path is held to the usual one before its body is read.
            const size_t largest = std::max(options.bodyLimit, Sends::kMaxBodyBytes);
            parser.body_limit(largest);
            parser.header_limit(16 * 1024);
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(60));
            beast::error_code ec;
            co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
            size_t bodyLimit = largest;
            if (!ec && std::string(parser.get().target()).rfind(Sends::kPathPrefix, 0) != 0) {
                bodyLimit = options.bodyLimit;
                if (parser.content_length() && *parser.content_length() > bodyLimit) ec = http::error::body_limit;
                else parser.body_limit(bodyLimit);
            }
            // A client that waits for leave to send its body (RFC 9110 section 10.1.1) gets it
            // at once, unless the body is too large anyway.
            if (!ec && parser.get()[http::field::expect] == "100-continue" &&
                (!parser.content_length() || *parser.content_length() <= bodyLimit)) {
                http::response<http::empty_body> go{http::status::continue_, 11};
                co_await http::async_write(stream, go, asio::redirect_error(asio::use_awaitable, ec));
            }
            if (!ec && !parser.is_done()) {
                // Beast reads a body in pieces of the buffer's free room, at least 512 bytes: a copy
                // of megabytes took thousands of reads, each a wake-up and a timer. Room for the
                // largest piece it reads at once, and only while such a body is read.
                if (parser.content_length() && *parser.content_length() > kSmallBodyBytes)
                    buffer.reserve(kBodyReadBytes);
                co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
                if (buffer.capacity() > kSmallBodyBytes) buffer.shrink_to_fit();
            }
            HttpResponse out;
            bool close = false;
            if (ec == http::error::body_limit) {
                out = Api::refusal(413, "too_large",
                                   "The request body is larger than " + std::to_string(bodyLimit) + " bytes");
                close = true;
            } else if (ec && isParseError(ec)) {
                out = Api::refusal(400, "malformed_request", "This is not an HTTP/1.1 request");
                close = true;
            } else if (ec) {
                break; // closed, reset or timed out
            } else if (websocket::is_upgrade(parser.get()) && shares &&
                       std::string(parser.get().target()).rfind("/api/v1/shares/", 0) == 0) {
                auto &req = parser.get();
                const std::string target(req.target());
                std::optional<Shares::Seat> seat;
                try {
                    seat = shares->authorize(target.substr(0, target.find('?')),
                                             std::string(req[http::field::authorization]));
                } catch (const Refusal &r) {
                    out = Api::refusal(r.status, r.code, r.detail);
                }
                if (seat) {
                    co_await shareSocket(stream, parser.release(), std::move(*seat));
                    co_return;
                }
                close = true;
            } else if (websocket::is_upgrade(parser.get()) && watchHooks.authorize) {
                auto &req = parser.get();
                const auto client = clientOf(peer, req.base());
                HttpRequest request{std::string(req.method_string()),
                                    std::string(req.target()),
                                    std::string(req[http::field::authorization]),
                                    {},
                                    client.to_string(),
                                    client.is_loopback()};
                auto answer = co_await onWorker<std::variant<WatchGrant, HttpResponse>>(
                    [this, &request](auto done) { done(watchHooks.authorize(request)); });
                if (auto *grant = std::get_if<WatchGrant>(&answer)) {
                    auto queue = std::make_shared<WatchQueue>(co_await asio::this_coro::executor);
                    if (admitWatch(*grant, queue)) {
                        co_await watch(stream, parser.release(), std::move(*grant), std::move(request), queue);
                        co_return;
                    }
                    out = Api::refusal(429, "rate_limited", "This account has too many open watches");
                } else {
                    out = std::get<HttpResponse>(std::move(answer));
                }
                close = true;
            } else {
                auto &req = parser.get();
                const auto client = clientOf(peer, req.base());
                HttpRequest request{std::string(req.method_string()),
                                    std::string(req.target()),
                                    std::string(req[http::field::authorization]),
                                    std::move(req.body()),
                                    client.to_string(),
                                    client.is_loopback(),
                                    std::string(req[http::field::accept]),
                                    std::string(req[http::field::content_type])};
                // A sign-in step over the lane's share is refused before any work is done.
                struct LaneSeat {
                    std::atomic<size_t> *busy = nullptr;
                    ~LaneSeat()
                    {
                        if (busy) --*busy;
                    }
                } seat;
                asio::thread_pool *pool = nullptr;
                bool refused = false;
                if (Api::isSignInStep(request)) {
                    if (++signInBusy > options.signInWaiting) {
                        --signInBusy;
                        refused = true;
                    } else {
                        seat.busy = &signInBusy;
                        pool = &*signInWorkers;
                    }
                }
                if (refused) out = Api::refusal(429, "rate_limited", "Try again in 1 second");
                else
                    out = co_await onWorker<HttpResponse>(
                        [this, &request](auto done) {
                            // The handler answers once; a handler that throws before it did gets a
                            // failure answered for it.
                            auto answered = std::make_shared<std::atomic<bool>>(false);
                            Respond respond = [answered, done](HttpResponse response) {
                                if (!answered->exchange(true)) done(std::move(response));
                            };
                            try {
                                handler(request, respond);
                            } catch (const std::exception &e) {
                                std::fprintf(stderr, "quorvane-sync: %s %s failed: %s\n", request.method.c_str(),
                                             request.path().c_str(), e.what());
                                respond(Api::refusal(500, "internal", "The server could not complete the request"));
                            }
                        },
                        pool);
                close = !req.keep_alive();
            }
            // Test mode: applied, and the answer lost on the way.
            if (out.lost) break;
            // The head and the body go out in one gathered write: a shared page is sent from
            // where it is held, and one write leaves no small last segment for Nagle to hold back.
            http::response<http::empty_body> res{static_cast<http::status>(out.status), 11};
            res.set(http::field::server, "quorvane-sync");
            res.set(http::field::content_type, out.contentType);
            res.set(http::field::cache_control, "no-store");
            if (!out.location.empty()) res.set(http::field::location, out.location);
            res.keep_alive(!close);
            size_t length = (out.shared ? out.shared->size() : 0) + out.body.size();
            for (const auto piece : out.pieces) length += piece.size();
            res.content_length(length);
            head.clear();
            {
                http::fields::writer fields(res.base(), res.version(), res.result_int());
                const auto buffers = fields.get();
                for (const auto part : beast::buffers_range_ref(buffers))
                    head.append(static_cast<const char *>(part.data()), part.size());
            }
            parts.clear();
            parts.push_back(asio::buffer(head));
            if (out.shared) parts.push_back(asio::buffer(*out.shared));
            for (const auto piece : out.pieces) parts.push_back(asio::buffer(piece.data(), piece.size()));
            parts.push_back(asio::buffer(out.body));
            // Asio hands at most 64 KB to each send unless told otherwise: a page would take seven
            // system calls, each paying this machine's fixed cost. All that is left goes to each.
            const size_t total = head.size() + length;
            const auto whole = [total](const beast::error_code &failed, size_t sent) -> size_t {
                return failed ? 0 : total - sent;
            };
            co_await asio::async_write(stream, parts, whole, asio::redirect_error(asio::use_awaitable, ec));
            if (ec || close) break;
        }
    }

    // One socket of a shared terminal as the relay sees it: what is queued for the client, and
    // the bell that wakes its writer.
    struct ShareQueue final : SharePeer, std::enable_shared_from_this<ShareQueue> {
        struct Out {
            std::string bytes;
            bool binary = false;
            bool latestWins = false;
        };
        // A client that reads less than this holds behind is dropped: its host's session never waits.
        const size_t maxQueued;
        std::mutex mutex;
        std::deque<Out> out;
        size_t queued = 0;
        bool closing = false;  // close once the queue is sent
        bool finished = false; // the client closed, or the line failed
        asio::steady_timer bell;
        ShareQueue(asio::any_io_executor e, size_t limit) : maxQueued(limit), bell(e) { }
        void ring()
        {
            asio::post(bell.get_executor(), [self = shared_from_this()] { self->bell.cancel(); });
        }
        bool deliver(std::string message, bool binary, bool latestWins) override
        {
            {
                std::lock_guard lock(mutex);
                if (closing || finished) return true;
                if (latestWins) {
                    for (auto &queuedOut : out)
                        if (queuedOut.latestWins) {
                            queued = queued - queuedOut.bytes.size() + message.size();
                            queuedOut.bytes = std::move(message);
                            ring();
                            return true;
                        }
                }
                if (queued + message.size() > maxQueued) {
                    out.clear();
                    queued = 0;
                    return false;
                }
                queued += message.size();
                out.push_back({std::move(message), binary, latestWins});
            }
            ring();
            return true;
        }
        void closeWith(std::string notice) override
        {
            {
                std::lock_guard lock(mutex);
                if (finished) return;
                out.clear();
                queued = notice.size();
                out.push_back({std::move(notice), false, false});
                closing = true;
            }
            ring();
        }
        void close() override
        {
            {
                std::lock_guard lock(mutex);
                closing = true;
            }
            ring();
        }
    };

    template<typename Ws> static asio::awaitable<void> shareReader(Ws &ws, std::shared_ptr<ShareQueue> queue,
                                                                   Shares *relay, Shares::Seat seat,
                                                                   std::shared_ptr<bool> readerDone)
    {
        beast::flat_buffer buffer;
        for (;;) {
            beast::error_code readError;
            co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, readError));
            if (readError) break;
            const auto data = buffer.cdata();
            relay->received(seat, std::string_view(static_cast<const char *>(data.data()), data.size()),
                            ws.got_binary());
            buffer.consume(buffer.size());
        }
        {
            std::lock_guard lock(queue->mutex);
            queue->finished = true;
        }
        *readerDone = true;
        queue->ring();
    }

    // Serves one socket of a share until either side closes it: the reader hands what the client
    // sends to the relay, the writer sends what the relay queued for it.
    template<typename Stream>
    asio::awaitable<void> shareSocket(Stream &stream, http::request<http::string_body> req, Shares::Seat seat)
    {
        beast::get_lowest_layer(stream).expires_never();
        websocket::stream<Stream &> ws(stream);
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.keep_alive_pings = true;
        ws.set_option(timeouts);
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type &res) { res.set(http::field::server, "quorvane-sync"); }));
        ws.read_message_max(1u << 20);
        beast::error_code ec;
        co_await ws.async_accept(req, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        // Awaited apart: g++ 12 destroys temporaries of an expression that awaits twice.
        const auto executor = co_await asio::this_coro::executor;
        auto queue = std::make_shared<ShareQueue>(executor, options.shareBehindLimit);
        Shares *relay = shares;
        if (!relay->attach(seat, queue)) queue->close();
        auto readerDone = std::make_shared<bool>(false);
        // The reader's arguments are its own frame's; none is a temporary of an awaiting expression.
        asio::co_spawn(executor, shareReader(ws, queue, relay, seat, readerDone), asio::detached);
        bool closeOurs = false;
        for (;;) {
            std::optional<ShareQueue::Out> next;
            {
                std::lock_guard lock(queue->mutex);
                if (queue->finished) break;
                if (!queue->out.empty()) {
                    next = std::move(queue->out.front());
                    queue->out.pop_front();
                    queue->queued -= next->bytes.size();
                } else if (queue->closing) {
                    closeOurs = true;
                    break;
                }
            }
            if (next) {
                ws.binary(next->binary);
                co_await ws.async_write(asio::buffer(next->bytes), asio::redirect_error(asio::use_awaitable, ec));
                if (ec) break;
                continue;
            }
            queue->bell.expires_at(asio::steady_timer::time_point::max());
            co_await queue->bell.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
        relay->detach(seat, queue.get());
        if (closeOurs)
            co_await ws.async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
        if (!*readerDone) beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ec);
        while (!*readerDone) {
            queue->bell.expires_at(asio::steady_timer::time_point::max());
            co_await queue->bell.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
    }

    // Serves one watch: tells the client {"event": "ready"} once it is heard, then
    // {"event": "vault", "vault": id} for each push to one of its vaults. The client sends
    // nothing but control frames. Its session is checked again every `watchCheck` (a device
    // removed or signed out meanwhile stops hearing pushes: the watch closes), and the watch
    // closes after `watchLifetime`, or when a newer watch of its session takes its place.
    template<typename Stream> asio::awaitable<void> watch(Stream &stream, http::request<http::string_body> req,
                                                          WatchGrant grant, HttpRequest request,
                                                          std::shared_ptr<WatchQueue> queue)
    {
        beast::get_lowest_layer(stream).expires_never();
        websocket::stream<Stream &> ws(stream);
        // Pings when the line is idle, so that a quiet watch stays open through proxies and a
        // client that vanished is noticed.
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.keep_alive_pings = true;
        ws.set_option(timeouts);
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type &res) { res.set(http::field::server, "quorvane-sync"); }));
        ws.read_message_max(4096);
        beast::error_code ec;
        co_await ws.async_accept(req, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            releaseWatch(grant, queue);
            co_return;
        }

        auto executor = co_await asio::this_coro::executor;
        const auto send = [queue](std::string message) {
            {
                std::lock_guard lock(queue->mutex);
                // A client that does not read gets the wake-ups merged, not an endless queue.
                if (queue->messages.size() >= 64) return;
                queue->messages.push_back(std::move(message));
            }
            WatchQueue::ring(queue);
        };
        // Besides its vaults, the watch hears its account's own wake-ups (a new device asking to
        // be let in), named "account:" and the account id on the same channel.
        const std::string accountKey = Sync::kAccountWakePrefix + grant.accountId;
        const auto subscribe = [this, send, accountKey](std::set<std::string> vaults) {
            if (!watchHooks.wakes) return 0;
            vaults.insert(accountKey);
            return watchHooks.wakes->subscribe(vaults, [send, accountKey](const std::string &vaultId) {
                if (vaultId == accountKey) send(R"({"event":"enrol"})");
                else send(nlohmann::json{{"event", "vault"}, {"vault", vaultId}}.dump());
            });
        };
        int subscription = subscribe(grant.vaults);
        send(R"({"event":"ready"})");
        // Reading answers pings and hears the close; anything else from the client ends the watch.
        asio::co_spawn(
            executor,
            [&ws, queue]() -> asio::awaitable<void> {
                beast::flat_buffer buffer;
                beast::error_code readError;
                co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, readError));
                {
                    std::lock_guard lock(queue->mutex);
                    queue->closed = true;
                }
                WatchQueue::ring(queue);
            },
            asio::detached);
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + options.watchLifetime;
        auto nextCheck = Clock::now() + options.watchCheck;
        std::optional<websocket::close_code> ending;
        for (;;) {
            std::optional<std::string> next;
            {
                std::lock_guard lock(queue->mutex);
                if (queue->closed) break;
                if (queue->evicted) {
                    ending = websocket::close_code::going_away;
                    break;
                }
                if (!queue->messages.empty()) {
                    next = std::move(queue->messages.front());
                    queue->messages.pop_front();
                }
            }
            if (next) {
                ws.text(true);
                co_await ws.async_write(asio::buffer(*next), asio::redirect_error(asio::use_awaitable, ec));
                if (ec) break;
                continue;
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                ending = websocket::close_code::going_away;
                break;
            }
            if (now >= nextCheck) {
                auto answer = co_await onWorker<std::variant<WatchGrant, HttpResponse>>(
                    [this, &request](auto done) { done(watchHooks.authorize(request)); });
                nextCheck = Clock::now() + options.watchCheck;
                if (auto *refused = std::get_if<HttpResponse>(&answer)) {
                    // A failure of the store is no answer about the session: the watch goes on.
                    if (refused->status < 500) {
                        ending = websocket::close_code::policy_error;
                        break;
                    }
                } else if (auto &granted = std::get<WatchGrant>(answer); granted.vaults != grant.vaults) {
                    // Heard twice for a moment rather than missed.
                    const int renewed = subscribe(granted.vaults);
                    if (watchHooks.wakes) watchHooks.wakes->unsubscribe(subscription);
                    subscription = renewed;
                    grant.vaults = std::move(granted.vaults);
                }
                continue;
            }
            queue->bell.expires_at(std::min(nextCheck, deadline));
            co_await queue->bell.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
        if (watchHooks.wakes) watchHooks.wakes->unsubscribe(subscription);
        releaseWatch(grant, queue);
        if (ending) {
            // The close handshake (RFC 6455 section 7) is bounded by the stream's own time-outs.
            co_await ws.async_close(*ending, asio::redirect_error(asio::use_awaitable, ec));
        }
        // The reader still runs on `ws` until the socket goes: close it and let the reader end
        // before `ws` leaves this frame.
        {
            std::lock_guard lock(queue->mutex);
            if (!queue->closed) {
                beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ec);
            }
        }
        for (;;) {
            {
                std::lock_guard lock(queue->mutex);
                if (queue->closed) break;
            }
            queue->bell.expires_at(asio::steady_timer::time_point::max());
            co_await queue->bell.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
    }

    // Makes room for one more connection when all the process may hold are open: the oldest
    // connection of the address that holds the most goes (shut down here; its own coroutine ends
    // it). False when that address is `own`'s, whose new connection is then the one refused.
    bool makeRoomLocked(const std::string &own)
    {
        if (openConnections < connectionCap) return true;
        auto victim = descriptorsByAddress.end();
        for (auto it = descriptorsByAddress.begin(); it != descriptorsByAddress.end(); ++it) {
            if (it->second.empty()) continue;
            if (victim == descriptorsByAddress.end() || it->second.size() > victim->second.size() ||
                (it->second.size() == victim->second.size() && it->second.front().first < victim->second.front().first))
                victim = it;
        }
        if (victim == descriptorsByAddress.end() || victim->first == own) return false;
        ::shutdown(victim->second.front().second, SHUT_RDWR);
        victim->second.pop_front();
        if (victim->second.empty()) descriptorsByAddress.erase(victim);
        return true;
    }

    // Lists a connection's descriptor from when its stream holds it until just before the stream
    // closes it (declared after the stream, so destroyed before it).
    struct Listed {
        Impl *impl = nullptr;
        std::string key;
        int fd = -1;
        Listed(Impl *i, std::string k, int f) : impl(i), key(std::move(k)), fd(f)
        {
            if (!impl) return;
            std::lock_guard lock(impl->countsMutex);
            impl->descriptorsByAddress[key].emplace_back(++impl->connectionSeq, fd);
        }
        ~Listed()
        {
            if (!impl) return;
            std::lock_guard lock(impl->countsMutex);
            const auto it = impl->descriptorsByAddress.find(key);
            if (it == impl->descriptorsByAddress.end()) return;
            auto &fds = it->second;
            fds.erase(std::remove_if(fds.begin(), fds.end(), [this](const auto &e) { return e.second == fd; }),
                      fds.end());
            if (fds.empty()) impl->descriptorsByAddress.erase(it);
        }
        Listed(const Listed &) = delete;
    };

    asio::awaitable<void> session(tcp::socket socket)
    {
        beast::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        if (ec) co_return;
        const auto peer = plain(endpoint.address());
        // A client over its share of connections is closed before anything is read: the rest
        // of the process's descriptors stay for everyone else.
        struct Slot {
            Impl *impl = nullptr;
            std::string key;
            bool counted = false;
            ~Slot()
            {
                if (!impl) return;
                std::lock_guard lock(impl->countsMutex);
                if (counted) --impl->openConnections;
                if (key.empty()) return;
                if (--impl->connectionsByAddress[key] == 0) impl->connectionsByAddress.erase(key);
            }
        } slot;
        const bool trusted = isTrusted(peer);
        std::string key = trusted ? std::string() : addressKey(peer);
        {
            std::lock_guard lock(countsMutex);
            if (!trusted) {
                size_t &open = connectionsByAddress[key];
                if (open >= options.connectionsPerAddress) co_return; // the socket closes with this frame
                // Past the process's share, the new client comes in at the cost of the heaviest.
                if (!makeRoomLocked(key)) {
                    if (open == 0) connectionsByAddress.erase(key);
                    co_return;
                }
                ++open;
                slot.key = key;
            }
            ++openConnections;
            slot.counted = true;
            slot.impl = this;
        }
        // A trusted proxy's connections carry many clients: they never give way.
        Impl *const listing = trusted ? nullptr : this;
        const int fd = socket.native_handle();
        // Answers are written whole; small ones must not wait for the peer's delayed ack.
        socket.set_option(tcp::no_delay(true), ec);
        if (tls) {
            beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
            const Listed listed(listing, key, fd);
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
            co_await stream.async_handshake(asio::ssl::stream_base::server,
                                            asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
            co_await serve(stream, peer);
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(5));
            co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
        } else {
            beast::tcp_stream stream(std::move(socket));
            const Listed listed(listing, key, fd);
            co_await serve(stream, peer);
            stream.socket().shutdown(tcp::socket::shutdown_send, ec);
            co_await drain(stream);
        }
    }

    // A staged close (RFC 9112 section 9.6): after the last answer, what the client still sends
    // (the rest of a body refused as too large) is read and dropped until it closes, for a while
    // at most. Closed with that unread, the connection ends in a reset, which can take the answer
    // from the client before it has read it.
    static asio::awaitable<void> drain(beast::tcp_stream &stream)
    {
        constexpr size_t kDrainBytes = 8u << 20;
        stream.expires_after(std::chrono::seconds(5));
        std::array<char, 16 * 1024> sink;
        beast::error_code ec;
        for (size_t drained = 0; drained < kDrainBytes;) {
            drained += co_await stream.async_read_some(asio::buffer(sink),
                                                       asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
        }
    }

    asio::awaitable<void> accept()
    {
        // An accept that fails (out of descriptors, EMFILE) fails again at once while nothing
        // closes: the loop waits, 10 ms doubling up to a second, instead of spinning on it.
        asio::steady_timer pause(io);
        std::chrono::milliseconds backoff{0};
        for (;;) {
            beast::error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::make_strand(io),
                                                                asio::redirect_error(asio::use_awaitable, ec));
            if (ec == asio::error::operation_aborted) co_return;
            if (ec) {
                if (backoff.count() == 0)
                    std::fprintf(stderr, "quorvane-sync: cannot accept connections: %s\n", ec.message().c_str());
                backoff = std::clamp(backoff * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
                pause.expires_after(backoff);
                co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                if (ec == asio::error::operation_aborted) co_return;
                continue;
            }
            backoff = std::chrono::milliseconds(0);
            start(std::move(socket));
            // Whoever else is waiting in the backlog is taken now: each wake-up of this loop
            // waits its turn behind the requests of open connections, and a burst of new
            // devices would otherwise be let in one per turn.
            for (;;) {
                tcp::socket next(asio::make_strand(io));
                acceptor.accept(next, ec);
                if (ec) break;
                start(std::move(next));
            }
        }
    }

    void start(tcp::socket socket)
    {
        auto executor = socket.get_executor();
        asio::co_spawn(executor, session(std::move(socket)), asio::detached);
    }
};

HttpServer::HttpServer(ServerOptions options, Handler handler, WatchHooks watch, Shares *shares)
    : _impl(std::make_unique<Impl>())
{
    _impl->shares = shares;
    _impl->watchHooks = std::move(watch);
    _impl->options = std::move(options);
    _impl->handler = std::move(handler);
    const ServerOptions &o = _impl->options;
    for (const auto &proxy : o.trustedProxies) {
        beast::error_code ec;
        const auto address = asio::ip::make_address(proxy, ec);
        if (ec) throw std::runtime_error("not an IP address: " + proxy);
        _impl->trustedProxies.push_back(Impl::plain(address));
    }
    if (!o.tlsCertificate.empty() || !o.tlsKey.empty()) {
        _impl->tls.emplace(asio::ssl::context::tls_server);
        auto &ctx = *_impl->tls;
        ctx.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                        asio::ssl::context::single_dh_use);
        // TLS 1.2 only with forward secrecy and authenticated encryption (RFC 7525 section 4.2);
        // TLS 1.3's suites are all of that kind and stay OpenSSL's.
        if (SSL_CTX_set_cipher_list(ctx.native_handle(),
                                    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
                                    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256") != 1)
            throw std::runtime_error("cannot set the TLS 1.2 cipher suites");
        SSL_CTX_set_options(ctx.native_handle(), SSL_OP_CIPHER_SERVER_PREFERENCE);
        try {
            ctx.use_certificate_chain_file(o.tlsCertificate);
            ctx.use_private_key_file(o.tlsKey, asio::ssl::context::pem);
        } catch (const std::exception &e) {
            throw std::runtime_error("cannot load the TLS certificate or key: " + std::string(e.what()));
        }
    }
    beast::error_code ec;
    const auto address = asio::ip::make_address(o.address == "localhost" ? "127.0.0.1" : o.address, ec);
    if (ec) throw std::runtime_error("not an IP address: " + o.address);
    const tcp::endpoint endpoint(address, o.port);
    auto &acceptor = _impl->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    // Accepting goes on without blocking until the backlog is empty.
    if (!ec) acceptor.non_blocking(true, ec);
    rlimit files{};
    const size_t descriptors = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
        ? static_cast<size_t>(files.rlim_cur)
        : size_t(1) << 20;
    const size_t kept = std::max<size_t>(32, descriptors / 4);
    _impl->connectionCap = o.maxConnections > 0 ? o.maxConnections
                                                : (descriptors > kept + 32 ? descriptors - kept : 32);
    if (ec)
        throw std::runtime_error("cannot listen on " + o.address + ":" + std::to_string(o.port) + ": " + ec.message());
}

HttpServer::~HttpServer() = default;

bool HttpServer::isAddress(const std::string &text)
{
    beast::error_code ec;
    asio::ip::make_address(text, ec);
    return !ec;
}

uint16_t HttpServer::port() const { return _impl->acceptor.local_endpoint().port(); }

bool HttpServer::tls() const { return _impl->tls.has_value(); }

void HttpServer::run()
{
    asio::co_spawn(_impl->acceptor.get_executor(), _impl->accept(), asio::detached);
    _impl->signals.async_wait([this](const beast::error_code &ec, int) {
        if (!ec) stop();
    });
    const int workers = std::max(1, _impl->options.threads);
    _impl->workers.emplace(size_t(workers));
    // The sign-in lane's threads run only on a core nothing else wants (SCHED_IDLE: a thread of
    // normal priority that wakes takes the core at once, and the kernel places woken threads on
    // such cores as on idle ones). Where that is refused, nice 10: about a tenth of a busy
    // core's share beside a worker of the default. Their write transactions run on a thread of
    // normal priority (runAtNormalPriority). Each thread takes one of these first tasks, since
    // none ends before all have begun.
    _impl->signInWrites.emplace(1);
    const int signInThreads = std::max(1, _impl->options.signInThreads);
    _impl->signInWorkers.emplace(size_t(signInThreads));
    {
        // Shared, not on this stack: a thread woken by the last arrival may still be inside the
        // latch's wait when this one returns from its own.
        const auto begun = std::make_shared<std::latch>(signInThreads);
        for (int i = 0; i < signInThreads; ++i)
            asio::post(*_impl->signInWorkers, [begun] {
                sched_param idle{};
                if (sched_setscheduler(0, SCHED_IDLE, &idle) != 0)
                    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kSignInNice);
                begun->arrive_and_wait();
            });
        begun->wait();
    }
    // Reading and writing take processor time and never wait on anything but the sockets: one
    // thread for each core this process may run on is enough.
    cpu_set_t cores;
    const int coreCount = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
    const int networkThreads = std::clamp(coreCount, 1, workers);
    std::vector<std::thread> threads;
    for (int i = 1; i < networkThreads; ++i) threads.emplace_back([this] { _impl->io.run(); });
    _impl->io.run();
    for (auto &t : threads) t.join();
    // Requests still running finish before the server's objects go; those not begun are dropped.
    _impl->workers->stop();
    _impl->workers->join();
    _impl->signInWorkers->stop();
    _impl->signInWorkers->join();
    // Last: a sign-in step that was still running waited for its transaction here.
    _impl->signInWrites->stop();
    _impl->signInWrites->join();
}

void HttpServer::runAtNormalPriority(const std::function<void()> &work)
{
    if (!_impl->signInWrites) {
        work();
        return;
    }
    std::promise<void> ran;
    asio::post(*_impl->signInWrites, [&work, &ran] {
        try {
            work();
            ran.set_value();
        } catch (...) {
            ran.set_exception(std::current_exception());
        }
    });
    ran.get_future().get();
}

void HttpServer::stop()
{
    asio::post(_impl->io, [this] {
        beast::error_code ec;
        _impl->acceptor.close(ec);
        _impl->signals.cancel(ec);
        _impl->io.stop();
    });
}

} // namespace qvsync
