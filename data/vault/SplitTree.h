#pragma once

#include "data/vault/JsonFields.h"

#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace vault {

// The split layout of a tab: leaves hold one value each (a pane, or a host id in a saved
// workgroup); branches split their children vertically or horizontally with sizes that sum to 1.
template<class T> class SplitTree final {
public:
    static SplitTree leaf(T value)
    {
        SplitTree tree;
        tree._value = std::move(value);
        return tree;
    }
    static SplitTree branch(bool vertical, std::vector<double> sizes, std::vector<SplitTree> children)
    {
        SplitTree tree;
        tree._vertical = vertical;
        const double sum = std::accumulate(sizes.begin(), sizes.end(), 0.0);
        for (double &size : sizes) size = sum > 0 ? size / sum : 1.0 / double(sizes.size());
        tree._sizes = std::move(sizes);
        tree._children = std::move(children);
        return tree;
    }

    bool isLeaf() const { return _value.has_value(); }
    const T &value() const { return *_value; }
    bool vertical() const { return _vertical; }
    const std::vector<double> &sizes() const { return _sizes; }
    const std::vector<SplitTree> &children() const { return _children; }

    // Every leaf's value, depth first, in order.
    std::vector<T> leaves() const
    {
        std::vector<T> out;
        collect(out);
        return out;
    }

    // The reader turns a "pane" value into a leaf value, or gives none to drop the pane. (The JSON
    // type is a parameter so that only the code that reads or writes a tree needs its definition.)
    template<class Reader, class J = Json>
    static std::optional<SplitTree> fromJson(const J &value, const Reader &readLeaf)
    {
        if (!value.is_object()) return std::nullopt;
        if (const auto pane = value.find("pane"); pane != value.end()) {
            std::optional<T> leafValue = readLeaf(*pane);
            if (!leafValue) return std::nullopt;
            return leaf(std::move(*leafValue));
        }
        const auto children = value.find("children");
        if (children == value.end() || !children->is_array()) return std::nullopt;
        const auto sizes = value.find("sizes");
        std::vector<SplitTree> kept;
        std::vector<double> keptSizes;
        for (size_t i = 0; i < children->size(); ++i) {
            auto child = fromJson((*children)[i], readLeaf);
            if (!child) continue;
            double size = 1;
            if (sizes != value.end() && sizes->is_array() && i < sizes->size() && (*sizes)[i].is_number() &&
                (*sizes)[i].template get<double>() > 0)
                size = (*sizes)[i].template get<double>();
            kept.push_back(std::move(*child));
            keptSizes.push_back(size);
        }
        if (kept.empty()) return std::nullopt;
        if (kept.size() == 1) return std::move(kept.front());
        const auto vertical = value.find("vertical");
        const bool isVertical = vertical != value.end() && vertical->is_boolean() && vertical->template get<bool>();
        return branch(isVertical, std::move(keptSizes), std::move(kept));
    }

    template<class Writer, class J = Json> J toJson(const Writer &writeLeaf) const
    {
        J json = J::object();
        if (isLeaf()) {
            json["pane"] = writeLeaf(*_value);
            return json;
        }
        json["vertical"] = _vertical;
        J sizes = J::array();
        for (double size : _sizes) sizes.push_back(std::round(size * 1000.0) / 1000.0);
        json["sizes"] = sizes;
        J children = J::array();
        for (const SplitTree &child : _children) children.push_back(child.template toJson<Writer, J>(writeLeaf));
        json["children"] = children;
        return json;
    }

private:
    SplitTree() = default;
    void collect(std::vector<T> &out) const
    {
        if (isLeaf()) out.push_back(*_value);
        for (const SplitTree &child : _children) child.collect(out);
    }

    std::optional<T> _value;
    bool _vertical = false;
    std::vector<double> _sizes;
    std::vector<SplitTree> _children;
};

} // namespace vault
