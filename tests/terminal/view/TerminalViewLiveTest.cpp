// The terminal view over real sessions of the real core library, offscreen: a local shell that
// colours, resizes and selects, and an SSH session to a throw-away sshd. Screenshots of what
// the view paints are written into the build tree for a person to look at.
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace terminal;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString viewLiveOutputPath(const char *name)
{
    return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(QString::fromLatin1(name));
}

void initCore()
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
}

// A delegate that trusts the server's key and has no passwords to give.
class TrustingDelegate final : public SessionDelegate {
public:
    QCoro::Task<std::optional<bool>> trustHostKey(HostKeyQuestion) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> answerPrompts(PromptQuestion) override { co_return std::nullopt; }
};

struct LiveView {
    TerminalSession session{QStringLiteral("Local Terminal")};
    TerminalView view{&session};

    explicit LiveView(QSize size = {900, 520})
    {
        view.resize(size);
        view.show();
        view.setFocus();
    }
    QString screen() { return session.screenRows().join(QLatin1Char('\n')); }
    bool waitFor(const QString &needle, int ms = 15000)
    {
        return spinUntil([&] { return screen().contains(needle); }, ms);
    }
    bool waitFor(const QRegularExpression &pattern, int ms = 15000)
    {
        return spinUntil([&] { return pattern.match(screen()).hasMatch(); }, ms);
    }
    // Types a command line as keys, then Return.
    void run(const QString &line)
    {
        QTest::keyClicks(&view, line);
        QTest::keyClick(&view, Qt::Key_Return);
    }
    // Types text the way an input method commits it (keys cannot carry every character).
    void commit(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&view, &event);
    }
    std::optional<int> rowWithText(const QString &text)
    {
        for (int row = 0; row < session.rows(); ++row)
            if (session.renderer().rowText(row).trimmed() == text) return row;
        return std::nullopt;
    }
    QPoint cellCentre(int column, int row)
    {
        const CellMetrics m = view.cellMetrics();
        return QPoint(int(view.insets().left + (column + 0.5) * m.width),
                      int(view.insets().top + (row + 0.5) * m.height));
    }
    void screenshot(const char *name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.grab().save(viewLiveOutputPath(name)));
    }
};

TEST(TerminalViewLive, LocalShellColoursResizesAndCopiesAWord)
{
    initCore();
    LiveView live;
    live.view.setInsets({10, 6, 10, 6});
    live.session.openLocal();
    ASSERT_TRUE(spinUntil([&] { return live.session.state() == SessionState::connected; }));
    ASSERT_TRUE(spinUntil([&] { return live.session.cols() == live.view.gridColumns(); }));
    // Typed before the first prompt, the line would be echoed by the terminal and the output would
    // follow the prompt on one row.
    ASSERT_TRUE(live.waitFor(QRegularExpression(QStringLiteral("[#$]\\s*$"))));

    live.run(QStringLiteral("printf '\\033[31mred\\033[0m\\n'"));
    ASSERT_TRUE(spinUntil([&] { return live.rowWithText(QStringLiteral("red")).has_value(); }))
        << live.screen().toStdString();
    const int redRow = *live.rowWithText(QStringLiteral("red"));
    const TermRuns &runs = live.session.renderer().rowRuns().at(redRow);
    ASSERT_FALSE(runs.empty());
    const TerminalTheme &theme = live.session.renderer().theme();
    EXPECT_EQ(theme.resolve(runs.front().fg, theme.foreground), theme.palette[1])
        << "the word is painted in the theme's red";
    EXPECT_EQ(runs.front().cells.front().text, QStringLiteral("r"));

    // A smaller view gives the shell a smaller terminal.
    const int colsBefore = live.session.cols();
    live.view.resize(640, 400);
    ASSERT_TRUE(spinUntil([&] { return live.session.cols() != colsBefore; }));
    const QString size = QStringLiteral("%1 %2").arg(live.session.rows()).arg(live.session.cols());
    live.run(QStringLiteral("stty size"));
    EXPECT_TRUE(live.waitFor(
        QRegularExpression(QStringLiteral("^") + size + QStringLiteral("\\s*$"), QRegularExpression::MultilineOption)))
        << size.toStdString() << "\n"
        << live.screen().toStdString();

    // A double click selects the word, Ctrl+Shift+C copies it.
    live.run(QStringLiteral("clear; printf '\\033[31mred\\033[0m\\n'"));
    ASSERT_TRUE(spinUntil([&] {
        return !live.screen().contains(QLatin1String("stty")) && live.rowWithText(QStringLiteral("red")).has_value() &&
            QRegularExpression(QStringLiteral("[#$]\\s*$")).match(live.screen()).hasMatch();
    })) << live.screen().toStdString();
    const int row = *live.rowWithText(QStringLiteral("red"));
    const QPoint at = live.cellCentre(1, row);
    QTest::mouseClick(&live.view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(&live.view, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(spinUntil([&] { return live.session.selectedText() == QStringLiteral("red"); }))
        << live.session.selectedText().value_or(QStringLiteral("(none)")).toStdString();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&live.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("red"));
    ASSERT_TRUE(spinUntil([&] {
        const auto it = live.session.renderer().rowRuns().find(row);
        return it != live.session.renderer().rowRuns().end() && !it->second.empty() &&
            (it->second.front().attrs & attr::selected);
    })) << "the selection comes back in a frame";
    live.screenshot("terminal-view-selection.png");

    live.run(QStringLiteral("exit"));
    EXPECT_TRUE(spinUntil([&] { return live.session.state() == SessionState::closed; }));
}

TEST(TerminalViewLive, ScreenshotsOfAColourfulListingAndWideCharacters)
{
    initCore();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir d(dir.path());
    for (const char *folder : {"config", "logs", "src", "node_modules"}) d.mkdir(QString::fromLatin1(folder));
    for (const char *file : {"app.tar.gz", "notes.md", "photo.png", "README", "Makefile"}) {
        QFile f(d.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QFile script(d.filePath(QStringLiteral("run.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    script.close();
    QFile::link(d.filePath(QStringLiteral("notes.md")), d.filePath(QStringLiteral("current")));

    LiveView live({1000, 560});
    live.view.setInsets({10, 6, 10, 6});
    live.session.openLocal();
    ASSERT_TRUE(spinUntil([&] { return live.session.state() == SessionState::connected; }));
    live.run(QStringLiteral("cd '%1' && clear && PS1=\"$(printf '\\033[1;32m')deploy@web-1$(printf '\\033[0m'):"
                            "$(printf '\\033[1;34m')\\$PWD$(printf '\\033[0m')\\$ \"")
                 .arg(dir.path()));
    live.run(QStringLiteral(
        "ls -la --color=always; printf '\\033[1;33mwarning:\\033[0m disk at 82%%  \\033[1;31merror:\\033[0m "
        "timeout  \\033[42;30m PASS \\033[0m \\033[4munderlined\\033[0m \\033[3mitalic\\033[0m\\n'"));
    ASSERT_TRUE(live.waitFor(QStringLiteral("PASS")));
    ASSERT_TRUE(live.waitFor(QRegularExpression(QStringLiteral("\\$\\s*$"))));
    live.screenshot("terminal-view-listing.png");

    live.commit(
        QStringLiteral("clear; printf '漢字 テスト 한국어 → 😀 👍🏽 🇫🇷 ✓ wide: ＡＢＣ\\n'"));
    QTest::keyClick(&live.view, Qt::Key_Return);
    ASSERT_TRUE(live.waitFor(QStringLiteral("ＡＢＣ")));
    ASSERT_TRUE(live.waitFor(QRegularExpression(QStringLiteral("\\$\\s*$"))));
    live.screenshot("terminal-view-wide.png");
    live.session.dispose();
}

TEST(TerminalViewLive, OpenersTheCoreLacksEndWithItsMessage)
{
    initCore();
    const std::pair<const char *, std::function<void(TerminalSession &)>> openers[] = {
        {"mosh", [](TerminalSession &s) { s.openMosh(wire::MoshOpenOptions{}); }},
        {"telnet", [](TerminalSession &s) { s.openTelnet(wire::TelnetOpenOptions{}); }},
        {"serial", [](TerminalSession &s) { s.openSerial([](int, int, bool) { return wire::SerialOpenOptions{}; }); }},
        {"tmux pane", [](TerminalSession &s) { s.openTmuxPane(1, 0); }},
        {"recording", [](TerminalSession &s) { s.openRecording(QStringLiteral("rec-1")); }},
    };
    for (const auto &[name, open] : openers) {
        TerminalSession session(QStringLiteral("pane"));
        open(session);
        ASSERT_TRUE(spinUntil([&] { return session.state() == SessionState::closed; })) << name;
        const QString error = session.error().value_or(QString());
        // Either the core cannot do it at all, or it refuses these arguments; never a crash, never a
        // session that waits for ever.
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_EQ(session.attention(), SessionAttention::failed) << name << ": " << error.toStdString();
    }
}

TEST(TerminalViewLive, SshSessionShowsTheServersPrompt)
{
    initCore();
    qv::test::TestSshd sshd;
    sshd.start();
    LiveView live;
    live.session.hooks().delegate = std::make_shared<TrustingDelegate>();
    wire::SshOpenOptions options;
    options.hop.address = sshd.address();
    options.hop.port = sshd.port();
    options.hop.username = sshd.userName();
    options.hop.auths = {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}};
    live.session.openSsh(options);
    ASSERT_TRUE(spinUntil([&] { return live.session.state() != SessionState::connecting; }, 20000));
    ASSERT_EQ(live.session.state(), SessionState::connected) << live.session.error().value_or(QString()).toStdString();
    EXPECT_TRUE(live.waitFor(QRegularExpression(QStringLiteral("[#$]\\s*$"), QRegularExpression::MultilineOption)))
        << live.screen().toStdString();
    live.run(QStringLiteral("echo over-ssh-$((6*7))"));
    EXPECT_TRUE(live.waitFor(QStringLiteral("over-ssh-42"))) << live.screen().toStdString();
    live.session.dispose();
}

} // namespace
