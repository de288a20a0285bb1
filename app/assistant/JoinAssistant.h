#pragma once

namespace assistant {

// Ask: the command palette's question, the menu's and the key's "Ask for a command" and the
// terminal menu's entry open the Ask panel; each session made gets its suggestions while typing,
// shown by the pane's popup.
void joinAssistant();

} // namespace assistant
