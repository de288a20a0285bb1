#include "terminal/CoveredSpan.h"

#include <optional>

namespace terminal {

QString CoveredSpan::toString() const
{
    return QStringLiteral("CoveredSpan(%1..%2%3)")
        .arg(start)
        .arg(end)
        .arg(personal ? QStringLiteral(", personal") : QString());
}

std::vector<CoveredSpan> CoveredSpan::of(const TermRuns &runs)
{
    std::vector<CoveredSpan> spans;
    std::optional<CoveredSpan> open;
    auto close = [&] {
        if (open) spans.push_back(*open);
        open.reset();
    };
    for (const TermRun &run : runs) {
        if (!(run.attrs & attr::covered)) {
            close();
            continue;
        }
        const bool personal = run.attrs & attr::personal;
        for (const TermCell &cell : run.cells) {
            if (open && (cell.col != open->end || personal != open->personal)) close();
            if (!open) open = CoveredSpan{cell.col, cell.col, personal};
            open->end = cell.col + cell.width;
        }
    }
    close();
    return spans;
}

} // namespace terminal
