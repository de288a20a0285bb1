// HideSensitive over the real core library and a local shell: a session of a host always covered
// starts covered and covers the host's saved password; editing the password sends the new one
// without any action, editing something else sends nothing; other hosts and local shells start
// uncovered; the personal-data switch reaches every armed session; a rule learned from the
// selection covers at once, and a rule that arrives in the vault (as sync brings one) applies to
// every armed session.
#include "app/sensitive/service/HideSensitive.h"
#include "app/sessions/SshHops.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SensitiveRuleItem.h"
#include "data/vault/Snippet.h"
#include "terminal/TermFrame.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

using sensitive::HideSensitive;

struct Seen {
    int covered = 0;
    QString text;
};

Seen seen(const terminal::TerminalSession &session)
{
    Seen out;
    for (const auto &[row, runs] : session.renderer().rowRuns()) {
        for (const auto &run : runs)
            for (const auto &cell : run.cells) {
                if (run.attrs & terminal::attr::covered) ++out.covered;
                out.text += cell.text;
            }
        out.text += QLatin1Char('\n');
    }
    return out;
}

QString screen(terminal::TerminalSession &session) { return session.screenRows().join(QLatin1Char('\n')); }

bool ready(terminal::TerminalSession &session)
{
    return spinUntil([&] { return session.state() == terminal::SessionState::connected; }, 20000) &&
        spinUntil(
               [&] {
                   return screen(session).contains(
                       QRegularExpression(QStringLiteral("[$#] *$"), QRegularExpression::MultilineOption));
               },
               20000);
}

// Prints two halves joined and waits for the marker after them.
void printJoined(terminal::TerminalSession &session, const QString &a, const QString &b, const QString &marker)
{
    session.writeText(QStringLiteral("printf '%s%s\\n' '%1' '%2'; echo %3-$((6*7))\r").arg(a, b, marker));
    ASSERT_TRUE(spinUntil([&] { return screen(session).contains(marker + QStringLiteral("-42")); }, 20000))
        << screen(session).toStdString();
}

struct Armed : testing::Test {
    vault::AppData data;
    QHash<QString, app::HeldLogin> held;
    app::SshHops hops{data, held};
    std::shared_ptr<vault::Identity> identity = std::make_shared<vault::Identity>();
    std::shared_ptr<vault::Host> always = std::make_shared<vault::Host>();
    std::shared_ptr<vault::Host> other = std::make_shared<vault::Host>();

    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        setenv("SHELL", "/usr/bin/bash", 1);
        identity->username = QStringLiteral("ann");
        identity->password = QStringLiteral("Hunter2Secret");
        data.identities.push_back(identity);
        for (const auto &host : {always, other}) {
            host->label = host == always ? QStringLiteral("covered") : QStringLiteral("plain");
            host->address = QStringLiteral("127.0.0.1");
            host->ssh.identityId = identity->id;
            data.hosts.push_back(host);
        }
        const QString id = always->id;
        appdata::DevicePrefs::shared().change([id](appdata::DevicePrefs &p) {
            p.hideServers = {id};
            p.hidePersonal = true;
        });
    }
    HideSensitive::KnownSecrets known()
    {
        return [this](const vault::Host &host, const std::optional<QString> &password) {
            return hops.knownSecretsFor(host, password);
        };
    }
};
TEST_F(Armed, SavedPasswordsAreCoveredAndFollowTheirEdits)
{
    HideSensitive hide(data, known());
    terminal::TerminalSession covered{QStringLiteral("covered")};
    terminal::TerminalSession plain{QStringLiteral("plain")};
    terminal::TerminalSession local{QStringLiteral("Local Terminal")};
    covered.openLocal();
    plain.openLocal();
    local.openLocal();
    hide.registerSession(covered, always);
    hide.registerSession(plain, other);
    hide.registerSession(local, nullptr);
    EXPECT_TRUE(covered.hideSensitive());
    EXPECT_FALSE(plain.hideSensitive());
    EXPECT_FALSE(local.hideSensitive());
    EXPECT_TRUE(hide.alwaysFor(always.get()));
    EXPECT_FALSE(hide.alwaysFor(other.get()));
    EXPECT_FALSE(hide.alwaysFor(nullptr));
    ASSERT_TRUE(ready(covered));
    ASSERT_TRUE(ready(plain));

    printJoined(covered, QStringLiteral("Hunter2"), QStringLiteral("Secret"), QStringLiteral("ONE"));
    printJoined(plain, QStringLiteral("Hunter2"), QStringLiteral("Secret"), QStringLiteral("ONE"));
    EXPECT_FALSE(seen(covered).text.contains(QStringLiteral("Hunter2Secret")));
    EXPECT_GE(seen(covered).covered, 13);
    EXPECT_TRUE(seen(plain).text.contains(QStringLiteral("Hunter2Secret")));

    // The saved password changes while the session is open: the new one is covered, sent once.
    const int before = hide.sent();
    identity->password = QStringLiteral("Other9Secret");
    data.changed(identity->id);
    QCoreApplication::processEvents();
    EXPECT_GT(hide.sent(), before);
    printJoined(covered, QStringLiteral("Other9"), QStringLiteral("Secret"), QStringLiteral("TWO"));
    EXPECT_FALSE(seen(covered).text.contains(QStringLiteral("Other9Secret"))) << seen(covered).text.toStdString();
    // An edit that changes nothing any session covers sends nothing.
    const int settled = hide.sent();
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->label = QStringLiteral("unrelated");
    data.snippets.push_back(snippet);
    data.changed(snippet->id);
    QCoreApplication::processEvents();
    EXPECT_EQ(hide.sent(), settled);

    // Turning "Always for this server" on covers the current session at once; off leaves it on.
    hide.setAlways(other.get(), true, &plain);
    EXPECT_TRUE(plain.hideSensitive());
    printJoined(plain, QStringLiteral("Other9"), QStringLiteral("Secret"), QStringLiteral("FOUR"));
    EXPECT_FALSE(seen(plain).text.contains(QStringLiteral("Other9Secret"))) << seen(plain).text.toStdString();
    hide.setAlways(other.get(), false, &plain);
    EXPECT_TRUE(plain.hideSensitive());
    EXPECT_FALSE(appdata::DevicePrefs::shared().hideServers.contains(other->id));

    // The personal-data switch is sent to every armed session at once.
    const int beforePersonal = hide.sent();
    hide.setPersonal(false);
    EXPECT_EQ(hide.sent(), beforePersonal + 3);
    EXPECT_FALSE(appdata::DevicePrefs::shared().hidePersonal);

    for (auto *s : {&covered, &plain, &local}) s->dispose();
    EXPECT_FALSE(hide.armed(covered));
}

TEST_F(Armed, RulesLearnedHereOrArrivingFromElsewhereCoverAtOnce)
{
    HideSensitive hide(data, known());
    terminal::TerminalSession session{QStringLiteral("covered")};
    session.openLocal();
    hide.registerSession(session, always);
    ASSERT_TRUE(ready(session));
    session.writeText(QStringLiteral("clear; printf 'DB_%s=4%s\\n' PIN 242; echo THREE-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(session).contains(QStringLiteral("THREE-42")); }, 20000));
    ASSERT_TRUE(seen(session).text.contains(QStringLiteral("DB_PIN=4242")));
    const QStringList rows = session.screenRows();
    const int row = int(rows.indexOf(QRegularExpression(QStringLiteral("^DB_PIN=4242"))));
    ASSERT_GE(row, 0) << screen(session).toStdString();
    session.core().selectStart(session.id(), 7, uint16_t(row), false, 0);
    session.core().selectUpdate(session.id(), 10, uint16_t(row), true);
    const auto candidates = hide.suggestions(session, true, std::nullopt);
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates.front().kind, QStringLiteral("label"));
    EXPECT_EQ(candidates.front().name, QStringLiteral("DB_PIN"));
    EXPECT_TRUE(hide.addRule(candidates.front().rule));
    EXPECT_FALSE(hide.addRule(candidates.front().rule)) << "the same rule twice";
    EXPECT_EQ(hide.rules().size(), 1u);
    hide.clearSelection(session);
    ASSERT_TRUE(spinUntil([&] { return !seen(session).text.contains(QStringLiteral("4242")); }, 10000));
    const auto view = hide.view(candidates.front().rule);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->hides);
    EXPECT_FALSE(hide.view(QStringLiteral("not a rule")));

    // A rule that reaches the vault from another device: the model tells of it, and it applies.
    hide.forgetRules();
    EXPECT_TRUE(hide.rules().empty());
    ASSERT_TRUE(spinUntil([&] { return seen(session).text.contains(QStringLiteral("4242")); }, 10000));
    auto arrived = std::make_shared<vault::SensitiveRuleItem>();
    arrived->rule = candidates.back().rule; // the exact value
    data.sensitiveRules.push_back(arrived);
    data.changed();
    ASSERT_TRUE(spinUntil([&] { return !seen(session).text.contains(QStringLiteral("4242")); }, 10000));
    hide.deleteRule(arrived->id);
    EXPECT_TRUE(hide.rules().empty());
    session.dispose();
}

} // namespace
