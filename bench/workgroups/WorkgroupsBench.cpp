// Reopening a saved workgroup of sixteen panes against opening the same sixteen panes as one tab,
// in the same run, over the real core library and a throw-away OpenSSH sshd on loopback (a
// workgroup's panes are servers of the vault; a local shell is never saved in one).
//
// Each round, in turn: (a) sixteen local shells as the sessions benchmark opens them (one tab
// split fifteen times), for reference; (b) the sixteen hosts opened as one tab of sixteen panes in
// a grid (the controller's openPane for each, one tab added); (c) the saved workgroup of the same
// sixteen hosts in the same grid reopened by the workgroup service. Milliseconds until every pane
// shows a prompt; the tabs are closed between rounds.
//
// Usage: quorvane_workgroups_bench [rounds=5]; run it with SHELL=/bin/sh and a HOME of its own.
#include "app/sessions/AppController.h"
#include "app/teams/service/WorkgroupService.h"
#include "bench/support/BenchLoop.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SplitTreeOps.h"
#include "data/vault/SshKey.h"
#include "data/vault/Workgroup.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::initCore;
using bench::median;
using bench::runUntil;

bool allPrompts(const std::vector<std::shared_ptr<app::TerminalTab>> &tabs)
{
    static const QRegularExpression prompt(QStringLiteral("[#$] *$"), QRegularExpression::MultilineOption);
    int panes = 0;
    for (const auto &tab : tabs)
        for (const auto &pane : tab->panes) {
            ++panes;
            if (!prompt.match(pane->session().screenRows().join('\n')).hasMatch()) return false;
        }
    return panes == 16;
}

bool allPromptsOf(const std::vector<std::shared_ptr<app::TerminalTab>> &tabs)
{
    static const QRegularExpression prompt(QStringLiteral("[#$] *$"), QRegularExpression::MultilineOption);
    for (const auto &tab : tabs)
        for (const auto &pane : tab->panes)
            if (!prompt.match(pane->session().screenRows().join('\n')).hasMatch()) return false;
    return !tabs.empty();
}

template<class T> T benchAwait(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto run = [&]() -> QCoro::Task<void> { result = co_await std::move(task); };
    run();
    runUntil([&] { return result.has_value(); });
    return std::move(*result);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!initCore()) return 1;
    qv::test::TestSshd sshd;
    sshd.start();

    vault::AppData data;
    auto key = std::make_shared<vault::SshKey>();
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    data.keys.push_back(key);
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(sshd.userName());
    identity->keyId = key->id;
    data.identities.push_back(identity);
    std::vector<std::shared_ptr<vault::Host>> hosts;
    for (int i = 0; i < 16; ++i) {
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("bench-%1").arg(i + 1);
        host->address = QString::fromStdString(sshd.address());
        host->ssh.port = sshd.port();
        host->ssh.identityId = identity->id;
        data.hosts.push_back(host);
        hosts.push_back(host);
    }
    app::AppController c(data);
    c.setAsker(std::make_shared<FakeAsker>());
    auto *service = &teams::WorkgroupService::madeFor(c);

    // The saved workgroup: one tab, the sixteen hosts in a grid.
    std::vector<QString> ids;
    for (const auto &host : hosts) ids.push_back(host->id);
    auto saved = std::make_shared<vault::Workgroup>();
    saved->label = QStringLiteral("bench");
    vault::SavedTab tab;
    tab.layout = vault::split_tree::gridOf(ids);
    vault::SavedWindow window;
    window.tabs = {tab};
    saved->windows = {window};
    data.workgroups.push_back(saved);

    const auto closeAll = [&] {
        const auto tabs = c.tabs();
        for (const auto &t : tabs) c.closeTab(t.get());
        runUntil([] { return false; }, 300);
    };
    // A first connection accepts the server's key, so that no round waits on a question.
    {
        c.connect(hosts.front());
        runUntil([&] { return !data.knownHosts.empty() && allPromptsOf(c.tabs()); }, 30000);
        closeAll();
    }
    std::vector<double> plainMs, reopenMs, localMs;
    for (int r = 0; r < rounds; ++r) {
        {
            // Sixteen local shells exactly as the sessions benchmark opens them: one tab split
            // fifteen times.
            QElapsedTimer t;
            t.start();
            c.openLocal();
            app::TerminalTab *local = c.tabs().back().get();
            for (int i = 1; i < 16; ++i) c.split(local, i % 4 == 0);
            if (!runUntil([&] { return allPrompts({c.tabs().back()}); })) {
                std::fprintf(stderr, "round %d: not every local shell showed a prompt\n", r);
                return 1;
            }
            localMs.push_back(double(t.nsecsElapsed()) / 1e6);
            closeAll();
        }
        {
            QElapsedTimer t;
            t.start();
            std::vector<std::shared_ptr<app::TerminalPane>> panes;
            std::vector<app::TerminalPane *> leaves;
            for (const auto &host : hosts) {
                panes.push_back(c.openPane(host));
                leaves.push_back(panes.back().get());
            }
            auto plain = std::make_shared<app::TerminalTab>(panes, QStringLiteral("plain"));
            plain->setLayout(vault::split_tree::gridOf(leaves));
            c.addTab(plain);
            if (!runUntil([&] { return allPrompts({plain}); })) {
                std::fprintf(stderr, "round %d: not every plain pane showed a prompt\n", r);
                return 1;
            }
            plainMs.push_back(double(t.nsecsElapsed()) / 1e6);
            closeAll();
        }
        {
            QElapsedTimer t;
            t.start();
            const auto opened = benchAwait(service->reopen(saved));
            if (!runUntil([&] { return allPrompts(opened->liveTabs()); })) {
                std::fprintf(stderr, "round %d: not every reopened pane showed a prompt\n", r);
                return 1;
            }
            reopenMs.push_back(double(t.nsecsElapsed()) / 1e6);
            closeAll();
        }
    }
    const double plain = median(plainMs), reopened = median(reopenMs);
    const double difference = plain > 0 ? (reopened - plain) / plain * 100 : 0.0;
    std::printf("16 panes to the 16th prompt, median of %d rounds:\n", rounds);
    std::printf("  16 local shells, one tab split 15 times:     %8.1f ms\n", median(localMs));
    std::printf("  16 loopback ssh hosts opened as one tab:     %8.1f ms\n", plain);
    std::printf("  the same 16 hosts, saved workgroup reopened: %8.1f ms (%+.1f %%, goal within 10 %%: %s)\n", reopened,
                difference, difference <= 10 ? "met" : "NOT met");
    return 0;
}
