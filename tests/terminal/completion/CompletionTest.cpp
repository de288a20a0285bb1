// The pure reading of a typed line, of path targets, of names written back for the shell, of the
// folder a prompt shows and of the shell's own Tab listing, as tables of cases.
#include "terminal/completion/Completion.h"

#include "tests/support/QStringPrint.h"

#include <gtest/gtest.h>

using namespace terminal::completion;

namespace {

FolderLookup at(std::optional<QString> folder)
{
    return [folder] { return folder; };
}

QStringList labels(const Suggestions &list)
{
    QStringList out;
    for (const auto &s : list) out.push_back(s->label);
    return out;
}

} // namespace

TEST(CompletionWords, CurrentWordQuotesSplitsAndCommands)
{
    const std::vector<std::pair<QString, QString>> words = {
        {"ls my\\ fi", "my\\ fi"},
        {"cat 'a b", "'a b"},
        {"ls ", ""},
        {"echo 'x y", "'x y"},
        {"cat \"a\\\" b", "\"a\\\" b"},
        {"", ""},
        {"a\tb", "b"},
    };
    for (const auto &[line, word] : words) EXPECT_EQ(currentWord(line), word) << line.toStdString();

    EXPECT_EQ(openQuote("'a b"), QChar('\''));
    EXPECT_EQ(openQuote("\"a"), QChar('"'));
    EXPECT_EQ(openQuote("'a'b"), std::nullopt);
    EXPECT_EQ(openQuote("ab"), std::nullopt);

    EXPECT_EQ(splitPath("src/my\\ dir/fi"), std::pair(QString("src/my dir/"), QString("fi")));
    EXPECT_EQ(splitPath("fi"), std::pair(QString(), QString("fi")));
    EXPECT_EQ(unquotedText("\"a\\$b\\\\c\\x", QChar('"')), "a$b\\c\\x");
    EXPECT_EQ(unquotedText("'a\\$b", QChar('\'')), "a\\$b");

    EXPECT_EQ(commandOf("sudo nohup vim"), "vim");
    EXPECT_EQ(commandOf("sudo"), "sudo");
    EXPECT_EQ(commandOf("  ls -la"), "ls");

    const std::vector<std::pair<QString, bool>> patterns = {
        {"grep -i foo", true}, {"grep -A 3", false},    {"grep -e x", true},
        {"grep", false},       {"rg --regexp=x", true}, {"sudo grep -m 2 -C 1", false},
    };
    for (const auto &[segment, written] : patterns)
        EXPECT_EQ(patternWritten(segment), written) << segment.toStdString();
}

TEST(CompletionWords, PathTargets)
{
    const auto home = at(QStringLiteral("/home/u"));
    struct Case {
        QString line;
        std::optional<PathTarget> target;
        bool guessed = false;
        FolderLookup here;
    };
    const std::vector<Case> cases = {
        {"cd sr", PathTarget{"/home/u/", true, "sr"}},
        {"ls ~/Doc", PathTarget{"~/", false, "Doc"}, false, at(std::nullopt)},
        {"vim ./a/b", PathTarget{"/home/u/a/", false, "b"}},
        {"git add src/ma", PathTarget{"/home/u/src/", false, "ma"}, true},
        {"echo user@host:/tmp/x", std::nullopt},
        {"cat 'my fi", PathTarget{"/home/u/", false, "my fi"}},
        {"cat ~bob/x", std::nullopt},
        {"echo \"$HOME/x", std::nullopt},
        {"ls --file=x", std::nullopt},
        {"FOO=/x", std::nullopt},
        {"./scr", PathTarget{"/home/u/", false, "scr"}},
        {"scr", std::nullopt},
        {"cat notes", std::nullopt, false, at(std::nullopt)},
        {"cat notes", std::nullopt, false, at(QString())},
        {"cat a && cd /e", PathTarget{"/", true, "e"}},
        {"grep -i foo sr", PathTarget{"/home/u/", false, "sr"}},
        {"grep foo", std::nullopt},
        {"sudo cd /v", PathTarget{"/", true, "v"}},
        {"cat ../x", PathTarget{"/home/u/../", false, "x"}},
        {"cat ab\"c", std::nullopt},
        {"cat 'ab/'", std::nullopt},
        {"cd '~/x", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto found = pathTargetGuess(c.line, false, c.here ? c.here : home);
        ASSERT_EQ(found.has_value(), c.target.has_value()) << c.line.toStdString();
        if (!found) continue;
        EXPECT_EQ(found->first, *c.target) << c.line.toStdString();
        EXPECT_EQ(found->second, c.guessed) << c.line.toStdString();
    }
    // Asked for, every argument counts as a path.
    EXPECT_EQ(pathTarget("echo hel", home), (PathTarget{"/home/u/", false, "hel"}));
    EXPECT_FALSE(pathTargetGuess("echo hel", false, home));
}

TEST(CompletionWords, FolderChoicesAreOrderedAndWrittenForTheShell)
{
    const Listing listing = {{true, "Docs"}, {false, ".hidden"},     {false, "b"},
                             {false, "A"},   {false, "a"},           {false, "."},
                             {true, ".."},   {false, "bad\x1bname"}, {false, "rtl\u202Eexe"}};
    EXPECT_EQ(labels(folderChoices(listing, false, std::nullopt, "")), QStringList({"Docs/", "A", "a", "b"}));
    EXPECT_EQ(labels(folderChoices(listing, false, std::nullopt, ".")), QStringList({".hidden"}));
    EXPECT_EQ(labels(folderChoices(listing, true, std::nullopt, "")), QStringList({"Docs/"}));
    EXPECT_TRUE(folderChoices(listing, false, std::nullopt, "b").empty()) << "a file equal to the prefix is complete";

    struct Case {
        ListingEntry entry;
        std::optional<QChar> quote;
        QString prefix;
        QString insert;
    };
    const std::vector<Case> cases = {
        {{false, "my file.txt"}, QChar('\''), "my fi", "le.txt'"},
        {{true, "my folder"}, QChar('\''), "my f", "older/"},
        {{false, "a$b"}, QChar('"'), "a", "\\$b\""},
        {{false, "a b&c"}, std::nullopt, "a", "\\ b\\&c"},
        {{false, "it's"}, QChar('\''), "it", "'\\''s'"},
        {{false, "$(touch pwned)"}, std::nullopt, "", "\\$\\(touch\\ pwned\\)"},
        {{true, "x`y"}, QChar('"'), "x", "\\`y/"},
    };
    for (const Case &c : cases) {
        const Suggestions made = folderChoices({c.entry}, false, c.quote, c.prefix);
        ASSERT_EQ(made.size(), 1u) << c.entry.name.toStdString();
        EXPECT_EQ(made[0]->insertText, c.insert) << c.entry.name.toStdString();
        EXPECT_TRUE(made[0]->isPath);
    }
    Listing many;
    for (int i = 0; i < 300; ++i) many.push_back({false, QStringLiteral("f%1").arg(i, 3, 10, QChar('0'))});
    EXPECT_EQ(folderChoices(many, false, std::nullopt, "").size(), size_t(maxFolderChoices));
}

TEST(CompletionWords, PromptFolders)
{
    struct Case {
        QString row;
        QString line;
        std::optional<QString> user;
        std::optional<QString> folder;
    };
    const std::vector<Case> cases = {
        {"me@box:~/src$ ", "", "me", "~/src"},
        {"me@box:~/src$", "", "bob", std::nullopt},
        {"root@box:/etc# ", "", "me", "/etc"},
        {"~ #", "", "root", "~"},
        {"~ #", "", "me", std::nullopt},
        {"[me@box ~/src]$ ", "", "me", "~/src"},
        {"[me@box src]$", "", "me", std::nullopt},
        {"me@box:~$ ls -la   ", "ls -la", "me", "~"},
        {"me@box:~$ ls -la", "cat", "me", std::nullopt},
        {"(venv) me@box:/srv/app ❯", "", std::nullopt, "/srv/app"},
        {"~bob$", "", "me", std::nullopt},
        {"plain text", "", "me", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(promptFolder(c.row, c.line, c.user), c.folder) << c.row.toStdString();
}

TEST(CompletionWords, ShellListings)
{
    EXPECT_EQ(lineQuote("echo \"a b"), QChar('"'));
    EXPECT_EQ(lineQuote("echo 'a \\' b"), std::nullopt) << "a backslash is plain inside single quotes";
    EXPECT_EQ(lineQuote("echo \\'a"), std::nullopt);
    EXPECT_TRUE(wantsFolders("cd pro"));
    EXPECT_FALSE(wantsFolders("vim pro"));

    const std::vector<std::pair<QString, QString>> stems = {
        {"pro", "pro"}, {"src/ma", "ma"}, {"'my fi", "my fi"}, {"my\\ fi", "my fi"}, {"", ""}, {"a/", ""},
    };
    for (const auto &[word, stem] : stems) EXPECT_EQ(wordStem(word), stem) << word.toStdString();

    struct Case {
        QStringList rows;
        QString stem;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {{"run.sh*  lib@  fifo|  sock=  dir/  x*"}, "", {"run.sh", "lib", "fifo", "sock", "dir/", "x"}},
        {{"projects/ profile"}, "pro", {"projects/", "profile"}},
        {{"alpha  alpha  al"}, "al", {"alpha"}},
        {{".hid  vis"}, "", {"vis"}},
        {{".hid  vis"}, ".", {".hid"}},
        {{"--all  -- list all  (hint)"}, "", {"--all"}},
        {{"checkout  (switch branches)", "cherry-pick -- apply changes"}, "ch", {"checkout", "cherry-pick"}},
        {{"ba\x1b"
          "d  good"},
         "",
         {"good"}},
        {{"*"}, "", {"*"}},
        {{"Display all 300 possibilities? (y or n)"}, "zz", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(parseCandidates(c.rows, c.stem), c.names) << c.rows.join("|").toStdString();

    QStringList wide;
    for (int i = 0; i < 250; ++i) wide.push_back(QStringLiteral("n%1").arg(i));
    EXPECT_EQ(parseCandidates({wide.join("  ")}, "n").size(), size_t(maxShellCandidates));

    for (const char *question : {"Display all 120 possibilities? (y or n)",
                                 "zsh: do you wish to see all 300 "
                                 "possibilities (100 lines)?",
                                 "--More--", "  :  ", "display all 5 possibilities (y or n)?"})
        EXPECT_TRUE(isListQuestion(question)) << question;
    for (const char *row : {"me@box:~$ ls", "possible", "a: b"}) EXPECT_FALSE(isListQuestion(row)) << row;
}

TEST(CompletionWords, SegmentsForTheSpecCompleter)
{
    EXPECT_EQ(lastSegment("cat f | gr"), " gr");
    EXPECT_EQ(lastSegment("a; b && c"), " c");
    EXPECT_EQ(lastSegment("echo 'a|b' x"), "echo 'a|b' x");
    EXPECT_EQ(lastSegment("echo a\\|b"), "echo a\\|b");
    EXPECT_TRUE(endsInQuote("echo 'abc"));
    EXPECT_FALSE(endsInQuote("echo 'abc'"));
    // Inside a quoted stretch a backslash is plain: the second quote closes it.
    EXPECT_FALSE(endsInQuote("echo \"a\\\""));
}
