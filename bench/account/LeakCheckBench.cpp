// The leaked-password check of 1,000 saved passwords, half of them secret references of a real
// vault (the core hashes and compares them, so their text never reaches the app), against the
// loopback range stand-in, through the app's check (LeakCheck::run: the range request over Qt
// Network with padding, the answer read and compared). In the same run it sums what each range
// request took as the check saw it (request sent to body read) and the stand-in's own answer
// times. Goal: the app adds at most 10 % to the range requests: the whole run less the requests,
// over the requests.
//   with-keyring.sh ./account_leak_check_bench [passwords] [rounds]
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "data/account/LeakCheck.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/RangeStandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using testing_support::awaitTask;

constexpr int kWaitMs = 600'000;
// A padded range answer of the public service holds 800 to 1,000 rows.
constexpr int kRowsPerAnswer = 900;

QString passwordOf(int i) { return QStringLiteral("orchard-%1-lantern-%2").arg(i).arg(i * 7919 % 1000); }

// A range answer for a prefix: rows of other suffixes and padding, CRLF, and the suffixes given.
QByteArray rangeBody(const std::vector<QByteArray> &listed, QRandomGenerator &random)
{
    QByteArray body;
    body.reserve(kRowsPerAnswer * 42);
    static const char hex[] = "0123456789ABCDEF";
    for (int row = 0; row < kRowsPerAnswer; ++row) {
        QByteArray suffix(35, '0');
        for (char &c : suffix) c = hex[random.bounded(16)];
        const int count = row % 5 == 0 ? 0 : int(random.bounded(1, 5000));
        body += suffix + ':' + QByteArray::number(count) + "\r\n";
    }
    for (const QByteArray &suffix : listed) body += suffix + ":42\r\n";
    return body;
}

// The main thread's processor time: the app's own work in it is not lengthened by other work on
// a loaded machine, as the clock's figures are.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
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
    const int passwords = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir folder;
    awaitTask(core::Zelvik::instance().init(), kWaitMs);
    const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef(), kWaitMs);
    const std::string path = folder.filePath(QStringLiteral("vault.db")).toStdString();
    awaitTask(core::vault::vaultCreate(path, localKey, "local@vault.invalid", "Bench vault password 2026"), kWaitMs);

    // Half the passwords in the vault (read back as references), half plain on hosts.
    const int references = passwords / 2;
    std::vector<wire::NewEntity> made;
    for (int i = 0; i < references; ++i)
        made.push_back(
            {"identity",
             nlohmann::json({{"label", "login " + std::to_string(i)}, {"password", passwordOf(i).toStdString()}})
                 .dump()});
    awaitTask(core::vault::entityCreateMany(std::nullopt, made), kWaitMs);
    vault::AppData data;
    for (const auto &entity : awaitTask(core::vault::entityList("identity"), kWaitMs)) {
        auto identity = std::make_shared<vault::Identity>();
        const auto content = nlohmann::json::parse(entity.content);
        identity->label = QString::fromStdString(content.value("label", ""));
        identity->password = QString::fromStdString(content.value("password", ""));
        data.identities.push_back(identity);
    }
    for (int i = references; i < passwords; ++i) {
        auto host = std::make_shared<vault::Host>();
        host->address = QStringLiteral("h%1.example.net").arg(i);
        host->rootPassword = passwordOf(i);
        data.hosts.push_back(host);
    }
    const int checked = account::LeakCheck::countOf(data);

    // Every prefix answered; one password in four is listed.
    qv::test::RangeStandIn standIn;
    QRandomGenerator random(2026);
    std::map<QByteArray, std::vector<QByteArray>> listed;
    for (int i = 0; i < passwords; ++i) {
        const QByteArray hash = qv::test::RangeStandIn::sha1(passwordOf(i));
        auto &rows = listed[hash.left(5)];
        if (i % 4 == 0) rows.push_back(hash.mid(5));
    }
    for (const auto &[prefix, rows] : listed) standIn.set(prefix, {200, rangeBody(rows, random)});

    std::vector<double> wholeMs, fetchMs, standInMs, ownCpuMs;
    size_t found = 0;
    for (int round = 0; round < rounds; ++round) {
        const qint64 answeredBefore = standIn.answeringNs();
        qint64 fetchingNs = 0;
        double fetchingCpuMs = 0;
        account::LeakRangeOptions options;
        options.base = standIn.base();
        const account::LeakCheck::Fetch fetch = [&fetchingNs, &fetchingCpuMs,
                                                 options](QString prefix) -> QCoro::Task<QString> {
            QElapsedTimer asked;
            asked.start();
            const double cpuBefore = threadCpuMs();
            const QString body = co_await account::LeakCheck::fetchRange(std::move(prefix), options);
            fetchingNs += asked.nsecsElapsed();
            fetchingCpuMs += threadCpuMs() - cpuBefore;
            co_return body;
        };
        const double cpuBefore = threadCpuMs();
        QElapsedTimer whole;
        whole.start();
        const std::vector<account::LeakedPassword> leaked = awaitTask(
            account::LeakCheck::run(data, QStringLiteral("en"), fetch), kWaitMs);
        wholeMs.push_back(whole.nsecsElapsed() / 1e6);
        ownCpuMs.push_back(threadCpuMs() - cpuBefore - fetchingCpuMs);
        fetchMs.push_back(fetchingNs / 1e6);
        standInMs.push_back((standIn.answeringNs() - answeredBefore) / 1e6);
        found = leaked.size();
    }
    const double whole = median(wholeMs), fetching = median(fetchMs), answering = median(standInMs);
    const double added = whole - fetching;
    std::printf("passwords %d (checked %d, %d references), prefixes %zu, found %zu, rounds %d\n", passwords, checked,
                references, listed.size(), found, rounds);
    std::printf("whole run (median)       %9.1f ms\n", whole);
    std::printf("range requests (summed)  %9.1f ms\n", fetching);
    std::printf("stand-in answering       %9.1f ms\n", answering);
    std::printf("the app's own work       %9.1f ms (%.1f %% of the requests; goal at most 10 %%: %s)\n", added,
                100.0 * added / fetching, added <= 0.10 * fetching ? "met" : "NOT met");
    std::printf("the app's own work in main-thread time %9.1f ms (%.1f %% of the requests)\n", median(ownCpuMs),
                100.0 * median(ownCpuMs) / fetching);
    std::printf("the app besides the stand-in %9.1f ms (%.0f %% of the stand-in's answering)\n", whole - answering,
                100.0 * (whole - answering) / answering);
    return 0;
}
