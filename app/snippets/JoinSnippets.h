#pragma once

namespace snippets {

// Joins saved commands, tunnels, commands on many servers and known hosts to the app: the vault's
// tunnel manager, made with each controller, with its exposure question; the commands, port
// forwarding and known hosts pages; running on several servers from the palette, the hosts pages
// and the commands page; typing to several terminals.
void joinSnippets();

} // namespace snippets
