#pragma once

#include "terminal/TermFrame.h"

#include <QString>

#include <vector>

namespace terminal {

// Columns [start, end) of a row that the core covers because they hold a sensitive value; the
// row painter draws a capsule over them instead of their characters.
struct CoveredSpan {
    int start = 0;
    int end = 0;
    bool personal = false;

    bool operator==(const CoveredSpan &) const = default;
    QString toString() const;

    // Spans of consecutive covered cells; a gap or a change between secret and personal data
    // starts a new span.
    static std::vector<CoveredSpan> of(const TermRuns &runs);
};

} // namespace terminal
