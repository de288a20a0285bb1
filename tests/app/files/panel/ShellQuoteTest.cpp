// Shell quoting: the forms for plain, quoted and escaped words, and every shell installed here
// reading each quoted nasty name back as exactly that name (or refusing the whole line).

#include "data/ShellQuote.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace appdata;

namespace {

TEST(ShellQuote, Forms)
{
    struct Case {
        QString call, result;
    };
    const QString lf = QStringLiteral("\n");
    const Case cases[] = {
        {shellQuote({}), QStringLiteral("''")},
        {shellQuote({}, true), QStringLiteral("''")},
        {shellPath({}), QStringLiteral("''")},
        {shellQuote(QStringLiteral("notes.txt")), QStringLiteral("notes.txt")},
        {shellQuote(QStringLiteral("notes.txt"), true), QStringLiteral("'notes.txt'")},
        {shellQuote(QStringLiteral("my file.txt")), QStringLiteral("'my file.txt'")},
        {shellQuote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'")},
        {shellQuote(QStringLiteral("-rf")), QStringLiteral("'-rf'")},
        {shellQuote(QStringLiteral("=x")), QStringLiteral("'=x'")},
        {shellQuote(QStringLiteral("%self")), QStringLiteral("'%self'")},
        {shellPath(QStringLiteral("-rf")), QStringLiteral("./-rf")},
        {shellPath(QStringLiteral("~/logs")), QStringLiteral("'~/logs'")},
        {shellQuote(QStringLiteral("café")), QStringLiteral("'café'")},
        {shellQuote(QStringLiteral("a\u00a0b")), QStringLiteral("'a\u00a0b'")},
        // fish reads \\ and \' inside single quotes, so backslashes stand outside them.
        {shellQuote(QStringLiteral("a\\b")), QStringLiteral("'a'\\\\'b'")},
        // Control and invisible characters: printf's octal escapes inside a command substitution.
        {shellQuote(QStringLiteral("a") + lf + QStringLiteral("b")), QStringLiteral("\"$(printf 'a\\012b')\"")},
        {shellQuote(QStringLiteral("it's\tx")), QStringLiteral("\"$(printf 'it\\047s\\011x')\"")},
        {shellQuote(QStringLiteral("\x1b[31m")), QStringLiteral("\"$(printf '\\033[31m')\"")},
        {shellQuote(QStringLiteral("a\u200bb")), QStringLiteral("\"$(printf 'a\\342\\200\\213b')\"")},
        {shellQuote(QStringLiteral("\u0085")), QStringLiteral("\"$(printf '\\302\\205')\"")},
        {shellQuote(QStringLiteral("\u2028")), QStringLiteral("\"$(printf '\\342\\200\\250')\"")},
        {shellQuote(QStringLiteral("100%!\t")), QStringLiteral("\"$(printf '100%%\\041\\011')\"")},
        {shellQuote(QStringLiteral("-\t")), QStringLiteral("\"$(printf '\\055\\011')\"")},
        {shellPath(QStringLiteral("-\t")), QStringLiteral("\"$(printf './-\\011')\"")},
        // A trailing line feed cannot survive command substitution: the line is refused instead.
        {shellQuote(QStringLiteral("a") + lf), QStringLiteral("\"$(printf 'a\\012')\")")},
        {cdLine(QStringLiteral("/var/www/my site")), QStringLiteral("cd '/var/www/my site'")},
        {cdLine(QStringLiteral("/srv")), QStringLiteral("cd /srv")},
        {shellPaths({QStringLiteral("/tmp/a b"), QStringLiteral("/tmp/c")}), QStringLiteral("'/tmp/a b' /tmp/c")},
        {shellPaths({}), QString()},
        {ShellQuote::quote(QStringLiteral("x"), ShellQuote::Mode::always), QStringLiteral("'x'")},
    };
    int i = 0;
    for (const Case &c : cases) EXPECT_EQ(c.call, c.result) << "case " << i++;
    EXPECT_EQ(shellQuoteBytes("\xff\xfe"), QByteArray("\"$(printf '\\377\\376')\""));
    // A byte that is not UTF-8 reaches the app as U+10FF00 plus the byte, and is typed as that byte.
    const char32_t escaped[] = {U'c', U'a', U'f', char32_t(0x10FFE9)};
    EXPECT_EQ(shellQuote(QString::fromUcs4(escaped, 4)), QStringLiteral("\"$(printf 'caf\\351')\""));
    EXPECT_EQ(pathBytes(QString::fromUcs4(escaped, 4)), QByteArray("caf\xe9"));
}

struct Shell {
    QString name;
    QStringList args; // before the command text
};

// Runs `printf '[%s]' WORD; …; printf ran` in the shell with a throw-away home and no start-up
// files, and answers what it printed.
QByteArray runIn(const Shell &shell, const QString &program, const QList<QByteArray> &words, const QString &home)
{
    QProcess process;
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    QByteArray line;
    for (const QByteArray &word : words) line += "printf '[%s]' " + word + "; ";
    line += "printf ran";
    process.start(program, shell.args + QStringList{QString::fromUtf8(line)});
    process.waitForFinished(20000);
    return process.readAllStandardOutput();
}

// Every word in one line; when the shell reads them otherwise, each alone to name the culprit.
void expectReads(const Shell &shell, const QString &program, const QList<QByteArray> &words,
                 const QList<QByteArray> &names, const QString &home)
{
    QByteArray expected;
    for (const QByteArray &name : names) expected += "[" + name + "]";
    if (runIn(shell, program, words, home) == expected + "ran") return;
    for (qsizetype i = 0; i < words.size(); ++i)
        EXPECT_EQ(runIn(shell, program, {words[i]}, home), "[" + names[i] + "]ran")
            << qPrintable(shell.name) << " read " << words[i].constData();
}

TEST(ShellQuote, EveryInstalledShellReadsOneWord)
{
    const QByteArray names[] = {
        "plain.txt",
        "my file.txt",
        "it's",
        "say \"hi\"",
        "$HOME",
        "$(touch pwned)",
        "`touch pwned`",
        "a\\b",
        "ends\\",
        "\\'",
        "'\\''",
        "!!",
        "!x",
        "a\nb",
        "\nstart",
        "tab\there",
        "cr\rhere",
        "\x1b]0;title\x07",
        "\xff\xfe name",
        "caf\xc3\xa9",
        "caf\xe9",
        "-rf",
        "--help",
        "=cmd",
        "%self",
        "~",
        "~root/x",
        "*",
        "?",
        "[ab]",
        "{a,b}",
        "a;b|c&d",
        "(x)",
        "#hash",
        "a\u200bb",
        "100%d %s",
        "\xe2\x80\xae"
        "gpj.exe",
        "   ",
    };
    const QByteArray refused[] = {"tail\n", "-n\n", QByteArray("nul\0x", 5)};
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const Shell shells[] = {
        {QStringLiteral("sh"), {QStringLiteral("-c")}},
        {QStringLiteral("dash"), {QStringLiteral("-c")}},
        {QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c")}},
        {QStringLiteral("zsh"), {QStringLiteral("-f"), QStringLiteral("-c")}},
        {QStringLiteral("fish"), {QStringLiteral("--no-config"), QStringLiteral("-c")}},
        {QStringLiteral("ksh"), {QStringLiteral("-c")}},
    };
    int ran = 0;
    for (const Shell &shell : shells) {
        const QString program = QStandardPaths::findExecutable(shell.name);
        if (program.isEmpty()) {
            std::printf("%s is not installed here: not tested\n", qPrintable(shell.name));
            continue;
        }
        ++ran;
        QList<QByteArray> bare, forced, paths, pathNames;
        for (const QByteArray &name : names) {
            bare << shellQuoteBytes(name);
            forced << shellQuoteBytes(name, true);
            // Paths that start with "-" gain "./".
            paths << shellPathBytes(name);
            pathNames << (name.startsWith('-') ? "./" + name : name);
        }
        const QList<QByteArray> nameList(std::begin(names), std::end(names));
        expectReads(shell, program, bare, nameList, home.path());
        expectReads(shell, program, forced, nameList, home.path());
        expectReads(shell, program, paths, pathNames, home.path());
        for (const QByteArray &name : refused) {
            // A syntax error stops the whole line (fish still exits with 0).
            const QByteArray word = shellQuoteBytes(name);
            EXPECT_FALSE(runIn(shell, program, {word}, home.path()).contains("ran"))
                << qPrintable(shell.name) << " ran " << word.constData();
        }
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("pwned"))));
    }
    EXPECT_GT(ran, 0);
}

} // namespace
