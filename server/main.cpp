// quorvane-sync: the end-to-end-encrypted sync server. Configuration by command line, each
// option also readable from the environment (the command line wins).
#include "server/net/HttpServer.h"
#include "server/service/Api.h"
#include "server/service/Mail.h"
#include "server/service/SignOn.h"
#include "server/service/Wakes.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

namespace {

constexpr const char *kUsage = R"(Usage: quorvane-sync [options]

  --listen ADDRESS:PORT   where to listen (QUORVANE_SYNC_LISTEN; default 127.0.0.1:8443;
                          port 0 picks a free port; IPv6 as [::1]:8443)
  --data FILE             the SQLite database (QUORVANE_SYNC_DATA; default quorvane-sync.db)
  --keys FILE             the server's own keys, kept outside the database and made owner-only at
                          the first start (QUORVANE_SYNC_KEYS; default: the SQLite file's name
                          with .keys, or quorvane-sync.keys with PostgreSQL); back it up with
                          the database, which does not start without it
  --postgres CONNINFO     use PostgreSQL instead: a libpq connection string or postgresql:// URI
                          (QUORVANE_SYNC_POSTGRES; prefer the variable, it stays out of ps)
  --tls-cert FILE         PEM certificate chain (QUORVANE_SYNC_TLS_CERT)
  --tls-key FILE          PEM private key (QUORVANE_SYNC_TLS_KEY)
  --allow-plain-http      serve plain HTTP on a non-loopback address, for a TLS proxy in front
                          (QUORVANE_SYNC_ALLOW_PLAIN_HTTP=1)
  --threads N             worker threads that run requests (QUORVANE_SYNC_THREADS; default 4);
                          reading and writing use one thread per core, at most N
  --max-body BYTES        largest request body (QUORVANE_SYNC_MAX_BODY; default 1048576)
  --trusted-proxy ADDRESS[,ADDRESS...]
                          proxies in front of this server (QUORVANE_SYNC_TRUSTED_PROXY): from
                          these peers alone the client's address is taken from X-Forwarded-For
  --max-connections-per-address N
                          connections open at once from one client address, an IPv6 one by its
                          /64 (QUORVANE_SYNC_MAX_CONNECTIONS_PER_ADDRESS; default 256; trusted
                          proxies are not counted)
  --max-connections N     connections open at once in all (QUORVANE_SYNC_MAX_CONNECTIONS; default
                          0: the open-files limit less a quarter, at least 32, kept for the store);
                          past it a new client takes the place of the oldest connection of the
                          address that holds the most
  --watch-check SECONDS   how often an open vault watch's session is checked again
                          (QUORVANE_SYNC_WATCH_CHECK; default 60)
  --test-mode             test hooks (outbox, clock); only on a loopback address
                          (QUORVANE_SYNC_TEST_MODE=1)
  --public-url URL        this server's address as browsers reach it, for the sign-in
                          provider's redirect (QUORVANE_SYNC_PUBLIC_URL)
  --google-client-id ID   offer Google sign-in with this OAuth client (QUORVANE_SYNC_GOOGLE_CLIENT_ID);
                          its secret only from QUORVANE_SYNC_GOOGLE_CLIENT_SECRET
  --google-authorize-url URL, --google-token-url URL, --google-issuer ISS
                          the provider's endpoints (default Google's; https only)
  --places FILE           the table of places of IP networks (QUORVANE_SYNC_PLACES)
  --share-data-limit KB   what one shared terminal may relay in all before it ends (default
                          4194304, 4 GiB; QUORVANE_SYNC_SHARE_DATA_LIMIT)
  --share-behind-limit KB what a host or guest of a shared terminal may leave unread before it
                          is dropped (default 16384, 16 MiB; QUORVANE_SYNC_SHARE_BEHIND_LIMIT)
  --send-daily-limit N    copies one account may send in a day (QUORVANE_SYNC_SEND_DAILY_LIMIT; default 50)
  --send-pending-limit N  copies of one account that may wait for an answer at once
                          (QUORVANE_SYNC_SEND_PENDING_LIMIT; default 100)
  --send-lookup-limit N   lookups of the key directory per account and hour
                          (QUORVANE_SYNC_SEND_LOOKUP_LIMIT; default 200)
  --release-file FILE     the latest release of each platform, read at each request
                          (QUORVANE_SYNC_RELEASE_FILE; PROTOCOL.md, Releases)
  --smtp HOST:PORT        deliver the outbox to this SMTP server (QUORVANE_SYNC_SMTP)
  --smtp-security MODE    starttls (default), tls, or none (only to this machine)
                          (QUORVANE_SYNC_SMTP_SECURITY)
  --smtp-from ADDRESS     the sender (QUORVANE_SYNC_SMTP_FROM)
  --smtp-user NAME        sign in to the SMTP server (QUORVANE_SYNC_SMTP_USER); the password only
                          from QUORVANE_SYNC_SMTP_PASSWORD
  --smtp-ca FILE          certificates to trust for SMTP instead of the system's (QUORVANE_SYNC_SMTP_CA)
)";

struct Option {
    const char *flag;
    const char *env;
    bool takesValue;
};

constexpr Option kOptions[] = {
    {"--listen", "QUORVANE_SYNC_LISTEN", true},
    {"--data", "QUORVANE_SYNC_DATA", true},
    {"--keys", "QUORVANE_SYNC_KEYS", true},
    {"--postgres", "QUORVANE_SYNC_POSTGRES", true},
    {"--tls-cert", "QUORVANE_SYNC_TLS_CERT", true},
    {"--tls-key", "QUORVANE_SYNC_TLS_KEY", true},
    {"--allow-plain-http", "QUORVANE_SYNC_ALLOW_PLAIN_HTTP", false},
    {"--threads", "QUORVANE_SYNC_THREADS", true},
    {"--max-body", "QUORVANE_SYNC_MAX_BODY", true},
    {"--trusted-proxy", "QUORVANE_SYNC_TRUSTED_PROXY", true},
    {"--max-connections-per-address", "QUORVANE_SYNC_MAX_CONNECTIONS_PER_ADDRESS", true},
    {"--max-connections", "QUORVANE_SYNC_MAX_CONNECTIONS", true},
    {"--watch-check", "QUORVANE_SYNC_WATCH_CHECK", true},
    {"--test-mode", "QUORVANE_SYNC_TEST_MODE", false},
    {"--public-url", "QUORVANE_SYNC_PUBLIC_URL", true},
    {"--google-client-id", "QUORVANE_SYNC_GOOGLE_CLIENT_ID", true},
    {"--google-authorize-url", "QUORVANE_SYNC_GOOGLE_AUTHORIZE_URL", true},
    {"--google-token-url", "QUORVANE_SYNC_GOOGLE_TOKEN_URL", true},
    {"--google-issuer", "QUORVANE_SYNC_GOOGLE_ISSUER", true},
    {"--places", "QUORVANE_SYNC_PLACES", true},
    {"--release-file", "QUORVANE_SYNC_RELEASE_FILE", true},
    {"--send-daily-limit", "QUORVANE_SYNC_SEND_DAILY_LIMIT", true},
    {"--send-pending-limit", "QUORVANE_SYNC_SEND_PENDING_LIMIT", true},
    {"--send-lookup-limit", "QUORVANE_SYNC_SEND_LOOKUP_LIMIT", true},
    {"--share-data-limit", "QUORVANE_SYNC_SHARE_DATA_LIMIT", true},
    {"--share-behind-limit", "QUORVANE_SYNC_SHARE_BEHIND_LIMIT", true},
    {"--smtp", "QUORVANE_SYNC_SMTP", true},
    {"--smtp-security", "QUORVANE_SYNC_SMTP_SECURITY", true},
    {"--smtp-from", "QUORVANE_SYNC_SMTP_FROM", true},
    {"--smtp-user", "QUORVANE_SYNC_SMTP_USER", true},
    {"--smtp-ca", "QUORVANE_SYNC_SMTP_CA", true},
};

[[noreturn]] void usageError(const std::string &message)
{
    std::cerr << "quorvane-sync: " << message << " (see --help)\n";
    std::exit(2);
}

bool isLoopbackAddress(const std::string &address)
{
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

long number(const std::string &text, const char *what, long least, long most)
{
    char *end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || n < least || n > most) usageError(std::string("bad value for ") + what + ": " + text);
    return n;
}

// Every connection and watch holds a descriptor: the soft limit of a service (often 1,024) is
// raised to the hard one, which only the operator sets.
void raiseOpenFilesLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t soft = limit.rlim_cur;
    // The hard limit too, where the system lets this process (as root, or with CAP_SYS_RESOURCE),
    // up to what one process may open at all.
    rlim_t most = 0;
    if (std::FILE *f = std::fopen("/proc/sys/fs/nr_open", "r")) {
        unsigned long long n = 0;
        if (std::fscanf(f, "%llu", &n) == 1) most = static_cast<rlim_t>(n);
        std::fclose(f);
    }
    constexpr rlim_t kWanted = 1u << 20;
    const rlim_t wanted = most > 0 ? std::min(most, kWanted) : kWanted;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) {
        const rlimit higher{wanted, wanted};
        if (setrlimit(RLIMIT_NOFILE, &higher) == 0) return;
    }
    if (limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        std::fprintf(stderr, "quorvane-sync: cannot raise the open files limit from %llu: %s\n",
                     static_cast<unsigned long long>(soft), std::strerror(errno));
}

// Freed memory stays with the allocator. By default each thread's heap gave its free top back
// with madvise as soon as it passed 128 KB, which interrupted every core the process ran on to
// flush its address mappings, and the next allocations faulted the pages in again: SQLite's page
// buffers did so within each write transaction, a few per cent of the server's time under load.
// Blocks under 32 MB (pull pages among them) come from the heaps, as glibc's own adjustment would
// have them, which setting the trim threshold turns off.
void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemory();
    raiseOpenFilesLimit();
    std::map<std::string, std::string> values;
    for (const auto &o : kOptions) {
        if (const char *v = std::getenv(o.env); v && *v)
            values[o.flag] = o.takesValue ? v : (std::strcmp(v, "0") ? "1" : "");
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        const Option *match = nullptr;
        for (const auto &o : kOptions)
            if (arg == o.flag) match = &o;
        if (!match) usageError("unknown option " + arg);
        if (match->takesValue) {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            values[arg] = argv[++i];
        } else {
            values[arg] = "1";
        }
    }
    const auto value = [&](const char *flag, std::string fallback = {}) {
        auto it = values.find(flag);
        return it == values.end() ? fallback : it->second;
    };

    qvsync::ServerOptions server;
    const std::string listen = value("--listen", "127.0.0.1:8443");
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos) usageError("--listen needs ADDRESS:PORT");
    server.address = listen.substr(0, colon);
    if (server.address.size() > 2 && server.address.front() == '[' && server.address.back() == ']')
        server.address = server.address.substr(1, server.address.size() - 2);
    server.port = static_cast<uint16_t>(number(listen.substr(colon + 1), "--listen", 0, 65535));
    server.threads = static_cast<int>(number(value("--threads", "4"), "--threads", 1, 256));
    server.bodyLimit = static_cast<size_t>(number(value("--max-body", "1048576"), "--max-body", 1024, 1l << 30));
    server.connectionsPerAddress = static_cast<size_t>(
        number(value("--max-connections-per-address", "256"), "--max-connections-per-address", 1, 1 << 20));
    server.maxConnections = static_cast<size_t>(
        number(value("--max-connections", "0"), "--max-connections", 0, 1 << 24));
    server.watchCheck = std::chrono::seconds(number(value("--watch-check", "60"), "--watch-check", 1, 86'400));
    server.shareBehindLimit = static_cast<size_t>(
        number(value("--share-behind-limit", "16384"), "--share-behind-limit", 16, 1l << 22) << 10);
    for (std::string rest = value("--trusted-proxy"); !rest.empty();) {
        const auto comma = rest.find(',');
        std::string proxy = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        if (!qvsync::HttpServer::isAddress(proxy)) usageError("--trusted-proxy takes IP addresses: " + proxy);
        server.trustedProxies.push_back(std::move(proxy));
    }
    server.tlsCertificate = value("--tls-cert");
    server.tlsKey = value("--tls-key");
    if (server.tlsCertificate.empty() != server.tlsKey.empty()) usageError("--tls-cert and --tls-key go together");
    const bool testMode = !value("--test-mode").empty();
    const bool loopback = isLoopbackAddress(server.address);
    if (testMode && !loopback) usageError("--test-mode is allowed only on a loopback address");
    // Sign-in never sends the password, but session tokens and sealed items must not cross a
    // network in the clear.
    if (!loopback && server.tlsCertificate.empty() && value("--allow-plain-http").empty())
        usageError("a non-loopback address needs --tls-cert and --tls-key (or --allow-plain-http behind a TLS proxy)");

    try {
        const std::string postgres = value("--postgres");
        const std::string data = value("--data", "quorvane-sync.db");
        std::shared_ptr<qvsync::store::Pool> pool;
        if (!postgres.empty()) {
            pool = std::make_shared<qvsync::store::Pool>([postgres] { return qvsync::store::openPostgres(postgres); },
                                                         qvsync::store::Dialect::Postgres);
        } else {
            pool = std::make_shared<qvsync::store::Pool>([data] { return qvsync::store::openSqlite(data); },
                                                         qvsync::store::Dialect::Sqlite);
        }
        qvsync::Api::Options apiOptions;
        apiOptions.testMode = testMode;
        apiOptions.keysFile = value("--keys", postgres.empty() ? data + ".keys" : "quorvane-sync.keys");
        apiOptions.releaseFile = value("--release-file");
        apiOptions.shareDataLimit =
            uint64_t(number(value("--share-data-limit", "4194304"), "--share-data-limit", 1, 1l << 40)) << 10;
        apiOptions.sends.dailyLimit = number(value("--send-daily-limit", "50"), "--send-daily-limit", 0, 1'000'000);
        apiOptions.sends.pendingLimit = number(value("--send-pending-limit", "100"), "--send-pending-limit", 0,
                                               1'000'000);
        apiOptions.sends.lookupsPerHour = number(value("--send-lookup-limit", "200"), "--send-lookup-limit", 1,
                                                 1'000'000);
        qvsync::Api api(apiOptions, pool);
        // A connection for each worker, opened now rather than by the first requests.
        try {
            pool->keepOpen(size_t(server.threads));
        } catch (const qvsync::store::StoreError &e) {
            std::fprintf(stderr, "quorvane-sync: the store's connections open as requests need them: %s\n", e.what());
        }
        qvsync::SignOn::Options signOn;
        signOn.testMode = testMode;
        signOn.publicUrl = value("--public-url");
        signOn.googleClientId = value("--google-client-id");
        if (const char *secret = std::getenv("QUORVANE_SYNC_GOOGLE_CLIENT_SECRET")) signOn.googleClientSecret = secret;
        signOn.googleAuthorizeUrl = value("--google-authorize-url", signOn.googleAuthorizeUrl);
        signOn.googleTokenUrl = value("--google-token-url", signOn.googleTokenUrl);
        signOn.googleIssuer = value("--google-issuer", signOn.googleIssuer);
        signOn.placesFile = value("--places");
        if (!signOn.googleClientId.empty() && signOn.publicUrl.empty())
            usageError("--google-client-id needs --public-url");
        auto signOnService = std::make_shared<qvsync::SignOn>(signOn, qvsync::Clock(testMode));
        api.setSignOn(signOnService);
        std::unique_ptr<qvsync::Mailer> mailer;
        if (const std::string smtp = value("--smtp"); !smtp.empty()) {
            qvsync::SmtpOptions mail;
            const auto at = smtp.rfind(':');
            if (at == std::string::npos) usageError("--smtp needs HOST:PORT");
            mail.host = smtp.substr(0, at);
            mail.port = static_cast<uint16_t>(number(smtp.substr(at + 1), "--smtp", 1, 65535));
            const std::string security = value("--smtp-security", "starttls");
            if (security == "tls") mail.security = qvsync::SmtpOptions::Security::Tls;
            else if (security == "none") mail.security = qvsync::SmtpOptions::Security::None;
            else if (security != "starttls") usageError("--smtp-security is starttls, tls or none");
            if (mail.security == qvsync::SmtpOptions::Security::None && !isLoopbackAddress(mail.host))
                usageError("--smtp-security none is allowed only to a server on this machine");
            mail.from = value("--smtp-from");
            if (mail.from.find('@') == std::string::npos) usageError("--smtp needs --smtp-from ADDRESS");
            mail.user = value("--smtp-user");
            if (const char *password = std::getenv("QUORVANE_SYNC_SMTP_PASSWORD")) mail.password = password;
            mail.caFile = value("--smtp-ca");
            mailer = std::make_unique<qvsync::Mailer>(mail, pool, api.keys(), testMode);
        }
        // Vault watch wake-ups: PostgreSQL NOTIFY from every server process on the database, or
        // this process's own pushes on SQLite.
        std::unique_ptr<qvsync::Wakes> wakes = postgres.empty() ? std::make_unique<qvsync::Wakes>()
                                                                : std::make_unique<qvsync::Wakes>(postgres);
        const auto handle = [&api, &mailer](const qvsync::HttpRequest &r, qvsync::Respond respond) {
            // A request may have written to the outbox.
            if (mailer && r.method == "POST")
                respond = [respond = std::move(respond), mailer = mailer.get()](qvsync::HttpResponse answer) {
                    mailer->wake();
                    respond(std::move(answer));
                };
            api.handle(r, respond);
        };
        const auto authorizeWatch =
            [&api](const qvsync::HttpRequest &r) -> std::variant<qvsync::WatchGrant, qvsync::HttpResponse> {
            auto answer = api.authorizeWatch(r);
            if (auto *refused = std::get_if<qvsync::HttpResponse>(&answer)) return std::move(*refused);
            auto &access = std::get<qvsync::Api::WatchAccess>(answer);
            return qvsync::WatchGrant{std::move(access.vaults), std::move(access.accountId), std::move(access.session)};
        };
        qvsync::HttpServer http(server, handle, {authorizeWatch, wakes.get()}, &api.shares());
        api.setSignInWrites([&http](const std::function<void()> &work) { http.runAtNormalPriority(work); });
        const bool v6 = server.address.find(':') != std::string::npos;
        signOnService->setPublicUrl(std::string(http.tls() ? "https" : "http") + "://" + (v6 ? "[" : "") +
                                    server.address + (v6 ? "]" : "") + ":" + std::to_string(http.port()));
        std::printf("quorvane-sync listening on %s://%s%s%s:%u (%s%s)\n", http.tls() ? "https" : "http", v6 ? "[" : "",
                    server.address.c_str(), v6 ? "]" : "", http.port(),
                    postgres.empty() ? ("SQLite " + data).c_str() : "PostgreSQL", testMode ? ", test mode" : "");
        std::fflush(stdout);
        http.run();
        // No wake-up may reach a watch once the front end has stopped.
        wakes.reset();
        mailer.reset();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvane-sync: %s\n", e.what());
        return 1;
    }
    return 0;
}
