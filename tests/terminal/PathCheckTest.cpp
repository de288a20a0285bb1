#include "terminal/PathCheck.h"
#include "terminal/ShellWords.h"

#include <gtest/gtest.h>

using namespace terminal;
using path_check::Check;
using path_check::pathChecks;

namespace {

std::vector<QStringList> wordsOf(const ShellLine &line)
{
    std::vector<QStringList> out;
    for (const ShellCommand &c : line.commands()) out.push_back(c.words);
    return out;
}

} // namespace

TEST(ShellWordsTest, SplitsLikeAShell)
{
    struct Case {
        const char *line;
        std::vector<QStringList> commands;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"", {}, true},
        {"echo ''", {{"echo", ""}}, true},
        {"echo 'abc", {{"echo", "abc"}}, false},
        {"echo \\", {{"echo", ""}}, true},
        {"echo $(ls", {{"echo", "$(ls"}}, false},
        {"a; b && c || d | e", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}, true},
        {"echo hi # rm -rf /", {{"echo", "hi"}}, true},
        {"echo a#b", {{"echo", "a#b"}}, true},
        {"echo a\nrm x", {{"echo", "a", "rm", "x"}}, true},
        {"diff <(ls a) <(ls b)", {{"diff", "<(ls a)", "<(ls b)"}}, true},
        {"x=$((1+2))", {{"x=$((1+2))"}}, true},
        {"(cd /tmp; rm x)", {{"cd", "/tmp"}, {"rm", "x"}}, true},
        {"echo \"a\\\"b c\" d", {{"echo", "a\"b c", "d"}}, true},
        {"echo \"open", {{"echo", "open"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const ShellLine line = parseShell(QString::fromUtf8(c.line));
        EXPECT_EQ(wordsOf(line), c.commands);
        EXPECT_EQ(line.complete, c.complete);
    }
    const ShellLine pipes = parseShell(QStringLiteral("a; b && c || d | e"));
    ASSERT_EQ(pipes.pipelines.size(), 4u);
    EXPECT_EQ(pipes.pipelines[3].size(), 2u);

    const ShellLine subs = parseShell(QStringLiteral("diff <(ls a) <(ls b); echo `date` \"$(echo \")\")\""));
    EXPECT_EQ(subs.substitutions, (QStringList{"ls a", "ls b", "date", "echo \")\""}));
}

TEST(ShellWordsTest, Redirections)
{
    const ShellLine line = parseShell(QStringLiteral("ls 2>/dev/null >out"));
    ASSERT_EQ(line.commands().size(), 1u);
    const ShellCommand ls = line.commands()[0];
    EXPECT_EQ(ls.words, QStringList{"ls"});
    using R = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(ls.redirects, (R{{"2>", "/dev/null"}, {">", "out"}}));
    EXPECT_EQ(parseShell(QStringLiteral("ls a2>x")).commands()[0].redirects, (R{{">", "x"}}));
    EXPECT_EQ(parseShell(QStringLiteral("ls a2>x")).commands()[0].words, (QStringList{"ls", "a2"}));
    EXPECT_EQ(parseShell(QStringLiteral("cmd 2>&1 &>log <<EOF")).commands()[0].redirects,
              (R{{"2>&", "1"}, {"&>", "log"}, {"<<", "EOF"}}));
    EXPECT_EQ(parseShell(QStringLiteral("cat x<(y)")).commands()[0].redirects, (R{{"<", "(y)"}}));
    EXPECT_EQ(parseShell(QStringLiteral("cat <file>")).commands()[0].redirects, (R{{"<", "file"}, {">", ""}}));
}

TEST(PathChecks, WhatALineNeeds)
{
    const QString src = QStringLiteral("~/src");
    using Checks = std::vector<Check>;
    struct Case {
        const char *line;
        std::optional<QString> current;
        std::optional<Checks> checks;
    };
    const std::vector<Case> cases = {
        {"cat notes.txt", src, Checks{{false, "~/src/", "notes.txt"}}},
        {"cd /var/log && tail -f syslog", src, Checks{{true, "/var/", "log"}, {false, "/var/log/", "syslog"}}},
        {"cd && cat .bashrc", src, Checks{{false, "~/", ".bashrc"}}},
        {"cd - && cat x", src, std::nullopt},
        {"cd $DIR && cat x", src, std::nullopt},
        {"cat x", std::nullopt, std::nullopt},
        {"ls ~/../x", src, std::nullopt},
        {"ls /../x", src, Checks{{false, "/", "x"}}},
        {"mkdir newdir", src, Checks{}},
        {"mkdir a/b/c", src, Checks{{true, "~/src/a/", "b"}}},
        {"cp a.txt dest/sub", src, Checks{{false, "~/src/", "a.txt"}, {true, "~/src/", "dest"}}},
        {"rmdir build", src, Checks{{true, "~/src/", "build"}}},
        {"grep -e foo file.txt", src, Checks{{false, "~/src/", "file.txt"}}},
        {"grep foo file.txt", src, Checks{{false, "~/src/", "file.txt"}}},
        {"grep 42 log.txt", src, Checks{{false, "~/src/", "log.txt"}}},
        {"chmod 755 run.sh", src, Checks{{false, "~/src/", "run.sh"}}},
        // The mode or owner operand is taken whatever its shape; the file after it is checked.
        {"chmod +x run.sh", src, Checks{{false, "~/src/", "run.sh"}}},
        {"chmod -x run.sh", src, Checks{{false, "~/src/", "run.sh"}}},
        {"chmod -R u+w build/", src, Checks{{true, "~/src/", "build"}}},
        {"chown 1000 data", src, Checks{{false, "~/src/", "data"}}},
        {"chmod --reference=a b", src, Checks{{false, "~/src/", "b"}}},
        {"bash -c 'echo hi'", src, Checks{}},
        {"python3 tool.py --flag", src, Checks{{false, "~/src/", "tool.py"}}},
        {"python3 -m http.server", src, Checks{}},
        {"sudo VAR=1 ./deploy.sh", src, Checks{{false, "~/src/", "deploy.sh"}}},
        {"cat 'open", src, Checks{}},
        {"cat *.log $HOME/x", src, Checks{}},
        {"ls ..", QStringLiteral("/"), std::nullopt},
        {"ls .", src, Checks{}},
        {"tail -n 20 +5 app.log", src, Checks{{false, "~/src/", "app.log"}}},
        {"scp notes.txt host:/tmp/ ./out/", src, Checks{{true, "~/src/", "out"}}},
        {"make /opt/x", src, Checks{{false, "/opt/", "x"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(pathChecks(QString::fromUtf8(c.line), c.current), c.checks);
    }
}
