#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::tmux {

// Installs the handlers of the tmux operations: links in control mode, their panes' terminal
// sessions, and the commands and parsers of the kept-sessions list.
void implementTmuxOperations(Dispatcher &dispatcher);

} // namespace zelvik::tmux
