#pragma once

// Line differences between two texts: exact (no white-space or case folding), aligned by Myers'
// greedy shortest edit script after the common head and tail are cut, and cut into hunks with
// three lines of context. Middle parts of more than 20,000 lines together are not aligned: all
// old lines show as removed, then all new ones as added.

#include <QList>
#include <QString>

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

QList<DiffLine> diffLines(const QString &oldText, const QString &newText);
DiffCounts diffCounts(const QList<DiffLine> &lines);
// Empty when nothing changed.
QList<DiffHunk> diffHunks(const QList<DiffLine> &lines);

} // namespace editor
