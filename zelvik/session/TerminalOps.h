#pragma once

#include "zelvik/transport/ssh/SshOpenConfig.h"

#include "core_api/wire/records/CommonRecords.h"

namespace zelvik {
class Dispatcher;
}

namespace zelvik::session {

// Installs the handlers of the terminal and shell operations that run on live sessions.
void implementTerminalOperations(Dispatcher &dispatcher);

// The SSH endpoint of a wire record; its passwords, passphrases and keys move into guarded
// memory and the decoded strings are wiped. Other openings over SSH (tmux links) use it too.
// Secrets given as references are resolved; one the core no longer keeps throws
// secretuse::SecretUnavailable, whose message the opening fails with.
ssh::SshHopConfig toHop(wire::SshHop &hop);

} // namespace zelvik::session
