// The gate for a guest's keystrokes through real shells and programs in a local terminal of the
// real core library. Each shell starts from start-up files that mark its prompt, so that the core
// tracks the typed line. With confirmation on, a guest's "echo" line and Return ask the host: yes
// runs it, no erases it, also when the guest moved the cursor left first. Where no prompt line is
// known (an editor's command line, a REPL) the Return is held and asked with the cursor's row.
#include "data/sharing/ShareHost.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/home/PrivateHome.h"
#include "tests/support/sshd/TestSshd.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

using sharing::GuestCommand;
using sharing::ShareHost;
using terminal::SessionState;
using terminal::TerminalSession;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

void gateWriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The prompt "$ " between the marks that tell the core where typing starts.
QByteArray gateStartupFor(const QString &shell)
{
    if (shell == QLatin1String("bash"))
        return "bind 'set bell-style none' 2>/dev/null\nPS1='\\[\\e]133;A\\a\\]$ \\[\\e]133;B\\a\\]'\nPROMPT_COMMAND=\n";
    if (shell == QLatin1String("zsh")) return "unsetopt BEEP\nPROMPT=$'%{\\e]133;A\\a%}$ %{\\e]133;B\\a%}'\nRPROMPT=\n";
    if (shell == QLatin1String("fish"))
        return "set -g fish_greeting\nfunction fish_prompt; printf '\\e]133;A\\a$ \\e]133;B\\a'; end\n"
               "function fish_right_prompt; end\nfunction fish_title; end\nset -g fish_autosuggestion_enabled 0\n";
    return "PS1=\"$(printf '\\033]133;A\\007$ \\033]133;B\\007')\"\n";
}

struct GateCoreReady {
    GateCoreReady()
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    }
};

wire::ShareHostEvent gateTyping(const std::string &id)
{
    wire::ShareGuest g;
    g.id = id;
    g.name = "bo";
    g.online = true;
    g.admitted = true;
    g.typing = true;
    return wire::ShareHostEventGuests{{g}};
}

wire::ShareHostEvent gateInput(const QByteArray &bytes)
{
    return wire::ShareHostEventInput{"g1", std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

class SharedShell {
public:
    explicit SharedShell(const QString &shell)
    {
        _home.enter();
        const QString home = QString::fromStdString(_home.path());
        const QByteArray startup = gateStartupFor(shell);
        gateWriteFile(home + "/.bash_profile", startup);
        gateWriteFile(home + "/.bashrc", startup);
        gateWriteFile(home + "/.zshrc", startup);
        gateWriteFile(home + "/.config/fish/config.fish", startup);
        gateWriteFile(home + "/.profile", "ENV=$HOME/.shrc; export ENV\n");
        gateWriteFile(home + "/.shrc", startup);
        setenv("SHELL", ("/usr/bin/" + shell).toUtf8().constData(), 1);
        session.openLocal();
        host = std::make_unique<ShareHost>(&session, QStringLiteral("ana"), false);
        host->handle(gateTyping("g1"));
        host->setConfirmCommands(true);
        host->onCommand = [this](GuestCommand command) -> QCoro::Task<bool> {
            asked.push_back(command);
            co_return answer;
        };
    }
    ~SharedShell()
    {
        host.reset();
        session.dispose();
    }
    bool ready()
    {
        return spinUntil([&] { return session.state() == SessionState::connected; }, 20000) &&
            spinUntil([&] { return cursorRow() == QLatin1String("$"); }, 20000);
    }
    QString cursorRow()
    {
        const auto &r = session.renderer();
        return r.rowText(r.cursorRow()).trimmed();
    }
    QString screen() { return session.screenRows().join('\n'); }
    bool guestTypes(const QByteArray &bytes, const QString &shown)
    {
        host->handle(gateInput(bytes));
        return spinUntil([&] { return screen().contains(shown); }, 10000);
    }

    GateCoreReady _core;
    qv::test::PrivateHome _home;
    TerminalSession session{QStringLiteral("Local Terminal")};
    std::unique_ptr<ShareHost> host;
    std::vector<GuestCommand> asked;
    bool answer = true;
};

QStringList gateShells()
{
    QStringList out;
    for (const char *name : {"bash", "zsh", "fish", "dash"})
        if (QFile::exists(QStringLiteral("/usr/bin/") + QLatin1String(name))) out << QLatin1String(name);
    return out;
}

} // namespace

TEST(ShareGateLive, AGuestsReturnAsksTheHostInEveryShell)
{
    struct Case {
        const char *name;
        bool yes;
        bool cursorLeft;
    };
    const Case cases[] = {
        {"yes", true, false}, {"no", false, false}, {"yes, cursor left", true, true}, {"no, cursor left", false, true}};
    for (const QString &shell : gateShells()) {
        for (const Case &c : cases) {
            // dash edits no line: cursor keys reach it as text.
            if (c.cursorLeft && shell == QLatin1String("dash")) continue;
            SCOPED_TRACE((shell + QStringLiteral(": ") + QLatin1String(c.name)).toStdString());
            SharedShell s(shell);
            ASSERT_TRUE(s.ready()) << s.screen().toStdString();
            s.answer = c.yes;
            ASSERT_TRUE(s.guestTypes("echo ran-ok | tr a-z A-Z", QStringLiteral("echo ran-ok | tr a-z A-Z")))
                << s.screen().toStdString();
            if (c.cursorLeft) s.host->handle(gateInput("\x1b[D\x1b[D\x1b[D"));
            s.host->handle(gateInput("\r"));
            ASSERT_TRUE(spinUntil([&] { return s.asked.size() == 1; }, 10000)) << s.screen().toStdString();
            EXPECT_EQ(s.asked[0].line.right(24), QStringLiteral("echo ran-ok | tr a-z A-Z"));
            if (c.yes) {
                EXPECT_TRUE(spinUntil([&] { return s.screen().contains(QStringLiteral("\nRAN-OK")); }, 10000))
                    << s.screen().toStdString();
            } else {
                EXPECT_TRUE(spinUntil([&] { return s.cursorRow() == QLatin1String("$"); }, 10000))
                    << "the whole line is erased: " << s.screen().toStdString();
                EXPECT_FALSE(s.screen().contains(QStringLiteral("\nRAN-OK")));
                EXPECT_TRUE(spinUntil([&] { return !s.host->lineKeptBy() && s.host->typing().has_value(); }, 2000))
                    << "an erased line leaves the guest control";
            }
        }
    }
}

TEST(ShareGateLive, ReturnsWithoutAPromptLineAreHeldAndShowTheCursorRow)
{
    struct Case {
        const char *name;
        std::string program;
        QByteArray typed;
        const char *row; // the cursor row, or its end after a prompt the test does not know
        const char *up;
        bool rowEnds = false;
    };
    // The nested shell: OpenSSH's client into a test sshd, whose prompt carries no marks.
    qv::test::TestSshd sshd;
    sshd.start();
    const std::string key = sshd.folder() + "/nested-key";
    gateWriteFile(QString::fromStdString(key), QByteArray::fromStdString(sshd.userPrivateKey()));
    ::chmod(key.c_str(), 0600);
    const std::string nested = "ssh -F none -tt -i " + key + " -p " + std::to_string(sshd.port()) +
        " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR " + sshd.userName() + "@" +
        sshd.address() + "\recho nested-$((6*7))\r";
    const Case cases[] = {
        {"vim's command line", "vim -u NONE -N\r", ":!echo ran-ok | tr a-z A-Z", ":!echo ran-ok | tr a-z A-Z", "~"},
        {"a python REPL", "python3 -q\r", "print('ran-ok'.upper())", ">>> print('ran-ok'.upper())", ">>>"},
        {"a nested ssh", nested, "echo ran-ok | tr a-z A-Z", "echo ran-ok | tr a-z A-Z", "nested-42", true},
    };
    for (const Case &c : cases) {
        if (QStandardPaths::findExecutable(QString::fromStdString(c.program).section(' ', 0, 0).trimmed()).isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        SharedShell s(QStringLiteral("bash"));
        ASSERT_TRUE(s.ready()) << s.screen().toStdString();
        s.session.writeSilently(QByteArray::fromStdString(c.program));
        // The program is up once its own screen shows.
        ASSERT_TRUE(spinUntil([&] { return s.screen().contains(QLatin1String("\n") + QLatin1String(c.up)); }, 10000))
            << s.screen().toStdString();
        ASSERT_TRUE(s.guestTypes(c.typed, QString::fromLatin1(c.row))) << s.screen().toStdString();
        s.answer = false;
        s.host->handle(gateInput("\r"));
        ASSERT_TRUE(spinUntil([&] { return s.asked.size() == 1; }, 10000)) << s.screen().toStdString();
        EXPECT_TRUE(s.asked[0].unknownPrompt);
        if (c.rowEnds)
            EXPECT_TRUE(s.asked[0].line.endsWith(QString::fromLatin1(c.row))) << s.asked[0].line.toStdString();
        else EXPECT_EQ(s.asked[0].line, QString::fromLatin1(c.row));
        EXPECT_FALSE(spinUntil([&] { return s.screen().contains(QStringLiteral("\nRAN-OK")); }, 500)) << "not run";
        // Without a prompt line the erase cannot be read back: control goes back to the host.
        EXPECT_TRUE(s.host->lineKeptBy().has_value());
    }
}

TEST(ShareGateLive, ABracketedPasteAtAPromptLosesItsLineBreaks)
{
    SharedShell s(QStringLiteral("bash"));
    ASSERT_TRUE(s.ready()) << s.screen().toStdString();
    ASSERT_TRUE(spinUntil([&] { return s.session.renderer().modes() & terminal::mode::bracketedPaste; }, 5000))
        << "bash asks for bracketed paste";
    s.host->handle(gateInput("\x1b[200~echo one\recho two\x1b[201~"));
    EXPECT_TRUE(spinUntil([&] { return s.screen().contains(QStringLiteral("echo oneecho two")); }, 10000))
        << s.screen().toStdString();
    EXPECT_TRUE(s.asked.empty());
}
