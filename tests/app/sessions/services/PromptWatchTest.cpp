// The password-prompt watch over a session fed by a recording core: when the card appears, what
// it offers, and that answers go through the secret write.
#include "app/sessions/service/PasswordAnswer.h"
#include "app/sessions/service/PasswordPromptWatch.h"
#include "app/sessions/service/ShellSetup.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/terminal/session/FakeSessionCore.h"
#include "tests/terminal/session/SessionFrames.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace app;
using namespace session_frames;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

struct PromptFixture {
    vault::AppData data;
    std::shared_ptr<vault::Host> host = std::make_shared<vault::Host>();
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    terminal::TerminalSession session{QStringLiteral("web"), terminal::TerminalFont{},
                                      terminal::TerminalTheme::defaultTheme(), core};
    PasswordPromptWatch watch{data, [this] { return host; }};
    uint32_t seq = 1;

    PromptFixture()
    {
        host->address = QStringLiteral("web.example.net");
        host->rootPassword = QStringLiteral("r00t-secret");
        session.openLocal();
        QCoreApplication::processEvents();
        core->stream.push(wire::TerminalEventConnected{});
        QCoreApplication::processEvents();
        watch.bind(&session);
    }
    // Shows these rows from the top, the cursor after the last one.
    void screen(const QStringList &rows)
    {
        for (int i = 0; i < rows.size(); ++i) {
            Spec spec;
            spec.text = rows[i].isEmpty() ? QStringLiteral(" ") : rows[i];
            spec.row = uint16_t(i);
            spec.seq = seq++;
            spec.cursorRow = int16_t(rows.size() - 1);
            spec.cursorCol = uint16_t(rows.back().size());
            core->stream.push(frameEvent(spec));
        }
        QCoreApplication::processEvents();
    }
    bool waitShown()
    {
        return spinUntil([&] { return watch.shown(); }, 3000);
    }
    QStringList secrets() const
    {
        QStringList out;
        for (const auto &call : core->named("writeSecret")) out << QString::fromUtf8(call.bytes);
        return out;
    }
};

TEST(PasswordPromptWatch, OffersTheRootPasswordAtSuAndTypesItAsASecret)
{
    PromptFixture f;
    f.screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(f.waitShown());
    ASSERT_TRUE(f.watch.question());
    EXPECT_EQ(f.watch.question()->kind, PasswordFor::root);
    EXPECT_EQ(f.watch.savedAnswer(), QStringLiteral("r00t-secret"));
    QSignalSpy typed(&f.watch, &PasswordPromptWatch::passwordTyped);
    f.watch.typeSaved();
    EXPECT_EQ(typed.count(), 1);
    EXPECT_FALSE(f.watch.shown());
    ASSERT_EQ(f.core->named("writeSecret").size(), 1u);
    EXPECT_TRUE(f.core->named("write").empty()) << "never through typed input";
    // The same prompt is not offered again.
    f.screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.watch.shown());
}

TEST(PasswordPromptWatch, APromptOfAMachineReachedFromThePaneGetsNoSavedPassword)
{
    PromptFixture f;
    f.screen({QStringLiteral("me@web:~$ ssh -o PubkeyAuthentication=no db.internal"), QStringLiteral("Password:")});
    ASSERT_TRUE(f.waitShown()) << "the card still offers to ask";
    EXPECT_EQ(f.watch.question()->kind, PasswordFor::other);
    EXPECT_FALSE(f.watch.savedAnswer());
    f.watch.typeSaved();
    EXPECT_TRUE(f.core->named("writeSecret").empty());
    // An ssh entered in the pane long before the prompt: the real app's card test.
}

TEST(PasswordPromptWatch, TypingByHandHidesTheCardForThatPrompt)
{
    PromptFixture f;
    f.screen({QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(f.waitShown());
    f.session.write("x");
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.watch.shown());
    // Without a host (a local terminal) nothing is offered.
    PromptFixture g;
    g.host.reset();
    g.screen({QStringLiteral("$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(g.waitShown());
    EXPECT_FALSE(g.watch.savedAnswer());
}

// A login password kept for a server without a login of its own: an identity for the prompt's
// user is made in the server's vault, belongs to it alone and holds the password.
TEST(PasswordPromptWatch, KeepingALoginPasswordForAServerWithoutALoginMakesOne)
{
    PromptFixture f;
    f.data.hosts.push_back(f.host);
    f.screen({QStringLiteral("me@web:~$ sudo -i"), QStringLiteral("[sudo] password for deploy: ")});
    ASSERT_TRUE(f.waitShown());
    ASSERT_TRUE(f.watch.question());
    ASSERT_EQ(f.watch.question()->kind, PasswordFor::login);
    ASSERT_TRUE(passwordCanSave(f.data, f.watch));
    ASSERT_TRUE(typeAskedPassword(f.data, f.watch, f.watch.promptKey(), QStringLiteral("s3cret"), true));
    const auto identity = f.data.effectiveIdentity(*f.host);
    ASSERT_TRUE(identity);
    EXPECT_EQ(f.data.identities.size(), 1u);
    EXPECT_EQ(identity->username, QStringLiteral("deploy"));
    EXPECT_EQ(identity->password, QStringLiteral("s3cret"));
    EXPECT_EQ(identity->vaultId, f.host->vaultId);
    EXPECT_FALSE(identity->isVisible) << "it belongs to this server alone";
    EXPECT_EQ(f.secrets().size(), 1);
}

TEST(ShellSetup, ResultTextsAndBusyChoice)
{
    std::vector<std::pair<std::string, bool>> calls;
    QString outcome = QStringLiteral("added");
    bool fail = false;
    ShellSetup setup(
        42, QStringLiteral("zsh"), QStringLiteral("en"),
        [&](uint64_t id, std::string shell, bool remove) -> QCoro::Task<wire::ShellSetupResult> {
            EXPECT_EQ(id, 42u);
            calls.emplace_back(shell, remove);
            if (fail) throw std::runtime_error("no connection for session 42");
            co_return wire::ShellSetupResult{outcome.toStdString(), "/home/me/.zshrc", std::nullopt};
        },
        [](const std::string &shell) {
            return std::optional(wire::ShellSetupPlan{shell, "/home/me/.zshrc", "# lines", ""});
        });
    EXPECT_EQ(setup.shell(), QStringLiteral("zsh"));
    awaitTask(setup.apply(false));
    EXPECT_EQ(setup.result(), QStringLiteral("Added to /home/me/.zshrc. Open a new session to use it."));
    outcome = QStringLiteral("removed");
    awaitTask(setup.apply(true));
    EXPECT_EQ(setup.result(), QStringLiteral("Removed from /home/me/.zshrc. New sessions start without it."));
    outcome = QStringLiteral("absent");
    awaitTask(setup.apply(true));
    EXPECT_EQ(setup.result(), QStringLiteral("/home/me/.zshrc does not have it."));
    fail = true;
    awaitTask(setup.apply(false));
    EXPECT_TRUE(setup.failed());
    EXPECT_EQ(setup.result(), QStringLiteral("no connection for session 42"));
    setup.choose(QStringLiteral("fish"));
    EXPECT_EQ(setup.shell(), QStringLiteral("fish"));
    EXPECT_EQ(calls.size(), 4u);
}

TEST(ShellHistory, ImportCountsWhatTheHistoryTook)
{
    std::vector<QString> added;
    const auto add = [&](HistoryLines entries, QString hostId, QString) -> QCoro::Task<int> {
        EXPECT_EQ(hostId, QStringLiteral("h1"));
        int fresh = 0;
        for (const auto &[text, at] : entries)
            if (std::find(added.begin(), added.end(), text) == added.end()) {
                added.push_back(text);
                ++fresh;
            }
        co_return fresh;
    };
    const auto read = [](std::optional<uint64_t> id) -> QCoro::Task<wire::ShellHistoryImport> {
        EXPECT_EQ(id, 9u);
        co_return wire::ShellHistoryImport{{{"ls", 1700000000000}, {"make", std::nullopt}}, 2, {"~/.bash_history"}};
    };
    const ShellHistoryResult first = awaitTask(
        importShellHistory(add, QStringLiteral("h1"), QStringLiteral("web"), 9, read));
    EXPECT_EQ(first.added, 2);
    EXPECT_EQ(importReport(QStringLiteral("en"), first), QStringLiteral("2 commands imported, 2 left out as private."));
    const ShellHistoryResult again = awaitTask(
        importShellHistory(add, QStringLiteral("h1"), QStringLiteral("web"), 9, read));
    EXPECT_EQ(again.added, 0) << "importing twice adds no duplicates";
    EXPECT_EQ(importReport(QStringLiteral("en"), ShellHistoryResult{}),
              QStringLiteral("No shell history found on this server."));
}

} // namespace
