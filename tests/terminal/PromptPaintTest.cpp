#include "RowBuilder.h"

#include "terminal/PromptPaint.h"

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminal::prompt_paint;

TEST(PromptParsing, Shapes)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<PromptParts> parts;
    };
    const std::vector<Case> cases = {
        {"debian", QStringLiteral("user@web-1:~/app$ ls"),
         PromptParts{QStringLiteral("user@web-1"), 0, 10, 11, 16, 18}},
        {"root at the end of the text", QStringLiteral("root@db:/etc#"),
         PromptParts{QStringLiteral("root@db"), 0, 7, 8, 12, 13}},
        {"red hat with a virtual environment", QStringLiteral("(venv) [root@db1 /etc]# "),
         PromptParts{QStringLiteral("root@db1"), 8, 16, 17, 21, 24}},
        {"red hat with a bare folder name", QStringLiteral("[me@box src]$ make"),
         PromptParts{QStringLiteral("me@box"), 1, 7, 8, 11, 14}},
        {"CJK folder name", QString::fromUtf8("user@host:~/文档$ ls"),
         PromptParts{QStringLiteral("user@host"), 0, 9, 10, 14, 16}},
        {"Cyrillic folder name", QString::fromUtf8("anna@srv:~/документы$ "),
         PromptParts{QStringLiteral("anna@srv"), 0, 8, 9, 20, 22}},
        {"no blank after the dollar", QStringLiteral("user@host:~$ls"), std::nullopt},
        {"at sign first", QStringLiteral("@host:~$ "), std::nullopt},
        {"at sign beyond 80", QString(81, QLatin1Char('x')) + QStringLiteral("@h:~$ "), std::nullopt},
        {"heavy angle decoration", QString::fromUtf8("user@host:~/a❯$ "), std::nullopt},
        {"powerline glyph", QString::fromUtf8("user@host:~/\uE0B0$ "), std::nullopt},
        {"emoji folder", QString::fromUtf8("user@host:~/🙂$ "), std::nullopt},
        {"plain output", QStringLiteral("total 42"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsePrompt(c.text), c.parts);
    }
}

TEST(PromptParsing, ColumnsOfARowWithWideCharacters)
{
    // 文 and 档 take two columns each: the prompt ends two columns later than its text index.
    const TermRuns row = rowOf(QString::fromUtf8("user@host:~/文档$ ls"));
    auto parts = promptOfRow(row);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->pathStart, 10);
    EXPECT_EQ(parts->pathEnd, 16);
    EXPECT_EQ(parts->end, 18);
}

// A row is looked at for a prompt without making its text when it cannot hold one: whatever
// the cells, the answer is the one the row's text gives.
TEST(PromptParsing, ARowsPromptIsTheOneItsTextHolds)
{
    auto gapThen = [](int col, const QString &text) {
        return TermRuns{runOf(QStringLiteral("x"), 0), runOf(text, col)};
    };
    TermRuns hiddenFirst = {runOf(QStringLiteral("pw@x"), 0, 0, 0, attr::hidden), runOf(QStringLiteral(" u@h:~$ "), 4)};
    TermRuns emptyCells = rowOf(QStringLiteral("u@h:~$ "));
    emptyCells.front().cells.insert(emptyCells.front().cells.begin(), TermCell{-1, 1, QString()});
    const std::vector<std::pair<const char *, TermRuns>> rows = {
        {"plain", rowOf(QStringLiteral("user@web-1:~/app$ ls"))},
        {"at sign at 80 after a gap", gapThen(79, QStringLiteral("u@h:~$ "))},
        {"at sign at 81 after a gap", gapThen(80, QStringLiteral("u@h:~$ "))},
        {"wide characters before it", rowOf(QString::fromUtf8("文档文档 (v) u@h:~$ "))},
        {"two code units a cell", rowOf(QString::fromUtf8("😀😀 u@h:~$ "))},
        {"an at sign in hidden text", hiddenFirst},
        {"a cell left of the row", emptyCells},
        {"at sign first", rowOf(QStringLiteral("@h:~$ u@h:~$ "))},
        {"no at sign", rowOf(QStringLiteral("total 42"))},
    };
    for (const auto &[name, runs] : rows) {
        SCOPED_TRACE(name);
        const auto expected = parsePrompt(rowTextOf(runs, 0, 300));
        const auto found = promptOfRow(runs, 300);
        ASSERT_EQ(found.has_value(), expected.has_value());
        EXPECT_EQ(found ? found->userHost : QString(), expected ? expected->userHost : QString());
    }
    const TermRuns afterAGap = {runOf(QStringLiteral("(v)"), 0), runOf(QStringLiteral("u@h:~$ "), 4)};
    ASSERT_TRUE(promptOfRow(afterAGap));
    EXPECT_EQ(promptOfRow(afterAGap)->userHost, QStringLiteral("u@h"));
}

TEST(RowText, CellsGapsAndHiddenText)
{
    TermRuns runs = {runOf(QStringLiteral("ab"), 0), runOf(QString::fromUtf8("界x"), 4),
                     runOf(QStringLiteral("pw"), 8, 0, 0, attr::hidden)};
    runs[0].cells.push_back(TermCell{2, 1, QString()});
    EXPECT_EQ(rowTextOf(runs), QString::fromUtf8("ab  界x   "));
    EXPECT_EQ(rowTextOf(runs, 1, 5), QString::fromUtf8("b  界"));
    EXPECT_EQ(rowTextOf({}), QString());
}

TEST(PromptColouring, PaintsUncolouredUserAndPath)
{
    const TermRuns row = rowOf(QStringLiteral("user@web-1:~/app$ ls"));
    const auto parts = promptOfRow(row);
    ASSERT_TRUE(parts);
    const TermRuns coloured = colourPrompt(row, *parts);
    ASSERT_EQ(coloured.size(), 4u);
    EXPECT_EQ(coloured[0].fg, 0x01000002u);
    EXPECT_EQ(coloured[0].attrs & attr::bold, attr::bold);
    EXPECT_EQ(rowTextOf({coloured[0]}), QStringLiteral("user@web-1"));
    EXPECT_EQ(coloured[1].fg, 0u);
    EXPECT_EQ(coloured[2].fg, 0x01000004u);
    EXPECT_EQ(coloured[2].col, 11);
    EXPECT_EQ(coloured[3].fg, 0u);
    EXPECT_EQ(coloured[3].attrs, 0);

    TermRuns shellColoured = {runOf(QStringLiteral("user@web-1"), 0, 0x01000001),
                              runOf(QStringLiteral(":~/app$ ls"), 10)};
    const TermRuns kept = colourPrompt(shellColoured, *parts);
    EXPECT_EQ(kept[0], shellColoured[0]) << "runs with their own colour stay as they are";
}
