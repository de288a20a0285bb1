#pragma once

#include "terminal/TermFrame.h"

#include <QString>

#include <optional>
#include <vector>

// Row texts and shell prompts: rowTextOf turns one row's runs into text, parsePrompt finds a
// prompt of the shapes user@host:path$ and [user@host path]$ (optionally after a "(venv) "
// prefix), colourPrompt paints an uncoloured prompt's user and path.
namespace terminal::prompt_paint {

// Where a prompt's parts lie. parsePrompt gives indexes into the text; promptOfRow gives
// columns of the row, which differ from text indexes once a wide character comes before.
struct PromptParts {
    QString userHost;
    int userStart = 0;
    int userEnd = 0;
    int pathStart = 0;
    int pathEnd = 0;
    int end = 0;

    bool operator==(const PromptParts &) const = default;
};

// One character per cell position: blanks for gaps, a blank for hidden and empty cells; a wide
// character gives one character for its columns.
QString rowTextOf(const TermRuns &runs, int from = 0, std::optional<int> to = std::nullopt);

// The row text with the column of every UTF-16 unit; columns has one entry more than text: the
// column after the last cell.
struct RowText {
    QString text;
    std::vector<int> columns;
    int columnOf(int index) const;
};
RowText rowTextWithColumns(const TermRuns &runs, int from = 0, std::optional<int> to = std::nullopt);

// A prompt in the text, by text index. Prompts decorated with symbols (box drawing, dingbats
// such as U+276F, powerline glyphs, emoji) are left alone; letters of any script (a CJK folder
// name) are fine.
std::optional<PromptParts> parsePrompt(const QString &text);

// The prompt of a row, by column; looks at the first `to` columns when given.
std::optional<PromptParts> promptOfRow(const TermRuns &runs, std::optional<int> to = std::nullopt);

// The runs with the user and host in bold palette colour 2 and the path in bold palette colour
// 4, split where needed; runs the program coloured itself (or dim, inverse, hidden) stay as
// they are. parts are in columns.
TermRuns colourPrompt(const TermRuns &runs, const PromptParts &parts);

} // namespace terminal::prompt_paint
