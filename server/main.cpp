// quorvane-sync: the end-to-end-encrypted sync server. Configuration by command line, each
// option also readable from the environment (the command line wins).
#include "server/net/HttpServer.h"
#include "server/service/Api.h"
#include "server/service/Wakes.h"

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
  --postgres CONNINFO     use PostgreSQL instead: a libpq connection string or postgresql:// URI
                          (QUORVANE_SYNC_POSTGRES; prefer the variable, it stays out of ps)
  --tls-cert FILE         PEM certificate chain (QUORVANE_SYNC_TLS_CERT)
  --tls-key FILE          PEM private key (QUORVANE_SYNC_TLS_KEY)
  --allow-plain-http      serve plain HTTP on a non-loopback address, for a TLS proxy in front
                          (QUORVANE_SYNC_ALLOW_PLAIN_HTTP=1)
  --threads N             worker threads (QUORVANE_SYNC_THREADS; default 4)
  --max-body BYTES        largest request body (QUORVANE_SYNC_MAX_BODY; default 1048576)
  --test-mode             test hooks (outbox, clock); only on a loopback address
                          (QUORVANE_SYNC_TEST_MODE=1)
)";

struct Option {
    const char *flag;
    const char *env;
    bool takesValue;
};

constexpr Option kOptions[] = {
    {"--listen", "QUORVANE_SYNC_LISTEN", true},        {"--data", "QUORVANE_SYNC_DATA", true},
    {"--postgres", "QUORVANE_SYNC_POSTGRES", true},    {"--tls-cert", "QUORVANE_SYNC_TLS_CERT", true},
    {"--tls-key", "QUORVANE_SYNC_TLS_KEY", true},      {"--allow-plain-http", "QUORVANE_SYNC_ALLOW_PLAIN_HTTP", false},
    {"--threads", "QUORVANE_SYNC_THREADS", true},      {"--max-body", "QUORVANE_SYNC_MAX_BODY", true},
    {"--test-mode", "QUORVANE_SYNC_TEST_MODE", false},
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

} // namespace

int main(int argc, char **argv)
{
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
        qvsync::Api api({testMode}, pool);
        // Vault watch wake-ups: PostgreSQL NOTIFY from every server process on the database, or
        // this process's own pushes on SQLite.
        std::unique_ptr<qvsync::Wakes> wakes = postgres.empty() ? std::make_unique<qvsync::Wakes>()
                                                                : std::make_unique<qvsync::Wakes>(postgres);
        qvsync::HttpServer http(server, [&api](const qvsync::HttpRequest &r) { return api.handle(r); },
                                {[&api](const qvsync::HttpRequest &r) { return api.authorizeWatch(r); }, wakes.get()});
        const bool v6 = server.address.find(':') != std::string::npos;
        std::printf("quorvane-sync listening on %s://%s%s%s:%u (%s%s)\n", http.tls() ? "https" : "http", v6 ? "[" : "",
                    server.address.c_str(), v6 ? "]" : "", http.port(),
                    postgres.empty() ? ("SQLite " + data).c_str() : "PostgreSQL", testMode ? ", test mode" : "");
        std::fflush(stdout);
        http.run();
        // No wake-up may reach a watch once the front end has stopped.
        wakes.reset();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvane-sync: %s\n", e.what());
        return 1;
    }
    return 0;
}
