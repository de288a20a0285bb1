// Tables of cases for what session services read from servers and screens and the texts they
// show: alert texts, agent replies, kept-session texts, shell prompts, server text that may be
// typed, tmux session names, password prompts, command summaries.
#include "app/sessions/service/AgentReading.h"
#include "app/sessions/service/AlertTexts.h"
#include "app/sessions/service/KeptText.h"
#include "app/sessions/service/PasswordPrompt.h"
#include "app/sessions/service/PromptMarkTexts.h"
#include "app/sessions/service/ShellSetup.h"
#include "l10n/KeptTexts.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace app;
using namespace std::chrono_literals;

namespace {

TEST(AlertTexts, LanguageFallbacksAndPlaceholders)
{
    EXPECT_EQ(AlertTexts(QStringLiteral("fr-CA")).language(), QStringLiteral("fr"));
    EXPECT_EQ(AlertTexts(QStringLiteral("fr_FR")).language(), QStringLiteral("fr"));
    EXPECT_EQ(AlertTexts(QStringLiteral("de")).language(), QStringLiteral("en"));
    EXPECT_EQ(AlertTexts(QString()).language(), QStringLiteral("en"));
    const AlertTexts en;
    EXPECT_EQ(en.t(QStringLiteral("commandFailed"), {{QStringLiteral("code"), QStringLiteral("127")}}),
              QStringLiteral("Command failed, exit code 127"));
    EXPECT_EQ(en.t(QStringLiteral("commandFailed")), QStringLiteral("Command failed, exit code {code}"));
    EXPECT_EQ(en.t(QStringLiteral("no-such-key")), QStringLiteral("no-such-key"));
    EXPECT_EQ(en.t(QStringLiteral("commandBody")), QStringLiteral("{status}, {time}\n{command}"));
    EXPECT_EQ(AlertTexts(QStringLiteral("it")).t(QStringLiteral("finishedTurn")), QStringLiteral("Ha finito"));
}

TEST(AlertTexts, Took)
{
    const AlertTexts en;
    const std::pair<std::chrono::milliseconds, const char *> cases[] = {
        {59900ms, "59 s"}, {60s, "1 min"}, {3599s, "59 min"}, {3600s, "1 h 0 min"}, {2h + 5min, "2 h 5 min"}};
    for (const auto &[duration, text] : cases) EXPECT_EQ(en.took(duration), QString::fromUtf8(text)) << text;
}

TEST(AgentReading, Shorten)
{
    using agentreading::shorten;
    EXPECT_EQ(shorten(QStringLiteral("  a\n\tb   c ")), QStringLiteral("a b c"));
    EXPECT_EQ(shorten(QStringLiteral("abcdef"), 6), QStringLiteral("abcdef"));
    EXPECT_EQ(shorten(QStringLiteral("abc defg"), 5), QStringLiteral("abc…"));
    EXPECT_EQ(shorten(QStringLiteral("abcdefgh"), 5), QStringLiteral("abcd…"));
}

TEST(AgentReading, MarkIsTheStartOfTheQuestionsSha256)
{
    // printf 'permission\nRun rm?\n' | sha256sum
    const QString mark = agentreading::markOf(QStringLiteral("permission"), QStringLiteral("Run rm?"), QString());
    EXPECT_EQ(mark.size(), 12);
    EXPECT_NE(mark, agentreading::markOf(QStringLiteral("permission"), QStringLiteral("Run ls?"), QString()));
    QProcess sha;
    sha.start(QStringLiteral("sha256sum"));
    sha.write("permission\nRun rm?\n");
    sha.closeWriteChannel();
    ASSERT_TRUE(sha.waitForFinished());
    EXPECT_EQ(mark, QString::fromLatin1(sha.readAllStandardOutput().left(12)));
}

TEST(AgentReading, LastReplyAndItsQuestion)
{
    using agentreading::agentLastReply;
    const QStringList screen{QStringLiteral("> fix the build"),
                             QString(),
                             QStringLiteral("● I changed the linker flags."),
                             QStringLiteral("  The build passes now."),
                             QString(),
                             QStringLiteral("  Shall I commit it?"),
                             QString(),
                             QStringLiteral("✻ Cooked for 1m 12s"),
                             QStringLiteral("╭──────────────╮"),
                             QStringLiteral("│ >            │"),
                             QStringLiteral("╰──────────────╯")};
    const auto reply = agentLastReply(screen);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, QStringLiteral("I changed the linker flags. The build passes now.\nShall I commit it?"));
    EXPECT_EQ(agentreading::questionIn(*reply), QStringLiteral("Shall I commit it?"));
    EXPECT_EQ(agentreading::questionIn(QStringLiteral("Done. Want more? Tell me: shall I go on?")),
              QStringLiteral("shall I go on?"));
    EXPECT_FALSE(agentreading::questionIn(QStringLiteral("All done.")));

    EXPECT_FALSE(agentLastReply({QStringLiteral("● Bash(ls -la)"), QStringLiteral("❯ ")})) << "a tool call is no reply";
    EXPECT_FALSE(agentLastReply({QStringLiteral("plain output"), QStringLiteral("$ ")}));
    EXPECT_FALSE(agentLastReply({}));
}

TEST(AgentReading, AgentCommands)
{
    const std::pair<const char *, const char *> cases[] = {
        {"claude", "Claude Code"},     {"sudo env FOO=1 /usr/local/bin/claude", "Claude Code"},
        {"cd src && codex", "Codex"},  {"nohup aider --model x", "Aider"},
        {"claude --version", nullptr}, {"claude mcp list", nullptr},
        {"gemini -p hi", nullptr},     {"ls; vim", nullptr},
        {"claudette", nullptr},        {"", nullptr},
    };
    for (const auto &[line, tool] : cases) {
        const auto found = agentreading::agentToolIn(QString::fromUtf8(line));
        if (tool) EXPECT_EQ(found, QString::fromUtf8(tool)) << line;
        else EXPECT_FALSE(found) << line;
    }
}

TEST(KeptText, AgoDurationAndOsNames)
{
    const appdata::KeptTexts kt(QStringLiteral("en"));
    const std::pair<int64_t, const char *> ago[] = {
        {59, "just now"}, {-5, "just now"}, {3599, "59 min ago"}, {86399, "23 h ago"}, {86400, "1 d ago"}};
    for (const auto &[s, text] : ago) EXPECT_EQ(kept::agoText(kt, s), QString::fromUtf8(text)) << s;
    const std::pair<int64_t, const char *> durations[] = {
        {59, "59s"}, {60, "1 min"}, {3600, "1 h 00 min"}, {86399, "23 h 59 min"}, {86400 + 3661, "1 d 1 h"}};
    for (const auto &[s, text] : durations) EXPECT_EQ(kept::durationText(s), QString::fromUtf8(text)) << s;
    EXPECT_EQ(kept::osDisplayName(QStringLiteral("RHEL")), QStringLiteral("Red Hat Enterprise Linux"));
    EXPECT_EQ(kept::osDisplayName(QStringLiteral("opensuse-leap")), QStringLiteral("openSUSE"));
    EXPECT_EQ(kept::osDisplayName(QStringLiteral("plan9")), QStringLiteral("plan9"));
    const AlertTexts sa;
    EXPECT_FALSE(kept::keepMenuLine(sa, KeepChoice::none));
    EXPECT_EQ(kept::keepMenuLine(sa, KeepChoice::offer), std::pair(QStringLiteral("Keep This Session"), true));
    EXPECT_EQ(kept::keepMenuLine(sa, KeepChoice::moving), std::pair(QStringLiteral("Keeping this session…"), false));
    EXPECT_EQ(kept::keepMenuLine(sa, KeepChoice::kept), std::pair(QStringLiteral("Kept"), false));
}

// A program's own prompt is not an idle shell: keeping a session that sits in mysql or Python
// must not close the old connection.
TEST(KeptText, ShellPromptsAgainstProgramPrompts)
{
    const std::pair<const char *, bool> cases[] = {
        {"me@web:~$ ", true},
        {"root@web:/srv# ", true},
        {"web% ", true},
        {"me@web ~/src> ", true},
        {"~> ", true},
        {"❯ ", true},
        {"➜  src ", false}, // the arrow starts the prompt, the folder ends it
        {"➜", true},
        {"mysql> ", false},
        {"MariaDB [(none)]> ", false},
        {">>> ", false},
        {"> ", false},
        {"sqlite> ", false},
        {"irb(main):001:0> ", false},
        {"postgres=# ", false},
        {"app=> ", false},
        {"redis 127.0.0.1:6379> ", false},
        {"scala> ", false},
        {"make: *** [all] Error 2", false},
        {"", false},
    };
    for (const auto &[line, idle] : cases) EXPECT_EQ(kept::looksLikeShellPrompt(QString::fromUtf8(line)), idle) << line;
}

TEST(KeptText, ServerTextIsTypedOnlyWithoutHiddenCharacters)
{
    EXPECT_EQ(kept::typeableText(QStringLiteral(" sudo apt-get install -y tmux\n")),
              QStringLiteral("sudo apt-get install -y tmux"));
    const char *refused[] = {"sudo apt install tmux\nrm -rf ~",
                             "apt\rinstall tmux",
                             "echo \x1b[2Jhi",
                             "a\tb",
                             "apt\xe2\x80\xae install",
                             "x\x7f",
                             "",
                             "apt\xc2\x9b install"};
    for (const char *text : refused) EXPECT_FALSE(kept::typeableText(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(kept::typeableText(QStringLiteral("doas pkg_add tmux # ✓")));
}

// The session names come from the server: whatever they hold, the command ends exactly that
// session and runs nothing else. A stand-in tmux on PATH prints the words it was given.
TEST(KeptText, SessionNamesAreQuotedForTheShellAndForTmux)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile tmux(dir.filePath(QStringLiteral("tmux")));
    ASSERT_TRUE(tmux.open(QIODevice::WriteOnly));
    tmux.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    tmux.close();
    tmux.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString names[] = {
        QStringLiteral("work"),           QStringLiteral("a b"),    QStringLiteral("x'; touch pwned; '"),
        QStringLiteral("$(touch pwned)"), QStringLiteral("`id`"),   QStringLiteral("-t"),
        QStringLiteral("line\nbreak"),    QStringLiteral("pre*fix")};
    for (const QString &name : names) {
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), dir.path() + QStringLiteral(":/usr/bin:/bin"));
        sh.setProcessEnvironment(env);
        sh.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), kept::killSessionCommand(name)});
        ASSERT_TRUE(sh.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()),
                  QStringLiteral("[kill-session]\n[-t]\n[=") + name + QStringLiteral("]\n"))
            << name.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    }
}

TEST(PasswordPrompt, WhatCountsAsAPrompt)
{
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"Password:", "", true},
        {"Password: ", "", true},
        {"password :", "", true},
        {"[sudo] password for alice: ", "", true},
        {"Passwort für bob:", "", true},
        {"Mot de passe :", "", true},
        {"Contraseña:", "", true},
        {"Password:", "hunter2", false},
        {"me@web's password:", "", false},
        {"Enter password:", "", false},
        {"Password for user@host:", "", false},
        {"Password:  ", "   ", false},
    };
    for (const auto &[before, after, prompt] : cases)
        EXPECT_EQ(passwordprompt::isPasswordPrompt(QString::fromUtf8(before), QString::fromUtf8(after)), prompt)
            << before;
}

TEST(PasswordPrompt, WhoseQuestion)
{
    const QString me = QStringLiteral("me");
    struct Case {
        const char *prompt;
        const char *above;
        PasswordFor kind;
        const char *user;
    };
    const Case cases[] = {
        {"[sudo] password for me: ", nullptr, PasswordFor::login, "me"},
        {"[sudo] password for alice: ", nullptr, PasswordFor::other, "alice"},
        {"Password:", "me@web:~$ sudo -k ls", PasswordFor::login, "me"},
        {"Password:", "me@web:~$ sudo su -", PasswordFor::login, "me"},
        {"Password:", "me@web:~$ sudo su - bob", PasswordFor::login, "me"},
        {"Password:", "me@web:~$ su -", PasswordFor::root, "root"},
        {"Password:", "$ su -s /bin/sh bob", PasswordFor::other, "bob"},
        {"Password:", "me@web:~$ sudo -i", PasswordFor::login, "me"},
        {"Password:", "me@web:~$ su - deploy", PasswordFor::other, "deploy"},
        {"Password:", "me@web:~$ su", PasswordFor::root, "root"},
        {"[sudo] password for root: ", nullptr, PasswordFor::root, "root"},
        {"Mot de passe pour alice : ", nullptr, PasswordFor::other, "alice"},
        {"Passwort für me:", nullptr, PasswordFor::login, "me"},
        {"[sudo] contraseña para me:", nullptr, PasswordFor::login, "me"},
        {"[sudo] password di me:", nullptr, PasswordFor::login, "me"},
        // French su and sudo as Debian 12 prints them: "de passe" names no user.
        {"Mot de passe : ", "$ su root", PasswordFor::root, "root"},
        {"Mot de passe : ", "$ su - deploy", PasswordFor::other, "deploy"},
        {"[sudo] Mot de passe de me\u00a0: ", nullptr, PasswordFor::login, "me"},
        {"Contraseña: ", "$ su", PasswordFor::root, "root"},
        // Some program's own prompt: no saved password of this server answers it.
        {"Password:", nullptr, PasswordFor::other, ""},
        {"Password:", "me@web:~$ mysql -u app -p", PasswordFor::other, ""},
    };
    for (const Case &c : cases) {
        const QStringList above = c.above ? QStringList{QString::fromUtf8(c.above)} : QStringList{};
        EXPECT_EQ(passwordprompt::passwordQuestion(QString::fromUtf8(c.prompt), above, me),
                  (PasswordQuestion{c.kind, QString::fromUtf8(c.user)}))
            << c.prompt << " under " << (c.above ? c.above : "nothing");
    }
}

// A prompt under a command that signs in to another machine is that machine's: the server's
// own saved passwords must not be offered for it.
TEST(PasswordPrompt, PromptsOfOtherMachines)
{
    const std::pair<const char *, bool> nearest[] = {
        {"me@web:~$ ssh db.internal", true},
        {"me@web:~$ sudo ssh -p 2222 admin@db", true},
        {"me@web:~$ scp file db:/tmp", true},
        {"me@web:~$ telnet 10.0.0.5", true},
        {"me@web:~$ mysql -h db.internal -u app -p", true},
        {"me@web:~$ mysql --host=db.internal -p", true},
        {"me@web:~$ psql -hdb.internal app", true},
        {"me@web:~$ rsync -a src/ backup:/srv", true},
        {"me@web:~$ su - bob -c \"ssh db\"", true},
        {"me@web:~$ mysql -h localhost -p", false},
        {"me@web:~$ mysql -u root -p", false},
        {"me@web:~$ sudo apt update", false},
        {"me@web:~$ su -", false},
        {"me@web:~$ rsync -a src/ /backup", false},
        {"", false},
    };
    for (const auto &[line, remote] : nearest)
        EXPECT_EQ(passwordprompt::reachesAnotherHost({QString::fromUtf8(line)}), remote) << line;
    // The nearest sudo or su decides over an older ssh line.
    EXPECT_FALSE(passwordprompt::reachesAnotherHost({QStringLiteral("$ sudo -k"), QStringLiteral("$ ssh db")}));
    EXPECT_TRUE(passwordprompt::reachesAnotherHost({QStringLiteral("Last login: Mon"), QStringLiteral("$ ssh db")}));
}

// A command line entered in a pane that signs in to another machine, whatever runs it first.
TEST(PasswordPrompt, CommandsThatReachAnotherHost)
{
    const std::pair<const char *, bool> lines[] = {
        {"ssh db.internal", true},
        {"\nssh -p 2222 admin@db\r", true},
        {"sudo -E env TERM=xterm /usr/bin/ssh db", true},
        {"LANG=C nohup mosh db", true},
        {"make && telnet 10.0.0.5 25", true},
        {"cat notes | kitten ssh db", true},
        {"time sshpass -e ssh db", true},
        {"docker compose exec web bash", true},
        {"kubectl -n prod exec -it pod -- sh", true},
        {"aws ssm start-session --target i-0abc", true},
        {"gh codespace ssh", true},
        {"ssh", false},
        {"ssh-keygen -t ed25519", false},
        {"echo ssh db", false},
        {"docker ps", false},
        {"sudo apt update", false},
        {"vim ~/.ssh/config", false},
        {"", false},
    };
    for (const auto &[line, remote] : lines)
        EXPECT_EQ(passwordprompt::commandReachesAnotherHost(QString::fromUtf8(line)), remote) << line;
}

TEST(PasswordPrompt, RefusalOfASavedPassword)
{
    const PasswordQuestion root{PasswordFor::root, QStringLiteral("root")};
    const QStringList refusal{QStringLiteral("su: Authentication failure")};
    PasswordTries tries;
    tries.sent(PasswordFor::root, true);
    EXPECT_TRUE(tries.refused(root, refusal));
    EXPECT_FALSE(tries.refused(root, refusal)) << "forgotten after one look";
    tries.sent(PasswordFor::root, false);
    EXPECT_FALSE(tries.refused(root, refusal)) << "a password typed once was not the saved one";
    tries.sent(PasswordFor::root, true);
    tries.typedByHand();
    EXPECT_FALSE(tries.refused(root, refusal));
    tries.sent(PasswordFor::login, true);
    EXPECT_FALSE(tries.refused(root, {QStringLiteral("Sorry, try again.")})) << "another kind";
}

// The refusal messages of sudo, su and PAM in the languages servers run in; anything else above
// a prompt is not taken for a refusal.
TEST(PasswordPrompt, RefusalMessages)
{
    const std::pair<const char *, bool> lines[] = {
        {"Sorry, try again.", true},
        {"su: Authentication failure", true},
        {"su: incorrect password", true},
        {"Wrong password", true},
        {"Password incorrect, try again", true},
        {"Spiacenti, riprovare.", true},
        {"su: Errore di autenticazione", true},
        {"Désolé, essayez de nouveau.", true},
        {"su : Échec d'authentification", true},
        {"Lo siento, pruebe otra vez.", true},
        {"su: Fallo de autenticación", true},
        {"FALSCHES PASSWORT", true},
        {"su: Authentifizierungsfehler", true},
        // What Debian 12's sudo 1.9.13 and su with Linux-PAM 1.5 print in German, French and Italian.
        {"Das hat nicht funktioniert, bitte nochmal probieren.", true},
        {"su: Fehler bei Authentifizierung", true},
        {"su: Échec de l’authentification", true},
        {"Riprovare.", true},
        {"su: Autenticazione non riuscita", true},
        {"Die Anmeldung hat funktioniert", false},
        {"me@web:~$ sudo -k ls", false},
        {"Last login: Fri Dec 18 09:12:03 2026", false},
        {"", false},
    };
    const PasswordQuestion root{PasswordFor::root, QStringLiteral("root")};
    for (const auto &[line, refused] : lines) {
        PasswordTries tries;
        tries.sent(PasswordFor::root, true);
        EXPECT_EQ(tries.refused(root, {QStringLiteral("$ su -"), QString::fromUtf8(line)}), refused) << line;
    }
    PasswordTries tries;
    tries.sent(PasswordFor::root, true);
    EXPECT_FALSE(tries.refused(root, {QString(), QString(), QString(), QStringLiteral("Sorry, try again.")}))
        << "only the three lines above count";
}

TEST(CommandMarks, DurationsAndSummaries)
{
    const std::pair<uint64_t, const char *> durations[] = {
        {999, "999 ms"}, {1234, "1.2 s"}, {9900, "9.9 s"},       {9960, "10 s"},
        {10000, "10 s"}, {59600, "60 s"}, {90000, "1 min 30 s"}, {3725000, "1 h 2 min"}};
    for (const auto &[ms, text] : durations) EXPECT_EQ(formatCommandDuration(ms), QString::fromUtf8(text)) << ms;
    const QString en = QStringLiteral("en");
    EXPECT_EQ(commandSummary(en, {std::string("make"), std::nullopt, std::nullopt, true}), QStringLiteral("Running"));
    EXPECT_EQ(commandSummary(en, {std::string("false"), 1, 1234, false}), QStringLiteral("Exit code 1, Took 1.2 s"));
    EXPECT_EQ(commandSummary(en, {std::string("sleep 90"), 0, 90000, false}),
              QStringLiteral("Exit code 0, Took 1 min 30 s"));
    EXPECT_EQ(commandSummary(en, {}), QStringLiteral("No command ran here"));

    // The last command is the one whose prompt is done: the last mark is the prompt now waiting.
    using terminal::PromptMark;
    using terminal::PromptState;
    EXPECT_EQ(lastPromptRow({}), std::nullopt);
    EXPECT_EQ(lastPromptRow({PromptMark{4, PromptState::idle}}), 4);
    EXPECT_EQ(lastPromptRow({PromptMark{2, PromptState::succeeded}, PromptMark{9, PromptState::failed},
                             PromptMark{12, PromptState::idle}}),
              9);
}

TEST(ShellSetup, ShellChoices)
{
    EXPECT_EQ(shellChoices(QStringLiteral("fish")), (QStringList{"fish", "bash", "zsh"}));
    EXPECT_EQ(shellChoices(QStringLiteral("zsh")), (QStringList{"zsh", "bash", "fish"}));
    EXPECT_EQ(shellChoices(QStringLiteral("tcsh")), (QStringList{"bash", "zsh", "fish"}));
    EXPECT_EQ(shellChoices(std::nullopt), (QStringList{"bash", "zsh", "fish"}));
}

} // namespace
