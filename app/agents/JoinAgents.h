#pragma once

namespace agents {

// Ask: the command palette's question, the menu's and the key's "Ask for a command" and the
// terminal menu's entry open the Ask panel.
void joinAgents();

} // namespace agents
