#pragma once

// Line differences between two texts: exact (no white-space or case folding), aligned by Myers'
// greedy shortest edit script after the common head and tail are cut, and cut into hunks with
// three lines of context. Middle parts of more than 20,000 lines together are not aligned: all
// old lines show as removed, then all new ones as added. The search keeps, per edit step, only the
// diagonals that step reached, and gives up on alignment the same way once that trace would pass
// 64 MiB, so no pair of texts exhausts memory; the result then says it is not aligned.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <optional>

namespace editor {

enum class DiffKind { same, removed, added };

struct DiffLine {
    DiffKind kind = DiffKind::same;
    QString text;               // without its line feed
    std::optional<int> oldLine; // 1-based
    std::optional<int> newLine;
    bool operator==(const DiffLine &) const = default;
};

struct DiffHunk {
    QList<DiffLine> lines;
};

struct DiffCounts {
    int added = 0;
    int removed = 0;
};

// The most the search's trace may hold.
inline constexpr std::size_t kDiffTraceBytes = 64u * 1024u * 1024u;

struct LineDiff {
    QList<DiffLine> lines;
    // The middle parts were too far apart to align: removed lines first, then added ones.
    bool unaligned = false;
};

LineDiff compareLines(const QString &oldText, const QString &newText);
// The same on a worker thread, so that a large comparison never holds up the screen.
QCoro::Task<LineDiff> compareLinesAway(QString oldText, QString newText);
QList<DiffLine> diffLines(const QString &oldText, const QString &newText);
DiffCounts diffCounts(const QList<DiffLine> &lines);
// Empty when nothing changed.
QList<DiffHunk> diffHunks(const QList<DiffLine> &lines);

} // namespace editor
