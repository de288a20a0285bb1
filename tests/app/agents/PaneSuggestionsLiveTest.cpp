// An SSH pane's suggestions through the real core and a throw-away sshd: a folder of 300 names
// listed over the session's own connection (200 offered), a folder named "$(touch pwned)" typed
// as data, branches of a real repository in the folder the prompt reports, with a name that
// holds a quote and a command substitution, and history lines offered only when their files
// exist. Nothing from the server runs.
#include "app/assistant/service/PaneSuggestions.h"

#include "core_api/Zelvik.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminal::completion;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

class Trusting final : public SessionDelegate {
public:
    QCoro::Task<std::optional<bool>> trustHostKey(HostKeyQuestion) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> answerPrompts(PromptQuestion) override { co_return std::nullopt; }
};

void put(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

bool git(const QString &folder, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("git"),
            QStringList{"-c", "user.email=t@example.org", "-c", "user.name=t", "-c", "init.defaultBranch=main"} + args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

QStringList labels(const Suggestions &list)
{
    QStringList out;
    for (const auto &s : list) out.push_back(s->label);
    return out;
}

SuggestionPtr labelled(const Suggestions &list, const QString &label)
{
    for (const auto &s : list)
        if (s->label == label) return s;
    return nullptr;
}

} // namespace

TEST(PaneSuggestionsLive, ServerNamesAreListedAndTypedAsData)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    qv::test::TestSshd sshd;
    sshd.start();
    const QString home = QString::fromStdString(sshd.home());
    const QString work = home + "/work";
    ASSERT_TRUE(QDir().mkpath(work));
    for (int i = 0; i < 300; ++i) put(work + QStringLiteral("/f%1").arg(i, 3, 10, QChar('0')), "x\n");
    const QString trap = work + "/$(touch pwned)";
    ASSERT_TRUE(QDir().mkpath(trap));
    ASSERT_TRUE(git(trap, {"init", "-q"}));
    ASSERT_TRUE(git(trap, {"commit", "-q", "--allow-empty", "-m", "start"}));
    ASSERT_TRUE(git(trap, {"branch", "it's-quoted"}));
    ASSERT_TRUE(git(trap, {"branch", "x$(touch${IFS}pwned2)"}));
    // A prompt with the marks that tell the core where typing starts, and the folder reported.
    const QByteArray startup = "PS1='\\[\\e]133;A\\a\\]$ \\[\\e]133;B\\a\\]'\n"
                               "__report() { local p=$PWD u= c i; for ((i=0;i<${#p};i++)); do c=${p:i:1};"
                               " case $c in [-/._~A-Za-z0-9]) u+=$c;; *) printf -v c '%%%02X' \"'$c\"; u+=$c;;"
                               " esac; done; printf '\\e]7;file://%s%s\\a' \"$HOSTNAME\" \"$u\"; }\n"
                               "PROMPT_COMMAND=__report\ncd \"$HOME/work\"\n";
    put(home + "/.bash_profile", startup);
    put(home + "/.bashrc", startup);

    TerminalSession session{QStringLiteral("web")};
    session.hooks().delegate = std::make_shared<Trusting>();
    QStringList history = {"cat f001 && cat f002", "cat nothere && cat f002"};
    CompletionModel model(session, [&history](const QString &line) {
        QStringList out;
        for (const QString &h : history)
            if (h.startsWith(line) && h != line) out.push_back(h);
        return out;
    });
    model.reportedFolder = [&session] { return session.reportedFolder(); };
    assistant::wireServerSources(
        model, session, "host-1", [] { return true; }, [] { return QStringLiteral("linux"); });

    wire::SshOpenOptions options;
    options.hop.address = sshd.address();
    options.hop.port = sshd.port();
    options.hop.username = sshd.userName();
    options.hop.auths = {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}};
    session.openSsh(options);
    ASSERT_TRUE(spinUntil([&] { return session.state() != SessionState::connecting; }, 20000));
    ASSERT_EQ(session.state(), SessionState::connected) << session.error().value_or(QString()).toStdString();
    ASSERT_TRUE(spinUntil([&] { return session.reportedFolder() == work; }, 20000))
        << session.screenRows().join('\n').toStdString();

    // 300 names, 200 offered, in order.
    session.writeText(QStringLiteral("cat f"));
    auto paths = [&] {
        return std::count_if(model.shown().begin(), model.shown().end(), [](const auto &s) { return s->isPath; });
    };
    ASSERT_TRUE(spinUntil([&] { return paths() == maxFolderChoices; }, 15000)) << paths();
    EXPECT_EQ(model.shown().front()->label, QStringLiteral("f000"));
    EXPECT_EQ(model.shown()[size_t(maxFolderChoices) - 1]->label, QStringLiteral("f199"));

    // History lines whose files exist.
    session.writeText(QStringLiteral("\x15"));
    ASSERT_TRUE(spinUntil([&] { return !session.typedCommand().has_value(); }));
    session.writeText(QStringLiteral("cat "));
    ASSERT_TRUE(spinUntil(
        [&] { return model.shownLine() == "cat " && labelled(model.shown(), "cat f001 && cat f002") != nullptr; },
        15000))
        << labels(model.shown()).mid(0, 5).join('|').toStdString();
    EXPECT_EQ(labelled(model.shown(), "cat nothere && cat f002"), nullptr);

    // The folder "$(touch pwned)": listed as a name, typed escaped, run as a folder.
    session.writeText(QStringLiteral("\x15"));
    ASSERT_TRUE(spinUntil([&] { return !session.typedCommand().has_value(); }));
    session.writeText(QStringLiteral("cd \\$"));
    ASSERT_TRUE(spinUntil(
        [&] { return model.shownLine() == "cd \\$" && labelled(model.shown(), "$(touch pwned)/") != nullptr; }, 15000))
        << labels(model.shown()).join('|').toStdString();
    ASSERT_TRUE(model.accept(labelled(model.shown(), "$(touch pwned)/")))
        << model.shownLine().toStdString() << " / " << session.typedCommand().value_or("none").toStdString();
    ASSERT_TRUE(spinUntil([&] { return session.typedCommand() == QStringLiteral("cd \\$\\(touch\\ pwned\\)/"); }))
        << session.typedCommand().value_or("none").toStdString();
    session.writeText(QStringLiteral("\r"));
    ASSERT_TRUE(spinUntil([&] { return session.reportedFolder() == trap; }, 15000))
        << session.reportedFolder().value_or("none").toStdString();

    // Branches of the repository there, read by the core with the folder as data.
    session.writeText(QStringLiteral("git checkout "));
    ASSERT_TRUE(spinUntil(
        [&] { return model.shownLine() == "git checkout " && labelled(model.shown(), "it's-quoted") != nullptr; },
        20000))
        << labels(model.shown()).join('|').toStdString();
    const SuggestionPtr odd = labelled(model.shown(), "x$(touch${IFS}pwned2)");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->kind, QStringLiteral("branch"));
    ASSERT_TRUE(model.accept(odd));
    session.writeText(QStringLiteral(" && echo switched-$?\r"));
    EXPECT_TRUE(spinUntil([&] { return session.screenRows().join('\n').contains("switched-0"); }, 15000))
        << session.screenRows().join('\n').toStdString();
    for (const QString &folder : {home, work, trap})
        for (const char *name : {"pwned", "pwned2"})
            EXPECT_FALSE(QFile::exists(folder + "/" + name)) << (folder + "/" + name).toStdString();
    session.dispose();
}
