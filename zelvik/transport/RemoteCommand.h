#pragma once

// A command run on a connected session's server over an exec channel of its own connection
// (RFC 4254 section 6.5), beside the terminal: what to run, what to send to its standard input,
// and how long it may take; and what came back.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>

struct ssh_session_struct;

namespace zelvik::transport {

// Set from any thread to end a running command early; the session must then be woken. The
// channel first gets the signal named (RFC 4254 section 6.9), when one is, and is then closed.
struct CommandStop {
    std::atomic<bool> requested{false};
    std::string signal;
};

struct RemoteCommand {
    std::string command;
    std::string input; // sent to the command's standard input, which is then closed
    std::chrono::milliseconds timeout{30000};
    size_t outputLimit = 64u << 20; // a command whose collected output grows past this fails
    // When set, both output streams go here in the order they arrive (isStderr marks standard
    // error) instead of being collected; nothing is kept, so the limit does not apply. Called on
    // the session's thread; it must not block.
    std::function<void(std::string_view bytes, bool isStderr)> onOutput;
    std::shared_ptr<CommandStop> stop;
};

struct RemoteCommandResult {
    // Set when the command could not be run to its end (refused, timed out, connection gone); the
    // other fields are then incomplete.
    std::optional<std::string> error;
    std::optional<int> exitStatus; // absent when it ended by a signal
    std::optional<std::string> exitSignal;
    std::string output;
    std::string errorOutput;     // the first few kilobytes of standard error
    bool timedOut = false;       // the error is the time limit
    bool channelRefused = false; // the server did not open a channel for it
    bool stopped = false;        // ended through its CommandStop
    bool sessionEnded = false;   // the connection ended under it

    bool succeeded() const { return !error && exitStatus == 0; }
};

// Called exactly once, on the session's thread (or on the caller's when the session cannot take
// the command); it must not block.
using RemoteCommandDone = std::function<void(RemoteCommandResult)>;

// Something a task keeps on a connection between calls (an open SFTP session). It goes, on the
// session's thread, before the connection does.
class ConnectionAttachment {
public:
    virtual ~ConnectionAttachment() = default;
};

// Long-lived work on a connection (a port forward) that a task installs: the session's thread
// steps it between its reads, in non-blocking mode, and sleeps on the sockets it names. It goes
// once finished, or on the session's thread before the connection does.
class ConnectionService {
public:
    virtual ~ConnectionService() = default;
    // Moves the work on without blocking; true when anything was read, written or changed, so
    // that the session steps again before it sleeps.
    virtual bool step(ssh_session_struct *session) = 0;
    // Appends the sockets to wake for, with the events wanted now.
    virtual void watch(std::vector<pollfd> &fds) const = 0;
    virtual bool finished() const = 0;
};

// What a task gets of a connected SSH session: the library's session handle, in blocking mode,
// the one attachment of the connection and the services running on it.
struct ConnectionScope {
    ssh_session_struct *session = nullptr;
    std::unique_ptr<ConnectionAttachment> attachment;
    std::vector<std::unique_ptr<ConnectionService>> services;
};

// Work that needs a session's own connection (the file operations), run on the session's thread
// between its reads. Called exactly once: with the scope, or with null when the session ended
// before the task could run. It must not throw.
using ConnectionTask = std::function<void(ConnectionScope *scope)>;

} // namespace zelvik::transport
