#pragma once

namespace snippets {

// Joins saved commands and commands on many servers to the app: the commands page; running on
// several servers from the palette, the hosts pages and the commands page; typing to several
// terminals.
void joinSnippets();

} // namespace snippets
