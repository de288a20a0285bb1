#pragma once

namespace terminal {

// The size of one terminal cell in logical pixels and where its text baseline lies; the whole
// view lays out by it.
struct CellMetrics {
    double width = 0;
    double height = 0;
    double baseline = 0;

    bool operator==(const CellMetrics &) const = default;
};

} // namespace terminal
