#pragma once

#include "assist/Unwrap.h"

#include <QString>

#include <optional>

// The danger check: whether running a command line could destroy data, cut the connection, open
// the machine to others or run code that cannot be seen, named by the first such danger in one
// English sentence (the sentences double as keys of the danger texts). Reads text only; nothing
// is run or expanded. Used by the assistant's suggestions and the history's predictions.
namespace assist {

using danger::Dialect;

// The sentence of a line's first danger, or none. Windows lines are read as PowerShell.
std::optional<QString> askDanger(const QString &line, Dialect dialect = Dialect::posix);
// ":(){ :|:& };:" in any spacing and under any name.
bool definesForkBomb(const QString &line);
// The words of a request to the assistant ask for a destructive action, in any of the four
// languages.
bool asksForDanger(const QString &request);

namespace danger {
// Deeper nested lines are not read; that is a finding of its own, as the core's guard has it.
inline constexpr int maxDepth = 3;
inline const char tooNested[] = "Too deeply nested to check";
} // namespace danger

} // namespace assist
