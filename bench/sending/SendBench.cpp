// Sending 5,000 servers with their groups end to end on loopback: the app's package builder, the
// real core sealing, signing and uploading the copy to a real quorvane-sync (test mode, SQLite),
// the recipient's core downloading, unsealing and checking it, the app's capped reading and its
// apply into a model; against nlohmann encoding and decoding the same package in the same run.
// Both accounts live in this one process: the core holds one open vault at a time, so the bench
// switches between the sender's and the recipient's vault (outside the timings).
//
// Needs a Secret Service for the devices' local key; run it on a private one:
//   tests/support/keyring/with-keyring.sh build/bench/sending/quorvane_send_bench [rounds=3]

#include "core_api/Zelvik.h"
#include "core_api/modules/Send.h"
#include "core_api/modules/Vault.h"
#include "data/sending/SendPackage.h"
#include "data/vault/AppData.h"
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
#include <stdexcept>
#include <string>
#include <vector>

using testing_support::awaitTask;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHosts = 5000;
constexpr int kGroups = 250;
constexpr int kTimeoutMs = 600000;
constexpr const char *kPassword = "bench password of the sending bench";

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "quorvane_send_bench: %s\n", what.c_str());
    std::exit(1);
}

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template<class T> T wait(QCoro::Task<T> task) { return awaitTask(std::move(task), kTimeoutMs); }

// 5,000 servers in 250 groups, ten of them under a parent group each, every tenth with a root
// password, as a user's vault holds them.
void fillSender(vault::AppData &data)
{
    for (int i = 0; i < kGroups; ++i) {
        auto group = std::make_shared<vault::HostGroup>();
        group->label = QStringLiteral("Group %1").arg(i);
        if (i % 25 != 0) group->parentId = data.groups[size_t(i / 25 * 25)]->id;
        if (i % 3 == 0) group->environment = QStringLiteral("production");
        if (i % 7 == 0) group->ssh.port = 2222;
        data.groups.push_back(group);
    }
    for (int i = 0; i < kHosts; ++i) {
        auto host = std::make_shared<vault::Host>();
        host->address = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        host->label = QStringLiteral("server-%1").arg(i);
        host->groupId = data.groups[size_t(i % kGroups)]->id;
        host->osChoice = QStringLiteral("ubuntu");
        if (i % 10 == 0) host->rootPassword = QStringLiteral("root-%1").arg(i);
        data.hosts.push_back(host);
    }
}

struct Person {
    std::string email;
    std::string path;
    std::string secretKey;
};

class Bench {
public:
    Bench(const std::filesystem::path &root, int port)
        : _root(root), _server("http://127.0.0.1:" + std::to_string(port)), _port(port)
    {
        wait(core::Zelvik::instance().init());
        _localKey = wait(core::vault::keychainLocalKeyRef());
    }

    // A vault of its own and an account made from it; its signing key listed for others.
    Person person(const qvsync::test::ServerProcess &server, const std::string &name)
    {
        Person p{name + "@example.com", (_root / name / "vault.db").string()};
        std::filesystem::create_directories(_root / name);
        p.secretKey = wait(core::vault::vaultCreate(p.path, _localKey, "local@vault.invalid", kPassword)).secretKey;
        wait(core::vault::accountSendCode(_server, p.email, std::nullopt));
        const auto mails = server.get("/test/v1/outbox?to=" + p.email).json()["mails"];
        std::smatch m;
        const std::string body = mails.empty() ? std::string() : mails.back()["body"].get<std::string>();
        if (!std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)"))) fail("no sign-up code for " + p.email);
        wait(core::vault::accountRegister(_server, p.email, m[1].str(), kPassword, name == "ann" ? "a1" : "b2", name));
        wait(core::send::sendIncoming());
        wait(core::vault::vaultLock());
        return p;
    }

    void open(const Person &p)
    {
        wait(core::vault::vaultLock());
        wait(core::vault::vaultUnlock(p.path, _localKey, kPassword, p.secretKey));
    }

private:
    std::filesystem::path _root;
    std::string _server;
    int _port;
    std::vector<uint8_t> _localKey;
};

struct Round {
    double build = 0, send = 0, open = 0, read = 0, apply = 0, nlohmann = 0;
    double total() const { return build + send + open + read + apply; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char pattern[] = "/tmp/qv-send-bench.XXXXXX";
    if (!mkdtemp(pattern)) fail("no temporary folder");
    const std::filesystem::path root = pattern;
    try {
        qvsync::test::ServerProcess server(
            {"--listen", "127.0.0.1:0", "--test-mode", "--data", (root / "sync.db").string()});
        if (!server.port()) fail("the sync server did not start: " + server.banner());
        Bench bench(root, server.port());
        const Person ann = bench.person(server, "ann");
        const Person bo = bench.person(server, "bo");

        // Ann compares Bo's key once; from then on her copies to him leave at once.
        bench.open(ann);
        const auto first = wait(core::send::sendCreate(bo.email, "{\"v\":1}", "{}", 0));
        if (!first.keyChange) fail("a first copy was not held for the check");
        wait(core::send::sendTrust(bo.email, first.keyChange->keyId));

        vault::AppData sender;
        fillSender(sender);
        vault::TransferSelection selection;
        for (const auto &g : sender.groups)
            if (!g->parentId) selection.groupIds << g->id;

        std::vector<Round> results;
        size_t packageBytes = 0;
        for (int r = 0; r < rounds; ++r) {
            Round round;
            bench.open(ann);
            auto start = Clock::now();
            const sending::SendPackage built = sending::buildSendPackage(sender, selection, false, true);
            round.build = millisSince(start);
            if (built.hostCount != kHosts) fail("the package holds " + std::to_string(built.hostCount) + " servers");
            const std::string &package = built.package, note = built.note.toStdString();
            packageBytes = package.size();
            start = Clock::now();
            const auto made = wait(core::send::sendCreate(bo.email, package, note, uint32_t(built.hostCount)));
            round.send = millisSince(start);
            if (made.keyChange) fail("a copy to a compared key was held");

            // The same package through nlohmann: encoded from its value and decoded again.
            const nlohmann::json value = nlohmann::json::parse(package);
            start = Clock::now();
            const std::string encoded = value.dump();
            const nlohmann::json decoded = nlohmann::json::parse(encoded);
            round.nlohmann = millisSince(start);
            if (decoded.size() != value.size()) fail("nlohmann lost something");

            bench.open(bo);
            start = Clock::now();
            const auto opened = wait(core::send::sendOpen(made.id, ann.email));
            round.open = millisSince(start);
            start = Clock::now();
            const auto received = sending::ReceivedPackage::parse(opened.package);
            round.read = millisSince(start);
            if (!received) fail("the received package does not read");
            vault::AppData recipient;
            start = Clock::now();
            const auto added = sending::applyReceived(recipient, *received, std::nullopt, std::nullopt);
            round.apply = millisSince(start);
            if (added.size() != size_t(kHosts) || recipient.groups.size() != size_t(kGroups))
                fail("the apply added " + std::to_string(added.size()) + " servers and " +
                     std::to_string(recipient.groups.size()) + " groups");
            wait(core::send::sendAccept(made.id));
            results.push_back(round);
        }
        std::printf("%d servers in %d groups, package %.2f MB, %d rounds\n", kHosts, kGroups, packageBytes / 1e6,
                    rounds);
        std::printf("round  build  seal+upload  download+open  read  apply  total | nlohmann  ratio\n");
        for (size_t i = 0; i < results.size(); ++i) {
            const Round &r = results[i];
            std::printf("%5zu  %5.0f  %11.0f  %13.0f  %4.0f  %5.0f  %5.0f | %8.0f  %5.1f\n", i + 1, r.build, r.send,
                        r.open, r.read, r.apply, r.total(), r.nlohmann, r.total() / r.nlohmann);
        }
        const auto best = *std::min_element(results.begin(), results.end(),
                                            [](const Round &a, const Round &b) { return a.total() < b.total(); });
        std::printf("best: %.0f ms end to end, %.1f times nlohmann's %.0f ms (goals: under 2000 ms, at most 3 times)\n",
                    best.total(), best.total() / best.nlohmann, best.nlohmann);
    } catch (const std::exception &e) {
        fail(e.what());
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::fflush(nullptr);
    std::_Exit(0);
}
