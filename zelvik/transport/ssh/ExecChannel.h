#pragma once

// One RemoteCommand on an exec channel of a connected libssh session, driven without blocking
// by the session's thread: open the channel, ask for the command, send the input and end it
// with EOF, collect both outputs until the server closes the channel, then report. Every call
// comes from the session's thread with the session in non-blocking mode (SshSession does both).

#include "zelvik/transport/RemoteCommand.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <chrono>

namespace zelvik::ssh {

class ExecChannel final {
public:
    using Clock = std::chrono::steady_clock;

    ExecChannel(ssh_session session, transport::RemoteCommand command, transport::RemoteCommandDone done);
    ~ExecChannel();
    ExecChannel(const ExecChannel &) = delete;
    ExecChannel &operator=(const ExecChannel &) = delete;

    // Advances as far as it can now; true once the command has been reported.
    bool step();
    // Reports the command as failed (unless it was reported already) and lets its channel go.
    void fail(const std::string &why);
    // Fails it because the connection ends.
    void endWithSession()
    {
        _result.sessionEnded = true;
        fail("the session ended");
    }
    Clock::time_point deadline() const { return _deadline; }
    bool finished() const { return _stage == Stage::Done; }

private:
    enum class Stage { Opening, Requesting, Running, Done };

    bool stepRunning();
    void finish();
    void release();

    static int onData(ssh_session, ssh_channel, void *data, uint32_t length, int isStderr, void *self);
    static void onClose(ssh_session, ssh_channel, void *self);
    static void onExitStatus(ssh_session, ssh_channel, int status, void *self);
    static void onExitSignal(ssh_session, ssh_channel, const char *signal, int core, const char *message,
                             const char *language, void *self);

    ssh_session _session;
    ssh_channel _channel = nullptr;
    ssh_channel_callbacks_struct _callbacks{};
    transport::RemoteCommand _command;
    transport::RemoteCommandDone _done;
    transport::RemoteCommandResult _result;
    Stage _stage = Stage::Opening;
    Clock::time_point _deadline;
    size_t _inputSent = 0;
    bool _eofSent = false;
    bool _remoteClosed = false;
};

} // namespace zelvik::ssh
