#pragma once

namespace terminal {

// Where a session is in its life: opening, live, or ended for good.
enum class SessionState { connecting, connected, closed };

// What a session asks of the user's eye, in rising order: tab bars and session rows show the
// highest that applies.
enum class SessionAttention { none, newOutput, waiting, failed };

} // namespace terminal
