#pragma once

// The shell commands the core hands out for tmux (listing, probing, ending sessions) and the
// parsing of what they print. Every command is one line of the form sh -c '…' with a body that
// holds no quote or backslash of the outer shell's, so it means the same under sh, bash, zsh,
// fish or csh as the login shell; a session name travels inside as octal escapes that printf
// decodes, so no name can end the quoting or add a command.

#include "core_api/wire/records/TmuxRecords.h"

#include <string>
#include <string_view>

namespace zelvik::tmux {

// The tmux user option that marks sessions this app started.
inline constexpr std::string_view originOption = "@quorvane_origin";

// Quotes a word for a POSIX shell: '…', each ' written as '\''.
std::string shellQuote(std::string_view word);
// A word given to tmux as one argument: tmux reads an argument that ends in ';' as the end of a
// command (tmux(1), COMMAND PARSING); a backslash before that ';' keeps it part of the word.
std::string tmuxArgument(std::string_view word);

std::string listSessionsCommand();
std::string probeCommand();
std::string killSessionCommand(std::string_view name);

// Reads the list command's lines; other lines (the probe's, a time stamp, a login banner) are
// skipped, so the whole output of a combined run may be given.
wire::TmuxSessionList parseSessions(std::string_view output);
// Reads the probe's lines; the install command comes from the core's own table, by the package
// manager and the rights the probe found, never from the server's text.
wire::TmuxProbe parseProbe(std::string_view output);

} // namespace zelvik::tmux
