// quorvane-sync under load on loopback: one account's vault of 10,000 sealed items, and 200
// devices that each pull all of it, then push edits of their own items, all at once. Prints
// requests per second and the 50th and 99th percentile latency per kind of request, on SQLite,
// on PostgreSQL, and on two server processes sharing one PostgreSQL database.
//
//   qv_sync_load_bench [--devices N] [--items N] [--edits N] [--rounds N] [--server-cores 0,1]
//                      [--server-threads N] [--fresh-connections] [--server-binary PATH] [--stores LIST]
//                      [--limit N]
//
// After that first sync, a second phase measures devices that stay in sync: every device, all at
// once, runs `rounds` rounds of pulling what changed since its last pull, then pushing one edit.
//
// The server processes are pinned to the given cores (two by default), the devices to the rest.
// Devices get their sessions written straight into the store: sign-in is not what is measured.
// Each device keeps one connection open, as the core's client does; `--fresh-connections` opens
// one per request instead. `--server-binary` measures another build of the server, and `--stores`
// (sqlite,postgres,two) picks the stores. Pulls ask for the server's default page, as the core
// does, or for `--limit` items.
#include "server/auth/Bytes.h"
#include "server/store/Database.h"
#include "support/ServerProcess.h"
#include "support/TestPostgres.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int devices = 200;
    int items = 10'000;
    int edits = 5;
    int rounds = 10;
    std::vector<int> serverCores{0, 1};
    // Worker threads per server process; none: four per core, since a thread waits on the
    // database while it runs a statement.
    int serverThreads = 0;
    bool freshConnections = false;
    std::string stores = "sqlite,postgres,two";
    // Items a pull asks for; none: the server's default, as the core asks.
    int limit = 0;
};

// A device's line to its server: one connection kept open between requests (libcurl, as the
// core's client), or a connection per request.
class Line {
public:
    Line(const ServerProcess &server, bool fresh) : _server(server), _fresh(fresh)
    {
        if (!_fresh) _curl = curl_easy_init();
    }
    ~Line()
    {
        if (_curl) curl_easy_cleanup(_curl);
    }
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    Reply get(const std::string &target, const std::string &token) { return send("GET", target, nullptr, token); }
    Reply post(const std::string &target, const json &body, const std::string &token)
    {
        const std::string text = body.dump();
        return send("POST", target, &text, token);
    }

private:
    static size_t collect(char *data, size_t size, size_t count, void *target)
    {
        static_cast<std::string *>(target)->append(data, size * count);
        return size * count;
    }
    Reply send(const char *method, const std::string &target, const std::string *body, const std::string &token)
    {
        if (_fresh) return body ? _server.post(target, json::parse(*body), token) : _server.get(target, token);
        curl_easy_reset(_curl);
        const std::string url = "http://127.0.0.1:" + std::to_string(_server.port()) + target;
        const std::string authorization = "Authorization: Bearer " + token;
        curl_slist *headers = curl_slist_append(nullptr, authorization.c_str());
        headers = curl_slist_append(headers, "Expect:");
        if (body) headers = curl_slist_append(headers, "Content-Type: application/json");
        Reply reply;
        curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(_curl, CURLOPT_CUSTOMREQUEST, method);
        if (body) {
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, body->data());
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        }
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &reply.body);
        if (curl_easy_perform(_curl) == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &status);
            reply.status = int(status);
            long connects = 0;
            curl_easy_getinfo(_curl, CURLINFO_NUM_CONNECTS, &connects);
            _connected = connects > 0;
        }
        curl_slist_free_all(headers);
        return reply;
    }

public:
    // Whether the last request had to open a connection.
    bool connected() const { return _fresh || _connected; }

private:
    const ServerProcess &_server;
    bool _fresh;
    bool _connected = false;
    CURL *_curl = nullptr;
};

struct Latencies {
    std::mutex mutex;
    // `catchUp`: the first pulls of each device in the deltas phase, also counted in `pull`.
    // `whole`: per device, from the start of the phase (first sync) or of its first round (deltas)
    // until it has pulled everything: what smaller pages must not make worse.
    std::vector<double> pull, push, opening, catchUp, whole;
    std::atomic<int64_t> itemsPulled{0};
    void add(std::vector<double> &into, double ms, bool opened, bool catchingUp = false)
    {
        std::lock_guard lock(mutex);
        into.push_back(ms);
        if (opened) opening.push_back(ms);
        if (catchingUp) catchUp.push_back(ms);
    }
    void addWhole(double ms)
    {
        std::lock_guard lock(mutex);
        whole.push_back(ms);
    }
};

// The items of a page, counted by their first field rather than parsed.
int64_t itemsIn(const std::string &page)
{
    static constexpr std::string_view kItem = R"({"id":)";
    int64_t n = 0;
    for (size_t at = page.find(kItem); at != std::string::npos; at = page.find(kItem, at + kItem.size())) ++n;
    return n;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// The cores the bench was started on: the devices keep to these (less the server's), so that a
// bench run under `taskset` stays off the cores it was not given.
const cpu_set_t &startingCores()
{
    static const cpu_set_t set = [] {
        cpu_set_t s;
        if (sched_getaffinity(0, sizeof s, &s) != 0) {
            CPU_ZERO(&s);
            for (int c = 0; c < int(std::thread::hardware_concurrency()); ++c) CPU_SET(c, &s);
        }
        return s;
    }();
    return set;
}

cpu_set_t cores(const std::vector<int> &list, bool except)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int count = int(std::thread::hardware_concurrency());
    for (int c = 0; c < count; ++c) {
        const bool listed = std::find(list.begin(), list.end(), c) != list.end();
        if (except ? !listed && CPU_ISSET(c, &startingCores()) : listed) CPU_SET(c, &set);
    }
    return set;
}

// The processor time (user and system) a process has used so far, in milliseconds: unlike the
// wall clock, not blurred by other work on the machine.
double cpuMs(int pid)
{
    std::FILE *file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file) return 0;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[n] = 0;
    // The fields after the command name, which may hold spaces, are counted from its ')'.
    const char *at = std::strrchr(line, ')');
    if (!at) return 0;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) return 0;
    return double(user + system) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

std::string sealedOf(int item, int version)
{
    // What the server stores is opaque to it; the size is that of a host as the core seals it.
    Bytes bytes(240, uint8_t(item * 31 + version));
    return toBase64(bytes);
}

// The account, its vault and the devices' sessions, written into the server's store.
std::vector<std::string> seed(store::Database &db, int devices)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::string b64 = toBase64(Bytes(32, 1));
    db.execute("INSERT INTO accounts (id, email, state, created_at, auth_salt, auth_verifier, kdf_ops, kdf_mem, "
               "auth_version, public_key, sealed_keyset) VALUES ('acct', 'load@example.com', 'active', $1, $2, $3, "
               "3, 67108864, 1, $2, $2)",
               {now, b64, toBase64(Bytes(256, 2))});
    db.execute("INSERT INTO vaults (id, kind, owner_account, created_at, revision) VALUES ('vault', 'personal', "
               "'acct', $1, 0)",
               {now});
    db.execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) VALUES ('vault', "
               "'acct', 'owner', $1, 1)",
               {b64});
    std::vector<std::string> tokens;
    for (int d = 0; d < devices; ++d) {
        const std::string id = "device-" + std::to_string(d);
        const std::string token = toHex(randomBytes(32));
        db.execute("INSERT INTO devices (id, account_id, token, name, kind, created_at, last_seen) VALUES ($1, 'acct', "
                   "$2, $3, 0, $4, $4)",
                   {id, toHex(randomBytes(16)), "load " + std::to_string(d), now});
        db.execute(
            "INSERT INTO sessions (token_hash, account_id, device_id, created_at, expires_at) VALUES ($1, 'acct', "
            "$2, $3, $4)",
            {toHex(sha256(asBytes(token))), id, now, now + 86'400'000});
        tokens.push_back(token);
    }
    return tokens;
}

void fillVault(const ServerProcess &server, const std::string &token, int items)
{
    for (int first = 0; first < items; first += 500) {
        json batch = json::array();
        for (int i = first; i < std::min(items, first + 500); ++i)
            batch.push_back({{"id", "item-" + std::to_string(i)},
                             {"base_version", 0},
                             {"sealed", sealedOf(i, 1)},
                             {"deleted", false}});
        const auto reply = server.post("/api/v1/vaults/vault/push", {{"items", batch}}, token);
        if (reply.status != 200) throw std::runtime_error("filling the vault failed: " + reply.body);
    }
}

// What a device knows between the phases: where its next pull starts and the versions of the
// items it edits.
struct DeviceState {
    int64_t since = 0;
    std::map<int, int64_t> versions;
};

// Pulls pages until the server has no more; false when a pull failed.
bool pullAll(Line &server, const std::string &token, int64_t &since, std::vector<double> &into,
             Latencies &latencies, int limit, bool catchingUp = false)
{
    for (;;) {
        const auto started = Clock::now();
        std::string path = "/api/v1/vaults/vault/pull?since=" + std::to_string(since);
        if (limit > 0) path += "&limit=" + std::to_string(limit);
        const auto reply = server.get(path, token);
        latencies.add(into, std::chrono::duration<double, std::milli>(Clock::now() - started).count(),
                      server.connected(), catchingUp);
        // The cursor is read from the page's end, after the items, without parsing 1,000 of them:
        // the devices' processor time is not what is measured.
        if (reply.status != 200) return false;
        latencies.itemsPulled += itemsIn(reply.body);
        const size_t tail = reply.body.rfind(R"(],"more":)");
        if (tail == std::string::npos) return false;
        const json cursor = json::parse("{" + reply.body.substr(tail + 2), nullptr, false);
        if (!cursor.is_object() || !cursor.contains("revision")) return false;
        since = cursor["revision"].get<int64_t>();
        if (!cursor.value("more", false)) return true;
    }
}

// Pushes one edit of an item only this device edits; false when it was not accepted.
bool pushEdit(Line &server, const std::string &token, int item, DeviceState &state, std::vector<double> &into,
              Latencies &latencies)
{
    int64_t &version = state.versions.try_emplace(item, 1).first->second;
    const json body = {{"items",
                        {{{"id", "item-" + std::to_string(item)},
                          {"base_version", version},
                          {"sealed", sealedOf(item, int(version) + 1)},
                          {"deleted", false}}}}};
    const auto started = Clock::now();
    const auto reply = server.post("/api/v1/vaults/vault/push", body, token);
    latencies.add(into, std::chrono::duration<double, std::milli>(Clock::now() - started).count(), server.connected());
    ++version;
    return reply.status == 200 && reply.json()["results"][0]["status"] == "accepted";
}

// The first sync of one device: pulls everything, then pushes `edits` changes of items only it
// edits.
void device(Line &server, const std::string &token, int index, const Options &options, Latencies &latencies,
            std::atomic<int> &failures, DeviceState &state, Clock::time_point phaseStart)
{
    if (!pullAll(server, token, state.since, latencies.pull, latencies, options.limit)) {
        ++failures;
        return;
    }
    latencies.addWhole(std::chrono::duration<double, std::milli>(Clock::now() - phaseStart).count());
    for (int e = 0; e < options.edits; ++e)
        if (!pushEdit(server, token, (index * options.edits + e) % options.items, state, latencies.push, latencies))
            ++failures;
}

// A device that stays in sync: each round pulls what changed since its last pull, then pushes
// one edit.
void deltaDevice(Line &server, const std::string &token, int index, const Options &options, Latencies &latencies,
                 std::atomic<int> &failures, DeviceState &state, Clock::time_point phaseStart)
{
    for (int r = 0; r < options.rounds; ++r) {
        // The first round catches up with what the other devices pushed in the first sync.
        if (!pullAll(server, token, state.since, latencies.pull, latencies, options.limit, r == 0)) {
            ++failures;
            return;
        }
        if (r == 0)
            latencies.addWhole(std::chrono::duration<double, std::milli>(Clock::now() - phaseStart).count());
        const int item = (index * options.edits + r % std::max(1, options.edits)) % options.items;
        if (!pushEdit(server, token, item, state, latencies.push, latencies)) ++failures;
    }
}

void report(const char *name, const char *phase, const Latencies &latencies, double seconds, int failures,
            double serverCpuMs)
{
    const size_t requests = latencies.pull.size() + latencies.push.size();
    std::printf("%-26s %-10s %6zu requests in %6.2f s: %7.1f/s | pull p50 %7.2f ms p99 %7.2f ms | push p50 %6.2f ms "
                "p99 %6.2f ms | %d failed | %zu opened a connection: p50 %.2f ms, max %.2f ms | server CPU %.0f ms, "
                "%.0f us a request\n",
                name, phase, requests, seconds, double(requests) / seconds, percentile(latencies.pull, 0.5),
                percentile(latencies.pull, 0.99), percentile(latencies.push, 0.5), percentile(latencies.push, 0.99),
                failures, latencies.opening.size(), percentile(latencies.opening, 0.5),
                percentile(latencies.opening, 1.0), serverCpuMs, requests ? serverCpuMs * 1000.0 / double(requests) : 0.0);
    if (!latencies.catchUp.empty())
        std::printf("%-26s %-10s of these, the first round's pulls of each device (catching up): p50 %.2f ms, p99 %.2f "
                    "ms\n",
                    "", "", percentile(latencies.catchUp, 0.5), percentile(latencies.catchUp, 0.99));
    const int64_t items = latencies.itemsPulled.load();
    std::printf("%-26s %-10s a device has pulled everything%s after p50 %.2f ms, p99 %.2f ms | %lld items pulled, "
                "server CPU %.2f us an item\n",
                "", "", latencies.catchUp.empty() ? "" : " of its first round", percentile(latencies.whole, 0.5),
                percentile(latencies.whole, 0.99), static_cast<long long>(items),
                items ? serverCpuMs * 1000.0 / double(items) : 0.0);
    std::fflush(stdout);
}

void run(const char *name, std::vector<std::unique_ptr<ServerProcess>> &servers, std::unique_ptr<store::Database> db,
         const Options &options)
{
    const auto tokens = seed(*db, options.devices);
    fillVault(*servers.front(), tokens.front(), options.items);
    std::vector<DeviceState> states(size_t(options.devices));
    // A device keeps its connection from one phase to the next, as the core keeps its client
    // between sync passes that follow each other closely.
    std::vector<std::unique_ptr<Line>> lines;
    for (int d = 0; d < options.devices; ++d)
        lines.push_back(std::make_unique<Line>(*servers[size_t(d) % servers.size()], options.freshConnections));
    using Device = void (*)(Line &, const std::string &, int, const Options &, Latencies &, std::atomic<int> &,
                            DeviceState &, Clock::time_point);
    const auto phase = [&](const char *label, Device work) {
        Latencies latencies;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        const auto serverCpu = [&] {
            double ms = 0;
            for (const auto &server : servers) ms += cpuMs(server->pid());
            return ms;
        };
        const double cpuBefore = serverCpu();
        const auto started = Clock::now();
        for (int d = 0; d < options.devices; ++d)
            threads.emplace_back([&, d] {
                work(*lines[size_t(d)], tokens[size_t(d)], d, options, latencies, failures, states[size_t(d)], started);
            });
        for (auto &t : threads) t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        report(name, label, latencies, seconds, failures.load(), serverCpu() - cpuBefore);
    };
    phase("first sync", device);
    if (options.rounds > 0) phase("deltas", deltaDevice);
}

std::unique_ptr<ServerProcess> startServer(const Options &options, std::vector<std::string> store,
                                           std::map<std::string, std::string> env)
{
    // The child inherits the affinity in force when it starts.
    cpu_set_t serverSet = cores(options.serverCores, false);
    sched_setaffinity(0, sizeof serverSet, &serverSet);
    const int threads = options.serverThreads > 0 ? options.serverThreads : 4 * int(options.serverCores.size());
    // Not in test mode: its clock, which a test may move, costs a read of the store per request,
    // and a server in service has none.
    std::vector<std::string> args{"--listen", "127.0.0.1:0", "--threads", std::to_string(threads)};
    args.insert(args.end(), store.begin(), store.end());
    auto server = std::make_unique<ServerProcess>(args, env);
    cpu_set_t rest = cores(options.serverCores, true);
    sched_setaffinity(0, sizeof rest, &rest);
    if (server->port() == 0) throw std::runtime_error("the server did not start: " + server->banner());
    return server;
}

} // namespace

int main(int argc, char **argv)
{
    startingCores(); // read before the server's cores are set for its children
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--fresh-connections") {
            options.freshConnections = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) break;
        const std::string value = argv[i + 1];
        if (flag == "--server-binary") ServerProcess::useBinary(value);
        else if (flag == "--stores") options.stores = value;
        else if (flag == "--devices") options.devices = std::stoi(value);
        else if (flag == "--items") options.items = std::stoi(value);
        else if (flag == "--edits") options.edits = std::stoi(value);
        else if (flag == "--rounds") options.rounds = std::stoi(value);
        else if (flag == "--limit") options.limit = std::stoi(value);
        else if (flag == "--server-threads") options.serverThreads = std::stoi(value);
        else if (flag == "--server-cores") {
            options.serverCores.clear();
            for (size_t at = 0; at < value.size();) {
                const size_t comma = std::min(value.find(',', at), value.size());
                options.serverCores.push_back(std::stoi(value.substr(at, comma - at)));
                at = comma + 1;
            }
        }
    }
    std::printf("%d devices, %d items, %d edits each, %d delta rounds; server on %zu cores, %d threads; %s; pulls ask "
                "for %s\n",
                options.devices, options.items, options.edits, options.rounds, options.serverCores.size(),
                options.serverThreads > 0 ? options.serverThreads : 4 * int(options.serverCores.size()),
                options.freshConnections ? "a connection per request" : "a kept connection per device",
                options.limit > 0 ? (std::to_string(options.limit) + " items").c_str() : "the server's default");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const auto wanted = [&](const std::string &store) {
        return ("," + options.stores + ",").find("," + store + ",") != std::string::npos;
    };
    try {
        const auto folder = std::filesystem::temp_directory_path() / ("qv-sync-load-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        if (wanted("sqlite")) {
            const std::string path = (folder / "sync.db").string();
            std::vector<std::unique_ptr<ServerProcess>> servers;
            servers.push_back(startServer(options, {"--data", path}, {}));
            run("SQLite", servers, store::openSqlite(path), options);
        }
        if (!wanted("postgres") && !wanted("two")) {
        } else if (auto *pg = TestPostgres::instance()) {
            for (int processes : {1, 2}) {
                if (!wanted(processes == 1 ? "postgres" : "two")) continue;
                const std::string conninfo = pg->newDatabase();
                std::vector<std::unique_ptr<ServerProcess>> servers;
                for (int p = 0; p < processes; ++p)
                    servers.push_back(startServer(options, {}, {{"QUORVANE_SYNC_POSTGRES", conninfo}}));
                run(processes == 1 ? "PostgreSQL" : "PostgreSQL, two processes", servers, store::openPostgres(conninfo),
                    options);
            }
            TestPostgres::shutdown();
        } else {
            std::printf("PostgreSQL not measured: %s\n", TestPostgres::missingReason().c_str());
        }
        std::filesystem::remove_all(folder);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qv_sync_load_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
