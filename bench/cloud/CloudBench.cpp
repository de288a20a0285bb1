// Two measurements of the cloud and import merges, on the main thread as the app runs them:
// - applyCloudMachines of 25,000 machines into a vault holding the account's 25,000 hosts (a
//   tenth of the machines renamed, a hundredth gone, a hundredth new): median of 5 runs, ms;
// - an OpenSSH configuration of 10,000 Host blocks (HostName, User, Port, a ProxyJump, a
//   LocalForward) read by the core's reader and merged with applyImport into an empty vault, then
//   the items rendered as the vault store writes them: median of 5 runs, ms; against `ssh -G` run
//   for every alias of the same file in this run.
// Usage: build/bench/cloud/quorvane_cloud_bench [aliases for ssh -G, default all 10,000]

#include "data/cloud/CloudSync.h"
#include "data/imports/ImportMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/PortRule.h"
#include "zelvik/imports/SshConfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<cloud::CloudMachine> machines(int count, int renamedEvery, int skipEvery, int offset)
{
    std::vector<cloud::CloudMachine> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (skipEvery && i % skipEvery == 0) continue;
        cloud::CloudMachine m;
        m.id = QString::number(i + offset);
        m.name = (renamedEvery && i % renamedEvery == 0 ? QStringLiteral("renamed-") : QStringLiteral("web-")) +
            QString::number(i);
        m.publicIp = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        m.tags = {QStringLiteral("env:prod"), QStringLiteral("team:ops")};
        m.os = cloud::cloudSystemOf(QStringLiteral("ubuntu-22.04"));
        list.push_back(std::move(m));
    }
    return list;
}

double mergeOnce()
{
    vault::AppData data;
    auto group = std::make_shared<vault::HostGroup>();
    vault::CloudLink link;
    link.provider = QStringLiteral("hetzner");
    link.key = QStringLiteral("bench");
    group->cloud = link;
    data.groups.push_back(group);
    cloud::applyCloudMachines(data, *group, machines(25'000, 0, 0, 0));
    std::vector<cloud::CloudMachine> next = machines(25'000, 10, 100, 0);
    for (const auto &m : machines(250, 0, 0, 1'000'000)) next.push_back(m);
    QElapsedTimer timer;
    timer.start();
    const cloud::CloudUpdate update = cloud::applyCloudMachines(data, *group, next);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (update.added != 250 || update.removed != 250) std::fprintf(stderr, "unexpected merge result\n");
    return ms;
}

void writeConfig(const std::string &path)
{
    std::ofstream out(path);
    for (int i = 0; i < 10'000; ++i) {
        out << "Host host-" << i << "\n  HostName 10." << i / 65536 << '.' << i / 256 % 256 << '.' << i % 256
            << "\n  User ops" << i % 7 << "\n  Port " << 2200 + i % 50 << '\n';
        if (i % 10 == 0) out << "  ProxyJump host-" << (i + 1) << '\n';
        if (i % 20 == 0) out << "  LocalForward " << 10'000 + i << " localhost:80\n";
    }
    out << "Host *\n  ServerAliveInterval 30\n";
}

double readMs = 0;

double importOnce(const std::string &path)
{
    vault::importKeyTests().isPrivateKeyText = [](const QString &) { return false; };
    vault::importKeyTests().derivePublic = [](const QString &) -> std::optional<QString> { return std::nullopt; };
    vault::AppData data;
    QElapsedTimer timer;
    timer.start();
    const wire::ImportResult parsed = zelvik::imports::importSshConfig(path,
                                                                       zelvik::imports::ConfigContext::ofThisProcess());
    readMs = timer.nsecsElapsed() / 1e6;
    const vault::ImportSummary summary = vault::applyImport(data, parsed, {}, std::nullopt);
    // What the store renders of each new item before it seals it.
    size_t bytes = 0;
    for (const auto &host : data.hosts) bytes += host->toJson().dump().size();
    for (const auto &login : data.identities) bytes += login->toJson().dump().size();
    for (const auto &rule : data.portRules) bytes += rule->toJson().dump().size();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (summary.serversAdded != 10'000 || bytes == 0) std::fprintf(stderr, "unexpected import result\n");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int sshAliases = argc > 1 ? std::atoi(argv[1]) : 10'000;
    std::vector<double> merges;
    for (int i = 0; i < 5; ++i) merges.push_back(mergeOnce());
    std::printf("applyCloudMachines, 25,000 machines into 25,000 hosts: median %.1f ms (goal under 500 ms)\n",
                median(merges));

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("config")).toStdString();
    writeConfig(path);
    std::vector<double> imports;
    for (int i = 0; i < 5; ++i) imports.push_back(importOnce(path));
    std::printf(
        "import of 10,000 Host blocks (read, merged, rendered): median %.1f ms (the last run's reading %.1f ms)\n",
        median(imports), readMs);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < sshAliases; ++i) {
        QProcess ssh;
        ssh.start(QStringLiteral("ssh"),
                  {QStringLiteral("-G"), QStringLiteral("-F"), QString::fromStdString(path),
                   QStringLiteral("host-%1").arg(i)});
        ssh.waitForFinished(20000);
        ssh.readAllStandardOutput();
    }
    const double sshMs = timer.nsecsElapsed() / 1e6;
    std::printf("ssh -G for %d aliases of the same file: %.1f ms (%.2f ms an alias)\n", sshAliases, sshMs,
                sshMs / std::max(1, sshAliases));
    return 0;
}
