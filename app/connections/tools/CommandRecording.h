#pragma once

// The command history of an open vault, and the recording of what its controller's sessions
// report into it.

#include "app/sessions/service/ShellSetup.h"

namespace app {

class CommandHistory;
class OpenVault;

// The open vault's command history: one per controller, made on first use, living as long as it.
// Lines holding a secret the app knows for any host are left out.
CommandHistory &commandHistoryOf(OpenVault &vault);
// What a shell history import adds through: that history's addAll, nothing once it is gone.
HistoryAdd commandHistoryAdder(OpenVault &vault);

// From now on every session a controller makes records the command lines it reports (while the
// device setting "commandHistory" is on): under its host, or "local" for the local terminal, with
// the session's previous command and its folder.
void recordSessionCommands();

} // namespace app
