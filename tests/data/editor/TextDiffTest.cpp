// Line differences: the counts of GNU diff --minimal on sample pairs, the memory bound that gives
// the unaligned form, and the comparison off the UI thread.

#include "data/editor/TextDiff.h"

#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace editor_diff_test {

using namespace editor;

QString joined(const QStringList &lines) { return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + '\n'; }

// A text of `count` lines drawn from `alphabet` different lines, and a copy with about `percent`
// of its lines removed, replaced or inserted.
std::pair<QString, QString> editedPair(quint32 seed, int count, int alphabet, int percent)
{
    QRandomGenerator random(seed);
    QStringList before;
    for (int i = 0; i < count; ++i) before << QStringLiteral("line %1").arg(random.bounded(alphabet));
    QStringList after;
    for (const QString &line : before) {
        if (int(random.bounded(100)) >= percent) {
            after << line;
            continue;
        }
        switch (random.bounded(3)) {
        case 0:
            break; // removed
        case 1:
            after << QStringLiteral("new %1").arg(random.bounded(alphabet));
            break;
        default:
            after << line << QStringLiteral("inserted %1").arg(random.bounded(alphabet));
            break;
        }
    }
    return {joined(before), joined(after)};
}

// Lines GNU diff --minimal reports as added (">") and removed ("<").
DiffCounts gnuCounts(const QString &oldText, const QString &newText)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    for (const auto &[path, text] : {std::pair{a, oldText}, std::pair{b, newText}}) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("--minimal"), a, b});
    EXPECT_TRUE(diff.waitForFinished(60'000));
    DiffCounts counts;
    for (const QByteArray &line : diff.readAllStandardOutput().split('\n')) {
        if (line.startsWith('>')) ++counts.added;
        if (line.startsWith('<')) ++counts.removed;
    }
    return counts;
}

TEST(TextDiff, CountsEqualThoseOfGnuDiffMinimal)
{
    struct Case {
        const char *name;
        quint32 seed;
        int lines, alphabet, percent;
    };
    // Few distinct lines make many equally short scripts; many make unique lines.
    const Case cases[] = {
        {"small edits, unique lines", 1, 400, 100000, 5},
        {"heavy edits, unique lines", 2, 300, 100000, 60},
        {"repeated lines", 3, 500, 4, 20},
        {"two kinds of line", 4, 800, 2, 30},
        {"long file, 1 % changed", 5, 9000, 1000000, 1},
    };
    for (const Case &c : cases) {
        const auto [before, after] = editedPair(c.seed, c.lines, c.alphabet, c.percent);
        const LineDiff diff = compareLines(before, after);
        EXPECT_FALSE(diff.unaligned) << c.name;
        const DiffCounts ours = diffCounts(diff.lines), gnu = gnuCounts(before, after);
        EXPECT_GT(ours.added + ours.removed, 0) << c.name;
        EXPECT_EQ(ours.added, gnu.added) << c.name;
        EXPECT_EQ(ours.removed, gnu.removed) << c.name;
    }
}

QString numbered(const char *prefix, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i);
    return joined(lines);
}

TEST(TextDiff, PastTheTraceBoundTheMiddleIsNotAligned)
{
    // 2,000 against 2,000 different lines take 4,000 steps, a trace of about 32 MiB: aligned.
    const LineDiff within = compareLines(numbered("old", 2000), numbered("new", 2000));
    EXPECT_FALSE(within.unaligned);
    EXPECT_EQ(diffCounts(within.lines).added, 2000);
    EXPECT_EQ(diffCounts(within.lines).removed, 2000);

    // 10,000 against 10,000 would need 20,000 steps (3.2 GB had each step copied all diagonals):
    // removed lines first, then added ones, between the common head and tail.
    const QString head = QStringLiteral("head\n"), tail = QStringLiteral("tail\n");
    const LineDiff worst = compareLines(head + numbered("old", 10000) + tail, head + numbered("new", 10000) + tail);
    EXPECT_TRUE(worst.unaligned);
    ASSERT_EQ(worst.lines.size(), 20002);
    EXPECT_EQ(worst.lines.first(), (DiffLine{DiffKind::same, QStringLiteral("head"), 1, 1}));
    EXPECT_EQ(worst.lines[1], (DiffLine{DiffKind::removed, QStringLiteral("old 0"), 2, std::nullopt}));
    EXPECT_EQ(worst.lines[10000], (DiffLine{DiffKind::removed, QStringLiteral("old 9999"), 10001, std::nullopt}));
    EXPECT_EQ(worst.lines[10001], (DiffLine{DiffKind::added, QStringLiteral("new 0"), std::nullopt, 2}));
    EXPECT_EQ(worst.lines.last(), (DiffLine{DiffKind::same, QStringLiteral("tail"), 10002, 10002}));

    // The Part's own limit: middle parts of more than 20,000 lines together.
    EXPECT_TRUE(compareLines(numbered("old", 10000), numbered("new", 10001)).unaligned);
    EXPECT_FALSE(compareLines(QStringLiteral("a\nb\n"), QStringLiteral("a\nc\n")).unaligned);
}

TEST(TextDiff, TheComparisonAwayFromTheScreenGivesTheSameLines)
{
    const auto [before, after] = editedPair(9, 3000, 50, 10);
    const LineDiff here = compareLines(before, after);
    const LineDiff away = testing_support::awaitTask(compareLinesAway(before, after));
    EXPECT_EQ(away.lines, here.lines);
    EXPECT_EQ(away.unaligned, here.unaligned);
}

} // namespace editor_diff_test
