// Covering a saved password through the real core library, in a local shell and over SSH to a
// throw-away sshd: printed whole, split across two writes and across a wrapped line, it is
// covered on screen (its text never reaches the app's frames), in selection text and in search.
#include "terminal/TermFrame.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/Zelvik.h"
#include "core_api/modules/Sensitive.h"
#include "core_api/modules/Terminal.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace terminal;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

// Typed in pieces, so that the shell's echo of the commands never shows it whole.
constexpr const char *kSecret = "Tr0ub4dorZ3x";

class TrustingDelegate final : public SessionDelegate {
public:
    QCoro::Task<std::optional<bool>> trustHostKey(HostKeyQuestion) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> answerPrompts(PromptQuestion) override { co_return std::nullopt; }
};

void initCore()
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
}

QString screen(TerminalSession &session) { return session.screenRows().join(QLatin1Char('\n')); }

// Every covered cell the app received, and the text it received for any cell.
struct Received {
    int covered = 0;
    QString text;
};

Received received(const TerminalSession &session)
{
    Received out;
    for (const auto &[row, runs] : session.renderer().rowRuns()) {
        for (const auto &run : runs) {
            for (const auto &cell : run.cells) {
                if (run.attrs & attr::covered) ++out.covered;
                out.text += cell.text;
            }
        }
        out.text += QLatin1Char('\n');
    }
    return out;
}

void coversTheSecret(TerminalSession &session)
{
    ASSERT_TRUE(spinUntil(
        [&] {
            return screen(session).contains(
                QRegularExpression(QStringLiteral("[$#] *$"), QRegularExpression::MultilineOption));
        },
        20000))
        << screen(session).toStdString();
    session.resize(60, 16, 8, 16);
    core::sensitive::terminalSetSensitive(session.id(), true, false, {wire::KnownSecret{kSecret, "password"}}, {});
    session.writeText(QStringLiteral("a=Tr0ub4; b=dorZ; c=3x; clear\r"));
    session.writeText(QStringLiteral("printf 'whole %s%s%s end\\n' \"$a\" \"$b\" \"$c\"\r"));
    session.writeText(QStringLiteral("printf 'split %s' \"$a\"; printf '%s%s end\\n' \"$b\" \"$c\"\r"));
    session.writeText(QStringLiteral("printf '%54swrap %s%s%s end\\n' '' \"$a\" \"$b\" \"$c\"\r"));
    session.writeText(QStringLiteral("echo DONE-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(session).contains(QStringLiteral("DONE-42")); }, 20000))
        << screen(session).toStdString();

    const QString shown = screen(session);
    for (const char *word : {"whole ", "split ", "wrap "}) EXPECT_TRUE(shown.contains(QLatin1String(word))) << word;
    const Received got = received(session);
    // Three times the whole secret was covered, and no frame carried a piece of it that joins two
    // of the typed parts.
    EXPECT_GE(got.covered, 3 * 12) << shown.toStdString();
    for (const char *piece : {"Tr0ub4d", "b4dorZ", "dorZ3", "Z3x"})
        EXPECT_FALSE(got.text.contains(QLatin1String(piece))) << piece << "\n" << got.text.toStdString();

    session.core().selectAll(session.id());
    const QString selected = session.selectedText().value_or(QString());
    EXPECT_TRUE(selected.contains(QStringLiteral("whole \u2022\u2022\u2022\u2022"))) << selected.toStdString();
    for (const char *piece : {"Tr0ub4d", "b4dorZ", "dorZ3", "Z3x"})
        EXPECT_FALSE(selected.contains(QLatin1String(piece))) << piece << "\n" << selected.toStdString();
    session.core().selectClear(session.id());

    for (const char *query : {"Tr0ub4d", "4dorZ", "Z3x end"})
        EXPECT_FALSE(core::terminal::terminalSearch(session.id(), query, true)) << query;
    EXPECT_TRUE(core::terminal::terminalSearch(session.id(), "whole", true));

    // Hiding off: the same output shows its text.
    core::sensitive::terminalSetSensitive(session.id(), false, false, {}, {});
    ASSERT_TRUE(spinUntil([&] { return received(session).text.contains(QLatin1String(kSecret)); }, 10000));
}

} // namespace

TEST(SensitiveLive, LocalShellCoversASavedPassword)
{
    initCore();
    setenv("SHELL", "/usr/bin/bash", 1);
    TerminalSession session{QStringLiteral("Local Terminal")};
    session.openLocal();
    ASSERT_TRUE(spinUntil([&] { return session.state() == SessionState::connected; }, 20000));
    coversTheSecret(session);
    session.dispose();
}

TEST(SensitiveLive, SshSessionCoversASavedPassword)
{
    initCore();
    qv::test::TestSshd sshd;
    sshd.start();
    TerminalSession session{QStringLiteral("loopback")};
    session.hooks().delegate = std::make_shared<TrustingDelegate>();
    wire::SshOpenOptions options;
    options.hop.address = sshd.address();
    options.hop.port = sshd.port();
    options.hop.username = sshd.userName();
    options.hop.auths = {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}};
    session.openSsh(options);
    ASSERT_TRUE(spinUntil([&] { return session.state() != SessionState::connecting; }, 20000));
    ASSERT_EQ(session.state(), SessionState::connected) << session.error().value_or(QString()).toStdString();
    coversTheSecret(session);
    session.dispose();
}
