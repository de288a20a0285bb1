// Pastes into a live local shell through the real core library: the core's paste check decides
// what is asked, the confirmation hook answers, and what reaches bash is read back from its
// output. The shell runs with a home folder, start-up file and readline settings of the test's
// own.
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace terminal;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

class PasteLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        write(QStringLiteral(".bashrc"), "PS1='paste$ '\nunset PROMPT_COMMAND\n");
        write(QStringLiteral(".bash_profile"), ". ~/.bashrc\n"); // a login shell reads this one
        // Bracketed paste as readline 8 does by default, spelt out so that the test does not
        // depend on the machine's /etc/inputrc.
        write(QStringLiteral("inputrc"), "set enable-bracketed-paste on\n");
        setenv("HOME", home.path().toUtf8().constData(), 1);
        setenv("SHELL", "/bin/bash", 1);
        setenv("INPUTRC", QDir(home.path()).filePath(QStringLiteral("inputrc")).toUtf8().constData(), 1);
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        sessionHolder = std::make_unique<TerminalSession>(QStringLiteral("Local Terminal"));
        viewHolder = std::make_unique<TerminalView>(sessionHolder.get());
        TerminalSession &session = *sessionHolder;
        TerminalView &view = *viewHolder;

        session.hooks().confirmInput = [this](InputGuard::Question q) -> QCoro::Task<bool> {
            asked.push_back(q);
            co_return answer;
        };
        session.hooks().onNotice = [this](const QString &title, const QString &body) {
            notices << title + QStringLiteral(": ") + body;
        };
        view.resize(900, 520);
        view.show();
        session.openLocal();
        ASSERT_TRUE(spinUntil([&] { return session.state() == SessionState::connected; }, 15000));
        ASSERT_TRUE(waitFor(QRegularExpression(QStringLiteral("paste\\$\\s*$"), QRegularExpression::MultilineOption)))
            << screen().toStdString();
    }
    void TearDown() override
    {
        viewHolder.reset();
        if (sessionHolder) sessionHolder->dispose();
    }

    void write(const QString &name, const char *text)
    {
        QFile f(QDir(home.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString screen() { return sessionHolder->screenRows().join(QLatin1Char('\n')); }
    bool waitFor(const QRegularExpression &pattern, int ms = 15000)
    {
        return spinUntil([&] { return pattern.match(screen()).hasMatch(); }, ms);
    }
    // A line of output alone on its row, as the shell prints it (the typed command differs).
    bool waitForLine(const QString &line)
    {
        return waitFor(
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(line) + QStringLiteral("\\s*$"),
                               QRegularExpression::MultilineOption));
    }
    void pressReturn() { awaitTask(viewHolder->submitLine()); }

    QTemporaryDir home;
    // Made once the core is loaded: a session draws its id from the core.
    std::unique_ptr<TerminalSession> sessionHolder;
    std::unique_ptr<TerminalView> viewHolder;
    std::vector<InputGuard::Question> asked;
    QStringList notices;
    bool answer = true;
};

TEST_F(PasteLive, PlainTextGoesStraightToTheShell)
{
    awaitTask(viewHolder->pasteChecked(QStringLiteral("echo plain-$((6*7))")));
    EXPECT_TRUE(asked.empty()) << "a one-line paste without findings asks nothing";
    pressReturn();
    EXPECT_TRUE(waitForLine(QStringLiteral("plain-42"))) << screen().toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PasteLive, SeveralLinesAskFirstAndGoThroughOnYes)
{
    awaitTask(viewHolder->pasteChecked(QStringLiteral("echo one-$((2+3))\necho two-$((3+4))\n")));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Paste this?"));
    EXPECT_EQ(asked[0].confirmLabel, QStringLiteral("Paste"));
    EXPECT_TRUE(asked[0].lines.contains(QStringLiteral("2 lines. Each line break acts like pressing Enter.")))
        << asked[0].lines.join(QLatin1Char('|')).toStdString();
    // With bracketed paste the lines wait in the shell's line editor until Return.
    pressReturn();
    EXPECT_TRUE(waitForLine(QStringLiteral("one-5"))) << screen().toStdString();
    EXPECT_TRUE(waitForLine(QStringLiteral("two-7"))) << screen().toStdString();
}

TEST_F(PasteLive, RefusedPasteSendsNothing)
{
    answer = false;
    awaitTask(viewHolder->pasteChecked(QStringLiteral("echo refused-$((1+1))\necho x\n")));
    ASSERT_EQ(asked.size(), 1u);
    // What the shell gets next is the only thing it runs.
    awaitTask(viewHolder->pasteChecked(QStringLiteral("echo after-$((5+5))")));
    pressReturn();
    ASSERT_TRUE(waitForLine(QStringLiteral("after-10"))) << screen().toStdString();
    EXPECT_FALSE(screen().contains(QStringLiteral("refused"))) << screen().toStdString();
}

TEST_F(PasteLive, HiddenCharactersAreRemovedBeforeTheShellSeesThem)
{
    // The zero-width space would add three bytes to the word that wc counts.
    const QString text = QStringLiteral("printf %s hid") + QChar(0x200B) +
        QStringLiteral("den | wc -c | sed s/^/len-/");
    awaitTask(viewHolder->pasteChecked(text));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].lines.last(), QStringLiteral("Hidden characters will be removed."));
    EXPECT_FALSE(asked[0].body.contains(QChar(0x200B))) << "the question shows the cleaned text";
    pressReturn();
    EXPECT_TRUE(waitForLine(QStringLiteral("len-6"))) << screen().toStdString();
}

TEST_F(PasteLive, ADangerousPasteInProductionNamesTheRule)
{
    sessionHolder->settings().production = true;
    answer = false;
    awaitTask(viewHolder->pasteChecked(QStringLiteral("sudo rm -rf /")));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].lines.first(), QStringLiteral("On Local Terminal"));
    EXPECT_TRUE(asked[0].lines.join(QLatin1Char('\n')).contains(QStringLiteral("Recursive delete of a critical path")))
        << asked[0].lines.join(QLatin1Char('|')).toStdString();
}

} // namespace
