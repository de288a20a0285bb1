#pragma once

// What other threads hand to a session thread: bytes to send, a new window size, commands to
// run beside the terminal and the request to close. Every change wakes the session thread through the inbox's WakePipe. While a session
// sits in a blocking library call (a handshake, a sign-in), closing also shuts down the sockets
// it watches, which ends that call at once.

#include "zelvik/transport/RemoteCommand.h"
#include "zelvik/transport/WakePipe.h"
#include "zelvik/transport/Written.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvik::transport {

class SessionInbox final {
public:
    struct WindowSize {
        uint16_t cols = 0;
        uint16_t rows = 0;
    };

    SessionInbox() = default;
    SessionInbox(const SessionInbox &) = delete;
    SessionInbox &operator=(const SessionInbox &) = delete;

    // Bytes wait here, not in the transport, until the peer takes them, and only so many: a server
    // that stops reading must not grow the process by whatever is pasted into it. A write that
    // does not fit is refused whole (half a paste is worse than none). Short writes, as keys
    // typed one at a time, may go a little past the limit, so that typing after a refused paste
    // is still carried.
    static constexpr size_t kWaitingLimit = size_t(4) << 20;
    static constexpr size_t kShortWrite = 256;
    static constexpr size_t kTypingReserve = size_t(64) << 10;
    Written pushWrite(std::string_view bytes);
    void setSize(uint16_t cols, uint16_t rows);
    void requestClose();
    // Asks the session to prove its connection alive within `limitMs` (the shortest asked wins).
    void requestProbe(uint64_t limitMs);

    bool closeRequested() const { return _closing.load(); }
    // Takes up to `most` of the queued bytes in call order (a transport takes only what it can
    // hand on soon, so that the rest waits here under the limit), and the latest size, if it
    // changed.
    std::string takeWrites(size_t most = SIZE_MAX);
    // Bytes are queued that no transport took yet.
    bool writesWaiting() const;
    std::optional<WindowSize> takeSize();
    std::optional<uint64_t> takeProbe();

    struct PendingCommand {
        RemoteCommand command;
        RemoteCommandDone done;
    };
    // Commands are taken only while the session thread serves them (between openCommands and
    // closeCommands); false means the command was not taken and `done` was not called.
    bool pushCommand(RemoteCommand command, RemoteCommandDone done);
    std::vector<PendingCommand> takeCommands();
    // Tasks on the connection are taken while commands are (see ConnectionTask).
    bool pushTask(ConnectionTask task);
    std::vector<ConnectionTask> takeTasks();
    void openCommands();
    // Stops taking commands and gives back those still queued.
    std::vector<PendingCommand> closeCommands();

    WakePipe &waker() { return _waker; }

    // The socket stays open until unwatched; only its traffic is stopped on close. A watched
    // number is shut down only while it still names the socket watched: a library may close the
    // socket on a failed handshake before the session unwatches it, and the number can meanwhile
    // belong to another thread's connection.
    void watch(int fd);
    void unwatch(int fd);

private:
    WakePipe _waker;
    mutable std::mutex _mutex;
    // Bytes from _writesTaken on wait; typed text may hold a secret, so every block let go of
    // is wiped first.
    std::string _writes;
    size_t _writesTaken = 0;
    std::optional<WindowSize> _size;
    std::optional<uint64_t> _probeLimitMs;
    struct Watched {
        int fd;
        uint64_t device;
        uint64_t inode;
    };
    static void shutdownIfSame(const Watched &socket);
    std::vector<Watched> _watched;
    std::vector<PendingCommand> _commands;
    std::vector<ConnectionTask> _tasks;
    bool _commandsOpen = false;
    std::atomic<bool> _closing{false};
};

} // namespace zelvik::transport
