#include "data/editor/TextDiff.h"

#include <algorithm>
#include <vector>

namespace editor {

namespace {

constexpr int kAlignLimit = 20'000;

// The empty text has no lines; a final line feed ends the last line rather than starting one.
QStringList linesOf(const QString &text)
{
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) lines.removeLast();
    return lines;
}

// Myers' greedy search over the middle parts old[a, a+p) and new[b, b+q).
void myers(const QStringList &olds, const QStringList &news, int a, int b, int p, int q, QList<DiffLine> &out)
{
    if (p == 0 && q == 0) return;
    if (p + q > kAlignLimit) {
        for (int i = 0; i < p; ++i) out.append({DiffKind::removed, olds[a + i], a + i + 1, std::nullopt});
        for (int j = 0; j < q; ++j) out.append({DiffKind::added, news[b + j], std::nullopt, b + j + 1});
        return;
    }
    const int max = p + q;
    const int offset = max;
    std::vector<int> v(size_t(2 * max + 2), 0);
    std::vector<std::vector<int>> trace;
    for (int d = 0; d <= max; ++d) {
        trace.push_back(v);
        bool done = false;
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                ? v[size_t(offset + k + 1)]
                : v[size_t(offset + k - 1)] + 1;
            int y = x - k;
            while (x < p && y < q && olds[a + x] == news[b + y]) {
                ++x;
                ++y;
            }
            v[size_t(offset + k)] = x;
            if (x >= p && y >= q) {
                done = true;
                break;
            }
        }
        if (done) break;
    }
    QList<DiffLine> back;
    int x = p, y = q;
    for (int d = int(trace.size()) - 1; d >= 0; --d) {
        const std::vector<int> &vd = trace[size_t(d)];
        const int k = x - y;
        const int prevK = (k == -d || (k != d && vd[size_t(offset + k - 1)] < vd[size_t(offset + k + 1)])) ? k + 1
                                                                                                           : k - 1;
        const int prevX = vd[size_t(offset + prevK)];
        const int prevY = prevX - prevK;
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
}

} // namespace

QList<DiffLine> diffLines(const QString &oldText, const QString &newText)
{
    const QStringList olds = linesOf(oldText);
    const QStringList news = linesOf(newText);
    const int n = int(olds.size()), m = int(news.size());
    int head = 0;
    while (head < n && head < m && olds[head] == news[head]) ++head;
    int tail = 0;
    while (head + tail < n && head + tail < m && olds[n - 1 - tail] == news[m - 1 - tail]) ++tail;

    QList<DiffLine> out;
    for (int i = 0; i < head; ++i) out.append({DiffKind::same, olds[i], i + 1, i + 1});
    myers(olds, news, head, head, n - head - tail, m - head - tail, out);
    for (int t = tail; t > 0; --t) out.append({DiffKind::same, olds[n - t], n - t + 1, m - t + 1});
    return out;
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
