#include "terminal/PromptPaint.h"

#include <QRegularExpression>

namespace terminal::prompt_paint {
namespace {

constexpr char32_t lastPlainCodePoint = 0x10FF;
// The furthest into a row's text a prompt's '@' may stand.
constexpr qsizetype maxPromptAt = 80;

const QRegularExpression &debianPrompt()
{
    static const QRegularExpression re(QStringLiteral(
        "^((?:\\([^()\\s]{1,40}\\) )?)([A-Za-z_][A-Za-z0-9_.-]{0,31}\\$?@[A-Za-z0-9][A-Za-z0-9_.-]{0,62}):"
        "([~/][^\\s]{0,200}?)[$#](?: |$)"));
    return re;
}

const QRegularExpression &redHatPrompt()
{
    static const QRegularExpression re(QStringLiteral(
        "^((?:\\([^()\\s]{1,40}\\) )?)\\[([A-Za-z_][A-Za-z0-9_.-]{0,31}\\$?@[A-Za-z0-9][A-Za-z0-9_.-]{0,62}) "
        "([~/][^\\s\\]]{0,200}|[^\\s\\]/]{1,80})\\][$#](?: |$)"));
    return re;
}

// A code point beyond the Latin, Greek, Cyrillic … blocks that is no letter, digit or mark:
// the symbols that themed prompts draw with.
bool isDecoration(char32_t cp)
{
    if (cp <= lastPlainCodePoint) return false;
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

enum class PartClass { user, path, other };

PartClass classOf(int col, const PromptParts &p)
{
    if (col >= p.userStart && col < p.userEnd) return PartClass::user;
    if (col >= p.pathStart && col < p.pathEnd) return PartClass::path;
    return PartClass::other;
}

} // namespace

int RowText::columnOf(int index) const
{
    if (columns.empty()) return index;
    if (index < 0) return columns.front();
    if (size_t(index) >= columns.size()) return columns.back() + (index - int(columns.size()) + 1);
    return columns[size_t(index)];
}

RowText rowTextWithColumns(const TermRuns &runs, int from, std::optional<int> to)
{
    RowText out;
    int next = from;
    for (const TermRun &run : runs) {
        const bool hidden = run.attrs & attr::hidden;
        for (const TermCell &cell : run.cells) {
            if (cell.col < from || (to && cell.col >= *to)) continue;
            while (next < cell.col) {
                out.text.append(QLatin1Char(' '));
                out.columns.push_back(next++);
            }
            if (hidden || cell.text.isEmpty()) {
                out.text.append(QLatin1Char(' '));
                out.columns.push_back(cell.col);
            } else {
                out.text.append(cell.text);
                out.columns.insert(out.columns.end(), size_t(cell.text.size()), cell.col);
            }
            next = cell.col + cell.width + (cell.width == 0 ? 1 : 0);
        }
    }
    out.columns.push_back(next);
    return out;
}

QString rowTextOf(const TermRuns &runs, int from, std::optional<int> to)
{
    return rowTextWithColumns(runs, from, to).text;
}

std::optional<PromptParts> parsePrompt(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 1 || at > maxPromptAt) return std::nullopt;
    const std::pair<const QRegularExpression *, int> patterns[] = {{&debianPrompt(), 0}, {&redHatPrompt(), 1}};
    for (const auto &[pattern, offset] : patterns) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (!m.hasMatch()) continue;
        PromptParts p;
        p.userHost = m.captured(2);
        p.userStart = int(m.capturedLength(1)) + offset;
        p.userEnd = p.userStart + int(m.capturedLength(2));
        p.pathStart = p.userEnd + 1;
        p.pathEnd = p.pathStart + int(m.capturedLength(3));
        p.end = int(m.capturedEnd(0));
        for (char32_t cp : QStringView(text).left(p.end).toUcs4())
            if (isDecoration(cp)) return std::nullopt;
        return p;
    }
    return std::nullopt;
}

namespace {

// Whether the row's text (as rowTextWithColumns makes it) has its first '@' where a prompt's
// may be, found without making the text: most rows are no prompt, and this runs for every row
// painted.
bool mayHoldPrompt(const TermRuns &runs, std::optional<int> to)
{
    qsizetype at = 0; // the length of the text so far
    int next = 0;
    for (const TermRun &run : runs) {
        const bool hidden = run.attrs & attr::hidden;
        for (const TermCell &cell : run.cells) {
            if (cell.col < 0 || (to && cell.col >= *to)) continue;
            if (cell.col > next) at += cell.col - next;
            if (at > maxPromptAt) return false;
            if (!hidden && !cell.text.isEmpty()) {
                if (const qsizetype i = cell.text.indexOf(QLatin1Char('@')); i >= 0) {
                    const qsizetype found = at + i;
                    return found >= 1 && found <= maxPromptAt;
                }
                at += cell.text.size();
            } else {
                ++at;
            }
            next = cell.col + cell.width + (cell.width == 0 ? 1 : 0);
        }
    }
    return false;
}

} // namespace

std::optional<PromptParts> promptOfRow(const TermRuns &runs, std::optional<int> to)
{
    if (!mayHoldPrompt(runs, to)) return std::nullopt;
    const RowText row = rowTextWithColumns(runs, 0, to);
    auto parts = parsePrompt(row.text);
    if (!parts) return std::nullopt;
    parts->userStart = row.columnOf(parts->userStart);
    parts->userEnd = row.columnOf(parts->userEnd);
    parts->pathStart = row.columnOf(parts->pathStart);
    parts->pathEnd = row.columnOf(parts->pathEnd);
    parts->end = row.columnOf(parts->end);
    return parts;
}

TermRuns colourPrompt(const TermRuns &runs, const PromptParts &parts)
{
    constexpr uint32_t green = 0x01000002;
    constexpr uint32_t blue = 0x01000004;
    TermRuns out;
    out.reserve(runs.size() + 4);
    for (const TermRun &run : runs) {
        const bool keep = run.fg != 0 || (run.attrs & (attr::dim | attr::inverse | attr::hidden)) ||
            run.col >= parts.pathEnd || run.cells.empty();
        if (keep) {
            out.push_back(run);
            continue;
        }
        TermRun piece;
        PartClass current = PartClass::other;
        bool open = false;
        auto close = [&] {
            if (!open) return;
            if (current == PartClass::user) {
                piece.fg = green;
                piece.attrs |= attr::bold;
            } else if (current == PartClass::path) {
                piece.fg = blue;
                piece.attrs |= attr::bold;
            }
            out.push_back(std::move(piece));
            open = false;
        };
        for (const TermCell &cell : run.cells) {
            const PartClass cls = classOf(cell.col, parts);
            if (!open || cls != current) {
                close();
                piece = TermRun{cell.col, run.fg, run.bg, run.lineColor, run.attrs, {}};
                current = cls;
                open = true;
            }
            piece.cells.push_back(cell);
        }
        close();
    }
    return out;
}

} // namespace terminal::prompt_paint
