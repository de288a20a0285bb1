#include "data/stats/MarkedStream.h"

#include <gtest/gtest.h>

using stats::MarkedStream;

namespace {

const QString marker = QStringLiteral("QV-STATS-END");

// Feeds the pieces and returns every block they complete.
QStringList feed(MarkedStream &stream, const QStringList &pieces)
{
    QStringList blocks;
    for (const QString &piece : pieces) blocks += stream.add(piece);
    return blocks;
}

TEST(MarkedStream, BlocksAreTheSameWhereverTheOutputIsCut)
{
    const QString output = QStringLiteral("\n@@up\n1 2\nQV-STATS-END\n@@up\n3 4\nQV-STATS-END\n@@up\n5");
    const QStringList whole = {QStringLiteral("\n@@up\n1 2\n"), QStringLiteral("\n@@up\n3 4\n")};
    // Every single cut, then every pair of cuts: a marker split at each of its characters, and a
    // piece that holds a whole marker with text on both sides.
    for (qsizetype a = 0; a <= output.size(); ++a) {
        MarkedStream one(marker);
        EXPECT_EQ(feed(one, {output.left(a), output.mid(a)}), whole) << "cut at " << a;
        EXPECT_EQ(one.heldLength(), 7) << "the unfinished block is held";
        for (qsizetype b = a; b <= output.size(); ++b) {
            MarkedStream two(marker);
            ASSERT_EQ(feed(two, {output.left(a), output.mid(a, b - a), output.mid(b)}), whole)
                << "cuts at " << a << " and " << b;
        }
    }
    // One character at a time.
    MarkedStream trickle(marker);
    QStringList pieces;
    for (const QChar c : output) pieces.append(QString(c));
    EXPECT_EQ(feed(trickle, pieces), whole);
}

TEST(MarkedStream, EdgesOfAPiece)
{
    MarkedStream stream(marker);
    EXPECT_TRUE(stream.add(QStringLiteral("held")).isEmpty());
    EXPECT_EQ(stream.add(QStringLiteral("QV-STATS-END")), QStringList{QStringLiteral("held")})
        << "a marker at the start of a piece gives the held text unchanged";
    EXPECT_TRUE(stream.add(QString()).isEmpty());
    EXPECT_EQ(stream.heldLength(), 0);

    // Output that never prints the marker only grows what is held.
    MarkedStream never(marker);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(never.add(QStringLiteral("QV-STATS-EN")).isEmpty());
    EXPECT_EQ(never.heldLength(), 1100);
}

TEST(MarkedStream, FirstHoldsTheRestForSwitchTo)
{
    MarkedStream stream(QStringLiteral("QV-INSPECT-END"));
    const QStringList first = stream.add(
        QStringLiteral("inspect\nQV-INSPECT-END\na\nQV-STATS-END\nb\nQV-INSPECT-END\n"), true);
    EXPECT_EQ(first, QStringList{QStringLiteral("inspect\n")});
    EXPECT_EQ(stream.switchTo(marker), QStringList{QStringLiteral("\na\n")});
    EXPECT_EQ(stream.marker(), marker);
    EXPECT_EQ(stream.add(QStringLiteral("c\nQV-STATS-END")), QStringList{QStringLiteral("\nb\nQV-INSPECT-END\nc\n")});
}

} // namespace
