// Hiding re-applied on vault edits: 50 armed sessions of 50 saved hosts (each with a password,
// a root password and a key with a passphrase, half of them always covered) and 20 learned rules;
// 1,000 edits of an item no session covers (nothing reaches the core), then 1,000 edits of one
// host's password (the core is told for that host's session). The main thread's processor time
// per edit, through the real libzelvik.so.
//   QT_QPA_PLATFORM=offscreen taskset -c 7,8 ./build/bench/sensitive/app_sensitive_reapply_bench
#include "app/sensitive/service/HideSensitive.h"
#include "app/sessions/SshHops.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SensitiveRuleItem.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>

#include <time.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing_support::awaitTask(core::Zelvik::instance().init());
    constexpr int kSessions = 50;
    constexpr int kEdits = 1000;

    vault::AppData data;
    QHash<QString, app::HeldLogin> held;
    app::SshHops hops(data, held);
    std::vector<std::shared_ptr<vault::Host>> hosts;
    std::vector<std::shared_ptr<vault::Identity>> identities;
    QStringList always;
    for (int i = 0; i < kSessions; ++i) {
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("key %1").arg(i);
        key->privateKey = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\n%1\n-----END OPENSSH PRIVATE KEY-----\n")
                              .arg(QString(QByteArray(1600, char('A' + i % 26))));
        key->passphrase = QStringLiteral("passphrase-%1").arg(i);
        data.keys.push_back(key);
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QStringLiteral("user%1").arg(i);
        identity->password = QStringLiteral("password-%1-secret").arg(i);
        identity->keyId = key->id;
        data.identities.push_back(identity);
        identities.push_back(identity);
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("host %1").arg(i);
        host->address = QStringLiteral("10.0.%1.1").arg(i);
        host->ssh.identityId = identity->id;
        host->rootPassword = QStringLiteral("root-%1-secret").arg(i);
        data.hosts.push_back(host);
        hosts.push_back(host);
        if (i % 2 == 0) always << host->id;
    }
    for (int i = 0; i < 20; ++i) {
        auto rule = std::make_shared<vault::SensitiveRuleItem>();
        rule->rule = QStringLiteral("qvsr1;hide;label;RULE_%1").arg(i);
        data.sensitiveRules.push_back(rule);
    }
    appdata::DevicePrefs::shared().change([always](appdata::DevicePrefs &p) { p.hideServers = always; });
    auto snippet = std::make_shared<vault::Snippet>();
    data.snippets.push_back(snippet);

    sensitive::HideSensitive hide(data, [&hops](const vault::Host &host, const std::optional<QString> &password) {
        return hops.knownSecretsFor(host, password);
    });
    std::vector<std::unique_ptr<terminal::TerminalSession>> sessions;
    for (int i = 0; i < kSessions; ++i) {
        sessions.push_back(std::make_unique<terminal::TerminalSession>(hosts[size_t(i)]->label));
        hide.registerSession(*sessions.back(), hosts[size_t(i)]);
    }

    const int sentBefore = hide.sent();
    double start = threadMs();
    for (int i = 0; i < kEdits; ++i) {
        snippet->label = QStringLiteral("edit %1").arg(i);
        data.changed(snippet->id);
    }
    const double nothing = (threadMs() - start) / kEdits;
    const int sentNothing = hide.sent() - sentBefore;

    start = threadMs();
    for (int i = 0; i < kEdits; ++i) {
        identities[size_t(i % kSessions)]->password = QStringLiteral("password-%1-edited-%2").arg(i % kSessions).arg(i);
        data.changed(identities[size_t(i % kSessions)]->id);
    }
    const double something = (threadMs() - start) / kEdits;
    const int sentSomething = hide.sent() - sentBefore - sentNothing;

    std::printf("%d armed sessions, 20 learned rules, %d edits each\n", kSessions, kEdits);
    std::printf("  edit that changes nothing covered: %.3f ms of main thread per edit, %d sent to the core "
                "(goal: under 1 ms): %s\n",
                nothing, sentNothing, nothing < 1.0 && sentNothing == 0 ? "met" : "not met");
    std::printf("  edit of one host's password:       %.3f ms of main thread per edit, %d sent to the core\n",
                something, sentSomething);
    for (auto &session : sessions) session->dispose();
    return 0;
}
