#pragma once

// Pure operations on split trees: every function leaves its input as it was and returns the new
// tree. Leaf values are compared with ==. Trees hold at most 16 panes, so rebuilding a whole tree
// on every change costs nothing worth saving.

#include "data/vault/SplitTree.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace vault {

// Where something dropped on a pane goes.
enum class DropZone { left, right, top, bottom, center };

// The preset layouts, in menu order, with the panes each shows.
enum class LayoutPreset { sideBySide = 0, stacked = 1, grid = 2, mainAndTwo = 3 };

inline int presetPanes(LayoutPreset preset)
{
    switch (preset) {
    case LayoutPreset::sideBySide:
    case LayoutPreset::stacked:
        return 2;
    case LayoutPreset::grid:
        return 4;
    case LayoutPreset::mainAndTwo:
        return 3;
    }
    return 2;
}

namespace split_tree {

template<class T, class F> auto map(const SplitTree<T> &tree, const F &f) -> SplitTree<decltype(f(tree.value()))>
{
    using U = decltype(f(tree.value()));
    if (tree.isLeaf()) return SplitTree<U>::leaf(f(tree.value()));
    std::vector<SplitTree<U>> children;
    for (const SplitTree<T> &child : tree.children()) children.push_back(map(child, f));
    return SplitTree<U>::branch(tree.vertical(), tree.sizes(), std::move(children));
}

template<class T> int count(const SplitTree<T> &tree)
{
    if (tree.isLeaf()) return 1;
    int n = 0;
    for (const SplitTree<T> &child : tree.children()) n += count(child);
    return n;
}

template<class T> bool holds(const SplitTree<T> &tree, const T &value)
{
    if (tree.isLeaf()) return tree.value() == value;
    return std::any_of(tree.children().begin(), tree.children().end(),
                       [&](const SplitTree<T> &child) { return holds(child, value); });
}

template<class T> SplitTree<T> replaceLeaf(const SplitTree<T> &tree, const T &old, const T &replacement)
{
    return map(tree, [&](const T &value) { return value == old ? replacement : value; });
}

template<class T> SplitTree<T> swapLeaves(const SplitTree<T> &tree, const T &a, const T &b)
{
    return map(tree, [&](const T &value) { return value == a ? b : value == b ? a : value; });
}

// None when nothing is left; a branch left with one child becomes that child, and the freed share
// is spread over the others in proportion.
template<class T> std::optional<SplitTree<T>> removeLeaf(const SplitTree<T> &tree, const T &value)
{
    if (tree.isLeaf()) return tree.value() == value ? std::nullopt : std::optional<SplitTree<T>>(tree);
    std::vector<SplitTree<T>> kept;
    std::vector<double> sizes;
    for (size_t i = 0; i < tree.children().size(); ++i) {
        auto child = removeLeaf(tree.children()[i], value);
        if (!child) continue;
        kept.push_back(std::move(*child));
        sizes.push_back(tree.sizes()[i]);
    }
    if (kept.empty()) return std::nullopt;
    if (kept.size() == 1) return std::move(kept.front());
    return SplitTree<T>::branch(tree.vertical(), std::move(sizes), std::move(kept));
}

template<class T>
SplitTree<T> insertTreeBeside(const SplitTree<T> &tree, const T &anchor, const SplitTree<T> &subtree, DropZone zone)
{
    if (zone == DropZone::center) return tree;
    const bool vertical = zone == DropZone::top || zone == DropZone::bottom;
    const bool before = zone == DropZone::left || zone == DropZone::top;
    if (tree.isLeaf()) {
        if (!(tree.value() == anchor)) return tree;
        std::vector<SplitTree<T>> children;
        if (before) children = {subtree, tree};
        else children = {tree, subtree};
        return SplitTree<T>::branch(vertical, {1.0, 1.0}, std::move(children));
    }
    const auto &kids = tree.children();
    if (tree.vertical() == vertical) {
        for (size_t i = 0; i < kids.size(); ++i) {
            if (!kids[i].isLeaf() || !(kids[i].value() == anchor)) continue;
            std::vector<SplitTree<T>> children = kids;
            std::vector<double> sizes = tree.sizes();
            const double half = sizes[i] / 2;
            sizes[i] = half;
            const size_t at = before ? i : i + 1;
            children.insert(children.begin() + long(at), subtree);
            sizes.insert(sizes.begin() + long(at), half);
            return SplitTree<T>::branch(vertical, std::move(sizes), std::move(children));
        }
    }
    std::vector<SplitTree<T>> children;
    for (const SplitTree<T> &child : kids) children.push_back(insertTreeBeside(child, anchor, subtree, zone));
    return SplitTree<T>::branch(tree.vertical(), tree.sizes(), std::move(children));
}

template<class T> SplitTree<T> insertBeside(const SplitTree<T> &tree, const T &anchor, const T &value, DropZone zone)
{
    if (zone == DropZone::center) return swapLeaves(tree, anchor, value);
    return insertTreeBeside(tree, anchor, SplitTree<T>::leaf(value), zone);
}

// A pane dragged onto another pane of the same tab.
template<class T> SplitTree<T> moveLeaf(const SplitTree<T> &tree, const T &moving, const T &target, DropZone zone)
{
    if (moving == target) return tree;
    if (zone == DropZone::center) return swapLeaves(tree, moving, target);
    auto rest = removeLeaf(tree, moving);
    if (!rest) return tree;
    return insertBeside(*rest, target, moving, zone);
}

template<class T> SplitTree<T> evenSizes(const SplitTree<T> &tree)
{
    if (tree.isLeaf()) return tree;
    std::vector<SplitTree<T>> children;
    for (const SplitTree<T> &child : tree.children()) children.push_back(evenSizes(child));
    std::vector<double> even(children.size(), 1.0);
    return SplitTree<T>::branch(tree.vertical(), std::move(even), std::move(children));
}

// Moves the divider between children `index` and `index` + 1 by `delta`, a fraction of the whole
// branch; each of the two keeps at least 0.08. Anything but a branch with such a divider comes
// back unchanged.
template<class T> SplitTree<T> moveDivider(const SplitTree<T> &branch, int index, double delta)
{
    if (branch.isLeaf() || index < 0 || size_t(index) + 1 >= branch.sizes().size()) return branch;
    constexpr double least = 0.08;
    std::vector<double> sizes = branch.sizes();
    const double a = sizes[size_t(index)];
    const double b = sizes[size_t(index) + 1];
    if (a + b < 2 * least) return branch;
    delta = std::clamp(delta, least - a, b - least);
    sizes[size_t(index)] = a + delta;
    sizes[size_t(index) + 1] = b - delta;
    return SplitTree<T>::branch(branch.vertical(), std::move(sizes), branch.children());
}

// The nearest edge of a drop point given as fractions of the pane; ties go left, right, top,
// bottom in that order. Never center: callers decide that first.
inline DropZone edgeZone(double x, double y)
{
    const double distances[] = {x, 1 - x, y, 1 - y};
    const DropZone zones[] = {DropZone::left, DropZone::right, DropZone::top, DropZone::bottom};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (distances[i] < distances[best]) best = i;
    return zones[best];
}

template<class T> SplitTree<T> rowOf(const std::vector<T> &panes, bool vertical)
{
    if (panes.size() == 1) return SplitTree<T>::leaf(panes.front());
    std::vector<SplitTree<T>> children;
    for (const T &pane : panes) children.push_back(SplitTree<T>::leaf(pane));
    return SplitTree<T>::branch(vertical, std::vector<double>(panes.size(), 1.0), std::move(children));
}

// The panes must not be empty.
template<class T> SplitTree<T> presetLayout(LayoutPreset preset, std::vector<T> panes)
{
    if (panes.size() > size_t(presetPanes(preset))) panes.resize(size_t(presetPanes(preset)));
    if (panes.size() == 1) return SplitTree<T>::leaf(panes.front());
    switch (preset) {
    case LayoutPreset::sideBySide:
        return rowOf(panes, false);
    case LayoutPreset::stacked:
        return rowOf(panes, true);
    case LayoutPreset::grid: {
        if (panes.size() == 2) return rowOf(panes, false);
        std::vector<T> second(panes.begin() + 2, panes.end());
        return SplitTree<T>::branch(
            true, {1.0, 1.0}, {rowOf(std::vector<T>(panes.begin(), panes.begin() + 2), false), rowOf(second, false)});
    }
    case LayoutPreset::mainAndTwo: {
        SplitTree<T> side = panes.size() == 2 ? SplitTree<T>::leaf(panes[1])
                                              : rowOf(std::vector<T>(panes.begin() + 1, panes.end()), true);
        return SplitTree<T>::branch(false, {0.6, 0.4}, {SplitTree<T>::leaf(panes.front()), std::move(side)});
    }
    }
    return rowOf(panes, false);
}

// How many panes each of the other tabs gives to bring a layout from `have` to `need` panes.
inline std::vector<int> panesToFill(int have, int need, const std::vector<int> &available)
{
    std::vector<int> out;
    int missing = need - have;
    for (int count : available) {
        const int give = missing > 0 ? std::min(count, missing) : 0;
        out.push_back(give);
        missing -= give;
    }
    return out;
}

// Rows of at most ceil(sqrt(n)) panes; the panes must not be empty.
template<class T> SplitTree<T> gridOf(const std::vector<T> &panes)
{
    const int n = int(panes.size());
    if (n == 1) return SplitTree<T>::leaf(panes.front());
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    if (rows == 1) return rowOf(panes, false);
    std::vector<SplitTree<T>> children;
    int taken = 0;
    for (int r = 0; r < rows; ++r) {
        const int left = n - taken;
        const int take = (left + (rows - r) - 1) / (rows - r);
        children.push_back(rowOf(std::vector<T>(panes.begin() + taken, panes.begin() + taken + take), false));
        taken += take;
    }
    return SplitTree<T>::branch(true, std::vector<double>(size_t(rows), 1.0), std::move(children));
}

} // namespace split_tree
} // namespace vault
