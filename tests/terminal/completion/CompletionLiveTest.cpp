// Tab completion through real shells in a local terminal of the real core library: each shell
// starts from start-up files of the test's own that mark its prompt (so the core tracks the typed
// line) and open a folder the test made. One match completes the line, several become choices,
// names with spaces, quotes and "$" are typed so that the shell reads them back, and the bell is
// on again after the completion.
#include "terminal/TerminalRenderer.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/home/PrivateHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace terminal;
using namespace terminal::completion;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The prompt "$ " between the marks that tell the core where typing starts.
QByteArray startupFor(const QString &shell, const QString &folder)
{
    const QByteArray cd = "cd '" + folder.toUtf8() + "'\n";
    if (shell == QLatin1String("bash"))
        return "bind 'set bell-style none' 2>/dev/null\nPS1='\\[\\e]133;A\\a\\]$ \\[\\e]133;B\\a\\]'\n"
               "PROMPT_COMMAND=\n" +
            cd;
    if (shell == QLatin1String("zsh"))
        return "unsetopt BEEP\nPROMPT=$'%{\\e]133;A\\a%}$ %{\\e]133;B\\a%}'\nRPROMPT=\n" + cd;
    if (shell == QLatin1String("fish"))
        return "set -g fish_greeting\nfunction fish_prompt; printf '\\e]133;A\\a$ \\e]133;B\\a'; end\n"
               "function fish_right_prompt; end\nfunction fish_title; end\nset -g fish_autosuggestion_enabled 0\n" +
            cd;
    // dash has no completion; its prompt carries the marks as they stand.
    return "PS1=\"$(printf '\\033]133;A\\007$ \\033]133;B\\007')\"\n" + cd;
}

struct CoreReady {
    CoreReady()
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    }
};

class Shell {
public:
    Shell(const QString &shell, const QString &folder)
    {
        _home.enter();
        const QString home = QString::fromStdString(_home.path());
        const QByteArray startup = startupFor(shell, folder);
        writeFile(home + "/.bash_profile", startup);
        writeFile(home + "/.bashrc", startup);
        writeFile(home + "/.zshrc", startup);
        writeFile(home + "/.config/fish/config.fish", startup);
        writeFile(home + "/.profile", "ENV=$HOME/.shrc; export ENV\n");
        writeFile(home + "/.shrc", startup);
        setenv("SHELL", ("/usr/bin/" + shell).toUtf8().constData(), 1);
        session.openLocal();
        model = std::make_unique<CompletionModel>(session, [](const QString &) { return QStringList(); });
    }
    ~Shell()
    {
        model.reset();
        session.dispose();
    }
    bool atPrompt()
    {
        return spinUntil([&] { return session.typedCommand().has_value() || promptShown(); }, 20000);
    }
    bool promptShown()
    {
        const auto &r = session.renderer();
        return r.cursorRow() >= 0 && r.rowText(r.cursorRow()).trimmed() == QLatin1String("$");
    }
    bool type(const QString &text, const QString &line)
    {
        session.writeText(text);
        return spinUntil([&] { return session.typedCommand() == line; }, 10000);
    }
    QString screen() { return session.screenRows().join('\n'); }

    CoreReady _core;
    qv::test::PrivateHome _home;
    TerminalSession session{QStringLiteral("Local Terminal")};
    std::unique_ptr<CompletionModel> model;
};

QStringList labels(const Suggestions &list)
{
    QStringList out;
    for (const auto &s : list) out.push_back(s->label);
    return out;
}

struct Folder {
    QTemporaryDir dir;
    Folder()
    {
        for (const char *name : {"alpha.txt", "alps.txt", "x a$b", "x'c", "unique-name.txt"})
            writeFile(dir.filePath(QString::fromUtf8(name)), "x\n");
        QDir(dir.path()).mkdir(QStringLiteral("alpine"));
    }
};

} // namespace

TEST(CompletionLive, OneMatchCompletesTheLineInEveryShell)
{
    Folder folder;
    for (const char *name : {"bash", "zsh", "fish"}) {
        SCOPED_TRACE(name);
        Shell shell(QString::fromLatin1(name), folder.dir.path());
        ASSERT_TRUE(spinUntil([&] { return shell.session.state() == SessionState::connected; }, 20000));
        ASSERT_TRUE(shell.atPrompt()) << shell.screen().toStdString();
        ASSERT_TRUE(shell.type(QStringLiteral("cat uniq"), QStringLiteral("cat uniq"))) << shell.screen().toStdString();
        const CompleteOutcome outcome = awaitTask(shell.model->complete(), 10000);
        EXPECT_EQ(outcome, CompleteOutcome::completed) << shell.screen().toStdString();
        // The shells add a space after a whole name, and the typed line keeps it.
        EXPECT_TRUE(spinUntil([&] { return shell.session.typedCommand() == QStringLiteral("cat unique-name.txt "); }))
            << shell.session.typedCommand().value_or("none").toStdString();
        EXPECT_FALSE(shell.session.settings().bellSound) << "muted until a moment after the completion";
        EXPECT_TRUE(spinUntil([&] { return shell.session.settings().bellSound; }, 3000)) << "the bell is on again";
    }
}

TEST(CompletionLive, BashListsChoicesAndAChoiceIsReadBackAsItsName)
{
    Folder folder;
    Shell shell(QStringLiteral("bash"), folder.dir.path());
    ASSERT_TRUE(spinUntil([&] { return shell.session.state() == SessionState::connected; }, 20000));
    ASSERT_TRUE(shell.atPrompt()) << shell.screen().toStdString();

    // Only the command word: a space goes first, so that a file name is completed.
    ASSERT_TRUE(shell.type(QStringLiteral("cat"), QStringLiteral("cat")));
    ASSERT_TRUE(shell.type(QStringLiteral(" alp"), QStringLiteral("cat alp")));
    CompleteOutcome outcome = awaitTask(shell.model->complete(), 10000);
    ASSERT_EQ(outcome, CompleteOutcome::choices) << shell.screen().toStdString();
    EXPECT_EQ(labels(shell.model->shellChoices()), QStringList({"alpha.txt", "alpine/", "alps.txt"}))
        << shell.screen().toStdString();
    EXPECT_EQ(shell.model->shellChoicesLine(), QStringLiteral("cat alp"));

    // Names with a space, a quote and a dollar sign.
    shell.session.writeText(QStringLiteral("\x15"));
    ASSERT_TRUE(spinUntil([&] { return !shell.session.typedCommand().has_value(); }));
    ASSERT_TRUE(shell.type(QStringLiteral("ls x"), QStringLiteral("ls x")));
    outcome = awaitTask(shell.model->complete(), 10000);
    ASSERT_EQ(outcome, CompleteOutcome::choices) << shell.screen().toStdString();
    ASSERT_EQ(labels(shell.model->shellChoices()), QStringList({"x a$b", "x'c"})) << shell.screen().toStdString();
    EXPECT_EQ(shell.model->shellChoices()[0]->insertText, QStringLiteral("\\ a\\$b"));
    ASSERT_TRUE(shell.model->accept(shell.model->shellChoices()[0]));
    ASSERT_TRUE(spinUntil([&] { return shell.session.typedCommand() == QStringLiteral("ls x\\ a\\$b"); }))
        << shell.session.typedCommand().value_or("none").toStdString();
    shell.session.writeText(QStringLiteral("; echo done-$?\r"));
    EXPECT_TRUE(spinUntil([&] { return shell.screen().contains(QStringLiteral("done-0")); }))
        << "the shell found the file by the name typed: " << shell.screen().toStdString();
    EXPECT_TRUE(spinUntil([&] { return shell.session.settings().bellSound; }, 3000));
}

TEST(CompletionLive, DashGivesNothing)
{
    Folder folder;
    Shell shell(QStringLiteral("dash"), folder.dir.path());
    ASSERT_TRUE(spinUntil([&] { return shell.session.state() == SessionState::connected; }, 20000));
    ASSERT_TRUE(shell.atPrompt()) << shell.screen().toStdString();
    ASSERT_TRUE(shell.type(QStringLiteral("cat uniq"), QStringLiteral("cat uniq"))) << shell.screen().toStdString();
    EXPECT_EQ(awaitTask(shell.model->complete(), 10000), CompleteOutcome::nothing) << shell.screen().toStdString();
}

TEST(CompletionLive, ManyMatchesLeaveTheShellsQuestionOnTheScreen)
{
    QTemporaryDir many;
    for (int i = 0; i < 150; ++i) writeFile(many.filePath(QStringLiteral("q%1").arg(i, 3, 10, QChar('0'))), "x\n");
    for (const char *name : {"bash", "zsh"}) {
        SCOPED_TRACE(name);
        Shell shell(QString::fromLatin1(name), many.path());
        ASSERT_TRUE(spinUntil([&] { return shell.session.state() == SessionState::connected; }, 20000));
        ASSERT_TRUE(shell.atPrompt()) << shell.screen().toStdString();
        ASSERT_TRUE(shell.type(QStringLiteral("cat q"), QStringLiteral("cat q")));
        EXPECT_EQ(awaitTask(shell.model->complete(), 10000), CompleteOutcome::choices) << shell.screen().toStdString();
        EXPECT_TRUE(shell.model->shellChoices().empty()) << "the question is the user's to answer";
        EXPECT_TRUE(shell.screen().contains(QStringLiteral("possibilities"))) << shell.screen().toStdString();
    }
}
