// quorvane-sync under load on loopback: one account's vault of 10,000 sealed items, and 200
// devices that each pull all of it, then push edits of their own items, all at once. Prints
// requests per second and the 50th and 99th percentile latency per kind of request, on SQLite,
// on PostgreSQL, and on two server processes sharing one PostgreSQL database.
//
//   qv_sync_load_bench [--devices N] [--items N] [--edits N] [--rounds N] [--server-cores 0,1]
//                      [--server-threads N] [--fresh-connections] [--server-binary PATH] [--stores LIST]
//                      [--limit N] [--flood N] [--flood-proofs] [--flood-codes] [--intake N]
//
// After that first sync, a second phase measures devices that stay in sync: every device, all at
// once, runs `rounds` rounds of pulling what changed since its last pull, then pushing one edit.
//
// The server processes are pinned to the given cores (two by default), the devices to the rest.
// Devices get their sessions written straight into the store: sign-in is not what is measured.
// Each device keeps one connection open, as the core's client does; `--fresh-connections` opens
// one per request instead. The devices run on one event loop per core they have (libcurl's multi
// interface), and each phase also prints the share of their cores the servers and the devices
// kept busy, which tells who set the pace. `--server-binary` measures another build of the
// server, and `--stores` (sqlite,postgres,two) picks the stores. Pulls ask for the server's
// default page, as the core does, or for `--limit` items. `--flood N` runs both phases while N
// attackers flood sign-in starts from rotating client addresses (forwarded by a trusted proxy);
// `--flood-proofs` follows each start of the devices' account with a wrong proof, `--flood-codes`
// with the right one and a wrong authenticator code (the account has two-factor on): someone who
// holds the password and the Secret Key guessing codes.
// `--intake N` measures the intake of opt-in reports instead of syncing: every device, all at once,
// sends N requests, crash reports and usage pings in turn, each device from a client address of its
// own (forwarded by a trusted proxy, as the limits per address would refuse one shared address).
#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/accountcrypto/Totp.h"
#include "server/store/Database.h"
#include "support/ServerProcess.h"
#include "support/TestPostgres.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
    // Worker threads per server process; none: the server's own default, which a sweep of 2-8
    // threads on two cores found best across the stores (more threads only queue for the cores).
    int serverThreads = 0;
    bool freshConnections = false;
    std::string stores = "sqlite,postgres,two";
    // Items a pull asks for; none: the server's default, as the core asks.
    int limit = 0;
    // Attackers flooding sign-in starts meanwhile, each on `kFloodConnections` kept connections.
    int flood = 0;
    // With the flood, each start of the devices' account is followed by a wrong proof: what a
    // stranger does to fill an account's activity and limits.
    bool floodProofs = false;
    // With the flood, each start of the devices' account is followed by the right proof and a wrong
    // authenticator code: two-factor guessed by someone who holds both secrets. The account gets
    // two-factor on first.
    bool floodCodes = false;
    // Requests each device sends in the intake phase; none: the sync phases run instead.
    int intake = 0;
};

// The proxy address the attackers come through; the servers trust it to forward the client's.
constexpr const char *kFloodProxy = "127.0.0.2";
constexpr int kFloodConnections = 8;
// Each attacker connection names a new client address after this many starts, staying under the
// server's 60 sign-in starts a minute per client address.
constexpr int kFloodPerAddress = 50;

struct Latencies {
    std::mutex mutex;
    // `catchUp`: the first pulls of each device in the deltas phase, also counted in `pull`.
    // `whole`: per device, from the start of the phase (first sync) or of its first round (deltas)
    // until it has pulled everything: what smaller pages must not make worse.
    // `keptPull`: the pulls that did not open a connection.
    std::vector<double> pull, push, opening, catchUp, whole, keptPull;
    // The intake phase's requests.
    std::vector<double> crash, ping;
    std::atomic<int64_t> itemsPulled{0};
    void add(std::vector<double> &into, double ms, bool opened, bool catchingUp = false)
    {
        std::lock_guard lock(mutex);
        into.push_back(ms);
        if (opened) opening.push_back(ms);
        else if (&into == &pull) keptPull.push_back(ms);
        if (catchingUp) catchUp.push_back(ms);
    }
    void addWhole(double ms)
    {
        std::lock_guard lock(mutex);
        whole.push_back(ms);
    }
};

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

// The devices' own processor time so far (all of this process's threads), in milliseconds.
double devicesCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// How long a thread has run and how long it waited, runnable, for a core (nanoseconds, from
// /proc/.../schedstat): a thread that waits for a core is held up by other work on the machine,
// not by its peer.
struct Scheduled {
    double runMs = 0;
    double waitMs = 0;
    Scheduled &operator+=(const Scheduled &o)
    {
        runMs += o.runMs;
        waitMs += o.waitMs;
        return *this;
    }
};

Scheduled scheduledOf(const std::string &path)
{
    Scheduled s;
    if (std::FILE *file = std::fopen(path.c_str(), "r")) {
        unsigned long long run = 0, wait = 0;
        if (std::fscanf(file, "%llu %llu", &run, &wait) == 2) s = {double(run) / 1e6, double(wait) / 1e6};
        std::fclose(file);
    }
    return s;
}

// All threads of a process, summed.
Scheduled scheduledOf(int pid)
{
    Scheduled sum;
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &task : std::filesystem::directory_iterator(tasks, ec))
        sum += scheduledOf(task.path().string() + "/schedstat");
    return sum;
}

std::string sealedOf(int item, int version)
{
    // What the server stores is opaque to it; the size is that of a host as the core seals it.
    Bytes bytes(240, uint8_t(item * 31 + version));
    return toBase64(bytes);
}

// What the account's password and Secret Key give (SRP's x), known to the bench so that the
// code-guessing flood can prove them; the verifier is made from it.
const Bytes &accountSecret()
{
    static const Bytes x(32, 7);
    return x;
}
constexpr const char *kAccountEmail = "load@example.com";
const Bytes kAccountSalt(32, 1);

// The account, its vault and the devices' sessions, written into the server's store.
std::vector<std::string> seed(store::Database &db, int devices)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::string b64 = toBase64(kAccountSalt);
    db.execute("INSERT INTO accounts (id, email, state, created_at, auth_salt, auth_verifier, kdf_ops, kdf_mem, "
               "auth_version, public_key, sealed_keyset) VALUES ('acct', $4, 'active', $1, $2, $3, "
               "3, 67108864, 1, $2, $2)",
               {now, b64, toBase64(srp::verifier(accountSecret())), kAccountEmail});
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

// RFC 4648's base32, as the server gives an authenticator's secret.
Bytes fromBase32(const std::string &text)
{
    Bytes out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const char *at = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", c);
        if (!at || !c) continue;
        bits = (bits << 5) | uint32_t(at - "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
        if ((count += 5) >= 8) out.push_back(uint8_t(bits >> (count -= 8)));
    }
    return out;
}

// Turns two-factor on for the account, as its owner does (a waiting secret, a proof of both
// secrets and the secret's current code), and gives the authenticator's secret.
Bytes turnTwoFactorOn(const ServerProcess &server, const std::string &token)
{
    const auto setup = server.post("/api/v1/totp/setup", json::object(), token);
    if (setup.status != 200) throw std::runtime_error("two-factor setup failed: " + setup.body);
    const Bytes secret = fromBase32(json::parse(setup.body).at("setup_key").get<std::string>());
    const srp::Ephemeral client = srp::clientEphemeral();
    const auto start = server.post("/api/v1/password/start", {{"a", toBase64(client.publicValue)}}, token);
    if (start.status != 200) throw std::runtime_error("the proof's challenge failed: " + start.body);
    const json challenge = json::parse(start.body);
    const auto session = srp::clientSession(kAccountEmail, kAccountSalt, accountSecret(), client,
                                            *fromBase64(challenge.at("b").get<std::string>()));
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto on = server.post("/api/v1/totp/change",
                                {{"enable", true},
                                 {"code", totp::code(secret, now / totp::kStepMs)},
                                 {"challenge", challenge.at("challenge")},
                                 {"m1", toBase64(session->clientProof)}},
                                token);
    if (on.status != 200) throw std::runtime_error("turning two-factor on failed: " + on.body);
    return secret;
}

// What a device knows between the phases: where its next pull starts and the versions of the
// items it edits.
struct DeviceState {
    int64_t since = 0;
    std::map<int, int64_t> versions;
};

enum class Phase {
    // Pulls everything, then pushes `edits` changes of items only this device edits.
    FirstSync,
    // Stays in sync: each round pulls what changed since its last pull, then pushes one edit.
    Deltas,
    // Sends `intake` opt-in reports, a crash report and a usage ping in turn.
    Intake,
};

// A crash report as the app sends one at its usual size: a scrubbed message, 40 frames, 10 steps.
std::string crashReportBody(int device, int n)
{
    json frames = json::array();
    for (int f = 0; f < 40; ++f)
        frames.push_back("qv:libApp.so:" + std::to_string(4096 + f * 64 + device) + " app::Session::open()");
    json steps = json::array();
    for (int s = 0; s < 10; ++s) steps.push_back({{"s", "hosts.open"}, {"a", "tab_" + std::to_string(s)}});
    return json{{"v", "1.4.2+57"},
                {"p", "linux"},
                {"os", "12"},
                {"m", "linux_x86_64"},
                {"src", "app_code"},
                {"t", "std::runtime_error"},
                {"msg", "reading [path] failed: [redacted] (" + std::to_string(n) + ")"},
                {"st", frames},
                {"steps", steps},
                {"at", int64_t(1'700'000'000'000) + n},
                {"n", 1}}
        .dump();
}

// A usage ping with an id of its own for each device and request.
std::string usagePingBody(int device, int n)
{
    char id[33];
    std::snprintf(id, sizeof id, "%016x%016x", unsigned(device + 1), unsigned(n + 1));
    return json{{"id", id}, {"p", "linux"}, {"v", "1.4.2+57"}, {"l", "en"}, {"a", true}, {"s", 1}}.dump();
}

// One simulated device, driven by a `Loop`: its connection (libcurl, as the core's client; kept
// open between requests, or one per request) and where it stands in its phase. A pull's page is
// not kept: its items are counted as the bytes arrive and only its end, with the cursor, is
// held, so that the devices' processor time goes into receiving, which is what is measured.
class Device {
public:
    Device(int index, const ServerProcess &server, const std::string &token, DeviceState &state, const Options &options)
        : _index(index), _state(state), _options(options), _curl(curl_easy_init())
    {
        _base = "http://127.0.0.1:" + std::to_string(server.port()) + "/api/v1/vaults/vault/";
        const std::string authorization = "Authorization: Bearer " + token;
        _getHeaders = curl_slist_append(nullptr, authorization.c_str());
        _postHeaders = curl_slist_append(nullptr, authorization.c_str());
        _postHeaders = curl_slist_append(_postHeaders, "Expect:");
        _postHeaders = curl_slist_append(_postHeaders, "Content-Type: application/json");
        _origin = "http://127.0.0.1:" + std::to_string(server.port());
        if (options.intake > 0) {
            // From the trusted proxy, forwarding a client address of this device's own.
            curl_easy_setopt(_curl, CURLOPT_INTERFACE, (std::string("host!") + kFloodProxy).c_str());
            const std::string client = "X-Forwarded-For: 10.200." + std::to_string(index / 250) + "." +
                std::to_string(index % 250 + 1);
            _intakeHeaders = curl_slist_append(nullptr, client.c_str());
            _intakeHeaders = curl_slist_append(_intakeHeaders, "Expect:");
            _intakeHeaders = curl_slist_append(_intakeHeaders, "Content-Type: application/json");
        }
        curl_easy_setopt(_curl, CURLOPT_PRIVATE, this);
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, receive);
        curl_easy_setopt(_curl, CURLOPT_WRITEDATA, this);
        if (options.freshConnections) {
            curl_easy_setopt(_curl, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(_curl, CURLOPT_FORBID_REUSE, 1L);
        }
    }
    ~Device()
    {
        curl_easy_cleanup(_curl);
        curl_slist_free_all(_getHeaders);
        curl_slist_free_all(_postHeaders);
        curl_slist_free_all(_intakeHeaders);
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    CURL *handle() const { return _curl; }

    void begin(Phase phase, Latencies &latencies, std::atomic<int> &failures, Clock::time_point phaseStart)
    {
        _phase = phase;
        _latencies = &latencies;
        _failures = &failures;
        _phaseStart = phaseStart;
        _round = 0;
        _edit = 0;
        _step = phase == Phase::Intake                       ? (_options.intake > 0 ? Step::Report : Step::Done)
            : phase == Phase::Deltas && _options.rounds == 0 ? Step::Done
                                                             : Step::Pull;
    }

    // Sets up the device's next request; false when it is done with the phase.
    bool next()
    {
        _body.clear();
        _tail.clear();
        _items = 0;
        if (_step == Step::Done) return false;
        if (_step == Step::Report) {
            const bool crash = _round % 2 == 0;
            _request = crash ? crashReportBody(_index, _round) : usagePingBody(_index, _round);
            const std::string url = _origin + (crash ? "/api/v1/crash/report" : "/api/v1/usage/ping");
            curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, _request.data());
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_request.size()));
            curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, _intakeHeaders);
            return true;
        }
        if (_step == Step::Pull) {
            std::string url = _base + "pull?since=" + std::to_string(_state.since);
            if (_options.limit > 0) url += "&limit=" + std::to_string(_options.limit);
            curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(_curl, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, _getHeaders);
            return true;
        }
        _item = _phase == Phase::FirstSync
            ? (_index * _options.edits + _edit) % _options.items
            : (_index * _options.edits + _round % std::max(1, _options.edits)) % _options.items;
        const int64_t version = _state.versions.try_emplace(_item, 1).first->second;
        const json body = {{"items",
                            {{{"id", "item-" + std::to_string(_item)},
                              {"base_version", version},
                              {"sealed", sealedOf(_item, int(version) + 1)},
                              {"deleted", false}}}}};
        _request = body.dump();
        const std::string url = _base + "push";
        curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, _request.data());
        curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_request.size()));
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, _postHeaders);
        return true;
    }

    // The request set up by `next` has ended after `ms`, from its start to its last byte.
    void finished(CURLcode result, double ms)
    {
        long status = 0;
        long connects = 0;
        if (result == CURLE_OK) {
            curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(_curl, CURLINFO_NUM_CONNECTS, &connects);
        }
        const bool opened = _options.freshConnections || connects > 0;
        if (_step == Step::Report) {
            _latencies->add(_round % 2 == 0 ? _latencies->crash : _latencies->ping, ms, opened);
            if (status != 200) ++*_failures;
            if (++_round >= _options.intake) _step = Step::Done;
            return;
        }
        if (_step == Step::Pull) {
            const bool catchingUp = _phase == Phase::Deltas && _round == 0;
            _latencies->add(_latencies->pull, ms, opened, catchingUp);
            if (!pulled(status)) {
                ++*_failures;
                _step = Step::Done;
            }
            return;
        }
        _latencies->add(_latencies->push, ms, opened);
        ++_state.versions[_item];
        const json reply = json::parse(_body, nullptr, false);
        const bool accepted = status == 200 && reply.is_object() && reply.contains("results") &&
            reply["results"].is_array() && !reply["results"].empty() &&
            reply["results"][0].value("status", "") == "accepted";
        if (!accepted) ++*_failures;
        if (_phase == Phase::FirstSync) {
            if (++_edit >= _options.edits) _step = Step::Done;
        } else if (++_round >= _options.rounds) {
            _step = Step::Done;
        } else {
            _step = Step::Pull;
        }
    }

private:
    enum class Step { Pull, Push, Report, Done };
    static constexpr std::string_view kItem = R"({"id":)";
    static constexpr size_t kTail = 512;

    // A page's cursor (`more`, `revision`), read from its end; false when the pull failed.
    bool pulled(long status)
    {
        if (status != 200) return false;
        _latencies->itemsPulled += _items;
        const size_t at = _tail.rfind(R"(],"more":)");
        if (at == std::string::npos) return false;
        const json cursor = json::parse("{" + _tail.substr(at + 2), nullptr, false);
        if (!cursor.is_object() || !cursor.contains("revision")) return false;
        _state.since = cursor["revision"].get<int64_t>();
        if (cursor.value("more", false)) return true;
        const bool whole = _phase == Phase::FirstSync || _round == 0;
        if (whole) _latencies->addWhole(std::chrono::duration<double, std::milli>(Clock::now() - _phaseStart).count());
        _step = _phase == Phase::FirstSync && _options.edits <= 0 ? Step::Done : Step::Push;
        return true;
    }

    // Braces are rare in a page (the sealed items are base64): finding them first is cheaper than
    // a search for the whole field.
    static size_t countIn(const char *data, size_t size)
    {
        size_t n = 0;
        for (const char *at = data, *end = data + size;;) {
            const void *found = std::memchr(at, '{', size_t(end - at));
            if (!found) return n;
            at = static_cast<const char *>(found);
            if (size_t(end - at) >= kItem.size() && std::memcmp(at, kItem.data(), kItem.size()) == 0) ++n;
            ++at;
        }
    }

    static size_t receive(char *data, size_t size, size_t count, void *target)
    {
        auto &device = *static_cast<Device *>(target);
        const size_t length = size * count;
        if (device._step != Step::Pull) {
            device._body.append(data, length);
            return length;
        }
        // An item's first field may straddle two reads: the kept end's last bytes and this read's
        // first ones hold only such, since neither alone can hold the whole field.
        const size_t seam = kItem.size() - 1;
        if (!device._tail.empty()) {
            std::string joined = device._tail.substr(device._tail.size() - std::min(seam, device._tail.size()));
            joined.append(data, std::min(seam, length));
            device._items += int64_t(countIn(joined.data(), joined.size()));
        }
        device._items += int64_t(countIn(data, length));
        if (length >= kTail) {
            device._tail.assign(data + length - kTail, kTail);
        } else {
            device._tail.append(data, length);
            if (device._tail.size() > kTail) device._tail.erase(0, device._tail.size() - kTail);
        }
        return length;
    }

    const int _index;
    DeviceState &_state;
    const Options &_options;
    CURL *_curl;
    curl_slist *_getHeaders = nullptr;
    curl_slist *_postHeaders = nullptr;
    curl_slist *_intakeHeaders = nullptr;
    std::string _base;
    std::string _origin;
    Phase _phase = Phase::FirstSync;
    Step _step = Step::Done;
    int _round = 0;
    int _edit = 0;
    int _item = 0;
    std::string _request;
    // A push's answer; a pull's end and its items counted so far.
    std::string _body;
    std::string _tail;
    int64_t _items = 0;
    Latencies *_latencies = nullptr;
    std::atomic<int> *_failures = nullptr;
    Clock::time_point _phaseStart;

public:
    // When the request now under way was handed to the loop.
    Clock::time_point started;
};

// Devices served by one thread over one libcurl multi handle: a few such loops carry all the
// devices' connections, instead of a thread per device, whose switches and wake-ups on the
// devices' cores were part of what the devices cost.
class Loop {
public:
    explicit Loop(long connections) : _multi(curl_multi_init())
    {
        // Idle connections stay open between a device's requests and from one phase to the next.
        curl_multi_setopt(_multi, CURLMOPT_MAXCONNECTS, connections);
    }
    ~Loop() { curl_multi_cleanup(_multi); }
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;

    void add(Device &device) { _devices.push_back(&device); }

    // Runs every device's requests until all are done with the phase; what this thread waited for
    // a core meanwhile.
    Scheduled run()
    {
        const Scheduled before = scheduledOf("/proc/thread-self/schedstat");
        size_t active = 0;
        for (Device *device : _devices)
            if (device->next()) start(*device), ++active;
        while (active > 0) {
            int running = 0;
            curl_multi_perform(_multi, &running);
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(_multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                const auto ended = Clock::now();
                CURL *easy = message->easy_handle;
                const CURLcode result = message->data.result;
                Device *device = nullptr;
                curl_easy_getinfo(easy, CURLINFO_PRIVATE, &device);
                curl_multi_remove_handle(_multi, easy);
                device->finished(result, std::chrono::duration<double, std::milli>(ended - device->started).count());
                if (device->next()) start(*device);
                else --active;
            }
            if (active > 0) curl_multi_poll(_multi, nullptr, 0, 100, nullptr);
        }
        const Scheduled after = scheduledOf("/proc/thread-self/schedstat");
        return {after.runMs - before.runMs, after.waitMs - before.waitMs};
    }

private:
    void start(Device &device)
    {
        device.started = Clock::now();
        curl_multi_add_handle(_multi, device.handle());
    }

    CURLM *_multi;
    std::vector<Device *> _devices;
};

// Attackers that flood `signin/start` while the devices sync: `attackers` × 8 kept connections
// through a proxy the server trusts, each forwarding a new client address (10.x.y.z) every 50
// starts, half of them for the devices' account and half for addresses without one.
class Flood {
public:
    // With `authenticator`, each start of the account is followed by the right proof and a wrong code.
    Flood(int port, int attackers, bool proofs, std::optional<Bytes> authenticator)
        : _port(port), _proofs(proofs), _authenticator(std::move(authenticator))
    {
        for (int i = 0; i < 16; ++i) {
            _ephemerals.push_back(srp::clientEphemeral());
            _values.push_back(toBase64(_ephemerals.back().publicValue));
        }
        for (int t = 0; t < attackers * kFloodConnections; ++t) _threads.emplace_back([this, t] { attack(t); });
    }
    ~Flood()
    {
        _stop = true;
        for (auto &t : _threads) t.join();
    }
    struct Counts {
        int64_t sent = 0, answered = 0, refused = 0, failed = 0;
        // The proofs sent after starts: refused as wrong (401), and held back by a limit (429).
        int64_t proofsWrong = 0, proofsHeld = 0;
    };
    Counts counts() const
    {
        return {_sent.load(),   _answered.load(),    _refused.load(),
                _failed.load(), _proofsWrong.load(), _proofsHeld.load()};
    }

private:
    int open() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, kFloodProxy, &source.sin_addr);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void attack(int t)
    {
        int fd = -1;
        std::string client;
        std::string in;
        // A guesser of codes moves on after the ten failures a client address is allowed.
        const int perAddress = _authenticator ? 20 : kFloodPerAddress;
        for (int64_t n = 0; !_stop; ++n) {
            if (n % perAddress == 0) {
                const uint32_t a = _nextAddress++;
                client = "10." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) + "." +
                    std::to_string(a & 255);
            }
            if (fd < 0 && (fd = open()) < 0) {
                ++_failed;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const std::string email = n % 2 ? kAccountEmail : "nobody-" + std::to_string(t) + "@example.com";
            const std::string body = json{{"email", email}, {"a", _values[size_t(n) % _values.size()]}}.dump();
            const std::string request = "POST /api/v1/signin/start HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: " +
                client + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body;
            ++_sent;
            int status = 0;
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()))
                status = readAnswer(fd, in);
            if (status == 200 && (_proofs || _authenticator) && n % 2) {
                // A wrong proof on the challenge just given, from the same client address; or the
                // right one with a wrong code.
                const auto at = in.find("\"challenge\":\"");
                const std::string challenge = at == std::string::npos ? std::string() : in.substr(at + 13, 32);
                json finishBody = {{"challenge", challenge},
                                   {"m1", toBase64(randomBytes(32))},
                                   {"device", {{"token", "00ff"}, {"name", "attacker"}, {"kind", 0}}}};
                if (_authenticator) {
                    const auto body = in.find("\r\n\r\n");
                    const json started = json::parse(in.substr(body == std::string::npos ? 0 : body + 4), nullptr,
                                                     false);
                    const auto b = started.is_object() && started.contains("b")
                        ? fromBase64(started.at("b").get<std::string>())
                        : std::nullopt;
                    const auto session = b ? srp::clientSession(kAccountEmail, kAccountSalt, accountSecret(),
                                                                _ephemerals[size_t(n) % _ephemerals.size()], *b)
                                           : std::nullopt;
                    if (session) finishBody["m1"] = toBase64(session->clientProof);
                    finishBody["totp"] = wrongCode();
                }
                const std::string finish = finishBody.dump();
                const std::string proof =
                    "POST /api/v1/signin/finish HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: " + client +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(finish.size()) +
                    "\r\n\r\n" + finish;
                ++_sent;
                const int proved = ::send(fd, proof.data(), proof.size(), MSG_NOSIGNAL) == ssize_t(proof.size())
                    ? readAnswer(fd, in)
                    : 0;
                if (proved == 0) status = 0;
                else if (proved == 401) ++_proofsWrong;
                else if (proved == 429) ++_proofsHeld;
            }
            if (status == 200) ++_answered;
            else if (status == 429) ++_refused;
            else {
                ++_failed;
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) ::close(fd);
    }

    // The status of the answer on `fd` once it is read whole (0 when the connection failed).
    static int readAnswer(int fd, std::string &in)
    {
        in.clear();
        char buffer[8192];
        size_t end = std::string::npos, length = 0;
        for (;;) {
            if (end == std::string::npos && (end = in.find("\r\n\r\n")) != std::string::npos) {
                const auto at = in.find("Content-Length: ");
                length = at < end ? std::stoul(in.substr(at + 16)) : 0;
            }
            if (end != std::string::npos && in.size() >= end + 4 + length) return std::stoi(in.substr(9, 3));
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return 0;
            in.append(buffer, size_t(n));
        }
    }

    // Six digits that are none of the codes the server would take now.
    std::string wrongCode() const
    {
        const int64_t step = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count() /
            totp::kStepMs;
        for (;;) {
            const Bytes r = randomBytes(4);
            const uint32_t v = uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24;
            std::string code = std::to_string(v % 1'000'000);
            code.insert(0, 6 - code.size(), '0');
            bool taken = false;
            for (int64_t s = step - 2; s <= step + 2; ++s) taken = taken || code == totp::code(*_authenticator, s);
            if (!taken) return code;
        }
    }

    int _port;
    bool _proofs = false;
    std::optional<Bytes> _authenticator;
    std::vector<srp::Ephemeral> _ephemerals;
    std::vector<std::string> _values;
    std::atomic<bool> _stop{false};
    std::atomic<uint32_t> _nextAddress{1};
    std::atomic<int64_t> _sent{0}, _answered{0}, _refused{0}, _failed{0}, _proofsWrong{0}, _proofsHeld{0};
    std::vector<std::thread> _threads;
};

// Who sets the pace: the share of their cores the server processes and the devices kept busy.
struct Busy {
    double serverCpuMs = 0;
    int serverCores = 0;
    double devicesCpuMs = 0;
    int devicesCores = 0;
    // Time their threads spent runnable but waiting for a core.
    double serverWaitMs = 0;
    double devicesWaitMs = 0;
};

void report(const char *name, const char *phase, const Latencies &latencies, double seconds, int failures,
            const Busy &busy)
{
    const double serverCpuMs = busy.serverCpuMs;
    const size_t requests = latencies.pull.size() + latencies.push.size();
    std::printf("%-26s %-10s %6zu requests in %6.2f s: %7.1f/s | pull p50 %7.2f ms p99 %7.2f ms | push p50 %6.2f ms "
                "p99 %6.2f ms | %d failed | %zu opened a connection: p50 %.2f ms, max %.2f ms | server CPU %.0f ms, "
                "%.0f us a request\n",
                name, phase, requests, seconds, double(requests) / seconds, percentile(latencies.pull, 0.5),
                percentile(latencies.pull, 0.99), percentile(latencies.push, 0.5), percentile(latencies.push, 0.99),
                failures, latencies.opening.size(), percentile(latencies.opening, 0.5),
                percentile(latencies.opening, 1.0), serverCpuMs,
                requests ? serverCpuMs * 1000.0 / double(requests) : 0.0);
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
    const auto share = [&](double ms, int cores) { return cores ? 100.0 * ms / (seconds * 1000.0 * cores) : 0.0; };
    std::printf("%-26s %-10s busy: server %.0f%% of %d cores, devices %.0f%% of %d cores (devices CPU %.0f ms, %.0f us "
                "a request)\n",
                "", "", share(serverCpuMs, busy.serverCores), busy.serverCores,
                share(busy.devicesCpuMs, busy.devicesCores), busy.devicesCores, busy.devicesCpuMs,
                requests ? busy.devicesCpuMs * 1000.0 / double(requests) : 0.0);
    std::printf("%-26s %-10s waiting for a core: server threads %.0f ms, devices %.0f ms | pulls on a kept connection: "
                "p50 %.2f ms, p99 %.2f ms\n",
                "", "", busy.serverWaitMs, busy.devicesWaitMs, percentile(latencies.keptPull, 0.5),
                percentile(latencies.keptPull, 0.99));
    std::fflush(stdout);
}

void reportIntake(const char *name, const Latencies &latencies, double seconds, int failures, const Busy &busy)
{
    const size_t requests = latencies.crash.size() + latencies.ping.size();
    std::vector<double> all = latencies.crash;
    all.insert(all.end(), latencies.ping.begin(), latencies.ping.end());
    std::printf("%-26s %-10s %6zu requests in %6.2f s: %7.1f/s | all p50 %6.2f ms p99 %6.2f ms | crash report p99 "
                "%6.2f ms | usage ping p99 %6.2f ms | %d failed | server CPU %.0f ms, %.0f us a request, busy %.0f%% "
                "of %d cores\n",
                name, "intake", requests, seconds, double(requests) / seconds, percentile(all, 0.5),
                percentile(all, 0.99), percentile(latencies.crash, 0.99), percentile(latencies.ping, 0.99), failures,
                busy.serverCpuMs, requests ? busy.serverCpuMs * 1000.0 / double(requests) : 0.0,
                busy.serverCores ? 100.0 * busy.serverCpuMs / (seconds * 1000.0 * busy.serverCores) : 0.0,
                busy.serverCores);
    std::fflush(stdout);
}

void run(const char *name, std::vector<std::unique_ptr<ServerProcess>> &servers, std::unique_ptr<store::Database> db,
         const Options &options)
{
    const auto tokens = seed(*db, options.devices);
    if (options.intake == 0) fillVault(*servers.front(), tokens.front(), options.items);
    std::vector<DeviceState> states(size_t(options.devices));
    // A device keeps its connection from one phase to the next, as the core keeps its client
    // between sync passes that follow each other closely. One loop per core the devices have.
    std::vector<std::unique_ptr<Device>> devices;
    for (int d = 0; d < options.devices; ++d)
        devices.push_back(std::make_unique<Device>(d, *servers[size_t(d) % servers.size()], tokens[size_t(d)],
                                                   states[size_t(d)], options));
    const cpu_set_t devicesSet = cores(options.serverCores, true);
    const int loopCount = std::clamp(CPU_COUNT(&devicesSet), 1, std::max(1, options.devices));
    std::vector<std::unique_ptr<Loop>> loops;
    for (int l = 0; l < loopCount; ++l) loops.push_back(std::make_unique<Loop>(long(options.devices) + 16));
    for (int d = 0; d < options.devices; ++d) loops[size_t(d % loopCount)]->add(*devices[size_t(d)]);
    // The attackers go to the first server process; they start before the first sync and end
    // after the last phase.
    std::unique_ptr<Flood> flood;
    std::optional<Bytes> authenticator;
    if (options.flood > 0 && options.floodCodes) authenticator = turnTwoFactorOn(*servers.front(), tokens.front());
    if (options.flood > 0)
        flood = std::make_unique<Flood>(servers.front()->port(), options.flood, options.floodProofs,
                                        std::move(authenticator));
    const auto phase = [&](const char *label, Phase kind) {
        const Flood::Counts floodBefore = flood ? flood->counts() : Flood::Counts{};
        Latencies latencies;
        std::atomic<int> failures{0};
        const auto serverCpu = [&] {
            double ms = 0;
            for (const auto &server : servers) ms += cpuMs(server->pid());
            return ms;
        };
        const auto serverScheduled = [&] {
            Scheduled sum;
            for (const auto &server : servers) sum += scheduledOf(server->pid());
            return sum;
        };
        const double cpuBefore = serverCpu();
        const double serverWaitBefore = serverScheduled().waitMs;
        const double devicesBefore = devicesCpuMs();
        const auto started = Clock::now();
        for (auto &device : devices) device->begin(kind, latencies, failures, started);
        std::vector<std::thread> threads;
        std::vector<Scheduled> waited(loops.size());
        for (size_t l = 0; l < loops.size(); ++l) threads.emplace_back([&, l] { waited[l] = loops[l]->run(); });
        for (auto &t : threads) t.join();
        double devicesWaitMs = 0;
        for (const auto &w : waited) devicesWaitMs += w.waitMs;
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const Busy busy{serverCpu() - cpuBefore,
                        int(options.serverCores.size()),
                        devicesCpuMs() - devicesBefore,
                        CPU_COUNT(&devicesSet),
                        serverScheduled().waitMs - serverWaitBefore,
                        devicesWaitMs};
        if (kind == Phase::Intake) reportIntake(name, latencies, seconds, failures.load(), busy);
        else report(name, label, latencies, seconds, failures.load(), busy);
        if (flood) {
            const Flood::Counts c = flood->counts();
            std::printf("%-26s %-10s flood: %.0f sign-in starts/s, %lld answered, %lld refused (429), %lld failed; "
                        "proofs after them: %lld refused as wrong (401), %lld held back (429)\n",
                        "", "", double(c.sent - floodBefore.sent) / seconds,
                        static_cast<long long>(c.answered - floodBefore.answered),
                        static_cast<long long>(c.refused - floodBefore.refused),
                        static_cast<long long>(c.failed - floodBefore.failed),
                        static_cast<long long>(c.proofsWrong - floodBefore.proofsWrong),
                        static_cast<long long>(c.proofsHeld - floodBefore.proofsHeld));
            std::fflush(stdout);
        }
    };
    if (options.intake > 0) {
        phase("intake", Phase::Intake);
        return;
    }
    phase("first sync", Phase::FirstSync);
    if (options.rounds > 0) phase("deltas", Phase::Deltas);
}

std::unique_ptr<ServerProcess> startServer(const Options &options, std::vector<std::string> store,
                                           std::map<std::string, std::string> env)
{
    // The child inherits the affinity in force when it starts.
    cpu_set_t serverSet = cores(options.serverCores, false);
    sched_setaffinity(0, sizeof serverSet, &serverSet);
    // Not in test mode: its clock, which a test may move, costs a read of the store per request,
    // and a server in service has none.
    std::vector<std::string> args{"--listen", "127.0.0.1:0"};
    if (options.serverThreads > 0) args.insert(args.end(), {"--threads", std::to_string(options.serverThreads)});
    if (options.flood > 0 || options.intake > 0) args.insert(args.end(), {"--trusted-proxy", kFloodProxy});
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
        if (flag == "--flood-proofs") {
            options.floodProofs = true;
            --i;
            continue;
        }
        if (flag == "--flood-codes") {
            options.floodCodes = true;
            --i;
            continue;
        }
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
        else if (flag == "--flood") options.flood = std::stoi(value);
        else if (flag == "--intake") options.intake = std::stoi(value);
        else if (flag == "--server-cores") {
            options.serverCores.clear();
            for (size_t at = 0; at < value.size();) {
                const size_t comma = std::min(value.find(',', at), value.size());
                options.serverCores.push_back(std::stoi(value.substr(at, comma - at)));
                at = comma + 1;
            }
        }
    }
    if (options.intake > 0)
        std::printf("%d devices sending %d opt-in reports each; server on %zu cores, %s\n", options.devices,
                    options.intake, options.serverCores.size(),
                    options.serverThreads > 0 ? (std::to_string(options.serverThreads) + " threads").c_str()
                                              : "its default worker threads");
    else
        std::printf("%d devices, %d items, %d edits each, %d delta rounds; server on %zu cores, %s; %s; pulls ask "
                    "for %s; %d attackers flooding sign-in starts\n",
                    options.devices, options.items, options.edits, options.rounds, options.serverCores.size(),
                    options.serverThreads > 0 ? (std::to_string(options.serverThreads) + " threads").c_str()
                                              : "its default worker threads",
                    options.freshConnections ? "a connection per request" : "a kept connection per device",
                    options.limit > 0 ? (std::to_string(options.limit) + " items").c_str() : "the server's default",
                    options.flood);
    // Off the server's cores from here on, and so is everything the bench starts but the servers:
    // PostgreSQL's cluster ran on the devices' cores after a SQLite run but shared the server's
    // when PostgreSQL was measured alone.
    const cpu_set_t devicesCores = cores(options.serverCores, true);
    sched_setaffinity(0, sizeof devicesCores, &devicesCores);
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
                    servers.push_back(startServer(options, {"--keys", (folder / "postgres.keys").string()},
                                                  {{"QUORVANE_SYNC_POSTGRES", conninfo}}));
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
