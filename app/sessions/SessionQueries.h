#pragma once

// SessionQueries: what screens ask the core about a terminal session and its commands: the
// connection's details, the find bar's search, the protection warnings of a command before it is
// run or sent. None of them waits on a peer; a session the core does not know answers none (no
// details, no match).

#include "core_api/wire/records/ProtectRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace app {

class SessionQueries final {
public:
    static std::optional<wire::ConnectionDetails> connectionDetails(uint64_t session);
    // Marks the next match in that direction; false when there is none.
    static bool search(uint64_t session, const QString &query, bool forward);
    static void clearSearch(uint64_t session);
    // The warning the command would raise, by the app's rules alone or by the session's too.
    static std::optional<wire::Warning> commandWarning(const QString &command);
    static std::optional<wire::Warning> commandWarningFor(uint64_t session, const QString &command);
};

} // namespace app
