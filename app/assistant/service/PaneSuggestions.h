#pragma once

// Every terminal pane's suggestions while typing: a completion model made with each session the
// open vault's controller makes, over the vault's command history and the device settings, and
// for an SSH host the folder listings of the session's own connection, the server's program and
// branch names and the bundled command index.

namespace terminal {
class TerminalSession;
}
namespace terminal::completion {
class CompletionModel;
}

#include <functional>
#include <string>

class QString;

namespace assistant {

// From now on each session made gets its completion model (a child of the session).
void giveSessionsSuggestions();

// An SSH pane's server side: folder listings over the session's own connection, the server's
// program and branch names (only while `allowed`, never on Mosh) and the command index of the
// server's system ("linux", "osx", "windows", "bsd").
void wireServerSources(terminal::completion::CompletionModel &model, terminal::TerminalSession &session,
                       std::string hostId, std::function<bool()> allowed, std::function<QString()> system);

// The pane's model, or none for a session made without one.
terminal::completion::CompletionModel *completionOf(const terminal::TerminalSession &session);

} // namespace assistant
