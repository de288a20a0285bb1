// A new device's sign-in to an account of 10,000 hosts on a quorvane-sync on loopback, through
// the app's bindings to the real libzelvik.so: the sign-in proper (SRP with the account's
// derivation, the account's keys opened, the vault written here under the device's Argon2id
// password wrap) and the first pull of every item, timed apart in the same run, several rounds.
// Goal: the whole sign-in takes at most 20 % more than the pull alone.
//   with-keyring.sh ./enrolment_sign_in_bench [hosts] [rounds]
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "support/ServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

bool runUntil(const std::function<bool()> &done, int timeoutMs = 600'000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Runs a task to its end; a failure is fatal to the benchmark.
template<class T> T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::optional<std::string> failed;
    auto wrap = [&](QCoro::Task<T> inner) -> QCoro::Task<void> {
        try {
            out = co_await std::move(inner);
        } catch (const std::exception &e) {
            failed = e.what();
        }
    };
    wrap(std::move(task));
    if (!runUntil([&] { return out.has_value() || failed.has_value(); })) failed = "timed out";
    if (failed) {
        std::fprintf(stderr, "failed: %s\n", failed->c_str());
        std::exit(1);
    }
    return std::move(*out);
}

void await(QCoro::Task<void> task)
{
    auto wrap = [](QCoro::Task<void> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    await(wrap(std::move(task)));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int hosts = argc > 1 ? std::atoi(argv[1]) : 10'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir folder;
    qvsync::test::ServerProcess server({"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                        folder.filePath(QStringLiteral("sync.db")).toStdString()});
    if (server.port() == 0) {
        std::fprintf(stderr, "the server did not start: %s\n", server.banner().c_str());
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    await(core::Zelvik::instance().init());
    const std::vector<uint8_t> localKey = await(core::vault::keychainLocalKeyRef());
    const std::string path = folder.filePath(QStringLiteral("vault.db")).toStdString();
    const std::string email = "bench@example.com", password = "Lantern orchard copper fjord 7";
    const std::string token = "0123456789abcdef0123456789abcdef";

    // The account, made on a first device, with its hosts pushed.
    const wire::NewKit kit = await(core::vault::vaultCreate(path, localKey, "local@vault.invalid", password));
    await(core::vault::accountSendCode(base, email, std::nullopt));
    const std::string body = server.get("/test/v1/outbox?to=" + email).json()["mails"].back()["body"];
    std::smatch code;
    if (!std::regex_search(body, code, std::regex(R"(\b(\d{6})\b)"))) return 1;
    await(core::vault::accountRegister(base, email, code[1].str(), password, token, "desk"));
    for (int done = 0; done < hosts;) {
        std::vector<wire::NewEntity> batch;
        for (int i = 0; i < 500 && done < hosts; ++i, ++done)
            batch.push_back({"host",
                             nlohmann::json{{"label", "host-" + std::to_string(done)},
                                            {"address",
                                             "10." + std::to_string(done / 65536 % 256) + "." +
                                                 std::to_string(done / 256 % 256) + "." + std::to_string(done % 256)},
                                            {"port", 22},
                                            {"username", "deploy"}}
                                 .dump()});
        await(core::vault::entityCreateMany(std::nullopt, batch));
    }
    await(core::vault::vaultSync());

    // A new device, round after round: this device's vault removed, then signed in again.
    std::vector<double> signIns, pulls, totals;
    for (int round = 0; round < rounds; ++round) {
        await(core::vault::vaultRemoveFromDevice(path, localKey));
        QElapsedTimer t;
        t.start();
        await(core::vault::accountLogin(path, localKey, base, email, password, kit.secretKey, std::nullopt, token,
                                        "tablet", std::nullopt));
        const double signIn = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        const wire::SyncSummary pulled = await(core::vault::vaultSync());
        const double pull = double(t.nsecsElapsed()) / 1e6;
        if (int(pulled.received) < hosts) {
            std::fprintf(stderr, "pulled %d of %d hosts\n", int(pulled.received), hosts);
            return 1;
        }
        signIns.push_back(signIn);
        pulls.push_back(pull);
        totals.push_back(signIn + pull);
        std::printf("round %d: sign-in %.0f ms, pull of %d items %.0f ms\n", round + 1, signIn, int(pulled.received),
                    pull);
    }
    const double overhead = (median(totals) / median(pulls) - 1) * 100;
    std::printf("median: sign-in %.0f ms, pull %.0f ms, whole %.0f ms: %.1f %% more than the pull alone (goal: at "
                "most 20 %%)\n",
                median(signIns), median(pulls), median(totals), overhead);
    return 0;
}
