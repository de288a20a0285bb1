#pragma once

#include <QString>

namespace app {

// Whether the text of a terminal's input line (the prompt and what was typed after it) ends like
// an idle shell's prompt: "$", "#", "%", ">", "❯" or "➜" at its end, trailing blanks aside. The
// prompts of interactive programs that also end so (a database client's "mysql>" or "db=#",
// Python's ">>>" and "...", irb, a shell's own continuation ">") are not a shell waiting for a
// command: text typed on the user's behalf there would go to that program.
bool looksLikeShellPrompt(const QString &line);

} // namespace app
