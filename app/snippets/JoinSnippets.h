#pragma once

namespace snippets {

// Joins saved commands, tunnels, commands on many servers and known hosts to the app: for now the
// vault's tunnel manager, made with each controller, with its exposure question, and the desktop
// tunnels page.
void joinSnippets();

} // namespace snippets
