// Teams on loopback, through the app's bindings to the real libzelvik.so against a real
// quorvane-sync (test mode, SQLite), several rounds each:
//   1. a member's first pull of a 10,000-item shared vault (a new device of theirs signs in and
//      syncs) against the owner's first pull of the same 10,000 items in the personal vault, in
//      the same run; goal: the member's at most 10 % longer;
//   2. removing a member from that vault (the new key sealed for those who stay, every item
//      sealed again under it and pushed) against pushing 10,000 new items into a team vault, in
//      the same run; goal: at most 1.5 times as long.
// The owner, two members and their devices live in this one process: the core holds one open
// vault at a time, so the bench switches between them (outside the timings).
//
// Needs a Secret Service for the devices' local key; run it on a private one:
//   tests/support/keyring/with-keyring.sh build/bench/teams/quorvane_team_bench [items=10000] [rounds=5]

#include "core_api/Zelvik.h"
#include "core_api/modules/Team.h"
#include "core_api/modules/Vault.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using testing_support::awaitTask;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTimeoutMs = 900000;
constexpr const char *kPassword = "bench password of the team bench";

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "quorvane_team_bench: %s\n", what.c_str());
    std::exit(1);
}

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template<class T> T wait(QCoro::Task<T> task) { return awaitTask(std::move(task), kTimeoutMs); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Servers as a user's vault holds them, numbered from `first`.
std::vector<wire::NewEntity> hostsFrom(int first, int count)
{
    std::vector<wire::NewEntity> out;
    out.reserve(size_t(count));
    for (int i = first; i < first + count; ++i)
        out.push_back({"host",
                       nlohmann::json{{"label", "server-" + std::to_string(i)},
                                      {"address",
                                       "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) +
                                           "." + std::to_string(i % 256)},
                                      {"port", 22},
                                      {"username", "deploy"},
                                      {"notes", "rack " + std::to_string(i % 40)}}
                           .dump()});
    return out;
}

struct Person {
    std::string name;
    std::string email;
    std::string path;
    std::string secretKey;
    std::string token;
    std::string id;
    std::string fingerprint;
};

class Bench {
public:
    Bench(const std::filesystem::path &root, const qvsync::test::ServerProcess &server)
        : _root(root), _server(server), _base("http://127.0.0.1:" + std::to_string(server.port()))
    {
        wait(core::Zelvik::instance().init());
        _localKey = wait(core::vault::keychainLocalKeyRef());
    }

    // A vault of its own and an account made from it, left open.
    Person person(const std::string &name, char token)
    {
        Person p{name, name + "@example.com", (_root / name / "vault.db").string(), {}, std::string(32, token)};
        std::filesystem::create_directories(_root / name);
        wait(core::vault::vaultLock());
        p.secretKey = wait(core::vault::vaultCreate(p.path, _localKey, "local@vault.invalid", kPassword)).secretKey;
        wait(core::vault::accountSendCode(_base, p.email, std::nullopt));
        wait(core::vault::accountRegister(_base, p.email, mailedCode(p.email), kPassword, p.token, name));
        const auto overview = wait(core::team::teamOverview());
        p.id = overview.userId;
        p.fingerprint = overview.fingerprint;
        return p;
    }

    void open(const Person &p)
    {
        wait(core::vault::vaultLock());
        wait(core::vault::vaultUnlock(p.path, _localKey, kPassword, p.secretKey));
    }

    // The person's vault goes from this device and a new device of theirs signs in.
    void newDevice(const Person &p)
    {
        open(p);
        wait(core::vault::vaultRemoveFromDevice(p.path, _localKey));
        wait(core::vault::accountLogin(p.path, _localKey, _base, p.email, kPassword, p.secretKey, std::nullopt, p.token,
                                       p.name + "-new", std::nullopt));
    }

    // Invited by mail, accepted on their own device; the owner grants the team after comparing
    // the member's key, and the member compares the owner's.
    void join(const Person &owner, const Person &member, const std::string &role,
              const std::vector<wire::VaultGrantItem> &grants)
    {
        open(owner);
        wait(core::team::teamInvite(member.email, role, false));
        open(member);
        const auto invites = wait(core::team::teamOverview()).invites;
        if (invites.empty()) fail("no invitation for " + member.email);
        wait(core::team::teamAcceptInvitation(invites.front().id));
        wait(core::team::teamVerifyMember(owner.id, owner.fingerprint));
        wait(core::vault::vaultSync());
        open(owner);
        wait(core::team::teamGrantAccess(member.id, member.fingerprint, role, grants));
        wait(core::vault::vaultSync());
    }

private:
    std::string mailedCode(const std::string &email)
    {
        const auto mails = _server.get("/test/v1/outbox?to=" + email).json()["mails"];
        std::smatch m;
        const std::string body = mails.empty() ? std::string() : mails.back()["body"].get<std::string>();
        if (!std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)"))) fail("no sign-up code for " + email);
        return m[1].str();
    }

    std::filesystem::path _root;
    const qvsync::test::ServerProcess &_server;
    std::string _base;
    std::vector<uint8_t> _localKey;
};

void createIn(const std::optional<std::string> &vault, int first, int count)
{
    constexpr int kBatch = 500;
    for (int at = 0; at < count; at += kBatch) {
        const auto made = wait(
            core::vault::entityCreateMany(vault, hostsFrom(first + at, std::min(kBatch, count - at))));
        for (const auto &m : made)
            if (!m.id) fail("an item was not made: " + m.error.value_or("no reason"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char pattern[] = "/tmp/qv-team-bench.XXXXXX";
    if (!mkdtemp(pattern)) fail("no temporary folder");
    const std::filesystem::path root = pattern;
    try {
        qvsync::test::ServerProcess server(
            {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", (root / "sync.db").string()});
        if (!server.port()) fail("the sync server did not start: " + server.banner());
        Bench bench(root, server);
        const Person olga = bench.person("olga", 'a');
        wait(core::team::teamCreate("Bench team"));
        const std::string deploy = wait(core::team::vaultCreateShared("Deploy", "", ""));
        const Person ann = bench.person("ann", 'b');
        const Person bo = bench.person("bo", 'c');
        bench.join(olga, ann, "Editor", {{deploy, "Editor"}});
        bench.join(olga, bo, "Member", {});

        // 1. The owner's first pulls of the items in the personal vault (the team's vaults empty).
        bench.open(olga);
        createIn(std::nullopt, 0, items);
        if (int(wait(core::vault::vaultSync()).field0) < items) fail("the personal items were not all pushed");
        std::vector<double> ownerPulls, memberPulls;
        for (int r = 0; r < rounds; ++r) {
            bench.newDevice(olga);
            const auto start = Clock::now();
            const auto pulled = wait(core::vault::vaultSync());
            ownerPulls.push_back(millisSince(start));
            if (int(pulled.received) < items)
                fail("the owner pulled " + std::to_string(pulled.received) + " of " + std::to_string(items));
        }
        // The same items into the shared vault; then the member's first pulls of it.
        createIn(deploy, 0, items);
        if (int(wait(core::vault::vaultSync()).field0) < items) fail("the shared items were not all pushed");
        for (int r = 0; r < rounds; ++r) {
            bench.newDevice(ann);
            const auto start = Clock::now();
            const auto pulled = wait(core::vault::vaultSync());
            memberPulls.push_back(millisSince(start));
            if (int(pulled.received) < items || pulled.altered != 0 || !pulled.unverifiedKeys.empty())
                fail("the member pulled " + std::to_string(pulled.received) + " of " + std::to_string(items) + " (" +
                     std::to_string(pulled.altered) + " altered)");
        }

        // 2. Pushing new items into a team vault, against removing a member from the shared one.
        std::vector<double> pushes, removals;
        for (int r = 0; r < rounds; ++r) {
            bench.open(olga);
            const std::string scratch = wait(core::team::vaultCreateShared("Scratch", "", ""));
            wait(core::vault::vaultSync());
            createIn(scratch, items * (r + 1), items);
            auto start = Clock::now();
            const auto pushed = wait(core::vault::vaultSync());
            pushes.push_back(millisSince(start));
            if (int(pushed.field0) < items) fail("pushed " + std::to_string(pushed.field0) + " new items");
            // What this device pushed comes back with the next pull; then the vault goes.
            wait(core::vault::vaultSync());
            wait(core::team::vaultDeleteShared(scratch));
            wait(core::vault::vaultSync());

            wait(core::team::vaultAddMember(deploy, bo.id, "Member", bo.fingerprint));
            wait(core::vault::vaultSync());
            start = Clock::now();
            wait(core::team::vaultRemoveMember(deploy, bo.id));
            const auto resealed = wait(core::vault::vaultSync());
            removals.push_back(millisSince(start));
            if (int(resealed.field0) < items) fail("sealed again and pushed " + std::to_string(resealed.field0));
            wait(core::vault::vaultSync());
        }

        std::printf("%d items, %d rounds\n", items, rounds);
        std::printf("round  owner's pull  member's pull | push of new  removal\n");
        for (int r = 0; r < rounds; ++r)
            std::printf("%5d  %12.0f  %13.0f | %11.0f  %7.0f\n", r + 1, ownerPulls[size_t(r)], memberPulls[size_t(r)],
                        pushes[size_t(r)], removals[size_t(r)]);
        const double pullRatio = median(memberPulls) / median(ownerPulls);
        const double removalRatio = median(removals) / median(pushes);
        std::printf("median: owner's pull %.0f ms, member's pull %.0f ms: %+.1f %% (goal: at most +10 %%)\n",
                    median(ownerPulls), median(memberPulls), (pullRatio - 1) * 100);
        std::printf("median: push of new items %.0f ms, removal %.0f ms: %.2f times (goal: at most 1.5)\n",
                    median(pushes), median(removals), removalRatio);
    } catch (const std::exception &e) {
        fail(e.what());
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::fflush(nullptr);
    std::_Exit(0);
}
