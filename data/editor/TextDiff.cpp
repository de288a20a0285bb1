#include "data/editor/TextDiff.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <vector>

namespace editor {

namespace {

constexpr int kAlignLimit = 20'000;
// What one step's slab costs besides its values: the vector and the allocator's header.
constexpr std::size_t kSlabOverhead = sizeof(std::vector<int>) + 16;

// The empty text has no lines; a final line feed ends the last line rather than starting one.
QStringList linesOf(const QString &text)
{
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) lines.removeLast();
    return lines;
}

// Every line as a small number, equal numbers for equal lines, so the search compares integers.
std::vector<int> idsOf(const QStringList &lines, QHash<QString, int> &ids)
{
    std::vector<int> out;
    out.reserve(size_t(lines.size()));
    for (const QString &line : lines) {
        auto known = ids.constFind(line);
        if (known == ids.cend()) known = ids.insert(line, int(ids.size()));
        out.push_back(known.value());
    }
    return out;
}

void appendUnaligned(const QStringList &olds, const QStringList &news, int a, int b, int p, int q, QList<DiffLine> &out)
{
    for (int i = 0; i < p; ++i) out.append({DiffKind::removed, olds[a + i], a + i + 1, std::nullopt});
    for (int j = 0; j < q; ++j) out.append({DiffKind::added, news[b + j], std::nullopt, b + j + 1});
}

// Myers' greedy search over the middle parts old[a, a+p) and new[b, b+q). The trace keeps, for
// each step d, the x reached on the diagonals -d, -d+2 ... d: d+1 values, all the walk back
// reads. False (and the unaligned form) when the middle parts are too long or the trace would
// pass its bound.
bool myers(const QStringList &olds, const QStringList &news, int a, int b, int p, int q, QList<DiffLine> &out)
{
    if (p == 0 && q == 0) return true;
    if (p + q > kAlignLimit) {
        appendUnaligned(olds, news, a, b, p, q, out);
        return false;
    }
    QHash<QString, int> known;
    const std::vector<int> oldIds = idsOf(olds.mid(a, p), known);
    const std::vector<int> newIds = idsOf(news.mid(b, q), known);

    // V of step d at diagonal k is trace[d][(k + d) / 2]; before step 0 every diagonal is at 0.
    std::vector<std::vector<int>> trace;
    std::size_t traceBytes = 0;
    int last = -1;
    for (int d = 0; d <= p + q && last < 0; ++d) {
        traceBytes += (std::size_t(d) + 1) * sizeof(int) + kSlabOverhead;
        if (traceBytes > kDiffTraceBytes) {
            appendUnaligned(olds, news, a, b, p, q, out);
            return false;
        }
        trace.emplace_back(std::size_t(d) + 1);
        std::vector<int> &now = trace.back();
        const std::vector<int> *before = d > 0 ? &trace[std::size_t(d) - 1] : nullptr;
        const auto was = [before, d](int k) { return before ? (*before)[std::size_t((k + d - 1) / 2)] : 0; };
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? was(k + 1) : was(k - 1) + 1;
            int y = x - k;
            while (x < p && y < q && oldIds[std::size_t(x)] == newIds[std::size_t(y)]) {
                ++x;
                ++y;
            }
            now[std::size_t((k + d) / 2)] = x;
            if (x >= p && y >= q) {
                last = d;
                break;
            }
        }
    }
    QList<DiffLine> back;
    int x = p, y = q;
    for (int d = last; d >= 0; --d) {
        const int k = x - y;
        int prevX = 0, prevY = -1;
        if (d > 0) {
            const std::vector<int> &before = trace[std::size_t(d) - 1];
            const auto was = [&before, d](int kk) { return before[std::size_t((kk + d - 1) / 2)]; };
            const int prevK = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
            prevX = was(prevK);
            prevY = prevX - prevK;
        }
        while (x > prevX && y > prevY) {
            --x;
            --y;
            back.append({DiffKind::same, olds[a + x], a + x + 1, b + y + 1});
        }
        if (d > 0) {
            if (x == prevX) back.append({DiffKind::added, news[b + y - 1], std::nullopt, b + y});
            else back.append({DiffKind::removed, olds[a + x - 1], a + x, std::nullopt});
        }
        x = prevX;
        y = prevY;
    }
    std::reverse(back.begin(), back.end());
    out.append(back);
    return true;
}

} // namespace

LineDiff compareLines(const QString &oldText, const QString &newText)
{
    const QStringList olds = linesOf(oldText);
    const QStringList news = linesOf(newText);
    const int n = int(olds.size()), m = int(news.size());
    int head = 0;
    while (head < n && head < m && olds[head] == news[head]) ++head;
    int tail = 0;
    while (head + tail < n && head + tail < m && olds[n - 1 - tail] == news[m - 1 - tail]) ++tail;

    LineDiff diff;
    QList<DiffLine> &out = diff.lines;
    for (int i = 0; i < head; ++i) out.append({DiffKind::same, olds[i], i + 1, i + 1});
    diff.unaligned = !myers(olds, news, head, head, n - head - tail, m - head - tail, out);
    for (int t = tail; t > 0; --t) out.append({DiffKind::same, olds[n - t], n - t + 1, m - t + 1});
    return diff;
}

QCoro::Task<LineDiff> compareLinesAway(QString oldText, QString newText)
{
    // A named future: GCC 12 destroys a lambda made inside the co_await expression twice.
    QFuture<LineDiff> work = QtConcurrent::run([oldText, newText] { return compareLines(oldText, newText); });
    LineDiff diff = co_await work;
    co_return diff;
}

QList<DiffLine> diffLines(const QString &oldText, const QString &newText)
{
    return compareLines(oldText, newText).lines;
}

DiffCounts diffCounts(const QList<DiffLine> &lines)
{
    DiffCounts counts;
    for (const auto &line : lines) {
        if (line.kind == DiffKind::added) ++counts.added;
        if (line.kind == DiffKind::removed) ++counts.removed;
    }
    return counts;
}

QList<DiffHunk> diffHunks(const QList<DiffLine> &lines)
{
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].kind != DiffKind::same) changed.append(i);
    if (changed.isEmpty()) return {};
    const qsizetype size = lines.size();
    const auto clamp = [size](qsizetype i) { return std::clamp<qsizetype>(i, 0, size); };
    QList<DiffHunk> hunks;
    qsizetype start = clamp(changed.first() - 3), end = clamp(changed.first() + 4);
    for (qsizetype i = 1; i < changed.size(); ++i) {
        const qsizetype c = changed[i];
        if (end >= c - 3) {
            end = clamp(c + 4);
        } else {
            hunks.append({lines.mid(start, end - start)});
            start = clamp(c - 3);
            end = clamp(c + 4);
        }
    }
    hunks.append({lines.mid(start, end - start)});
    return hunks;
}

} // namespace editor
