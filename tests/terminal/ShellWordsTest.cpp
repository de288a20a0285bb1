#include "terminal/ShellWords.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace terminal;

namespace {

using Redirects = std::vector<std::pair<QString, QString>>;

std::vector<QStringList> wordsOf(const ShellLine &line)
{
    std::vector<QStringList> out;
    for (const ShellCommand &c : line.commands()) out.push_back(c.words);
    return out;
}

struct LineCase {
    const char *line;
    std::vector<QStringList> commands;
    bool complete = true;
    QStringList substitutions = {};
};

void expectReadings(const std::vector<LineCase> &cases, ShellReading how)
{
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.line);
        const ShellLine line = parseShell(QString::fromUtf8(c.line), how);
        EXPECT_EQ(wordsOf(line), c.commands);
        EXPECT_EQ(line.complete, c.complete);
        EXPECT_EQ(line.substitutions, c.substitutions);
    }
}

} // namespace

TEST(ShellWordsTest, PosixEdgeCases)
{
    expectReadings(
        {
            {"", {}},
            {"echo ''", {{"echo", ""}}},
            {"echo 'abc", {{"echo", "abc"}}, false},
            {"echo \\", {{"echo", ""}}},
            {"echo $(ls", {{"echo", "$(ls"}}, false},
            {"a; b && c || d | e", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}},
            {"echo hi # rm -rf /", {{"echo", "hi"}}},
            {"echo a#b", {{"echo", "a#b"}}},
            {"echo a\nrm x", {{"echo", "a", "rm", "x"}}},
            {"diff <(ls a) <(ls b)", {{"diff", "<(ls a)", "<(ls b)"}}, true, {"ls a", "ls b"}},
            {"x=$((1+2))", {{"x=$((1+2))"}}},
            {"echo `date`", {{"echo", "`date`"}}, true, {"date"}},
            {"echo `date", {{"echo", ""}}, false},
            {"echo \"$(echo \")\")\"", {{"echo", "$(echo \")\")"}}, true, {"echo \")\""}},
            {"(cd /tmp; rm x)", {{"cd", "/tmp"}, {"rm", "x"}}},
            {"echo \"a\\\"b c\" d", {{"echo", "a\"b c", "d"}}},
            {"echo \"a\\b\"", {{"echo", "ab"}}},
            {"echo \"open", {{"echo", "open"}}, false},
            {"echo ${HOME} ~ * !x {a,b}", {{"echo", "${HOME}", "~", "*", "!x", "{a,b}"}}},
            {"echo $(a $(b) c) d", {{"echo", "$(a $(b) c)", "d"}}, true, {"a $(b) c"}},
        },
        {.placeholders = false});
    const ShellLine pipes = parseShell(QStringLiteral("a; b && c || d | e"));
    ASSERT_EQ(pipes.pipelines.size(), 4u);
    EXPECT_EQ(pipes.pipelines[3].size(), 2u);
}

TEST(ShellWordsTest, Redirections)
{
    struct Case {
        const char *line;
        QStringList words;
        Redirects redirects;
        bool placeholders = false;
    };
    const std::vector<Case> cases = {
        {"ls 2>/dev/null >out", {"ls"}, {{"2>", "/dev/null"}, {">", "out"}}},
        {"ls a2>x", {"ls", "a2"}, {{">", "x"}}},
        {"cmd 2>&1 &>log <<EOF", {"cmd"}, {{"2>&", "1"}, {"&>", "log"}, {"<<", "EOF"}}},
        {"cat x<(y)", {"cat", "x"}, {{"<", "(y)"}}},
        {"cat <file>", {"cat"}, {{"<", "file"}, {">", ""}}},
        {"cat <file>", {"cat", "file"}, {}, true},
        {"echo >", {"echo"}, {{">", ""}}},
        {"echo >| f <> g >>\"a b\"", {"echo"}, {{">|", "f"}, {"<>", "g"}, {">>", "a b"}}},
        {"echo > $(date)x", {"echo"}, {{">", "$(date)x"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const ShellLine line = parseShell(QString::fromUtf8(c.line), {.placeholders = c.placeholders});
        ASSERT_EQ(line.commands().size(), 1u);
        EXPECT_EQ(line.commands()[0].words, c.words);
        EXPECT_EQ(line.commands()[0].redirects, c.redirects);
    }
    EXPECT_EQ(parseShell(QStringLiteral("echo > $((1))")).substitutions, QStringList{"(1)"});
}

TEST(ShellWordsTest, Placeholders)
{
    expectReadings(
        {
            {"scp <file> <host>:<path>", {{"scp", "file", "host:path"}}},
            {"cat <file name>", {{"cat", "file_name"}}},
            {"nc <host:port>", {{"nc", "host_port"}}},
            {"tar -czf <archive.tar.gz> <dir/>", {{"tar", "-czf", "archive.tar.gz", "dir/"}}},
        },
        {});
    // Not a placeholder: a digit first, or longer than 41 characters; these read as redirections.
    const ShellLine digit = parseShell(QStringLiteral("cat <1x>"));
    EXPECT_EQ(digit.commands()[0].redirects, (Redirects{{"<", "1x"}, {">", ""}}));
    const QString longName = QStringLiteral("<a") + QString(41, u'b') + u'>';
    EXPECT_EQ(parseShell(QStringLiteral("cat ") + longName).commands()[0].words, QStringList{"cat"});
}

TEST(ShellWordsTest, PowerShell)
{
    expectReadings(
        {
            {"Remove-Item C:\\Temp\\x", {{"Remove-Item", "C:\\Temp\\x"}}},
            {"echo \"a`\"b\"", {{"echo", "a\"b"}}},
            {"echo a`;b", {{"echo", "a;b"}}},
            {"Get-Item (Get-Location)", {{"Get-Item", "(Get-Location)"}}, true, {"Get-Location"}},
            {"ForEach-Object { rm $_ }", {{"ForEach-Object", "{ rm $_ }"}}},
            {"f(x) y", {{"f(x)", "y"}}, true, {"x"}},
            {"echo $(Get-Date)", {{"echo", "$(Get-Date)"}}, true, {"Get-Date"}},
            {"echo ) }", {{"echo", ")", "}"}}},
            {"echo (a", {{"echo", "(a"}}, false},
            {"a | b; c", {{"a"}, {"b"}, {"c"}}},
            {"echo `date`", {{"echo", "date"}}},
        },
        {.powershell = true});
}

TEST(ShellWordsTest, CommandName)
{
    struct Case {
        const char *word;
        NameStyle style;
        const char *name;
    };
    const std::vector<Case> cases = {
        {"/usr/bin/env", NameStyle::posix, "env"},
        {"/usr/bin/", NameStyle::posix, "/usr/bin/"},
        {"RM", NameStyle::posix, "RM"},
        {"rm", NameStyle::posix, "rm"},
        {"C:\\Tools\\GIT.EXE", NameStyle::windows, "git"},
        {"C:\\Windows\\System32\\Format.EXE", NameStyle::windows, "format"},
        {"C:/x/Remove-Item", NameStyle::windows, "remove-item"},
        {"C:\\Tools\\", NameStyle::windows, "c:\\tools\\"},
        {"C:\\Tools\\x.exe", NameStyle::posix, "C:\\Tools\\x.exe"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commandName(QString::fromUtf8(c.word), c.style), QString::fromUtf8(c.name)) << c.word;
}

// Words of quotes and escapes, without expansions or separators, split as bash and dash split
// them: the shell evaluates them as arguments of "set --" and prints each one.
TEST(ShellWordsTest, SplitsAsRealShellsDo)
{
    std::mt19937 random(20261220);
    const auto pick = [&](const QString &from) {
        return from.at(std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(random));
    };
    const QString bare = QStringLiteral("abcXYZ019._/=:,+@%-");
    const QString anyPrintable = QStringLiteral("abz09 ;|&<>()$`'\"*?#~{}[]!\\=");
    const QString inSingle = QStringLiteral("ab 09;|&<>()$`\"*?#~{}\\!");
    const QString inDouble = QStringLiteral("ab 09;|&<>()'*?#~{}");
    const auto word = [&]() {
        QString w;
        const int segments = std::uniform_int_distribution<int>(1, 4)(random);
        for (int s = 0; s < segments; ++s) {
            const int length = std::uniform_int_distribution<int>(0, 4)(random);
            switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0:
                for (int i = 0; i < length + 1; ++i) w += pick(bare);
                break;
            case 1:
                w += u'\\';
                w += pick(anyPrintable);
                break;
            case 2:
                w += u'\'';
                for (int i = 0; i < length; ++i) w += pick(inSingle);
                w += u'\'';
                break;
            default:
                w += u'"';
                for (int i = 0; i < length; ++i) {
                    const int kind = std::uniform_int_distribution<int>(0, 5)(random);
                    if (kind == 0) w += QStringLiteral("\\\"");
                    else if (kind == 1) w += QStringLiteral("\\\\");
                    else w += pick(inDouble);
                }
                w += u'"';
            }
        }
        return w;
    };
    QStringList lines;
    for (int n = 0; n < 300; ++n) {
        QStringList words;
        const int count = std::uniform_int_distribution<int>(1, 5)(random);
        for (int i = 0; i < count; ++i) words << word();
        lines << words.join(n % 3 == 0 ? QStringLiteral(" \t ") : QStringLiteral(" "));
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char *shell : {"bash", "dash"}) {
        SCOPED_TRACE(shell);
        // One shell run for all lines: each line's words, NUL-separated, then a record separator.
        QProcess process;
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), home.path());
        process.setProcessEnvironment(env);
        const QString script = QStringLiteral(
            "set -f; while IFS= read -r line; do eval \"set -- $line\"; printf '%s\\0' \"$@\"; printf '\\036'; done");
        QStringList args;
        if (QLatin1String(shell) == QLatin1String("bash"))
            args << QStringLiteral("--norc") << QStringLiteral("--noprofile");
        args << QStringLiteral("-c") << script;
        process.start(QString::fromLatin1(shell), args);
        ASSERT_TRUE(process.waitForStarted());
        process.write(lines.join(u'\n').toUtf8() + '\n');
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        const QList<QByteArray> records = process.readAllStandardOutput().split('\036');
        ASSERT_EQ(records.size(), lines.size() + 1) << process.readAllStandardError().toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringList expected;
            QList<QByteArray> parts = records.at(i).split('\0');
            parts.removeLast();
            for (const QByteArray &p : parts) expected << QString::fromUtf8(p);
            const ShellLine line = parseShell(lines.at(i), {.placeholders = false});
            ASSERT_TRUE(line.complete) << lines.at(i).toStdString();
            ASSERT_EQ(line.commands().size(), 1u) << lines.at(i).toStdString();
            EXPECT_EQ(line.commands()[0].words, expected) << lines.at(i).toStdString();
        }
    }
}
