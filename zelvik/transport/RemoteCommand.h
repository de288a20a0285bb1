#pragma once

// A command run on a connected session's server over an exec channel of its own connection
// (RFC 4254 section 6.5), beside the terminal: what to run, what to send to its standard input,
// and how long it may take; and what came back.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::transport {

struct RemoteCommand {
    std::string command;
    std::string input; // sent to the command's standard input, which is then closed
    std::chrono::milliseconds timeout{30000};
    size_t outputLimit = 64u << 20; // a command that prints more fails
    // When set, both output streams go here in the order they arrive (isStderr marks standard
    // error) instead of being collected, and the limit counts the two together. Called on the
    // session's thread; it must not block.
    std::function<void(std::string_view bytes, bool isStderr)> onOutput;
};

struct RemoteCommandResult {
    // Set when the command could not be run to its end (refused, timed out, connection gone); the
    // other fields are then incomplete.
    std::optional<std::string> error;
    std::optional<int> exitStatus; // absent when it ended by a signal
    std::optional<std::string> exitSignal;
    std::string output;
    std::string errorOutput; // the first few kilobytes of standard error
    bool timedOut = false;   // the error is the time limit

    bool succeeded() const { return !error && exitStatus == 0; }
};

// Called exactly once, on the session's thread (or on the caller's when the session cannot take
// the command); it must not block.
using RemoteCommandDone = std::function<void(RemoteCommandResult)>;

} // namespace zelvik::transport
